#pragma once
// A panel whose contents stay hidden until the pointer touches its top-right corner (widget
// type 2005): then they slide in from the right, and slide out again when the pointer leaves
// the panel to the left.

#include "toolkit/runtime/animation.h"
#include "toolkit/widgets/base/control.h"
#include "toolkit/widgets/containers/container_nav.h"
#include "toolkit/widgets/containers/list_layout.h"

class CSlidingPanel : public CControl {
 public:
  static constexpr UINT32 kSlideMs = 700;
  static constexpr INT32 kCorner = 20;

  explicit CSlidingPanel(CRenderNode* parent);

  void OnPointerOver(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) override;
  void OnPointerLeave(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) override;
  bool OnKey(UINT32 action) override;
  void OnWidthChanged() override;
  void OnHeightChanged() override;
  void OnEvent(UINT32 code) override;
  void ApplyAttributes(const LAYOUT_ATTRIBUTE* first) override;
  CRenderNode* GetContentNode() override { return content_.Get(); }

  void OnSlideStep(double t);
  void OnSlideEnd();
  bool IsOpen() const { return open_; }
  bool IsAnimating() const { return animating_; }
  CListLayout* Layout() const;

 protected:
  ~CSlidingPanel() override;

 private:
  void Slide(bool opening);
  void OfferChildren(UINT8 value);

  NodeRef content_;
  CSlideTarget<CSlidingPanel, &CSlidingPanel::OnSlideStep, &CSlidingPanel::OnSlideEnd> slideTarget_{this};
  CAnimation panelSlide_{EaseCubic};
  bool opening_ = false;
  bool animating_ = false;
  INT32 fromX_ = 0, fromY_ = 0, toX_ = 0, toY_ = 0;
  INT32 homeX_ = 0, homeY_ = 0;
  bool open_ = false;
  bool homeNotRecorded_ = true;
};
