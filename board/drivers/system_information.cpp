#include "board/drivers/system_information.h"

#include <stdio.h>
#include <string.h>

#include "board/drivers/form_languages.h"
#include "platform/runtime/services.h"

namespace {

constexpr UINTN kTextChars = 64;

// ASCII into a UCS-2 text of count characters, cut short if it must be.
void Widen(const char* from, CHAR16* to, UINTN count) {
  UINTN at = 0;
  for (; from[at] != 0 && at + 1 < count; ++at) to[at] = static_cast<unsigned char>(from[at]);
  to[at] = 0;
}

// The language's memory text with the measured size in place of the placeholder's number.
void MemoryText(const CHAR16* placeholder, UINT32 memoryMb, CHAR16* text, UINTN count) {
  const CHAR16* unit = placeholder;
  while (*unit >= u'0' && *unit <= u'9') ++unit;
  char number[16];
  snprintf(number, sizeof(number), "%u", static_cast<unsigned>(memoryMb));
  Widen(number, text, count);
  // A translation that does not start with the number gets the plain unit.
  if (unit == placeholder) unit = u" MB";
  UINTN at = strlen(number);
  for (; *unit != 0 && at + 1 < count; ++unit) text[at++] = *unit;
  text[at] = 0;
}

EFI_STATUS SetInLanguage(EFI_HII_STRING_PROTOCOL* strings, EFI_HII_HANDLE forms, const CHAR8* language,
                         const SystemInformation& info) {
  CHAR16 text[kTextChars];
  const struct {
    EFI_STRING_ID id;
    const char* value;
  } fixed[] = {{system_text::kModel, info.model},
               {system_text::kFirmwareVersion, info.firmwareVersion},
               {system_text::kBuildDate, info.buildDate},
               {system_text::kProcessor, info.processor}};
  for (const auto& one : fixed) {
    Widen(one.value, text, kTextChars);
    RETURN_IF_ERROR(strings->SetString(strings, forms, one.id, language, text, nullptr));
  }
  CHAR16 placeholder[kTextChars];
  UINTN size = sizeof(placeholder);
  if (EFI_ERROR(strings->GetString(strings, language, forms, system_text::kTotalMemory, placeholder, &size, nullptr))) {
    placeholder[0] = 0;
  }
  MemoryText(placeholder, info.memoryMb, text, kTextChars);
  return strings->SetString(strings, forms, system_text::kTotalMemory, language, text, nullptr);
}

}  // namespace

EFI_STATUS ShowSystemInformation(EFI_HII_HANDLE forms, const SystemInformation& info) {
  auto* strings = LocateProtocol<EFI_HII_STRING_PROTOCOL>();
  if (strings == nullptr || forms == nullptr) return EFI_NOT_READY;
  return ForEachFormLanguage(strings, forms,
                             [&](const CHAR8* language) { return SetInLanguage(strings, forms, language, info); });
}

void FormatPostMessage(const SystemInformation& info, CHAR16* line, UINTN count) {
  char text[96];
  snprintf(text, sizeof(text), "%s, %u MB memory\r\n", info.model, static_cast<unsigned>(info.memoryMb));
  for (char* c = text; *c != 0 && *c != ','; ++c) {
    if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
  }
  Widen(text, line, count);
}
