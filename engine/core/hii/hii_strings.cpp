#include "engine/core/hii/hii_strings.h"

#include <stdarg.h>
#include <string.h>

#include "engine/core/hii/language_codes.h"
#include "engine/core/hii/languages.h"
#include "engine/core/util/device_path.h"
#include "engine/core/util/hex.h"
#include "engine/core/util/memory.h"
#include "engine/core/util/strings.h"
#include "platform/base/owners.h"
#include "platform/runtime/services.h"
#include "platform/uefi/firmware_volume.h"
#include "platform/uefi/form_browser.h"

EFI_HII_FONT_PROTOCOL* gHiiFont = nullptr;
EFI_HII_DATABASE_PROTOCOL* gHiiDatabase = nullptr;
EFI_HII_STRING_PROTOCOL* gHiiString = nullptr;
EFI_HII_CONFIG_ROUTING_PROTOCOL* gHiiConfigRouting = nullptr;
EFI_HII_HANDLE gEngineHiiHandle = nullptr;
CHAR8 gCurrentLanguage[kLanguageCodeSize] = {};

namespace {

constexpr CHAR8 kDefaultLanguage[] = "en-US";
constexpr CHAR16 kPlatformLangName[] = u"PlatformLang";
constexpr UINTN kLanguagesBufferSize = 4096;
constexpr UINTN kMaxCandidates = 8;

// The library functions' copy of "PlatformLang"; empty when the variable is absent.
CHAR8 gPlatformLanguage[kLanguageCodeSize] = {};
bool gPlatformLanguageRead = false;
INT8* gGlyphWidths = nullptr;  // one byte a UCS-2 code point, 0 = not measured yet

EFI_HII_HANDLE ResolveHandle(EFI_HII_HANDLE handle) {
  return handle == EngineStringsHandle() ? gEngineHiiHandle : handle;
}

}  // namespace

CHAR8* CopyLanguageCode(std::string_view code) {
  auto* copy = static_cast<CHAR8*>(PoolAllocZero(code.size() + 1));
  if (copy != nullptr) memcpy(copy, code.data(), code.size());
  return copy;
}

namespace {

// The matching rule of the engine's language look-ups: a candidate that agrees with the start
// of an entry to its own end matches at once ('en' serves 'en-US'); one that agrees up to and
// including a '-' of its own matches too ('en-US' serves 'en-GB'), but a later entry may
// still replace it.
CHAR8* PickFrom(const CHAR8* supported, const CHAR8* const* candidates, UINTN count) {
  if (supported == nullptr) return nullptr;
  for (UINTN c = 0; c < count; ++c) {
    const std::string_view candidate = LanguageCodes(candidates[c]).Next();
    std::string_view best;
    LanguageCodes entries(supported);
    for (std::string_view entry = entries.Next(); !entry.empty(); entry = entries.Next()) {
      UINTN agree = 0;
      bool dash = false;
      while (agree < candidate.size() && agree < entry.size() && candidate[agree] == entry[agree]) {
        if (candidate[agree] == '-') dash = true;
        ++agree;
      }
      if (agree == 0) continue;
      if (agree == candidate.size()) return CopyLanguageCode(entry);
      if (dash) best = entry;
    }
    if (!best.empty()) return CopyLanguageCode(best);
  }
  return nullptr;
}

// The UEFI library's rule for RFC 4646 codes: an exact entry, else the candidate cut back at
// its last '-', and so on.
CHAR8* BestLanguageRfc4646(const CHAR8* supported, const CHAR8* candidate) {
  for (std::string_view wanted(candidate); !wanted.empty();) {
    LanguageCodes entries(supported);
    for (std::string_view entry = entries.Next(); !entry.empty(); entry = entries.Next()) {
      if (entry == wanted) return CopyLanguageCode(entry);
    }
    const size_t dash = wanted.rfind('-');
    wanted = dash == std::string_view::npos ? std::string_view() : wanted.substr(0, dash);
  }
  return nullptr;
}

const CHAR8* CurrentLanguage() {
  if (gCurrentLanguage[0] == 0) {
    UINTN size = sizeof(gCurrentLanguage) - 1;
    if (EFI_ERROR(gRT->GetVariable(kPlatformLangName, &EFI_GLOBAL_VARIABLE, nullptr, &size, gCurrentLanguage))) {
      memcpy(gCurrentLanguage, kDefaultLanguage, sizeof(kDefaultLanguage));
    }
    gCurrentLanguage[sizeof(gCurrentLanguage) - 1] = 0;
  }
  return gCurrentLanguage;
}

// Measures one character's glyph into the cache; false when the font has no answer at all.
bool MeasureGlyph(CHAR16 character, bool* unknown) {
  EFI_IMAGE_OUTPUT* image = nullptr;
  UINTN baseline = 0;
  const EFI_STATUS status = gHiiFont->GetGlyph(gHiiFont, character, nullptr, &image, &baseline);
  if (image != nullptr) {
    if (status == EFI_SUCCESS) gGlyphWidths[character] = static_cast<INT8>(image->Width & 0xFF);
    IgnoreStatus(FreePoolAndClear(&image->Image.Bitmap));
    IgnoreStatus(FreePoolAndClear(&image));
  }
  *unknown = status == EFI_WARN_UNKNOWN_GLYPH;
  return !EFI_ERROR(status);
}

}  // namespace

EFI_STATUS LocateHiiProtocols() {
  RETURN_IF_ERROR(gBS->LocateProtocol(&EFI_HII_FONT_PROTOCOL::kGuid, nullptr, reinterpret_cast<void**>(&gHiiFont)));
  RETURN_IF_ERROR(
      gBS->LocateProtocol(&EFI_HII_DATABASE_PROTOCOL::kGuid, nullptr, reinterpret_cast<void**>(&gHiiDatabase)));
  RETURN_IF_ERROR(gBS->LocateProtocol(&EFI_HII_STRING_PROTOCOL::kGuid, nullptr, reinterpret_cast<void**>(&gHiiString)));
  if (gHiiConfigRouting == nullptr) {
    RETURN_IF_ERROR(gBS->LocateProtocol(&EFI_HII_CONFIG_ROUTING_PROTOCOL::kGuid, nullptr,
                                        reinterpret_cast<void**>(&gHiiConfigRouting)));
  }
  return EFI_SUCCESS;
}

EFI_STATUS LocateUnicodeCollation(EFI_UNICODE_COLLATION_PROTOCOL** protocol) {
  if (!EFI_ERROR(
          gBS->LocateProtocol(&EFI_UNICODE_COLLATION_PROTOCOL::kGuid2, nullptr, reinterpret_cast<void**>(protocol)))) {
    return EFI_SUCCESS;
  }
  return gBS->LocateProtocol(&EFI_UNICODE_COLLATION_PROTOCOL::kGuid, nullptr, reinterpret_cast<void**>(protocol));
}

const CHAR8* GetPlatformLanguage(BOOLEAN reload) {
  if (!gPlatformLanguageRead || reload) {
    gPlatformLanguageRead = true;
    memset(gPlatformLanguage, 0, sizeof(gPlatformLanguage));
    UINTN size = sizeof(gPlatformLanguage) - 1;
    if (EFI_ERROR(gRT->GetVariable(kPlatformLangName, &EFI_GLOBAL_VARIABLE, nullptr, &size, gPlatformLanguage))) {
      gPlatformLanguage[0] = 0;
    }
  }
  return gPlatformLanguage[0] != 0 ? gPlatformLanguage : nullptr;
}

CHAR8* PickBestLanguage(const CHAR8* supported, ...) {
  const CHAR8* candidates[kMaxCandidates];
  UINTN count = 0;
  va_list arguments;
  va_start(arguments, supported);
  for (const CHAR8* candidate; count < kMaxCandidates && (candidate = va_arg(arguments, const CHAR8*)) != nullptr;) {
    candidates[count++] = candidate;
  }
  va_end(arguments);
  return PickFrom(supported, candidates, count);
}

CHAR8* GetSupportedLanguages(EFI_HII_HANDLE hiiHandle) {
  if (gHiiString == nullptr) return nullptr;
  UINTN size = 0;
  CHAR8 probe = 0;
  if (gHiiString->GetLanguages(gHiiString, hiiHandle, &probe, &size) != EFI_BUFFER_TOO_SMALL) return nullptr;
  auto* languages = static_cast<CHAR8*>(PoolAllocZero(size + 1));
  if (languages == nullptr) return nullptr;
  if (EFI_ERROR(gHiiString->GetLanguages(gHiiString, hiiHandle, languages, &size))) {
    IgnoreStatus(FreePoolAndClear(&languages));
  }
  return languages;
}

EFI_STATUS HiiLibGetStringAnyLanguage(const CHAR8* languages, EFI_HII_HANDLE hiiHandle, EFI_STRING_ID stringId,
                                      UINTN* size, CHAR16* buffer) {
  EFI_STATUS status = EFI_NOT_FOUND;
  LanguageCodes codes(languages);
  for (std::string_view code = codes.Next(); !code.empty(); code = codes.Next()) {
    PoolPtr<CHAR8> language(CopyLanguageCode(code));
    if (!language) return EFI_OUT_OF_RESOURCES;
    status = gHiiString->GetString(gHiiString, language.Get(), hiiHandle, stringId, buffer, size, nullptr);
    if (status != EFI_INVALID_LANGUAGE) return status;
  }
  return status;
}

namespace {

// GetString in the best of the candidates, then in any language the package has.
EFI_STATUS GetStringFromCandidates(EFI_HII_HANDLE hiiHandle, EFI_STRING_ID stringId, const CHAR8* const* wanted,
                                   UINTN wantedCount, UINTN* size, CHAR16* buffer) {
  if (gHiiString == nullptr) return EFI_NOT_FOUND;
  PoolPtr<CHAR8> supported(GetSupportedLanguages(hiiHandle));
  if (!supported) return EFI_NOT_FOUND;
  PoolPtr<CHAR8> first(CopyLanguageCode(LanguageCodes(supported.Get()).Next()));
  if (!first) return EFI_OUT_OF_RESOURCES;

  const CHAR8* candidates[kMaxCandidates];
  UINTN count = 0;
  for (UINTN i = 0; i < wantedCount; ++i) {
    if (wanted[i] != nullptr) candidates[count++] = wanted[i];
  }
  candidates[count++] = kDefaultLanguage;
  candidates[count++] = first.Get();
  PoolPtr<CHAR8> best(PickFrom(supported.Get(), candidates, count));
  if (!best) return EFI_NOT_FOUND;

  const EFI_STATUS status = gHiiString->GetString(gHiiString, best.Get(), hiiHandle, stringId, buffer, size, nullptr);
  if (status != EFI_INVALID_LANGUAGE) return status;
  return HiiLibGetStringAnyLanguage(supported.Get(), hiiHandle, stringId, size, buffer);
}

}  // namespace

EFI_STATUS HiiLibGetString(EFI_HII_HANDLE hiiHandle, EFI_STRING_ID stringId, UINTN* size, CHAR16* buffer) {
  const CHAR8* wanted[] = {GetPlatformLanguage(FALSE)};
  return GetStringFromCandidates(hiiHandle, stringId, wanted, 1, size, buffer);
}

EFI_STATUS HiiLibGetStringForLanguage(EFI_HII_HANDLE hiiHandle, EFI_STRING_ID stringId, const CHAR8* language,
                                      UINTN* size, CHAR16* buffer) {
  const CHAR8* wanted[] = {language, GetPlatformLanguage(FALSE)};
  return GetStringFromCandidates(hiiHandle, stringId, wanted, 2, size, buffer);
}

CHAR16* GetLocalizedString(EFI_HII_HANDLE hiiHandle, EFI_STRING_ID stringId, const CHAR8* language) {
  if (EFI_ERROR(LocateHiiProtocols())) return nullptr;
  if (language == nullptr) language = CurrentLanguage();
  hiiHandle = ResolveHandle(hiiHandle);

  UINTN size = 0;
  CHAR16 probe[1] = {};
  EFI_STATUS status = HiiLibGetStringForLanguage(hiiHandle, stringId, language, &size, nullptr);
  if (status == EFI_INVALID_PARAMETER) {
    size = sizeof(probe);
    status = HiiLibGetStringForLanguage(hiiHandle, stringId, language, &size, probe);
  }
  const CHAR8* fillLanguage = language;
  if (status != EFI_BUFFER_TOO_SMALL && status != EFI_SUCCESS) {
    // The package does not serve the language at all: English is the last resort.
    size = 0;
    status = gHiiString->GetString(gHiiString, kDefaultLanguage, hiiHandle, stringId, nullptr, &size, nullptr);
    if (status != EFI_BUFFER_TOO_SMALL) return nullptr;
    fillLanguage = nullptr;
  }
  if (size == 0) return nullptr;

  auto* text = static_cast<CHAR16*>(PoolAllocZero(size));
  if (text == nullptr) return nullptr;
  status = fillLanguage != nullptr
               ? HiiLibGetStringForLanguage(hiiHandle, stringId, fillLanguage, &size, text)
               : gHiiString->GetString(gHiiString, kDefaultLanguage, hiiHandle, stringId, text, &size, nullptr);
  if (EFI_ERROR(status)) IgnoreStatus(FreePoolAndClear(&text));
  return text;
}

EFI_STRING_ID SetOrAddHiiString(EFI_HII_HANDLE hiiHandle, EFI_STRING_ID stringId, const CHAR8* language,
                                const CHAR16* text) {
  if (EFI_ERROR(LocateHiiProtocols()) || text == nullptr) return kNoStringId;
  hiiHandle = ResolveHandle(hiiHandle);

  UINTN size = kLanguagesBufferSize;
  PoolPtr<CHAR8> languages(static_cast<CHAR8*>(PoolAllocZero(size)));
  if (!languages) return kNoStringId;
  EFI_STATUS status = gHiiString->GetLanguages(gHiiString, hiiHandle, languages.Get(), &size);
  if (status == EFI_BUFFER_TOO_SMALL) {
    languages.Reset(static_cast<CHAR8*>(PoolAllocZero(size + 1)));
    if (!languages) return kNoStringId;
    status = gHiiString->GetLanguages(gHiiString, hiiHandle, languages.Get(), &size);
  }
  if (EFI_ERROR(status) || languages.Get()[0] == 0) return kNoStringId;

  PoolPtr<CHAR8> best(BestLanguageRfc4646(languages.Get(), language != nullptr ? language : CurrentLanguage()));
  if (!best) return kNoStringId;
  if (stringId != 0) {
    return EFI_ERROR(gHiiString->SetString(gHiiString, hiiHandle, stringId, best.Get(), text, nullptr)) ? kNoStringId
                                                                                                        : stringId;
  }
  EFI_STRING_ID newId = 0;
  if (EFI_ERROR(gHiiString->NewString(gHiiString, hiiHandle, &newId, best.Get(), nullptr, text, nullptr))) {
    return kNoStringId;
  }
  return newId;
}

EFI_STRING_ID AddStringToAllLanguages(EFI_HII_HANDLE hiiHandle, const CHAR16* text) {
  if (gLanguageCount == 0) return kNoStringId;
  const EFI_STRING_ID firstId = SetOrAddHiiString(hiiHandle, 0, gLanguageList[0].Code, text);
  if (firstId == kNoStringId) return kNoStringId;

  EFI_STRING_ID id = firstId;
  UINTN restartedFor = gLanguageCount;  // the language that took a new id, skipped after a restart
  UINTN restarts = 0;
  for (UINTN i = 1; i < gLanguageCount; ++i) {
    if (i == restartedFor) continue;
    if (SetOrAddHiiString(hiiHandle, id, gLanguageList[i].Code, text) != kNoStringId) continue;
    const EFI_STRING_ID added = SetOrAddHiiString(hiiHandle, 0, gLanguageList[i].Code, text);
    if (added == kNoStringId) return firstId;
    id = added;
    // Packages that keep disagreeing on ids would restart the walk for ever.
    if (++restarts > gLanguageCount) return id;
    restartedFor = i;
    i = 0;  // the loop's increment restarts the walk at the second language
  }
  return id;
}

UINT64 MeasureStringWidth(const CHAR16* string) {
  if (string == nullptr) return 0;
  if (gGlyphWidths == nullptr) {
    gGlyphWidths = static_cast<INT8*>(PoolAllocZero(0x10000));
    if (gGlyphWidths == nullptr) return 0;
  }
  if (gHiiFont == nullptr && EFI_ERROR(LocateHiiProtocols())) return 0;

  INT64 sum = 0;
  for (const CHAR16* p = string; *p != 0; ++p) {
    CHAR16 measured = *p;
    if (gGlyphWidths[measured] == 0) {
      bool unknown = false;
      if (!MeasureGlyph(measured, &unknown)) break;
      if (unknown) {
        // A character the font lacks takes a space's room; its own entry stays unmeasured.
        measured = u' ';
        if (gGlyphWidths[measured] == 0 && (!MeasureGlyph(measured, &unknown) || unknown)) break;
      }
    }
    sum += gGlyphWidths[measured];
  }
  return static_cast<UINT64>(sum / 8) * 19;
}

void FreeGlyphWidthCache() { IgnoreStatus(FreePoolAndClear(&gGlyphWidths)); }

EFI_STATUS RenderStringToImage(const CHAR16* string, EFI_GRAPHICS_OUTPUT_BLT_PIXEL foreground,
                               EFI_GRAPHICS_OUTPUT_BLT_PIXEL background, UINTN* width,
                               EFI_GRAPHICS_OUTPUT_BLT_PIXEL** pixels, UINTN* rowWidth) {
  RETURN_IF_ERROR(LocateHiiProtocols());
  EFI_FONT_DISPLAY_INFO info = {};
  info.ForegroundColor = foreground;
  info.BackgroundColor = background;
  info.FontInfoMask = 0;

  // First pass: let the font size the first row.
  EFI_IMAGE_OUTPUT* probe = nullptr;
  EFI_HII_ROW_INFO* rows = nullptr;
  UINTN rowCount = 0;
  RETURN_IF_ERROR(
      gHiiFont->StringToImage(gHiiFont, EFI_HII_OUT_FLAG_WRAP, string, &info, &probe, 0, 0, &rows, &rowCount, nullptr));
  const UINTN lineWidth = rowCount > 0 ? rows[0].LineWidth : 0;
  const UINTN lineHeight = rowCount > 0 ? rows[0].LineHeight : 0;
  IgnoreStatus(FreePoolAndClear(&rows));
  if (probe != nullptr) IgnoreStatus(FreePoolAndClear(&probe->Image.Bitmap));
  IgnoreStatus(FreePoolAndClear(&probe));

  EFI_IMAGE_OUTPUT image = {};
  image.Width = static_cast<UINT16>(lineWidth);
  image.Height = static_cast<UINT16>(lineHeight);
  image.Image.Bitmap = PoolAllocZeroArray<EFI_GRAPHICS_OUTPUT_BLT_PIXEL>(lineWidth * lineHeight);
  if (image.Image.Bitmap == nullptr) return EFI_OUT_OF_RESOURCES;
  EFI_IMAGE_OUTPUT* target = &image;
  const EFI_STATUS status =
      gHiiFont->StringToImage(gHiiFont, EFI_HII_OUT_FLAG_WRAP, string, &info, &target, 0, 0, nullptr, nullptr, nullptr);
  if (EFI_ERROR(status)) {
    IgnoreStatus(FreePoolAndClear(&image.Image.Bitmap));
    return status;
  }
  *pixels = image.Image.Bitmap;
  *width = lineWidth;
  *rowWidth = lineWidth;
  return EFI_SUCCESS;
}

EFI_STATUS ReadFvRawSection(const EFI_GUID* fileGuid, void** buffer, UINTN* size, UINTN handleCount,
                            EFI_HANDLE* handles) {
  PoolPtr<EFI_HANDLE> owned(handles);
  for (UINTN i = 0; i < handleCount; ++i) {
    auto* volume = HandleProtocol<EFI_FIRMWARE_VOLUME2_PROTOCOL>(handles[i]);
    if (volume == nullptr) continue;
    UINT32 authentication = 0;
    const EFI_STATUS status = volume->ReadSection(volume, fileGuid, EFI_SECTION_RAW, 0, buffer, size, &authentication);
    if (status == EFI_SUCCESS || status == EFI_BUFFER_TOO_SMALL) return status;
  }
  return EFI_NOT_FOUND;
}

void ConfigHexToUnicode(const CHAR16* hex, UINTN* count, CHAR16* chars) {
  if (*count == 0) return;  // no room even for the terminator
  UINTN decoded = 0;
  while (decoded + 1 < *count && DecodeHexCharacter(hex + decoded * 4, &chars[decoded])) ++decoded;
  chars[decoded] = 0;
  *count = decoded;
}

void HexDigitsToBytes(const CHAR16* hex, UINTN count, UINT8* bytes) {
  for (UINTN i = 0; i < count; i += 2) {
    const int high = HexDigitValue(hex[i]);
    if (i + 1 >= count) {
      bytes[i / 2] = static_cast<UINT8>(high & 0x0F);
      break;
    }
    bytes[i / 2] = static_cast<UINT8>((high << 4) | (HexDigitValue(hex[i + 1]) & 0x0F));
  }
}

EFI_STATUS GetConfigPathDevicePath(const CHAR16* config, EFI_HANDLE* handle) {
  const CHAR16* path = FindString(config, u"&PATH=");
  if (path == nullptr) return EFI_NOT_FOUND;
  path += 6;
  const UINTN digits = CountHexDigits(path);
  const UINTN bytes = (digits + 1) / 2;
  if (bytes < sizeof(EFI_DEVICE_PATH_PROTOCOL)) return EFI_NOT_FOUND;
  PoolPtr<EFI_DEVICE_PATH_PROTOCOL> devicePath(static_cast<EFI_DEVICE_PATH_PROTOCOL*>(PoolAllocZero(bytes)));
  if (!devicePath) return EFI_OUT_OF_RESOURCES;
  HexDigitsToBytes(path, digits, reinterpret_cast<UINT8*>(devicePath.Get()));
  // The path comes from another driver's string: every node must lie inside it, and it must end.
  const UINT8 type = devicePath->Type;
  if (!IsWellFormedDevicePath(devicePath.Get(), bytes) || !((type >= 1 && type <= 5) || type == device_path::kEnd)) {
    return EFI_NOT_FOUND;
  }
  EFI_DEVICE_PATH_PROTOCOL* remaining = devicePath.Get();
  return gBS->LocateDevicePath(&EFI_DEVICE_PATH_PROTOCOL::kGuid, &remaining, handle);
}

EFI_STATUS StripConfigValues(CHAR16* string, UINTN size) {
  const UINTN limit = size / sizeof(CHAR16);
  UINTN read = 0;
  UINTN write = 0;
  while (read < limit && string[read] != 0) {
    if (CompareStringN(string + read, u"&VALUE=", 7) == 0) {
      ++read;
      while (read < limit && string[read] != 0 && string[read] != u'&') ++read;
      continue;
    }
    string[write++] = string[read++];
  }
  if (write < limit) string[write] = 0;
  return EFI_SUCCESS;
}

EFI_STATUS SetBrowserVarData(UINTN size, const UINT8* data, const EFI_GUID* vendorGuid, const CHAR16* name) {
  static constexpr CHAR16 kDummyHeader[] = u"GUID=00000000000000000000000000000000&NAME=0000&PATH=00&";
  constexpr UINTN kHeaderLength = sizeof(kDummyHeader) / sizeof(CHAR16) - 1;

  auto* browser = LocateProtocol<EFI_FORM_BROWSER2_PROTOCOL>();
  if (browser == nullptr) return EFI_NOT_FOUND;
  RETURN_IF_ERROR(LocateHiiProtocols());

  UINTN resultsSize = 0;
  CHAR16 probe[1] = {};
  EFI_STATUS status = browser->BrowserCallback(browser, &resultsSize, probe, TRUE, vendorGuid, name);
  // A varstore the browser holds no copy of answers success without data: nothing to set.
  if (status != EFI_BUFFER_TOO_SMALL) return status;

  // The browser's answer carries no routing; the routing protocol wants a header in front.
  const UINTN requestSize = sizeof(kDummyHeader) + resultsSize;
  PoolPtr<CHAR16> request(static_cast<CHAR16*>(PoolAllocZero(requestSize)));
  if (!request) return EFI_OUT_OF_RESOURCES;
  memcpy(request.Get(), kDummyHeader, kHeaderLength * sizeof(CHAR16));
  RETURN_IF_ERROR(
      browser->BrowserCallback(browser, &resultsSize, request.Get() + kHeaderLength, TRUE, vendorGuid, name));
  RETURN_IF_ERROR(StripConfigValues(request.Get(), requestSize));

  EFI_STRING config = nullptr;
  EFI_STRING progress = nullptr;
  RETURN_IF_ERROR(gHiiConfigRouting->BlockToConfig(gHiiConfigRouting, request.Get(), data, size, &config, &progress));
  PoolPtr<CHAR16> ownedConfig(config);
  UINTN configSize = StringSize(config + kHeaderLength);
  return browser->BrowserCallback(browser, &configSize, config + kHeaderLength, FALSE, vendorGuid, name);
}
