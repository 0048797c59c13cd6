#pragma once
// SCREEN_KEYBOARD_PROTOCOL: an on-screen keyboard driver whose window setup hosts. The entries
// sit at fixed offsets; those the front end never calls are kept as opaque slots.

#include <stddef.h>

#include "platform/uefi/protocol.h"
#include "platform/uefi/types.h"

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
