#include "engine/core/hii/languages.h"

#include <string.h>

#include "engine/core/hii/hii_strings.h"
#include "engine/core/hii/language_codes.h"
#include "engine/core/util/memory.h"
#include "engine/core/util/strings.h"
#include "engine/core/util/variables.h"
#include "platform/base/owners.h"
#include "platform/runtime/services.h"
#include "string_ids.h"

LANGUAGE_ENTRY* gLanguageList = nullptr;
UINTN gLanguageCount = 0;

namespace {

// The name's string id is left at 0 (none yet): the language question gives it one when it
// first lists the languages. Adding every name in every language here cost a string per
// language pair at each power-on, for a list that only setup shows.
bool FillEntry(LANGUAGE_ENTRY* entry, std::string_view code) {
  entry->Code = CopyLanguageCode(code);
  if (entry->Code == nullptr) return false;
  entry->WideCode = AsciiToWideStringAlloc(entry->Code);
  entry->Name = GetLocalizedString(EngineStringsHandle(), Str::LanguageName, entry->Code);
  return entry->WideCode != nullptr;
}

void FreeLanguageList(LANGUAGE_ENTRY* list, UINTN count) {
  for (UINTN i = 0; list != nullptr && i < count; ++i) {
    IgnoreStatus(FreePoolAndClear(&list[i].Code));
    IgnoreStatus(FreePoolAndClear(&list[i].WideCode));
    IgnoreStatus(FreePoolAndClear(&list[i].Name));
  }
  IgnoreStatus(FreePoolAndClear(&list));
}

}  // namespace

void LoadPlatformLanguages() {
  UINTN size = 0;
  PoolPtr<CHAR8> stored(
      static_cast<CHAR8*>(ReadVariableToBuffer(u"PlatformLangCodes", &EFI_GLOBAL_VARIABLE, nullptr, &size)));
  if (!stored || stored.Get()[0] == 0) {
    stored.Reset(static_cast<CHAR8*>(ReadVariableToBuffer(u"PlatformLang", &EFI_GLOBAL_VARIABLE, nullptr, &size)));
  }
  const CHAR8* source = stored && stored.Get()[0] != 0 ? stored.Get() : "en-US";
  // Empty entries (a leading ';' or ";;") add no language.
  const UINTN count = LanguageCodes::Count(source);

  // The list of the previous power-on pass is not reused.
  auto* list = PoolAllocZeroArray<LANGUAGE_ENTRY>(count);
  if (list == nullptr) return;
  UINTN filled = 0;
  LanguageCodes codes(source);
  for (std::string_view code = codes.Next(); !code.empty() && filled < count; code = codes.Next()) {
    if (!FillEntry(&list[filled], code)) break;
    ++filled;
  }
  FreeLanguageList(gLanguageList, gLanguageCount);
  gLanguageList = list;
  gLanguageCount = filled;
}
