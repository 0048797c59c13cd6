#pragma once
// The HII configuration access protocol of a driver that publishes forms (UEFI 2.10,
// chapter 35.5): extract and route its variables' configuration strings, and the browser's
// callbacks.

#include "platform/uefi/hii.h"
#include "platform/uefi/protocol.h"
#include "platform/uefi/types.h"

using EFI_BROWSER_ACTION = UINTN;
using EFI_BROWSER_ACTION_REQUEST = UINTN;
using EFI_QUESTION_ID = UINT16;

namespace browser_action {
inline constexpr EFI_BROWSER_ACTION kChanging = 0;
inline constexpr EFI_BROWSER_ACTION kChanged = 1;
inline constexpr EFI_BROWSER_ACTION kRetrieve = 2;
inline constexpr EFI_BROWSER_ACTION kFormOpen = 3;
inline constexpr EFI_BROWSER_ACTION kFormClose = 4;
inline constexpr EFI_BROWSER_ACTION kSubmitted = 5;
inline constexpr EFI_BROWSER_ACTION kDefaultStandard = 0x1000;
inline constexpr EFI_BROWSER_ACTION kDefaultManufacturing = 0x1001;
}  // namespace browser_action

namespace ifr_type {
inline constexpr UINT8 kNumber8 = 0;
inline constexpr UINT8 kNumber16 = 1;
inline constexpr UINT8 kNumber32 = 2;
inline constexpr UINT8 kNumber64 = 3;
inline constexpr UINT8 kBoolean = 4;
inline constexpr UINT8 kString = 7;
}  // namespace ifr_type

union EFI_IFR_TYPE_VALUE {
  UINT8 u8;
  UINT16 u16;
  UINT32 u32;
  UINT64 u64;
  BOOLEAN b;
  EFI_STRING_ID string;
  UINT8 raw[22];
};
// 22 bytes of value, padded to the alignment of its 64-bit member.
static_assert(sizeof(EFI_IFR_TYPE_VALUE) == 24);

struct EFI_HII_CONFIG_ACCESS_PROTOCOL {
  static constexpr EFI_GUID kGuid = {0x330D4706, 0xF2A0, 0x4E4F, {0xA3, 0x69, 0xB6, 0x6F, 0xA8, 0xD5, 0x43, 0x85}};

  EFI_STATUS(EFIAPI* ExtractConfig)
  (const EFI_HII_CONFIG_ACCESS_PROTOCOL* self, EFI_CONST_STRING request, EFI_STRING* progress, EFI_STRING* results);
  EFI_STATUS(EFIAPI* RouteConfig)
  (const EFI_HII_CONFIG_ACCESS_PROTOCOL* self, EFI_CONST_STRING configuration, EFI_STRING* progress);
  EFI_STATUS(EFIAPI* Callback)
  (const EFI_HII_CONFIG_ACCESS_PROTOCOL* self, EFI_BROWSER_ACTION action, EFI_QUESTION_ID question, UINT8 type,
   EFI_IFR_TYPE_VALUE* value, EFI_BROWSER_ACTION_REQUEST* actionRequest);
};
