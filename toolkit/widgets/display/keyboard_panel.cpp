#include "toolkit/widgets/display/keyboard_panel.h"

#include <new>

#include "engine/core/util/memory.h"
#include "toolkit/tree/compositor.h"

namespace {

constexpr UINT32 kPanelColor = 0xFFF08040;
constexpr UINT32 kPictureColor = 0xFFEFEFEF;

void SetXIfDiffers(CRenderNode* node, INT32 value) {
  if (node->GetX() != value) node->SetX(value);
}
void SetYIfDiffers(CRenderNode* node, INT32 value) {
  if (node->GetY() != value) node->SetY(value);
}
void SetWidthIfDiffers(CRenderNode* node, INT32 value) {
  if (node->GetWidth() != value) node->SetWidth(value);
}
void SetHeightIfDiffers(CRenderNode* node, INT32 value) {
  if (node->GetHeight() != value) node->SetHeight(value);
}

// Moves the start of a span of `length` back inside [0, limit) when it sticks out.
INT32 KeepInside(INT32 start, INT32 length, INT32 limit) {
  if (start < 0) return 0;
  if (start + length > limit) return limit - length;
  return start;
}

}  // namespace

COnScreenKeyboardPanel::COnScreenKeyboardPanel(CRenderNode* parent) : CControl(parent) {
  CRenderNode* node = Node();
  CRenderNode* frame = FrameNode();
  if (node == nullptr || frame == nullptr) return;
  node->SetBackgroundColor(kPanelColor);
  node->SetSelectable(true);
  node->SetHitTestable(true);
  draggable = false;
  auto* picture = new (std::nothrow) CRenderNode(frame);
  if (picture == nullptr) return;
  picture_ = picture;
  picture->SetBackgroundColor(kPictureColor);
  picture->SetSelectable(true);
  picture->SetHitTestable(true);
}

// The picture lies in the frame's coordinates: inside the border, under the title bar, and so
// right over the driver's window whatever the frame insets are.
void COnScreenKeyboardPanel::OnXChanged() {
  if (picture_) picture_->SetX(kBorder);
}

void COnScreenKeyboardPanel::OnYChanged() {
  if (picture_) picture_->SetY(titleHeight_);
}

void COnScreenKeyboardPanel::OnWidthChanged() {
  CRenderNode* node = Node();
  CRenderNode* frame = FrameNode();
  if (node == nullptr || frame == nullptr) return;
  frame->SetWidth(node->GetWidth() - 2 * frameInsetX);
  if (picture_) picture_->SetWidth(frame->GetWidth() - 2 * kBorder);
}

void COnScreenKeyboardPanel::OnHeightChanged() {
  CRenderNode* node = Node();
  CRenderNode* frame = FrameNode();
  if (node == nullptr || frame == nullptr) return;
  frame->SetHeight(node->GetHeight() - 2 * frameInsetY);
  if (picture_) picture_->SetHeight(frame->GetHeight() - titleHeight_ - kBorder);
}

void COnScreenKeyboardPanel::UpdateFromDriver(bool fetch, const UINT32* pixels, UINTN size) {
  CRenderNode* node = Node();
  CRenderNode* picture = picture_.Get();
  if (node == nullptr || picture == nullptr) return;
  UINT32 top = 0;
  UINT32 left = 0;
  UINT32 width = 0;
  UINT32 height = 0;
  if (keyboard_ != nullptr) {
    // A failed read leaves its numbers at 0, as when there is no driver.
    if (EFI_ERROR(keyboard_->GetWindowPosition(keyboard_, 0, &top, &left))) top = left = 0;
    if (EFI_ERROR(keyboard_->GetWindowSize(keyboard_, &width, &height))) width = height = 0;
    if (height != 0) titleHeight_ = static_cast<INT32>(height / 5);
  }
  SetXIfDiffers(node, static_cast<INT32>(left) - frameInsetX - kBorder);
  SetYIfDiffers(node, static_cast<INT32>(top) - frameInsetY - titleHeight_);
  SetWidthIfDiffers(node, static_cast<INT32>(width) + 2 * frameInsetX + 2 * kBorder);
  SetHeightIfDiffers(node, titleHeight_ + 2 * frameInsetY + static_cast<INT32>(height) + kBorder);
  // The title height may have changed while the node's size did not.
  OnXChanged();
  OnYChanged();
  OnWidthChanged();
  OnHeightChanged();

  UINT32* fetched = nullptr;
  if (fetch) {
    const UINTN bytes = static_cast<UINTN>(width) * height * sizeof(UINT32);
    fetched = bytes != 0 ? static_cast<UINT32*>(PoolAllocZero(bytes)) : nullptr;
    UINT32* shown = fetched;
    if (fetched != nullptr && keyboard_ != nullptr && keyboard_->GetWindowPixels != nullptr) {
      IgnoreStatus(keyboard_->GetWindowPixels(keyboard_, &shown));
    }
    pixels = shown;
    size = shown != nullptr ? bytes : 0;
  }
  if (pixels != nullptr && size != 0) {
    picture->SetShowImage(true);
    picture->SetImageFromMemory(pixels, size, SCREEN_KEYBOARD_PROTOCOL::kGuid);
  }
  IgnoreStatus(FreePoolAndClear(&fetched));
}

void COnScreenKeyboardPanel::OnPointerDown(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) {
  draggable = overTitle_;
  CElement::OnPointerDown(x, y, flags, hit);
  pressed_ = true;
}

void COnScreenKeyboardPanel::OnPointerUp(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) {
  CElement::OnPointerUp(x, y, flags, hit);
  pressed_ = false;
  CRenderNode* node = Node();
  CRenderNode* frame = FrameNode();
  if (node == nullptr || frame == nullptr) return;
  // The screen is the compositor's; its size is known once graphical setup runs.
  const gfx::Rect& screen = CDirtyRegionManager::Instance()->ScreenRect();
  const INT32 screenWidth = static_cast<INT32>(screen.right - screen.left);
  const INT32 screenHeight = static_cast<INT32>(screen.bottom - screen.top);
  INT32 absX = node->GetAbsX();
  INT32 absY = node->GetAbsY();
  if (screenWidth != 0 && screenHeight != 0) {
    const INT32 keptX = KeepInside(absX, node->GetWidth(), screenWidth);
    const INT32 keptY = KeepInside(absY, node->GetHeight(), screenHeight);
    // The panel's place is relative to its parent: move it by what the screen asks.
    node->SetX(node->GetX() + keptX - absX);
    node->SetY(node->GetY() + keptY - absY);
    absX = keptX;
    absY = keptY;
  }
  if (keyboard_ != nullptr) {
    const INT32 top = absY + frame->GetY() + titleHeight_;
    const INT32 left = absX + frame->GetX() + kBorder;
    IgnoreStatus(keyboard_->SetWindowPosition(keyboard_, 0, static_cast<UINT32>(top), static_cast<UINT32>(left)));
  }
  overTitle_ = false;
  draggable = false;
}
