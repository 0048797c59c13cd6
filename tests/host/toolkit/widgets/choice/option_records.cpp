/*
 * Builds option list records for tests as two pool blocks: the list record, and one block holding
 * the entries followed by their zero-ended texts. Numbered supplies sample texts in the form
 * MakeOptions takes.
 */
#include "tests/host/toolkit/widgets/choice/option_records.h"

#include "engine/core/util/memory.h"

DATA_RECORD* MakeOptions(const std::vector<std::u16string>& texts) {
  UINTN bytes = texts.size() * sizeof(OPTION_ENTRY);
  for (const auto& text : texts) bytes += (text.size() + 1) * sizeof(CHAR16);
  auto* entries = static_cast<OPTION_ENTRY*>(PoolAllocZero(bytes));
  // The texts start right after the last entry; for "ab" and "c" they take 3 + 2 = 5 characters,
  // zeros included.
  auto* characters = reinterpret_cast<CHAR16*>(entries + texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    entries[i] = {DataKind::Option, 0, VALUE_TYPE::String, characters};
    for (char16_t c : texts[i]) *characters++ = c;
    *characters++ = 0;
  }
  auto* record = static_cast<OPTION_LIST_RECORD*>(PoolAllocZero(sizeof(OPTION_LIST_RECORD)));
  *record = {DataKind::OptionList, static_cast<UINT16>(texts.size()), entries, nullptr};
  return reinterpret_cast<DATA_RECORD*>(record);
}

std::vector<std::u16string> Numbered(int count) {
  std::vector<std::u16string> texts;
  for (int i = 0; i < count; ++i) {
    const std::string name = "Option " + std::to_string(i);
    texts.emplace_back(name.begin(), name.end());
  }
  return texts;
}
