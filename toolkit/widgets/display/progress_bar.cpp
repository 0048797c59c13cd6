#include "toolkit/widgets/display/progress_bar.h"

#include <string.h>

#include <new>

namespace {

// A length less the frame's lines, never below 0: a bar folded to no height has no inside.
INT32 Inside(INT32 length, INT32 lines) { return length > lines ? length - lines : 0; }

}  // namespace

CProgressBar::CProgressBar(CRenderNode* parent) : CControl(parent) {
  if (CRenderNode* node = Node()) node->SetBackgroundColor(0xFFFFFFFF);
  CRenderNode* frame = FrameNode();
  auto* bar = frame != nullptr ? new (std::nothrow) CRenderNode(frame) : nullptr;
  if (bar == nullptr) return;
  bar_ = bar;
  bar->SetWidth(2);
  bar->SetX(1);
  bar->SetY(1);
  bar->SetVisible(true);
}

void CProgressBar::OnWidthChanged() {
  CElement::OnWidthChanged();
  CRenderNode* frame = FrameNode();
  if (CRenderNode* bar = BarNode(); bar != nullptr && frame != nullptr) bar->SetWidth(Inside(frame->GetWidth(), 1));
}

void CProgressBar::OnHeightChanged() {
  CElement::OnHeightChanged();
  CRenderNode* frame = FrameNode();
  if (CRenderNode* bar = BarNode(); bar != nullptr && frame != nullptr) bar->SetHeight(Inside(frame->GetHeight(), 2));
}

UINT32 CProgressBar::BarColor() const {
  // Controls have a foreground of their own; only one that the attributes give colours the bar.
  return FindAttribute(attributes, Attr::FgColor) != nullptr ? colors[LookIndex(Look::Normal)].foreground : kBarColor;
}

void CProgressBar::ApplyAttributes(const LAYOUT_ATTRIBUTE* first) {
  CControl::ApplyAttributes(first);
  const UINT32 background = colors[LookIndex(Look::Normal)].background;
  if (CRenderNode* bar = BarNode(); bar != nullptr && background != 0) bar->SetBackgroundColor(background);
}

void CProgressBar::SetValue(void* buffer, UINTN size) {
  // The size passed on is the level's own: the full scale is no length of the buffer, and the
  // base wipes that many bytes when it lets the buffer go.
  CControl::SetValue(buffer, sizeof(level_));
  if (value == nullptr) return;
  memcpy(&level_, value, sizeof(level_));
  CRenderNode* node = Node();
  CRenderNode* bar = BarNode();
  if (node == nullptr || bar == nullptr) return;
  const UINT64 fullScale = size != 0 ? size : 100;
  // In 64 bits: the updater counts bytes, and a level of bytes times 100 passes 32 bits.
  const UINT64 percent = UINT64{level_} * 100 / fullScale;
  const UINT64 room = node->GetWidth() > 2 ? static_cast<UINT64>(node->GetWidth() - 2) : 0;
  const UINT64 width = room * percent / 100;
  bar->SetVisible(true);
  bar->SetWidth(width > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<INT32>(width));
  bar->SetBackgroundColor(BarColor());
}

void CProgressBar::SetState(WIDGET_STATE newState) {
  CControl::SetState(newState);
  CRenderNode* node = Node();
  if (node == nullptr) return;
  if (newState == WIDGET_STATE::Hidden) node->SetVisible(false);
  const UINT32 greyed = colors[LookIndex(Look::Greyed)].background;
  if (newState == WIDGET_STATE::Greyed && greyed != 0) {
    if (CRenderNode* bar = BarNode()) bar->SetBackgroundColor(greyed);
  }
}
