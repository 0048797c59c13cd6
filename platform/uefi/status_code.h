#pragma once
// Status codes (PI 1.8, volume 3, chapter 6): the status-code runtime protocol that drivers
// report through, and the router's handler registration that a platform listens with.

#include "platform/uefi/protocol.h"
#include "platform/uefi/types.h"

using EFI_STATUS_CODE_TYPE = UINT32;
using EFI_STATUS_CODE_VALUE = UINT32;

inline constexpr EFI_STATUS_CODE_TYPE EFI_PROGRESS_CODE = 0x00000001;
inline constexpr EFI_STATUS_CODE_TYPE EFI_ERROR_CODE = 0x00000002;
inline constexpr EFI_STATUS_CODE_TYPE EFI_DEBUG_CODE = 0x00000003;
inline constexpr EFI_STATUS_CODE_TYPE EFI_STATUS_CODE_TYPE_MASK = 0x000000FF;

struct EFI_STATUS_CODE_DATA {
  UINT16 HeaderSize;
  UINT16 Size;
  EFI_GUID Type;
};
static_assert(sizeof(EFI_STATUS_CODE_DATA) == 20);

// Data type of a status code that carries a string (EFI_STATUS_CODE_DATA_TYPE_STRING_GUID).
inline constexpr EFI_GUID EFI_STATUS_CODE_DATA_TYPE_STRING_GUID = {
    0x92D11080, 0x496F, 0x4D95, {0xBE, 0x7E, 0x03, 0x74, 0x88, 0x38, 0x2B, 0x0A}};

inline constexpr UINT32 EfiStringAscii = 0;

struct EFI_STATUS_CODE_STRING_DATA {
  EFI_STATUS_CODE_DATA DataHeader;
  UINT32 StringType;
  const CHAR8* Ascii;
};
static_assert(sizeof(EFI_STATUS_CODE_STRING_DATA) == 32);

struct EFI_STATUS_CODE_PROTOCOL {
  static constexpr EFI_GUID kGuid = {0xD2B2B828, 0x0826, 0x48A7, {0xB3, 0xDF, 0x98, 0x3C, 0x00, 0x60, 0x24, 0xF0}};

  EFI_STATUS(EFIAPI* ReportStatusCode)
  (EFI_STATUS_CODE_TYPE type, EFI_STATUS_CODE_VALUE value, UINT32 instance, const EFI_GUID* callerId,
   const EFI_STATUS_CODE_DATA* data);
};

using EFI_RSC_HANDLER_CALLBACK = EFI_STATUS(EFIAPI*)(EFI_STATUS_CODE_TYPE type, EFI_STATUS_CODE_VALUE value,
                                                     UINT32 instance, const EFI_GUID* callerId,
                                                     const EFI_STATUS_CODE_DATA* data);

struct EFI_RSC_HANDLER_PROTOCOL {
  static constexpr EFI_GUID kGuid = {0x86212936, 0x0E76, 0x41C8, {0xA0, 0x3A, 0x2A, 0xF2, 0xFC, 0x1C, 0x39, 0xE2}};

  EFI_STATUS(EFIAPI* Register)(EFI_RSC_HANDLER_CALLBACK callback, EFI_TPL tpl);
  EFI_STATUS(EFIAPI* Unregister)(EFI_RSC_HANDLER_CALLBACK callback);
};
