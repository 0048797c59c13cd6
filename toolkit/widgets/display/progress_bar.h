#pragma once
// A level bar: a coloured bar inside a white frame, as long as the value's share of the full
// scale. The node's background is the trough and its foreground the bar (kBarColor when the
// attributes give none). Like every control it owns the value buffer it is given.

#include "toolkit/widgets/base/control.h"

class CProgressBar : public CControl {
 public:
  static constexpr UINT32 kBarColor = 0xFFF08040;

  explicit CProgressBar(CRenderNode* parent);

  void OnWidthChanged() override;
  void OnHeightChanged() override;
  void ApplyAttributes(const LAYOUT_ATTRIBUTE* first) override;
  // `size` is the full scale (0 counts as 100), not the buffer's length: the buffer holds the
  // 32-bit level, and the bar takes it over.
  void SetValue(void* buffer, UINTN size) override;
  void SetState(WIDGET_STATE newState) override;
  CRenderNode* GetContentNode() override { return Node(); }

  CRenderNode* BarNode() const { return bar_.Get(); }
  UINT32 BarColor() const;
  UINT32 Level() const { return level_; }

 private:
  NodeRef bar_;
  UINT32 level_ = 0;
};
