#include "toolkit/widgets/buttons/animated_button.h"

CAnimatedButton::CAnimatedButton(CRenderNode* parent) : CControl(parent) {
  newNode_ = new CRenderNode(FrameNode());
  oldNode_ = new CRenderNode(FrameNode());
  animation_.timing.duration = kTransitionMs;
  animation_.target = this;
  animation_.id = 0;
}

void CAnimatedButton::OnClick(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) {
  if (state != WIDGET_STATE::Active || eventHandler == nullptr || !IsItemData(itemData)) return;
  static_cast<void>(Report(WIDGET_EVENT::Of(WidgetEventCode::Activated), nullptr));
}

void CAnimatedButton::OnWidthChanged() {
  CElement::OnWidthChanged();
  newNode_->SetWidth(FrameNode()->GetWidth());
  oldNode_->SetWidth(FrameNode()->GetWidth());
}

void CAnimatedButton::OnHeightChanged() {
  CElement::OnHeightChanged();
  newNode_->SetHeight(FrameNode()->GetHeight());
  oldNode_->SetHeight(FrameNode()->GetHeight());
}

void CAnimatedButton::ShowNormal(CRenderNode* node) {
  const PICTURE_SLOT& normal = pictures[LookIndex(Look::Normal)];
  if (normal.index != 0) node->SetImageFromResource(normal.file, normal.index);
}

void CAnimatedButton::ApplyAttributes(const LAYOUT_ATTRIBUTE* first) {
  CControl::ApplyAttributes(first);
  Node()->SetShowImage(false);
  newNode_->SetShowImage(true);
  oldNode_->SetShowImage(false);
  ShowNormal(newNode_.Get());
  ShowNormal(oldNode_.Get());
}

void CAnimatedButton::UpdateStateStyle() {
  if (state == WIDGET_STATE::Greyed || hover != 0 || pictures[LookIndex(Look::Normal)].index == 0) return;
  newNode_->SetShowImage(true);
  ShowNormal(newNode_.Get());
}

void CAnimatedButton::SetImageIndex(UINT16 index) {
  pictures[LookIndex(Look::Normal)].index = index;
  if (index != 0) ShowNormal(newNode_.Get());
}

void CAnimatedButton::StartTransition() {
  // A transition under way is finished at once, its picture back in place, before the next.
  if (running_) {
    animation_.Stop();
    OnAnimationEnd(animation_.id);
  }
  newNode_->SetShowImage(true);
  oldNode_->SetShowImage(true);
  running_ = true;
  alphaFrom_ = 0;
  alphaTo_ = 255;
  if (Sliding()) {
    savedX_ = newNode_->GetX();
    savedY_ = newNode_->GetY();
    slideStartX_ = savedX_ + newNode_->GetWidth();
    slideEndX_ = savedX_;
    slideStartY_ = slideEndY_ = savedY_;
  } else {
    savedWidth_ = newNode_->GetWidth();
    savedHeight_ = newNode_->GetHeight();
  }
  animation_.Start();
}

void CAnimatedButton::OnAnimationStep(UINT32 id, double t) {
  double faded = (alphaTo_ - alphaFrom_) * t + alphaFrom_;
  if (faded > 255) faded = 255;
  newNode_->SetAlpha(255);
  oldNode_->SetAlpha(static_cast<UINT8>(255 - static_cast<INT32>(faded)));
  if (Sliding()) {
    newNode_->SetX(static_cast<INT32>((slideEndX_ - slideStartX_) * t + slideStartX_));
    newNode_->SetY(static_cast<INT32>((slideEndY_ - slideStartY_) * t + slideStartY_));
  } else {
    oldNode_->SetAlpha(0);
    newNode_->SetWidth(static_cast<INT32>(savedWidth_ * t));
  }
}

void CAnimatedButton::OnAnimationEnd(UINT32 id) {
  newNode_->SetAlpha(255);
  newNode_->SetShowImage(true);
  oldNode_->SetAlpha(0);
  oldNode_->SetShowImage(false);
  running_ = false;
  if (Sliding()) {
    newNode_->SetX(savedX_);
    newNode_->SetY(savedY_);
  } else {
    newNode_->SetWidth(savedWidth_);
  }
}
