#pragma once
// POINTER_DEVICE_PROTOCOL: the board's mouse driver as the setup front end calls it. The
// entries sit at fixed offsets; the gaps between them are reserved and zero.

#include <stddef.h>

#include "platform/uefi/protocol.h"
#include "platform/uefi/types.h"

namespace pointer_button {
// The last button event. Left lasts while the button is held; a report without a button
// separates two wheel notches, so each notch is an event of its own.
inline constexpr UINT32 kNone = 0;
inline constexpr UINT32 kRight = 1;
inline constexpr UINT32 kDoubleClick = 4;
inline constexpr UINT32 kLeft = 6;
inline constexpr UINT32 kWheelUp = 7;
inline constexpr UINT32 kWheelDown = 10;
}  // namespace pointer_button

namespace pointer_mode {
// Reporting (entry at 0x40): motion and buttons.
inline constexpr UINT32 kReportMotion = 0x1;
inline constexpr UINT32 kReportButtons = 0x2;
// Input (entry at 0x80): 0 ignores the device (a progress box is up), 2 takes its input.
inline constexpr UINT32 kInputIgnored = 0;
inline constexpr UINT32 kInputActive = 2;
}  // namespace pointer_mode

struct POINTER_DEVICE_PROTOCOL {
  static constexpr EFI_GUID kGuid = {0xC7A7030C, 0xC3D8, 0x45EE, {0xBE, 0xD9, 0x5D, 0x9E, 0x76, 0x76, 0x29, 0x53}};

  UINT8 Revision;
  // Takes in what the device reported since the last call; position and button reads
  // answer from it.
  EFI_STATUS(EFIAPI* Update)(POINTER_DEVICE_PROTOCOL* self);
  EFI_STATUS(EFIAPI* SetLimits)(POINTER_DEVICE_PROTOCOL* self, UINT32 minX, UINT32 minY, UINT32 maxX, UINT32 maxY);
  // Around a boot attempt: the device stops reporting, and starts again.
  EFI_STATUS(EFIAPI* Resume)(POINTER_DEVICE_PROTOCOL* self);
  EFI_STATUS(EFIAPI* Suspend)(POINTER_DEVICE_PROTOCOL* self);
  void* Reserved28;
  EFI_STATUS(EFIAPI* GetPosition)(POINTER_DEVICE_PROTOCOL* self, UINT32* x, UINT32* y);
  void* Reserved38;
  EFI_STATUS(EFIAPI* SetReportMode)(POINTER_DEVICE_PROTOCOL* self, UINT32 mode);
  UINT32(EFIAPI* GetButtonEvent)(POINTER_DEVICE_PROTOCOL* self);
  void* Reserved50;
  void* Reserved58;
  // Forgets buttons, wheel and clicks, and centres the pointer.
  EFI_STATUS(EFIAPI* Reset)(POINTER_DEVICE_PROTOCOL* self);
  void* Reserved68;
  void* Reserved70;
  void* Reserved78;
  EFI_STATUS(EFIAPI* SetInputMode)(POINTER_DEVICE_PROTOCOL* self, UINT32 mode);
  void* Reserved88;
  void* Reserved90;
  // Both take the caller's own pointer record, which they do not read. Busy while a button
  // is held; the per-iteration entry looks for a device that arrived late.
  BOOLEAN(EFIAPI* IsBusy)(void* caller);
  void(EFIAPI* Service)(void* caller);
};
static_assert(offsetof(POINTER_DEVICE_PROTOCOL, Update) == 0x08);
static_assert(offsetof(POINTER_DEVICE_PROTOCOL, SetLimits) == 0x10);
static_assert(offsetof(POINTER_DEVICE_PROTOCOL, Resume) == 0x18);
static_assert(offsetof(POINTER_DEVICE_PROTOCOL, Suspend) == 0x20);
static_assert(offsetof(POINTER_DEVICE_PROTOCOL, GetPosition) == 0x30);
static_assert(offsetof(POINTER_DEVICE_PROTOCOL, SetReportMode) == 0x40);
static_assert(offsetof(POINTER_DEVICE_PROTOCOL, GetButtonEvent) == 0x48);
static_assert(offsetof(POINTER_DEVICE_PROTOCOL, Reset) == 0x60);
static_assert(offsetof(POINTER_DEVICE_PROTOCOL, SetInputMode) == 0x80);
static_assert(offsetof(POINTER_DEVICE_PROTOCOL, IsBusy) == 0x98);
static_assert(offsetof(POINTER_DEVICE_PROTOCOL, Service) == 0xA0);
