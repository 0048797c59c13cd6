/*
 * Shows one picture per state on a base node and the hover picture on a second node laid over it,
 * both kept at the frame's size. ApplyAttributes must run first, because it records which looks
 * have pictures and UpdateStateStyle relies on that record when it chooses what to draw.
 */
#include "toolkit/widgets/buttons/state_image.h"

namespace {

constexpr UINT32 kHoverWash = 0xFFFFFFFF;

}  // namespace

CStateImage::CStateImage(CRenderNode* parent) : CControl(parent) {
  pictureNode_ = new CRenderNode(FrameNode());
  hoverNode_ = new CRenderNode(FrameNode());
}

void CStateImage::OnWidthChanged() {
  CElement::OnWidthChanged();
  pictureNode_->SetWidth(FrameNode()->GetWidth());
  hoverNode_->SetWidth(FrameNode()->GetWidth());
}

void CStateImage::OnHeightChanged() {
  CElement::OnHeightChanged();
  pictureNode_->SetHeight(FrameNode()->GetHeight());
  hoverNode_->SetHeight(FrameNode()->GetHeight());
}

bool CStateImage::HasLookPicture(Look look) const {
  const UINT32 i = LookIndex(look);
  return lookImage[i].present || pictures[i].index != 0;
}

// A picture given by GUID alone wins over a file and index. Index 0 means that no picture was
// given, and the node is then left as it was.
bool CStateImage::ShowPicture(CRenderNode* node, Look look) {
  const UINT32 i = LookIndex(look);
  if (lookImage[i].present) {
    node->SetShowImage(true);
    node->SetImageFromResource(lookImage[i].guid, 0);
    return true;
  }
  if (pictures[i].index == 0) return false;
  node->SetShowImage(true);
  node->SetImageFromResource(pictures[i].file, pictures[i].index);
  return true;
}

void CStateImage::ApplyAttributes(const LAYOUT_ATTRIBUTE* first) {
  CControl::ApplyAttributes(first);
  hasPicture[LookIndex(Look::Greyed)] = HasLookPicture(Look::Greyed);
  hasPicture[LookIndex(Look::Hover)] = HasLookPicture(Look::Hover);
  if (!hasPicture[LookIndex(Look::Hover)]) hoverNode_->SetAlpha(0);
  const UINT32 background = colors[LookIndex(Look::Normal)].background;
  if (background != 0) pictureNode_->SetBackgroundColor(background);
}

// Greyed is tested before hover, so a greyed widget does not change its hover layer here. Without
// a greyed picture the one already shown stays.
void CStateImage::UpdateStateStyle() {
  if (state == WIDGET_STATE::Greyed) {
    if (hasPicture[LookIndex(Look::Greyed)]) ShowPicture(pictureNode_.Get(), Look::Greyed);
    return;
  }
  if (hover != 0) {
    if (hasPicture[LookIndex(Look::Hover)]) {
      ShowPicture(hoverNode_.Get(), Look::Hover);
    } else if (hoverNode_->GetBackgroundColor() != kHoverWash) {
      hoverNode_->SetBackgroundColor(kHoverWash);
    }
    return;
  }
  // Leaving the hover look takes the hover layer away again.
  hoverNode_->SetShowImage(false);
  ShowPicture(pictureNode_.Get(), Look::Normal);
}
