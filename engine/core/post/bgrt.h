#pragma once
// The ACPI boot graphics resource table: tells the loaded OS where the logo is, so that it can
// keep it on screen. It lives from the logo's drawing until an option is launched.

#include <stddef.h>

#include "platform/uefi/types.h"

#pragma pack(push, 1)
struct BGRT_TABLE {
  UINT32 Signature;
  UINT32 Length;
  UINT8 Revision;
  UINT8 Checksum;
  UINT8 OemId[6];
  UINT8 OemTableId[8];
  UINT32 OemRevision;
  UINT32 CreatorId;
  UINT32 CreatorRevision;
  UINT16 Version;
  UINT8 Status;
  UINT8 ImageType;
  UINT64 ImageAddress;
  UINT32 ImageOffsetX;
  UINT32 ImageOffsetY;
};
#pragma pack(pop)
static_assert(sizeof(BGRT_TABLE) == 56);
static_assert(offsetof(BGRT_TABLE, Status) == 38);
static_assert(offsetof(BGRT_TABLE, ImageAddress) == 40);
static_assert(offsetof(BGRT_TABLE, ImageOffsetY) == 52);

inline constexpr UINT8 kBgrtDisplayed = 0x01;

struct EFI_ACPI_TABLE_PROTOCOL {
  static constexpr EFI_GUID kGuid = {0xFFE06BDD, 0x6107, 0x46A6, {0x7B, 0xB2, 0x5A, 0x9C, 0x7E, 0xC5, 0x27, 0x5C}};
  EFI_STATUS(EFIAPI* InstallAcpiTable)
  (EFI_ACPI_TABLE_PROTOCOL* self, const void* table, UINTN size, UINTN* key);
  EFI_STATUS(EFIAPI* UninstallAcpiTable)(EFI_ACPI_TABLE_PROTOCOL* self, UINTN key);
};

struct BOOT_LOGO_STATUS_PROTOCOL {
  static constexpr EFI_GUID kGuid = {0x73905351, 0xEB4D, 0x4637, {0xA8, 0x3B, 0xD1, 0xBF, 0x6C, 0x1C, 0x48, 0xEB}};
  EFI_STATUS(EFIAPI* InvalidateBootLogo)();
};
extern BOOT_LOGO_STATUS_PROTOCOL gBootLogoStatus;

// The installed copy; NULL while there is none.
extern BGRT_TABLE* gBgrt;
extern UINTN gBgrtKey;

// Takes the BMP image (a capture buffer, AllocateCaptureBuffer) when the table is installed.
EFI_STATUS InstallBgrtTable(void* image, UINT32 x, UINT32 y);
void ClearBgrtDisplayedStatus();
void RemoveBgrtTable();
