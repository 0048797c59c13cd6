#include "frontend/osk/keyboard_host.h"

#include <string.h>

#include "engine/core/util/memory.h"
#include "platform/base/owners.h"
#include "platform/protocols/pointer_device.h"
#include "platform/runtime/services.h"
#include "platform/uefi/graphics_output.h"
#include "toolkit/gfx/bitmap.h"
#include "toolkit/tree/component.h"
#include "toolkit/tree/compositor.h"
#include "toolkit/widgets/display/keyboard_panel.h"

namespace {

enum KeyboardLayout : UINTN { kLayoutNone = 0, kLayoutNumeric = 1, kLayoutFull = 3 };

// The graphics output the driver draws through: the real screen's modes, our drawing.
struct KEYBOARD_GRAPHICS_OUTPUT {
  decltype(EFI_GRAPHICS_OUTPUT_PROTOCOL::QueryMode) QueryMode;
  decltype(EFI_GRAPHICS_OUTPUT_PROTOCOL::SetMode) SetMode;
  decltype(EFI_GRAPHICS_OUTPUT_PROTOCOL::Blt) Blt;
  EFI_GRAPHICS_OUTPUT_PROTOCOL_MODE* Mode;
};
static_assert(sizeof(KEYBOARD_GRAPHICS_OUTPUT) == sizeof(EFI_GRAPHICS_OUTPUT_PROTOCOL));

struct KEYBOARD_HOST {
  SCREEN_KEYBOARD_PROTOCOL* keyboard = nullptr;
  EFI_GRAPHICS_OUTPUT_PROTOCOL* screen = nullptr;
  POINTER_DEVICE_PROTOCOL* pointer = nullptr;
  KEYBOARD_GRAPHICS_OUTPUT graphics = {};
  POINTER_DEVICE_PROTOCOL pointerCopy = {};
  COnScreenKeyboardPanel* panel = nullptr;
  CRenderNode* panelNode = nullptr;
  bool toggledOn = false;
  bool shownForEdit = false;
};
KEYBOARD_HOST gHost;

EFI_STATUS EFIAPI KeyboardQueryModeForward(EFI_GRAPHICS_OUTPUT_PROTOCOL*, UINT32 mode, UINTN* size,
                                           EFI_GRAPHICS_OUTPUT_MODE_INFORMATION** info) {
  if (gHost.screen == nullptr) return EFI_NOT_READY;
  return gHost.screen->QueryMode(gHost.screen, mode, size, info);
}

EFI_STATUS EFIAPI KeyboardSetModeForward(EFI_GRAPHICS_OUTPUT_PROTOCOL*, UINT32 mode) {
  if (gHost.screen == nullptr) return EFI_NOT_READY;
  return gHost.screen->SetMode(gHost.screen, mode);
}

struct WINDOW {
  UINT32 left = 0, top = 0, width = 0, height = 0;
};

WINDOW Window() {
  WINDOW w;
  if (gHost.keyboard == nullptr) return w;
  IgnoreStatus(gHost.keyboard->GetWindowPosition(gHost.keyboard, 0, &w.top, &w.left));
  IgnoreStatus(gHost.keyboard->GetWindowSize(gHost.keyboard, &w.width, &w.height));
  return w;
}

bool Shown() { return gHost.keyboard != nullptr && gHost.keyboard->IsShown(gHost.keyboard) != 0; }

bool Dragging() { return gHost.panel != nullptr && gHost.panel->IsPressed() && gHost.panel->IsOverTitle(); }

// Strictly inside: a pointer on the window's left or top edge belongs to setup.
bool InsideWindow(UINT32 x, UINT32 y) {
  if (!Shown() || Dragging()) return false;
  const WINDOW w = Window();
  return w.left < x && x < w.left + w.width && w.top < y && y < w.top + w.height;
}

EFI_STATUS EFIAPI KeyboardPointerGetState(POINTER_DEVICE_PROTOCOL*, UINT32* x, UINT32* y) {
  if (gHost.keyboard == nullptr) return EFI_SUCCESS;
  if (!Shown()) return EFI_UNSUPPORTED;
  UINT32 realX = 0;
  UINT32 realY = 0;
  if (gHost.pointer != nullptr) IgnoreStatus(gHost.pointer->GetPosition(gHost.pointer, &realX, &realY));
  const bool inside = InsideWindow(realX, realY);
  *x = inside ? realX : 0;
  *y = inside ? realY : 0;
  return inside ? EFI_SUCCESS : EFI_NOT_READY;
}

UINT32 EFIAPI KeyboardPointerGetButton(POINTER_DEVICE_PROTOCOL*) {
  if (gHost.pointer == nullptr) return 0;
  UINT32 x = 0;
  UINT32 y = 0;
  IgnoreStatus(gHost.pointer->GetPosition(gHost.pointer, &x, &y));
  return InsideWindow(x, y) ? gHost.pointer->GetButtonEvent(gHost.pointer) : 0;
}

void ShowKeyboardPanel() {
  if (gHost.panel == nullptr || gHost.panelNode == nullptr) return;
  IgnoreStatus(gHost.keyboard->Show(gHost.keyboard));
  gHost.panelNode->SetVisible(true);
  gHost.panel->UpdateFromDriver(true, nullptr, 0);
}

void HidePanel() {
  IgnoreStatus(gHost.keyboard->Hide(gHost.keyboard));
  if (gHost.panelNode != nullptr) gHost.panelNode->SendToBack();
}

void ToFront() {
  if (gHost.panelNode != nullptr) gHost.panelNode->BringToFront();
}

void Forget() {
  IgnoreStatus(gHost.keyboard->Hide(gHost.keyboard));
  IgnoreStatus(gHost.keyboard->Stop(gHost.keyboard));
  IgnoreStatus(gHost.keyboard->RegisterGraphicsOutput(gHost.keyboard, nullptr, 0));
  gHost.keyboard = nullptr;
}

// Rows of `width` pixels from one picture into another; each picture's rows are its own width
// apart. The caller has checked that both rectangles lie inside their pictures.
void CopyRows(UINT32* to, UINTN toStride, const UINT32* from, UINTN fromStride, UINTN width, UINTN height) {
  for (UINTN row = 0; row < height; ++row) memcpy(to + row * toStride, from + row * fromStride, width * 4);
}

bool Contains(const WINDOW& w, UINTN x, UINTN y, UINTN width, UINTN height) {
  return x >= w.left && y >= w.top && width <= w.width && height <= w.height && x - w.left <= w.width - width &&
         y - w.top <= w.height - height;
}

const UINT32* CurrentPixels(const WINDOW& w) {
  CRenderNode* picture = gHost.panel->PictureNode();
  const gfx::Bitmap* image = picture != nullptr ? picture->GetImage() : nullptr;
  if (image == nullptr || static_cast<UINT32>(image->Width()) != w.width ||
      static_cast<UINT32>(image->Height()) != w.height) {
    return nullptr;
  }
  return image->Pixels();
}

EFI_STATUS ReadBack(UINT32* buffer, UINTN x, UINTN y, UINTN width, UINTN height) {
  const WINDOW w = Window();
  const UINT32* pixels = CurrentPixels(w);
  if (buffer == nullptr || pixels == nullptr || !Contains(w, x, y, width, height)) return EFI_SUCCESS;
  CopyRows(buffer, width, pixels + (y - w.top) * w.width + (x - w.left), w.width, width, height);
  return EFI_SUCCESS;
}

EFI_STATUS ShowKeyboardWindow(const UINT32* buffer, UINTN x, UINTN y, UINTN width, UINTN height) {
  const WINDOW w = Window();
  if (width == w.width && height == w.height) {
    gHost.panel->UpdateFromDriver(false, buffer, width * height * 4);
    return EFI_SUCCESS;
  }
  if (gHost.panel->PictureNode() == nullptr || !Contains(w, x, y, width, height)) return EFI_SUCCESS;
  const UINTN bytes = UINTN{w.width} * w.height * 4;
  PoolPtr<UINT32> work(static_cast<UINT32*>(PoolAllocZero(bytes)));
  if (!work) return EFI_SUCCESS;
  if (const UINT32* pixels = CurrentPixels(w)) memcpy(work.Get(), pixels, bytes);
  CopyRows(work.Get() + (y - w.top) * w.width + (x - w.left), w.width, buffer, width, width, height);
  gHost.panel->UpdateFromDriver(false, work.Get(), bytes);
  return EFI_SUCCESS;
}

}  // namespace

EFI_STATUS EFIAPI KeyboardDrawCallback(EFI_GRAPHICS_OUTPUT_PROTOCOL*, EFI_GRAPHICS_OUTPUT_BLT_PIXEL* pixels,
                                       EFI_GRAPHICS_OUTPUT_BLT_OPERATION operation, UINTN sourceX, UINTN sourceY,
                                       UINTN destinationX, UINTN destinationY, UINTN width, UINTN height, UINTN) {
  auto* buffer = reinterpret_cast<UINT32*>(pixels);
  if (gHost.panelNode == nullptr || gHost.panel == nullptr || gHost.panel->PictureNode() == nullptr)
    return EFI_NOT_FOUND;
  switch (operation) {
    case EfiBltVideoToBltBuffer:
      return ReadBack(buffer, sourceX, sourceY, width, height);
    case EfiBltBufferToVideo:
      if (buffer == nullptr) {
        gHost.panelNode->SetVisible(false);
        return EFI_SUCCESS;
      }
      if (!gHost.panelNode->IsVisible()) gHost.panelNode->SetVisible(true);
      return ShowKeyboardWindow(buffer, destinationX, destinationY, width, height);
    default:
      return EFI_SUCCESS;
  }
}

EFI_STATUS StartOnScreenKeyboard() {
  if (gHost.keyboard == nullptr) {
    void* interface = nullptr;
    RETURN_IF_ERROR(gBS->LocateProtocol(&SCREEN_KEYBOARD_PROTOCOL::kGuid, nullptr, &interface));
    gHost.keyboard = static_cast<SCREEN_KEYBOARD_PROTOCOL*>(interface);
    gHost.screen = LocateProtocol<EFI_GRAPHICS_OUTPUT_PROTOCOL>();
    gHost.pointer = LocateProtocol<POINTER_DEVICE_PROTOCOL>();
    gHost.graphics = {KeyboardQueryModeForward, KeyboardSetModeForward, KeyboardDrawCallback,
                      gHost.screen != nullptr ? gHost.screen->Mode : nullptr};
    // Everything up to the busy check is the real device's; position and buttons are filtered.
    if (gHost.pointer != nullptr) {
      memcpy(&gHost.pointerCopy, gHost.pointer, offsetof(POINTER_DEVICE_PROTOCOL, IsBusy));
      gHost.pointerCopy.GetPosition = KeyboardPointerGetState;
      gHost.pointerCopy.GetButtonEvent = KeyboardPointerGetButton;
    }
    IgnoreStatus(gHost.keyboard->SetPointerDevice(gHost.keyboard, &gHost.pointerCopy));
    IgnoreStatus(gHost.keyboard->RegisterGraphicsOutput(gHost.keyboard, &gHost.graphics, 1));
    IgnoreStatus(gHost.keyboard->StartKeyboard(gHost.keyboard));
  }
  if (gHost.panel == nullptr) {
    CRootComponent* root = CRootComponent::Instance();
    CRenderNode* content = root != nullptr ? root->ContentNode() : nullptr;
    auto* panel = content != nullptr ? new (std::nothrow) COnScreenKeyboardPanel(content) : nullptr;
    if (panel == nullptr || panel->Node() == nullptr) {
      if (panel != nullptr) panel->Release();
      Forget();
      return EFI_NOT_FOUND;
    }
    panel->SetInterface(gHost.keyboard);
    gHost.panel = panel;
    gHost.panelNode = panel->Node();
    gHost.panelNode->SetVisible(false);
    // The creator's reference goes; the node keeps the panel.
    panel->Release();
    if (CComponent* cursor = root->Cursor(); cursor != nullptr && cursor->GetNode() != nullptr)
      cursor->GetNode()->BringToFront();
  }
  return EFI_SUCCESS;
}

EFI_STATUS ShowOnScreenKeyboard(KeyboardKind kind) {
  RETURN_IF_ERROR(StartOnScreenKeyboard());
  if (kind == KeyboardKind::Decimal) {
    IgnoreStatus(gHost.keyboard->SetLayout(gHost.keyboard, kLayoutNumeric));
  } else if (kind == KeyboardKind::Hex || kind == KeyboardKind::Text) {
    IgnoreStatus(gHost.keyboard->SetLayout(gHost.keyboard, kLayoutFull));
  }
  if (gHost.toggledOn) {
    ToFront();
    gHost.shownForEdit = false;
    return EFI_SUCCESS;
  }
  if (!Shown()) {
    ShowKeyboardPanel();
    ToFront();
  }
  gHost.shownForEdit = true;
  return EFI_SUCCESS;
}

void HideOnScreenKeyboard() {
  if (gHost.shownForEdit && gHost.keyboard != nullptr) {
    HidePanel();
    gHost.shownForEdit = false;
  }
  if (gHost.keyboard != nullptr) IgnoreStatus(gHost.keyboard->SetLayout(gHost.keyboard, kLayoutNone));
}

EFI_STATUS UpdateOnScreenKeyboardForPage() {
  RETURN_IF_ERROR(StartOnScreenKeyboard());
  if (Shown()) {
    HidePanel();
    gHost.toggledOn = false;
  } else {
    ShowKeyboardPanel();
    ToFront();
    gHost.toggledOn = true;
  }
  return EFI_SUCCESS;
}

bool PointerInsideKeyboard(UINT32 x, UINT32 y) {
  if (gHost.keyboard == nullptr) return false;
  const bool inside = InsideWindow(x, y);
  IgnoreStatus(gHost.keyboard->SetPointerDevice(gHost.keyboard, inside ? &gHost.pointerCopy : nullptr));
  return inside;
}

bool KeyboardShown() { return Shown(); }

bool KeyboardPanelPressed() { return gHost.panel != nullptr && gHost.panel->IsPressed(); }

void BringKeyboardToFront() {
  if (Shown()) ToFront();
}

void HideOnScreenKeyboardWindow() {
  if (Shown()) HidePanel();
  gHost.toggledOn = false;
  gHost.shownForEdit = false;
}

void ReleaseOnScreenKeyboard() {
  if (gHost.keyboard != nullptr) Forget();
  // The panel's node belongs to the tree, which setup takes down with everything in it.
  gHost.panel = nullptr;
  gHost.panelNode = nullptr;
  gHost.toggledOn = false;
  gHost.shownForEdit = false;
}
