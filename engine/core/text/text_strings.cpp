#include "engine/core/text/text_strings.h"

#include "engine/core/hii/hii_strings.h"
#include "engine/core/hii/languages.h"
#include "engine/core/post/screen_buffer.h"
#include "platform/base/owners.h"

EFI_HII_HANDLE StringsHandle(UINT64 handle) {
  if (handle == ~UINT64{0}) return gEngineHiiHandle;
  return reinterpret_cast<EFI_HII_HANDLE>(static_cast<UINTN>(handle));
}

EFI_STRING_ID SetHiiStringAllLanguages(EFI_HII_HANDLE hiiHandle, EFI_STRING_ID stringId, const CHAR16* text) {
  // Before the language list exists the current language alone is served.
  if (gLanguageCount == 0) {
    const EFI_STRING_ID id = SetOrAddHiiString(hiiHandle, stringId, nullptr, text);
    return id != kNoStringId ? id : (stringId != 0 ? stringId : kNoStringId);
  }
  EFI_STRING_ID id = stringId;
  for (UINTN i = 0; i < gLanguageCount; ++i) {
    const EFI_STRING_ID set = SetOrAddHiiString(hiiHandle, id, gLanguageList[i].Code, text);
    if (set != kNoStringId) id = set;
  }
  return id != 0 ? id : kNoStringId;
}

UINTN TextColumnsOf(const CHAR16* text) {
  return text == nullptr ? 0 : static_cast<UINTN>(MeasureStringWidth(text) / kCellWidthUnits);
}

UINTN GetStringColumns(EFI_HII_HANDLE hiiHandle, EFI_STRING_ID stringId) {
  if (stringId == kNoStringId) return 0;
  PoolPtr<CHAR16> text(GetLocalizedString(hiiHandle, stringId, nullptr));
  return TextColumnsOf(text.Get());
}

UINTN GetWidestLineColumns(EFI_HII_HANDLE hiiHandle, EFI_STRING_ID stringId) {
  if (stringId == kNoStringId) return 0;
  PoolPtr<CHAR16> text(GetLocalizedString(hiiHandle, stringId, nullptr));
  if (!text) return 0;
  UINTN widest = 0;
  CHAR16* line = text.Get();
  for (;;) {
    CHAR16* end = line;
    while (*end != 0 && *end != u'\r' && *end != u'\n') ++end;
    const CHAR16 stop = *end;
    *end = 0;
    const UINTN columns = TextColumnsOf(line);
    if (columns > widest) widest = columns;
    if (stop == 0) break;
    line = end + 1;
    if (stop == u'\r' && *line == u'\n') ++line;
  }
  return widest;
}
