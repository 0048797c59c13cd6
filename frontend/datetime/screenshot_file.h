#pragma once
// The screenshot's file: a 32-bit Windows bitmap of the captured screen, bottom row first,
// named after the volume and the moment it is saved.

#include "platform/uefi/file.h"
#include "platform/uefi/types.h"

#pragma pack(push, 1)
struct SCREENSHOT_FILE_HEADER {
  UINT8 signature[2];  // "BM"
  UINT32 fileSize;
  UINT32 reserved;
  UINT32 pixelOffset;
  UINT32 infoSize;
  INT32 width;
  INT32 height;  // positive: the last screen row comes first
  UINT16 planes;
  UINT16 bitsPerPixel;
  UINT32 compression;
  UINT32 imageSize;
  INT32 horizontalResolution;
  INT32 verticalResolution;
  UINT32 coloursUsed;
  UINT32 importantColours;
};
#pragma pack(pop)
static_assert(sizeof(SCREENSHOT_FILE_HEADER) == 54);
static_assert(offsetof(SCREENSHOT_FILE_HEADER, width) == 18 && offsetof(SCREENSHOT_FILE_HEADER, imageSize) == 34);

inline constexpr UINTN kScreenshotNameChars = 100;

// Writes the whole file: EFI_SUCCESS; EFI_OUT_OF_RESOURCES without a buffer for it;
// EFI_UNSUPPORTED when nothing or only part of it was written (a full drive).
EFI_STATUS WriteScreenshotBmp(EFI_FILE_PROTOCOL* file, const UINT32* pixels, UINTN pixelCount, UINT32 width);

// "<volume>YYMMDDhhmmss.BMP" (the year minus 2000) into a buffer of kScreenshotNameChars.
void FormatScreenshotName(CHAR16* name, const CHAR16* volumeName, const EFI_TIME& time);
