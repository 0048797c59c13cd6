#pragma once
// The clock: the real-time clock's time in large digits with the date and the weekday, read
// again every tick of the timer service, and a small button. Activating the clock (Enter, a
// click or its button) reports Activated; the front end then opens its date and time editor.
// The clock never writes the time.

#include "toolkit/runtime/timer_service.h"
#include "toolkit/text/text_label.h"
#include "toolkit/widgets/base/control.h"

class CButton;

class CClock : public CControl {
 public:
  explicit CClock(CRenderNode* parent);

  void OnClick(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) override { OnClickActivate(); }
  void OnPointerOver(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) override;
  void OnPointerLeave(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) override;
  bool OnKey(UINT32 action) override { return OnKeyActivate(action); }
  void OnFocus() override { OnFocusStyled(); }
  void OnBlur() override { OnBlurStyled(); }
  void RunAction() override { RaiseActivate(); }
  void ApplyAttributes(const LAYOUT_ATTRIBUTE* first) override;
  void SetState(WIDGET_STATE newState) override;
  CRenderNode* GetContentNode() override { return dateNode_.Get(); }
  void UpdateStateStyle() override;

  void RaiseActivate();
  // Reads the clock again and shows what changed.
  void OnTick();

  CTextLabel* DateLabel() const { return dateNode_ ? date_ : nullptr; }
  CTextLabel* TimeLabel() const { return timeNode_ ? time_ : nullptr; }
  CTextLabel* WeekdayLabel() const { return weekdayNode_ ? weekday_ : nullptr; }
  CButton* Button() const { return buttonNode_ ? button_ : nullptr; }
  INT32 TimerId() const { return timerId_; }

 protected:
  ~CClock() override;

 private:
  class Tick : public CTimerCallback {
   public:
    explicit Tick(CClock* clock) : clock_(clock) {}
    void OnTimerTick() override { clock_->OnTick(); }

   private:
    CClock* clock_;
  };

  static void OnButtonEvent(void* item, const WIDGET_EVENT* event, void* value);
  CTextLabel* MakeLabel(NodeRef& node, INT32 size);
  // Builds the three texts from the clock (none for a text that could not be made).
  void ReadTexts(CHAR16** date, CHAR16** time, CHAR16** weekday) const;
  void ShowPair(UINT32 guidSlot, UINT32 indexSlot, Attr guidId);
  INT32 TextColumnWidth() const;
  void Place();

  // Unscaled: the date's column at least, the time's slot, and the least room between the
  // longest day name and the time's slot.
  static constexpr INT32 kDateWidth = 70;
  static constexpr INT32 kTimeWidth = 82;
  static constexpr INT32 kColumnGap = 8;

  Tick tick_{this};
  CButton* button_ = nullptr;
  NodeRef buttonNode_;
  CTextLabel* date_ = nullptr;
  CTextLabel* time_ = nullptr;
  CTextLabel* weekday_ = nullptr;
  NodeRef dateNode_;
  NodeRef timeNode_;
  NodeRef weekdayNode_;
  CHAR16* dateText_ = nullptr;
  CHAR16* timeText_ = nullptr;
  CHAR16* weekdayText_ = nullptr;
  INT32 timerId_ = -1;
};
