#include "engine/core/hii/languages.h"

#include <string.h>

#include "engine/core/hii/hii_strings.h"
#include "engine/core/util/memory.h"
#include "engine/core/util/strings.h"
#include "engine/core/util/variables.h"
#include "platform/base/owners.h"
#include "platform/runtime/services.h"

LANGUAGE_ENTRY* gLanguageList = nullptr;
UINTN gLanguageCount = 0;

namespace {

constexpr EFI_STRING_ID kLanguageNameStringId = 1;

// A ';' counts when it follows a code, so a leading ';' or ";;" adds no language.
UINTN CountCodes(const CHAR8* codes) {
  if (codes[0] == 0) return 0;
  UINTN count = 1;
  for (UINTN i = 1; codes[i] != 0; ++i) {
    if (codes[i] == ';' && codes[i - 1] != ';') ++count;
  }
  return count;
}

bool FillEntry(LANGUAGE_ENTRY* entry, const CHAR8* code, UINTN length) {
  entry->Code = static_cast<CHAR8*>(PoolAllocZero(length + 1));
  if (entry->Code == nullptr) return false;
  memcpy(entry->Code, code, length);
  entry->WideCode = AsciiToWideStringAlloc(entry->Code);
  entry->Name = GetLocalizedString(EngineStringsHandle(), kLanguageNameStringId, entry->Code);
  entry->NameStringId = AddStringToAllLanguages(EngineStringsHandle(), entry->Name);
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
  PoolPtr<CHAR8> codes(
      static_cast<CHAR8*>(ReadVariableToBuffer(u"PlatformLangCodes", &EFI_GLOBAL_VARIABLE, nullptr, &size)));
  if (!codes || codes.Get()[0] == 0) {
    codes.Reset(static_cast<CHAR8*>(ReadVariableToBuffer(u"PlatformLang", &EFI_GLOBAL_VARIABLE, nullptr, &size)));
  }
  const CHAR8* source = codes && codes.Get()[0] != 0 ? codes.Get() : "en-US";
  const UINTN count = CountCodes(source);

  // The list of the previous power-on pass is not reused.
  auto* list = PoolAllocZeroArray<LANGUAGE_ENTRY>(count);
  if (list == nullptr) return;
  UINTN filled = 0;
  for (const CHAR8* p = source; *p != 0 && filled < count;) {
    if (*p == ';') {
      ++p;
      continue;
    }
    UINTN length = 0;
    while (p[length] != 0 && p[length] != ';') ++length;
    if (!FillEntry(&list[filled], p, length)) break;
    ++filled;
    p += length;
  }
  // The names of the new entries were added under the old list's languages, so it goes last.
  FreeLanguageList(gLanguageList, gLanguageCount);
  gLanguageList = list;
  gLanguageCount = filled;
}
