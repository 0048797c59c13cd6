#include "toolkit/widgets/display/separator.h"

#include <new>

namespace {
constexpr INT32 kLineHeight = 2;
constexpr UINT32 kDefaultLineColor = 0xFFFFFFFF;
}  // namespace

CSeparator::CSeparator(CRenderNode* parent) : CControl(parent) {
  CRenderNode* frame = FrameNode();
  if (frame == nullptr) return;
  auto* divider = new (std::nothrow) CDivider(frame, 1, false);
  if (divider == nullptr) return;
  divider_ = divider->GetNode();
  // The node owns the divider from here.
  divider->Release();
  if (CRenderNode* line = divider_.Get()) line->SetHeight(kLineHeight);
}

void CSeparator::ApplyAttributes(const LAYOUT_ATTRIBUTE* first) {
  CControl::ApplyAttributes(first);
  // The colour given to this widget, not the control's default one.
  const LAYOUT_ATTRIBUTE* given = FindAttribute(first, Attr::FgColor);
  const UINT32 color = given != nullptr ? given->U32() : 0;
  if (CRenderNode* line = DividerNode()) {
    line->SetForegroundColor(color != 0 ? color : kDefaultLineColor);
    line->RequestLayout();
  }
}

void CSeparator::OnXChanged() {
  if (CRenderNode* line = DividerNode()) line->SetX(0);
}

void CSeparator::OnYChanged() {
  CRenderNode* line = DividerNode();
  CRenderNode* frame = FrameNode();
  if (line != nullptr && frame != nullptr) line->SetY(frame->GetHeight() / 2);
}

void CSeparator::OnWidthChanged() {
  CElement::OnWidthChanged();
  CRenderNode* line = DividerNode();
  CRenderNode* frame = FrameNode();
  if (line != nullptr && frame != nullptr) line->SetWidth(frame->GetWidth());
}

void CSeparator::OnHeightChanged() {
  CElement::OnHeightChanged();
  if (CRenderNode* line = DividerNode()) line->SetHeight(kLineHeight);
  // The line keeps to the middle when the height changes, not only when the node moves.
  OnYChanged();
}
