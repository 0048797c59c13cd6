#pragma once
// String access over the HII database: the engine's own strings and every driver's, in the
// best language with fall-backs, plus the small configuration-string helpers of the engine.

#include "platform/uefi/graphics_output.h"
#include "platform/uefi/hii.h"
#include "platform/uefi/types.h"
#include "platform/uefi/unicode_collation.h"

// Located by LocateHiiProtocols and kept for the driver's life.
extern EFI_HII_FONT_PROTOCOL* gHiiFont;
extern EFI_HII_DATABASE_PROTOCOL* gHiiDatabase;
extern EFI_HII_STRING_PROTOCOL* gHiiString;
extern EFI_HII_CONFIG_ROUTING_PROTOCOL* gHiiConfigRouting;

// The engine's own package list as registered by the driver entry. Operations that take a
// handle from the engine's tables address it by the all-ones handle.
extern EFI_HII_HANDLE gEngineHiiHandle;
inline EFI_HII_HANDLE EngineStringsHandle() { return reinterpret_cast<EFI_HII_HANDLE>(~UINTN{0}); }

// The current language of the engine's strings: filled from "PlatformLang" on first use
// ("en-US" when the variable is absent) and rewritten by setup when the user picks another.
inline constexpr UINTN kLanguageCodeSize = 40;
extern CHAR8 gCurrentLanguage[kLanguageCodeSize];

inline constexpr EFI_STRING_ID kNoStringId = 0xFFFF;

EFI_STATUS LocateHiiProtocols();
EFI_STATUS LocateUnicodeCollation(EFI_UNICODE_COLLATION_PROTOCOL** protocol);

// The string in the best language; a new pool string, or NULL.
CHAR16* GetLocalizedString(EFI_HII_HANDLE hiiHandle, EFI_STRING_ID stringId, const CHAR8* language);
// Sets stringId (or adds a new string when it is 0) in the package's best match for language.
EFI_STRING_ID SetOrAddHiiString(EFI_HII_HANDLE hiiHandle, EFI_STRING_ID stringId, const CHAR8* language,
                                const CHAR16* text);
// One id for the text in every language of the engine's language list.
EFI_STRING_ID AddStringToAllLanguages(EFI_HII_HANDLE hiiHandle, const CHAR16* text);

// Display width: (sum of glyph widths / 8) x 19, so width / 19 is a width in text columns.
UINT64 MeasureStringWidth(const CHAR16* string);
void FreeGlyphWidthCache();
// The string drawn one text line high into a new 32-bit bitmap the caller frees.
EFI_STATUS RenderStringToImage(const CHAR16* string, EFI_GRAPHICS_OUTPUT_BLT_PIXEL foreground,
                               EFI_GRAPHICS_OUTPUT_BLT_PIXEL background, UINTN* width,
                               EFI_GRAPHICS_OUTPUT_BLT_PIXEL** pixels, UINTN* rowWidth);

// The raw section of a firmware file from the first volume that has it. Frees `handles`.
EFI_STATUS ReadFvRawSection(const EFI_GUID* fileGuid, void** buffer, UINTN* size, UINTN handleCount,
                            EFI_HANDLE* handles);

// Languages: ';'-separated 8-bit lists, the HII string protocol's form.
// The cached "PlatformLang", re-read when reload is set; NULL when the variable is absent.
const CHAR8* GetPlatformLanguage(BOOLEAN reload);
// The first candidate (up to a NULL) that the supported list serves, as that supported entry.
CHAR8* PickBestLanguage(const CHAR8* supported, ...);
CHAR8* GetSupportedLanguages(EFI_HII_HANDLE hiiHandle);

EFI_STATUS HiiLibGetString(EFI_HII_HANDLE hiiHandle, EFI_STRING_ID stringId, UINTN* size, CHAR16* buffer);
EFI_STATUS HiiLibGetStringForLanguage(EFI_HII_HANDLE hiiHandle, EFI_STRING_ID stringId, const CHAR8* language,
                                      UINTN* size, CHAR16* buffer);
EFI_STATUS HiiLibGetStringAnyLanguage(const CHAR8* languages, EFI_HII_HANDLE hiiHandle, EFI_STRING_ID stringId,
                                      UINTN* size, CHAR16* buffer);

// Configuration strings (UEFI 2.10, section 35.2.1).
void ConfigHexToUnicode(const CHAR16* hex, UINTN* count, CHAR16* chars);
void HexDigitsToBytes(const CHAR16* hex, UINTN count, UINT8* bytes);
EFI_STATUS GetConfigPathDevicePath(const CHAR16* config, EFI_HANDLE* handle);
EFI_STATUS StripConfigValues(CHAR16* string, UINTN size);
EFI_STATUS SetBrowserVarData(UINTN size, const UINT8* data, const EFI_GUID* vendorGuid, const CHAR16* name);
