#pragma once
// The on-screen keyboard's panel: shows, inside the node tree, the window that the keyboard
// driver draws. A frame with a title bar sits around the window's position and size as the
// driver reports them; a picture node under the title bar holds the window's pixels. The
// title bar drags the panel; on release the panel is kept inside the screen and the driver
// is told where its window now lies. A press on the picture (the keys) never drags.

#include <cstddef>

#include "platform/uefi/types.h"
#include "toolkit/widgets/base/control.h"

// The keyboard driver's interface, as far as the front end calls it. Entries the front end
// never calls are kept as opaque slots so that the offsets hold.
struct SCREEN_KEYBOARD_PROTOCOL {
  using Call = EFI_STATUS(EFIAPI*)(SCREEN_KEYBOARD_PROTOCOL* self);
  using GetSizeCall = EFI_STATUS(EFIAPI*)(SCREEN_KEYBOARD_PROTOCOL* self, UINT32* width, UINT32* height);
  using SetPositionCall = EFI_STATUS(EFIAPI*)(SCREEN_KEYBOARD_PROTOCOL* self, UINTN reserved, UINT32 top, UINT32 left);
  using GetPositionCall = EFI_STATUS(EFIAPI*)(SCREEN_KEYBOARD_PROTOCOL* self, UINTN reserved, UINT32* top,
                                              UINT32* left);
  using GetPixelsCall = EFI_STATUS(EFIAPI*)(SCREEN_KEYBOARD_PROTOCOL* self, UINT32** buffer);

  static constexpr EFI_GUID kGuid = {0x96FD60F3, 0x0BC8, 0x4A11, {0x84, 0xF1, 0x2E, 0xB1, 0xCB, 0x5B, 0xA5, 0xA3}};

  Call StartKeyboard;
  void* Reserved08[2];
  Call Show;
  Call Hide;
  void* Reserved28[2];
  EFI_STATUS(EFIAPI* SetLayout)(SCREEN_KEYBOARD_PROTOCOL* self, UINTN layout);
  GetSizeCall GetWindowSize;
  SetPositionCall SetWindowPosition;
  GetPositionCall GetWindowPosition;
  EFI_STATUS(EFIAPI* SetPointerDevice)(SCREEN_KEYBOARD_PROTOCOL* self, void* pointer);
  UINT8(EFIAPI* IsShown)(SCREEN_KEYBOARD_PROTOCOL* self);
  Call Stop;
  EFI_STATUS(EFIAPI* RegisterGraphicsOutput)(SCREEN_KEYBOARD_PROTOCOL* self, void* graphics, UINTN count);
  void* Reserved78;
  GetPixelsCall GetWindowPixels;
};
static_assert(offsetof(SCREEN_KEYBOARD_PROTOCOL, Show) == 0x18);
static_assert(offsetof(SCREEN_KEYBOARD_PROTOCOL, SetLayout) == 0x38);
static_assert(offsetof(SCREEN_KEYBOARD_PROTOCOL, GetWindowSize) == 0x40);
static_assert(offsetof(SCREEN_KEYBOARD_PROTOCOL, SetWindowPosition) == 0x48);
static_assert(offsetof(SCREEN_KEYBOARD_PROTOCOL, GetWindowPosition) == 0x50);
static_assert(offsetof(SCREEN_KEYBOARD_PROTOCOL, RegisterGraphicsOutput) == 0x70);
static_assert(offsetof(SCREEN_KEYBOARD_PROTOCOL, GetWindowPixels) == 0x80);

class COnScreenKeyboardPanel : public CControl {
 public:
  static constexpr INT32 kBorder = 2;
  static constexpr INT32 kInitialTitleHeight = 15;

  explicit COnScreenKeyboardPanel(CRenderNode* parent);

  void OnPointerDown(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) override;
  void OnPointerUp(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) override;
  void OnPointerOver(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) override { overTitle_ = hit == Node(); }
  void OnPointerLeave(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) override { overTitle_ = hit != Node(); }
  void OnXChanged() override;
  void OnYChanged() override;
  void OnWidthChanged() override;
  void OnHeightChanged() override;
  CRenderNode* GetContentNode() override { return picture_.Get(); }

  // The driver's interface while the host holds it; none before it is located.
  void SetInterface(SCREEN_KEYBOARD_PROTOCOL* keyboard) { keyboard_ = keyboard; }
  // Places the panel around the driver's window and shows its pixels: fetched from the
  // driver when `fetch` is set, else the caller's `pixels` of `size` bytes.
  void UpdateFromDriver(bool fetch, const UINT32* pixels, UINTN size);

  CRenderNode* PictureNode() const { return picture_.Get(); }
  INT32 TitleHeight() const { return titleHeight_; }
  bool IsPressed() const { return pressed_; }
  bool IsOverTitle() const { return overTitle_; }

 protected:
  ~COnScreenKeyboardPanel() override = default;

 private:
  NodeRef picture_;
  INT32 titleHeight_ = kInitialTitleHeight;
  bool pressed_ = false;
  bool overTitle_ = false;
  SCREEN_KEYBOARD_PROTOCOL* keyboard_ = nullptr;
};
