#pragma once
// A page of the front end, or a block of a page with its own keyboard navigation (widget type
// 2001). Its children are the page's widgets. It moves the focus among them when a child
// passes a navigation event up, by one of eight navigation modes; hands the keys that nobody
// used to the page's handler; raises the page timer; and slides the page in from the right, or
// fades the previous one out.

#include "toolkit/runtime/animation.h"
#include "toolkit/runtime/timer_service.h"
#include "toolkit/widgets/base/control.h"
#include "toolkit/widgets/base/widget_host.h"
#include "toolkit/widgets/containers/container_nav.h"

// What a navigation event does in a page container: move the focus, wrapping at the ends or
// not, or pass the event up. Values above 7 behave as kRow.
enum class NavMode : UINT32 {
  kWrap = 0,            // everything moves and wraps; Tab passes up
  kWrapAtTop = 1,       // wraps only directly under the root, else passes the end up
  kRow = 2,             // Left and Right move without wrapping; Up and Down ignored; Tab cycles
  kDownLeaves = 3,      // Down passes up at once, Up is ignored
  kUpLeaves = 4,        // Up passes up at once, Down is ignored
  kUpDownLeave = 5,     // Up and Down pass up at once
  kHorizontalOnly = 6,  // Up and Down ignored; wraps only directly under the root
  kPassAll = 7,         // every event passes up unchanged
};

inline constexpr UINT32 kPageSlideMs = 400;

class CPageContainer : public CControl {
 public:
  explicit CPageContainer(CRenderNode* parent);

  // Arrow and Tab keys move through the focus list, Home and End jump; the rest go to the
  // page's handler, whose answer says whether the key was used.
  bool OnKey(UINT32 action) override;
  void OnTimer(INT32 id) override;
  void OnEvent(UINT32 code) override;
  void ApplyAttributes(const LAYOUT_ATTRIBUTE* first) override;
  CRenderNode* GetContentNode() override { return Node(); }

  // Shows the page: it slides in from one page width to the right of its home, or, with the
  // fade-out flag set, fades out and is hidden.
  void SlideIn();
  // Ends a running slide at once (the page code calls it before starting another one).
  void OnSlideEnd();
  void OnSlideStep(double t);

  NavMode NavigationMode() const { return navMode_; }
  INT32 PageTimerId() const { return timerId_; }
  bool fadeOut = false;

 protected:
  ~CPageContainer() override;
  // Reports the page timer tick; false when the handler removed this page.
  bool RaiseTick();
  void Tick() { static_cast<void>(RaiseTick()); }
  // Hands an unused key to the page's handler and answers its verdict.
  bool OfferToHandler(UINT32 action);

 private:
  bool FocusByKind(UINT32 kind, UINT32 fallback);
  bool FocusLastAndScroll();
  void Navigate(UINT32 code);

  CTickTarget<CPageContainer, &CPageContainer::Tick> timer_{this};
  CSlideTarget<CPageContainer, &CPageContainer::OnSlideStep, &CPageContainer::OnSlideEnd> slideTarget_{this};
  INT32 fromX_ = 0, fromY_ = 0, toX_ = 0, toY_ = 0;
  INT32 currentX_ = 0, currentY_ = 0;
  INT32 homeX_ = -1, homeY_ = -1;
  CAnimation pageSlide_{EaseCubic};
  NavMode navMode_ = NavMode::kWrapAtTop;
  bool reserved_ = false;
  INT32 timerId_ = 0;
};

// The top-level setup page (widget type 2011): Left and Right go to its tab bar wherever the
// focus is, and every move of the focus inside it is reported to the page code.

class CPexuSetupPageContainer : public CPageContainer {
 public:
  explicit CPexuSetupPageContainer(CRenderNode* parent);
  bool OnKey(UINT32 action) override { return false; }
  void OnEvent(UINT32 code) override;
};
