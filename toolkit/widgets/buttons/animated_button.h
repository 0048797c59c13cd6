#pragma once
// The animated button (type 1020): a picture that reports clicks and can bring a new picture
// in over the old one in 400 ms, sliding in from the right by its width while the old one
// fades, or growing from nothing (the easy-mode selector).

#include "toolkit/runtime/animation.h"
#include "toolkit/widgets/base/control.h"

enum class TransitionMode : UINT32 { Slide = 0, Grow = 1 };  // any value but 0 grows

class CAnimatedButton : public CControl, public CAnimationTarget {
 public:
  static constexpr UINT32 kTransitionMs = 400;

  explicit CAnimatedButton(CRenderNode* parent);

  void OnClick(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) override;
  void OnPointerOver(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) override {
    OnPointerOverStyled(x, y, flags, hit);
  }
  void OnPointerLeave(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) override {
    OnPointerLeaveStyled(x, y, flags, hit);
  }
  void OnWidthChanged() override;
  void OnHeightChanged() override;
  void ApplyAttributes(const LAYOUT_ATTRIBUTE* first) override;
  void SetState(WIDGET_STATE newState) override { SetStateStyled(newState); }
  CRenderNode* GetContentNode() override { return Node(); }
  void UpdateStateStyle() override;

  void OnAnimationEnd(UINT32 id) override;
  void OnAnimationStep(UINT32 id, double t) override;

  void SetImageIndex(UINT16 index);
  void StartTransition();
  bool IsRunning() const { return running_; }
  CRenderNode* NewPictureNode() const { return newNode_.Get(); }
  CRenderNode* OldPictureNode() const { return oldNode_.Get(); }

  UINT32 transitionMode = static_cast<UINT32>(TransitionMode::Slide);

 private:
  bool Sliding() const { return transitionMode == static_cast<UINT32>(TransitionMode::Slide); }
  void ShowNormal(CRenderNode* node);

  NodeRef newNode_;
  NodeRef oldNode_;
  CAnimation animation_{EaseLinear};
  bool running_ = false;
  UINT8 alphaFrom_ = 0;
  UINT8 alphaTo_ = 255;
  INT32 slideStartX_ = 0;
  INT32 slideStartY_ = 0;
  INT32 slideEndX_ = 0;
  INT32 slideEndY_ = 0;
  INT32 savedX_ = 0;
  INT32 savedY_ = 0;
  INT32 savedWidth_ = 0;
  INT32 savedHeight_ = 0;
};
