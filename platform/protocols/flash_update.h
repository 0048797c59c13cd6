#pragma once
// The flash update protocol, installed by the flash driver that every update image carries:
// the driver describes the image it came with, checks that an image fits this board and
// writes it. The setup driver never writes flash itself.

#include <stddef.h>

#include "platform/uefi/types.h"

// The first 16 bytes of an update image: its capsule header's GUID, which the flash driver
// checks and the updater looks for (also inside a capsule the platform hands over).
inline constexpr EFI_GUID kUpdateImageCapsuleGuid = {
    0x4A3CA68B, 0x7723, 0x48FB, {0x80, 0x3D, 0x57, 0x8C, 0xC1, 0xFE, 0xC4, 0x4D}};

// Called while an image is written; progress is read from the information block's counter.
using FLASH_UPDATE_PROGRESS = void(EFIAPI*)();

// Mode word that callers put into the information block before each check or write.
inline constexpr UINT32 kFlashUpdateModeWord = 0x40101;
// The value callers pass as the third argument of CheckImage and UpdateFirmware.
inline constexpr UINTN kFlashUpdateFlags = 16;

#pragma pack(push, 1)
struct FLASH_UPDATE_INFO {
  UINT8 reserved0[25];
  const CHAR8* versionMajor;
  const CHAR8* versionMinor;
  UINT8 reserved1[8];
  const CHAR8* date;
  UINT8 reserved2[4];
  UINT32* modeWord;
  // Bytes still to be written while UpdateFirmware runs.
  UINT32* remaining;
  const CHAR8* model;
  // Why the last check or write failed, in the driver's own words.
  const CHAR8* errorText;
};
#pragma pack(pop)
static_assert(offsetof(FLASH_UPDATE_INFO, versionMajor) == 25);
static_assert(offsetof(FLASH_UPDATE_INFO, versionMinor) == 33);
static_assert(offsetof(FLASH_UPDATE_INFO, date) == 49);
static_assert(offsetof(FLASH_UPDATE_INFO, modeWord) == 61);
static_assert(offsetof(FLASH_UPDATE_INFO, remaining) == 69);
static_assert(offsetof(FLASH_UPDATE_INFO, model) == 77);
static_assert(offsetof(FLASH_UPDATE_INFO, errorText) == 85);
static_assert(sizeof(FLASH_UPDATE_INFO) == 93);

struct FLASH_UPDATE_PROTOCOL {
  static constexpr EFI_GUID kGuid = {0x87D4C966, 0x0B3D, 0x486B, {0x8D, 0x53, 0xE5, 0xD1, 0xC9, 0xD8, 0x2E, 0x40}};

  UINT64 revision;
  FLASH_UPDATE_INFO* info;
  // Both answer 0 when the image fits (and, for UpdateFirmware, was written).
  EFI_STATUS(EFIAPI* UpdateFirmware)
  (const void* image, FLASH_UPDATE_PROGRESS progress, UINTN flags, FLASH_UPDATE_PROTOCOL* self);
  EFI_STATUS(EFIAPI* CheckImage)
  (const void* image, FLASH_UPDATE_PROGRESS progress, UINTN flags, FLASH_UPDATE_PROTOCOL* self);
};
static_assert(offsetof(FLASH_UPDATE_PROTOCOL, info) == 8);
static_assert(offsetof(FLASH_UPDATE_PROTOCOL, UpdateFirmware) == 16);
static_assert(offsetof(FLASH_UPDATE_PROTOCOL, CheckImage) == 24);
