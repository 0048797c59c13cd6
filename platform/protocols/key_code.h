#pragma once
// KEY_CODE_PROTOCOL: the board's keyboard protocol on the console-in handle. It hands out one
// 20-byte record a key, unbuffered, with the full shift and toggle state.

#include "platform/uefi/protocol.h"
#include "platform/uefi/types.h"

struct KEY_CODE_DATA {
  UINT16 ScanCode;
  CHAR16 UnicodeChar;
  UINT32 ShiftState;
  UINT8 ToggleState;
  UINT8 DriverData[3];
  UINT32 PhysicalKey;
  UINT8 MoreDriverData[4];
};
static_assert(sizeof(KEY_CODE_DATA) == 20);
static_assert(offsetof(KEY_CODE_DATA, ToggleState) == 8);
static_assert(offsetof(KEY_CODE_DATA, PhysicalKey) == 12);

namespace scan_code {
inline constexpr UINT16 kUp = 0x01;
inline constexpr UINT16 kDown = 0x02;
inline constexpr UINT16 kRight = 0x03;
inline constexpr UINT16 kLeft = 0x04;
inline constexpr UINT16 kHome = 0x05;
inline constexpr UINT16 kEnd = 0x06;
inline constexpr UINT16 kInsert = 0x07;
inline constexpr UINT16 kDelete = 0x08;
inline constexpr UINT16 kPageUp = 0x09;
inline constexpr UINT16 kPageDown = 0x0A;
inline constexpr UINT16 kF1 = 0x0B;
inline constexpr UINT16 kF2 = 0x0C;
inline constexpr UINT16 kF3 = 0x0D;
inline constexpr UINT16 kF4 = 0x0E;
inline constexpr UINT16 kF5 = 0x0F;
inline constexpr UINT16 kF6 = 0x10;
inline constexpr UINT16 kF7 = 0x11;
inline constexpr UINT16 kF8 = 0x12;
inline constexpr UINT16 kF9 = 0x13;
inline constexpr UINT16 kF10 = 0x14;
inline constexpr UINT16 kF11 = 0x15;
inline constexpr UINT16 kF12 = 0x16;
inline constexpr UINT16 kEscape = 0x17;
}  // namespace scan_code

namespace shift_state {
inline constexpr UINT32 kRightShift = 0x001;
inline constexpr UINT32 kLeftShift = 0x002;
inline constexpr UINT32 kRightControl = 0x004;
inline constexpr UINT32 kLeftControl = 0x008;
inline constexpr UINT32 kRightAlt = 0x010;
inline constexpr UINT32 kLeftAlt = 0x020;
inline constexpr UINT32 kRightLogo = 0x040;
inline constexpr UINT32 kLeftLogo = 0x080;
inline constexpr UINT32 kMenu = 0x100;
inline constexpr UINT32 kSysRq = 0x200;
inline constexpr UINT32 kValid = 0x80000000;
}  // namespace shift_state

namespace toggle_state {
inline constexpr UINT8 kScrollLock = 0x01;
inline constexpr UINT8 kNumLock = 0x02;
inline constexpr UINT8 kCapsLock = 0x04;
// The driver also reports presses of bare shift and lock keys.
inline constexpr UINT8 kKeyStateExposed = 0x40;
inline constexpr UINT8 kValid = 0x80;
}  // namespace toggle_state

// The physical keys (UEFI EFI_KEY) that a record may name.
namespace physical_key {
inline constexpr UINT32 kCapsLock = 31;
inline constexpr UINT32 kNumLock = 85;
inline constexpr UINT32 kScrollLock = 103;
}  // namespace physical_key

struct KEY_CODE_PROTOCOL {
  static constexpr EFI_GUID kGuid = {0x0ADFB62D, 0xFF74, 0x484C, {0x89, 0x44, 0xF8, 0x5C, 0x4B, 0xEA, 0x87, 0xA8}};

  EFI_STATUS(EFIAPI* Reset)(KEY_CODE_PROTOCOL* self, BOOLEAN extendedVerification);
  // An error (typically EFI_NOT_READY) when no key is waiting.
  EFI_STATUS(EFIAPI* ReadKeyCode)(KEY_CODE_PROTOCOL* self, KEY_CODE_DATA* key);
  // Signalled while a key is waiting.
  EFI_EVENT WaitForKeyCode;
};
