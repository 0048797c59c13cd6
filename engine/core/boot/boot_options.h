#pragma once
// The engine's copy of the UEFI load options: one list of boot options (Boot####) and one of
// driver options (Driver####), read at every power-on pass and kept for the driver's life.
// Launching, the boot menu, the setup pages' choices and saving the orders all work on them.

#include "platform/uefi/device_path.h"
#include "platform/uefi/load_option.h"
#include "platform/uefi/types.h"

struct LEGACY_DEVICE_ENTRY;

// One load option. The description, the file-path list and the optional data are owned
// copies; the legacy fields belong to legacy options only and are filled by the legacy groups.
struct BOOT_OPTION_RECORD {
  UINT16 Number;
  UINT32 Attributes;
  CHAR16* Description;
  // All FilePathListLength bytes of the variable, which may hold more than one path.
  EFI_DEVICE_PATH_PROTOCOL* DevicePath;
  UINT16 DevicePathSize;
  UINT8* OptionalData;
  UINT64 OptionalDataSize;
  UINT64 LegacyGroupOffset;
  UINT16 LegacyDeviceCount;
  LEGACY_DEVICE_ENTRY* LegacyDevices;

  bool IsActive() const { return (Attributes & kLoadOptionActive) != 0; }
  bool IsHidden() const { return (Attributes & kLoadOptionHidden) != 0; }
};

extern BOOT_OPTION_RECORD* gBootOptions;
extern UINTN gBootOptionCount;
extern BOOT_OPTION_RECORD* gDriverOptions;
extern UINTN gDriverOptionCount;
// gFreeBootOptionNumber (the value caches' "Disabled" in the boot and legacy orders) lives with
// the caches; this is its twin for the driver order.
extern UINT16 gFreeDriverOptionNumber;

// The vendor GUIDs of the option counts that the board's forms read.
inline constexpr EFI_GUID kBootManagerGuid = {
    0xB4909CF3, 0x7B93, 0x4751, {0x9B, 0xD8, 0x5B, 0xA8, 0x22, 0x0B, 0x9B, 0xB2}};
inline constexpr EFI_GUID kDriverManagerGuid = {
    0xC0B4FB05, 0x15E5, 0x4588, {0x9F, 0xE9, 0xB3, 0xD3, 0x9C, 0x06, 0x77, 0x15}};
inline constexpr EFI_GUID kBootNowCountGuid = {
    0x052E6EB0, 0xF240, 0x42C5, {0x83, 0x09, 0x45, 0x87, 0x45, 0x45, 0xC6, 0xB4}};

// A legacy (BBS) option: its first node is a BIOS boot node, the type compared without bit 7.
bool IsLegacyOption(const BOOT_OPTION_RECORD& record);
// The same test on a path whose first node's header is there to read.
bool IsLegacyDevicePath(const EFI_DEVICE_PATH_PROTOCOL* path);

EFI_STATUS LoadBootAndDriverOptions();
// Frees both lists and their records.
void FreeBootAndDriverOptions();
BOOT_OPTION_RECORD* FindBootOption(UINT16 number);
BOOT_OPTION_RECORD* FindDriverOption(UINT16 number);
// Whether Boot#### is in the list and active.
BOOLEAN IsBootOptionActive(UINT16 number);
EFI_STATUS RebuildBootOrder();
void RebuildDriverOrder();
void MoveHiddenOptionsLast(bool isDriverList, UINT16* list, UINTN count);
const CHAR16* GetBootOptionName(const BOOT_OPTION_RECORD& record);
UINT16 CountBootMenuEntries();
CHAR16* FormatDiskSizeSuffix(const EFI_DEVICE_PATH_PROTOCOL* devicePath);
CHAR16* GetDeviceSizeSuffix(const EFI_DEVICE_PATH_PROTOCOL* devicePath, UINTN pathSize);
EFI_STATUS DeleteBootOption(UINT16 number);
void DeleteDriverOption(UINT16 number);
// Short text of a device path for the names of drivers and controllers; NULL when it does not
// fit the 1024-byte work area.
CHAR16* DevicePathToOptionText(const EFI_DEVICE_PATH_PROTOCOL* devicePath);
