#pragma once
// HII packages and the HII database, string, font and configuration-routing protocols
// (UEFI 2.10, chapters 33 and 34).

#include "platform/uefi/device_path.h"
#include "platform/uefi/graphics_output.h"
#include "platform/uefi/protocol.h"
#include "platform/uefi/types.h"

using EFI_HII_HANDLE = void*;
using EFI_STRING_ID = UINT16;
using EFI_STRING = CHAR16*;
using EFI_CONST_STRING = const CHAR16*;

inline constexpr UINT8 EFI_HII_PACKAGE_FORMS = 0x02;
inline constexpr UINT8 EFI_HII_PACKAGE_STRINGS = 0x04;
inline constexpr UINT8 EFI_HII_PACKAGE_FONTS = 0x05;
inline constexpr UINT8 EFI_HII_PACKAGE_IMAGES = 0x06;
inline constexpr UINT8 EFI_HII_PACKAGE_SIMPLE_FONTS = 0x07;
inline constexpr UINT8 EFI_HII_PACKAGE_END = 0xDF;

// The 24-bit length and the type share one 32-bit word.
struct EFI_HII_PACKAGE_HEADER {
  UINT32 LengthAndType;

  constexpr UINT32 Length() const { return LengthAndType & 0x00FFFFFF; }
  constexpr UINT8 Type() const { return static_cast<UINT8>(LengthAndType >> 24); }
};
static_assert(sizeof(EFI_HII_PACKAGE_HEADER) == 4);

struct EFI_HII_PACKAGE_LIST_HEADER {
  EFI_GUID PackageListGuid;
  UINT32 PackageLength;
};
static_assert(sizeof(EFI_HII_PACKAGE_LIST_HEADER) == 20);

// Installed by the image loader on a driver's image handle from its "HII" PE resource.
struct EFI_HII_PACKAGE_LIST_PROTOCOL {
  static constexpr EFI_GUID kGuid = {0x6A1EE763, 0xD47A, 0x43B4, {0xAA, 0xBE, 0xEF, 0x1D, 0xE2, 0xAB, 0x56, 0xFC}};
};

using EFI_HII_DATABASE_NOTIFY_TYPE = UINTN;

struct EFI_HII_DATABASE_PROTOCOL {
  static constexpr EFI_GUID kGuid = {0xEF9FC172, 0xA1B2, 0x4693, {0xB3, 0x27, 0x6D, 0x32, 0xFC, 0x41, 0x60, 0x42}};

  EFI_STATUS(EFIAPI* NewPackageList)
  (const EFI_HII_DATABASE_PROTOCOL* self, const EFI_HII_PACKAGE_LIST_HEADER* packageList, EFI_HANDLE driverHandle,
   EFI_HII_HANDLE* handle);
  EFI_STATUS(EFIAPI* RemovePackageList)(const EFI_HII_DATABASE_PROTOCOL* self, EFI_HII_HANDLE handle);
  EFI_STATUS(EFIAPI* UpdatePackageList)
  (const EFI_HII_DATABASE_PROTOCOL* self, EFI_HII_HANDLE handle, const EFI_HII_PACKAGE_LIST_HEADER* packageList);
  EFI_STATUS(EFIAPI* ListPackageLists)
  (const EFI_HII_DATABASE_PROTOCOL* self, UINT8 packageType, const EFI_GUID* packageGuid, UINTN* handleBufferLength,
   EFI_HII_HANDLE* handle);
  EFI_STATUS(EFIAPI* ExportPackageLists)
  (const EFI_HII_DATABASE_PROTOCOL* self, EFI_HII_HANDLE handle, UINTN* bufferSize,
   EFI_HII_PACKAGE_LIST_HEADER* buffer);
  void* RegisterPackageNotify;
  void* UnregisterPackageNotify;
  void* FindKeyboardLayouts;
  void* GetKeyboardLayout;
  void* SetKeyboardLayout;
  EFI_STATUS(EFIAPI* GetPackageListHandle)
  (const EFI_HII_DATABASE_PROTOCOL* self, EFI_HII_HANDLE packageListHandle, EFI_HANDLE* driverHandle);
};

struct EFI_FONT_INFO;

struct EFI_HII_STRING_PROTOCOL {
  static constexpr EFI_GUID kGuid = {0x0FD96974, 0x23AA, 0x4CDC, {0xB9, 0xCB, 0x98, 0xD1, 0x77, 0x50, 0x32, 0x2A}};

  EFI_STATUS(EFIAPI* NewString)
  (const EFI_HII_STRING_PROTOCOL* self, EFI_HII_HANDLE packageList, EFI_STRING_ID* stringId, const CHAR8* language,
   const CHAR16* languageName, EFI_CONST_STRING string, const EFI_FONT_INFO* stringFontInfo);
  EFI_STATUS(EFIAPI* GetString)
  (const EFI_HII_STRING_PROTOCOL* self, const CHAR8* language, EFI_HII_HANDLE packageList, EFI_STRING_ID stringId,
   EFI_STRING string, UINTN* stringSize, EFI_FONT_INFO** stringFontInfo);
  EFI_STATUS(EFIAPI* SetString)
  (const EFI_HII_STRING_PROTOCOL* self, EFI_HII_HANDLE packageList, EFI_STRING_ID stringId, const CHAR8* language,
   EFI_CONST_STRING string, const EFI_FONT_INFO* stringFontInfo);
  EFI_STATUS(EFIAPI* GetLanguages)
  (const EFI_HII_STRING_PROTOCOL* self, EFI_HII_HANDLE packageList, CHAR8* languages, UINTN* languagesSize);
  EFI_STATUS(EFIAPI* GetSecondaryLanguages)
  (const EFI_HII_STRING_PROTOCOL* self, EFI_HII_HANDLE packageList, const CHAR8* primaryLanguage,
   CHAR8* secondaryLanguages, UINTN* secondaryLanguagesSize);
};

struct EFI_FONT_DISPLAY_INFO {
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL ForegroundColor;
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL BackgroundColor;
  UINT32 FontInfoMask;
  // EFI_FONT_INFO: style, size and a variable-length name.
  UINT32 FontStyle;
  UINT16 FontSize;
  CHAR16 FontName[1];
};

struct EFI_IMAGE_OUTPUT {
  UINT16 Width;
  UINT16 Height;
  union {
    EFI_GRAPHICS_OUTPUT_BLT_PIXEL* Bitmap;
    EFI_GRAPHICS_OUTPUT_PROTOCOL* Screen;
  } Image;
};
static_assert(sizeof(EFI_IMAGE_OUTPUT) == 16);

struct EFI_HII_ROW_INFO {
  UINTN StartIndex;
  UINTN EndIndex;
  UINTN LineHeight;
  UINTN LineWidth;
  UINTN BaselineOffset;
};

using EFI_HII_OUT_FLAGS = UINT32;
inline constexpr EFI_HII_OUT_FLAGS EFI_HII_OUT_FLAG_WRAP = 0x00000002;

struct EFI_HII_FONT_PROTOCOL {
  static constexpr EFI_GUID kGuid = {0xE9CA4775, 0x8657, 0x47FC, {0x97, 0xE7, 0x7E, 0xD6, 0x5A, 0x08, 0x43, 0x24}};

  EFI_STATUS(EFIAPI* StringToImage)
  (const EFI_HII_FONT_PROTOCOL* self, EFI_HII_OUT_FLAGS flags, EFI_CONST_STRING string,
   const EFI_FONT_DISPLAY_INFO* stringInfo, EFI_IMAGE_OUTPUT** blt, UINTN bltX, UINTN bltY,
   EFI_HII_ROW_INFO** rowInfoArray, UINTN* rowInfoArraySize, UINTN* columnInfoArray);
  void* StringIdToImage;
  EFI_STATUS(EFIAPI* GetGlyph)
  (const EFI_HII_FONT_PROTOCOL* self, CHAR16 character, const EFI_FONT_DISPLAY_INFO* stringInfo, EFI_IMAGE_OUTPUT** blt,
   UINTN* baseline);
  void* GetFontInfo;
};

struct EFI_HII_CONFIG_ROUTING_PROTOCOL {
  static constexpr EFI_GUID kGuid = {0x587E72D7, 0xCC50, 0x4F79, {0x82, 0x09, 0xCA, 0x29, 0x1F, 0xC1, 0xA1, 0x0F}};

  EFI_STATUS(EFIAPI* ExtractConfig)
  (const EFI_HII_CONFIG_ROUTING_PROTOCOL* self, EFI_CONST_STRING request, EFI_STRING* progress, EFI_STRING* results);
  EFI_STATUS(EFIAPI* ExportConfig)(const EFI_HII_CONFIG_ROUTING_PROTOCOL* self, EFI_STRING* results);
  EFI_STATUS(EFIAPI* RouteConfig)
  (const EFI_HII_CONFIG_ROUTING_PROTOCOL* self, EFI_CONST_STRING configuration, EFI_STRING* progress);
  EFI_STATUS(EFIAPI* BlockToConfig)
  (const EFI_HII_CONFIG_ROUTING_PROTOCOL* self, EFI_CONST_STRING configRequest, const UINT8* block, UINTN blockSize,
   EFI_STRING* config, EFI_STRING* progress);
  EFI_STATUS(EFIAPI* ConfigToBlock)
  (const EFI_HII_CONFIG_ROUTING_PROTOCOL* self, EFI_CONST_STRING configResp, UINT8* block, UINTN* blockSize,
   EFI_STRING* progress);
  EFI_STATUS(EFIAPI* GetAltConfig)
  (const EFI_HII_CONFIG_ROUTING_PROTOCOL* self, EFI_CONST_STRING configResp, const EFI_GUID* guid,
   EFI_CONST_STRING name, const EFI_DEVICE_PATH_PROTOCOL* devicePath, const UINT16* altCfgId, EFI_STRING* altCfgResp);
};
