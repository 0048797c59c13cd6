#include "frontend/model/item_text.h"

#include <string.h>

#include "engine/core/boot/boot_options.h"
#include "engine/core/hii/hii_strings.h"
#include "engine/core/ifr/ifr.h"
#include "engine/core/ifr/ifr_access.h"
#include "engine/core/post/screen_buffer.h"
#include "engine/core/util/memory.h"
#include "engine/core/util/strings.h"
#include "engine/core/values/value_cache.h"
#include "engine/forms/expr/conditions.h"
#include "engine/forms/tables/tables.h"
#include "frontend/bridge/widget_events.h"
#include "frontend/model/control_items.h"
#include "frontend/model/form_pages.h"
#include "frontend/model/refresh.h"
#include "platform/runtime/services.h"
#include "toolkit/widgets/containers/scroll_container.h"

namespace {

constexpr UINT16 kNoString = 0xFFFF;
// The NUMERIC flags: the size in the low two bits, the display form in bits 4 and 5.
constexpr UINT8 kNumericDisplayMask = 0x30;
constexpr UINT8 kDisplaySigned = 0x00;
constexpr UINT8 kDisplayHex = 0x20;

EFI_HII_HANDLE HandleOf(UINT64 handle) { return reinterpret_cast<EFI_HII_HANDLE>(static_cast<UINTN>(handle)); }

// A string as a widget text: the pool copy and its size in bytes with the terminator.
void TakeString(CHAR16* string, void** text, UINT32* length) {
  if (string == nullptr) return;
  *text = string;
  *length = static_cast<UINT32>(StringSize(string));
}

void OwnString(UINT16 id, void** text, UINT32* length) {
  if (id == 0 || id == kNoString) return;
  TakeString(GetLocalizedString(EngineStringsHandle(), id, nullptr), text, length);
}

void ControlString(const CONTROL_RECORD* control, UINT16 id, void** text, UINT32* length) {
  if (id == 0 || id == kNoString) return;
  TakeString(GetLocalizedString(HandleOf(control->Handle), id, nullptr), text, length);
}

void Bytes(const void* bytes, UINTN size, void** text, UINT32* length) {
  void* copy = PoolAlloc(size == 0 ? 1 : size);
  if (copy == nullptr) return;
  if (size != 0) memcpy(copy, bytes, size);
  *text = copy;
  *length = static_cast<UINT32>(size);
}

void CachedBytes(const CONTROL_RECORD* control, void** text, UINT32* length) {
  const UINT8* op = control->OpcodeBytes();
  const UINT16 width = GetIfrStorageWidth(op);
  if (width == 0) return;
  void* buffer = PoolAllocZero(width);
  if (buffer == nullptr) return;
  if (EFI_ERROR(ReadCachedValue(control->VariableSlot, GetIfrVarOffset(op), width, buffer, FALSE))) {
    IgnoreStatus(FreePoolAndClear(&buffer));
    return;
  }
  *text = buffer;
  *length = width;
}

void EngineText(PAGE_ITEM* item, void** text, UINT32* length) {
  const CONTROL_RECORD* control = item->Control();
  if (control == nullptr) return;
  const UINT8* op = control->OpcodeBytes();
  switch (item->kind) {
    case ITEM_PROMPT_CELL:
      if (control->Type == CONTROL_TYPE_SUBTITLE) {
        ControlString(control, GetIfrTitleToken(op), text, length);
      } else if (control->Type == CONTROL_TYPE_TEXT) {
        if (op != nullptr && ifr::OpCode(op) == ifr::kText)
          ControlString(control, ifr::QuestionPrompt(op), text, length);
      } else {
        ControlString(control, GetIfrPromptToken(op), text, length);
      }
      return;
    case ITEM_HELP_TEXT:
      ControlString(control, control->HelpStringId, text, length);
      return;
    case ITEM_BOARD_INFO_LINE: {
      const auto* record = static_cast<const READOUT_RECORD*>(item->record);
      if (record->pageId != gFormPages.shownAdvancedPageId) return;
      TakeString(FrontEndPages().BoardInfoText(record->providerId, record->argument), text, length);
      return;
    }
    case ITEM_VALUE_CELL:
      break;
    default:
      return;
  }
  switch (control->Type) {
    case CONTROL_TYPE_TEXT:
      // The TEXT opcode's second text follows its prompt and help.
      if (op != nullptr && ifr::OpCode(op) == ifr::kText)
        ControlString(control, ifr::Field<UINT16>(op, 6), text, length);
      return;
    case CONTROL_TYPE_DATE:
    case CONTROL_TYPE_TIME: {
      EFI_TIME now = {};
      if (EFI_ERROR(gRT->GetTime(&now, nullptr))) return;
      Bytes(&now, sizeof(now), text, length);
      return;
    }
    case CONTROL_TYPE_POPUP: {
      UINT64 index = 0;
      if (ResolveOneOfIndex(item, &index)) Bytes(&index, sizeof(index), text, length);
      return;
    }
    case CONTROL_TYPE_CHECKBOX:
    case CONTROL_TYPE_NUMERIC:
    case CONTROL_TYPE_STRING:
      CachedBytes(control, text, length);
      return;
    case CONTROL_TYPE_PASSWORD: {
      // A password is never shown.
      const UINT16 width = GetIfrStorageWidth(op);
      void* zeros = PoolAllocZero(width == 0 ? 2 : width);
      if (zeros == nullptr) return;
      *text = zeros;
      *length = width;
      return;
    }
    default:
      return;
  }
}

void FrontEndText(PAGE_ITEM* item, void** text, UINT32* length) {
  const ITEM_RECORD* record = item->Cells();
  const UINT32 kind = item->kind;
  if (kind >= ITEM_DATE_YEAR && kind <= ITEM_TIME_SECOND) {
    const UINT16 field = EditedTimeField(kind);
    Bytes(&field, sizeof(field), text, length);
    return;
  }
  if (kind >= ITEM_ADDRESS_OCTET_FIRST && kind <= ITEM_ADDRESS_OCTET_LAST) {
    const UINT16 octet = gAddressOctets[kind - ITEM_ADDRESS_OCTET_FIRST];
    Bytes(&octet, sizeof(octet), text, length);
    return;
  }
  switch (kind) {
    case ITEM_FORM_LINK: {
      // The record holds {form id, form-set GUID}.
      const auto* key = static_cast<const FORM_KEY*>(item->record);
      PAGE_RECORD* page = nullptr;
      if (EFI_ERROR(FindPageByFormIdAndGuid(*key, &page)) || page == nullptr) return;
      TakeString(GetLocalizedString(HandleOf(page->Handle), page->TitleStringId, nullptr), text, length);
      return;
    }
    case ITEM_TITLE_LINE:
    case ITEM_TEXT_LINE:
    case ITEM_FAN_TAB:
    case ITEM_HOVER_BUTTON:
    case ITEM_STRING_LINE:
    case ITEM_MAIN_BOOT_ENTRY:
      OwnString(record->StringId(), text, length);
      return;
    case ITEM_FAN_CHART_POINT:
      return;
    case ITEM_FORM_TITLE_PATH:
      gFormPages.titlePathDepth = 0;
      TakeString(BuildFormTitlePath(static_cast<UINT16>(record->cell0)), text, length);
      return;
    case ITEM_POPUP_OPTIONS:
    case ITEM_HANDLED_OPTIONS: {
      const UINT16 zero = 0;
      Bytes(&zero, sizeof(zero), text, length);
      return;
    }
    case ITEM_EDIT_BOX_TEXT: {
      UINT32 maxCharacters = 0;
      const CHAR16* buffer = FrontEndDialogs().EditBoxText(&maxCharacters);
      if (buffer != nullptr) Bytes(buffer, maxCharacters * sizeof(CHAR16), text, length);
      return;
    }
    case ITEM_PPPOE_USER:
    case ITEM_PPPOE_PASSWORD: {
      // The account fields start empty; what is typed goes to the connection, not back here.
      const CHAR16 empty = 0;
      Bytes(&empty, sizeof(empty), text, length);
      return;
    }
    case ITEM_LANGUAGE_SELECTOR: {
      if (record->valueHandler == nullptr) return;
      // The fill answers the line to select in its request word; cell 1 holds the line count.
      UINT16 chosen = 0xFFFF;
      record->valueHandler(item, &chosen);
      if (chosen == 0xFFFF) chosen = 0;
      Bytes(&chosen, sizeof(chosen), text, length);
      return;
    }
    case ITEM_FRONT_BLOCK_ORDER: {
      // The block list's value: the blocks' table indexes in their order, after the list
      // header in one buffer. The container gives each block its index, and reports the
      // indexes back in their new order after a drag.
      const UINTN count = gFormPages.blockOrder != nullptr ? gFormPages.blockCount : 0;
      const UINTN size = sizeof(ITEM_ID_LIST) + (count == 0 ? 1 : count) * sizeof(UINT16);
      auto* list = static_cast<ITEM_ID_LIST*>(PoolAllocZero(size));
      if (list == nullptr) return;
      auto* ids = reinterpret_cast<UINT16*>(list + 1);
      if (count != 0) memcpy(ids, gFormPages.blockOrder, count * sizeof(UINT16));
      list->Kind = kItemIdListKind;
      list->Count = static_cast<UINT8>(count);
      list->Ids = ids;
      *text = list;
      *length = static_cast<UINT32>(size);
      return;
    }
    case ITEM_BOOT_ORDER_ENTRY: {
      const BOOT_OPTION_RECORD* option = FindBootOption(record->StringId());
      if (option != nullptr) TakeString(DuplicateString(GetBootOptionName(*option)), text, length);
      return;
    }
    case ITEM_PROGRESS_TEXT: {
      // The bar reads the first 32 bits of its value as the percentage, and no length as a
      // full scale of 100. A copy of all 32 bits: the widget frees what it is given, and a
      // percentage of 0 would otherwise read as an empty string of two bytes.
      const CHAR16* percentage = FrontEndDialogs().ProgressText();
      if (percentage == nullptr) return;
      UINT32 value = 0;
      memcpy(&value, percentage, sizeof(value));
      Bytes(&value, sizeof(value), text, length);
      *length = 0;
      return;
    }
    case ITEM_FAVORITE_ENTRY: {
      const CONTROL_RECORD* control = FavoriteControl(*record);
      if (control == nullptr) return;
      CHAR16* raw = GetLocalizedString(HandleOf(control->Handle), record->StringId(), nullptr);
      if (raw == nullptr) return;
      TakeString(StripColorEscapes(raw), text, length);
      IgnoreStatus(FreePoolAndClear(&raw));
      return;
    }
    case ITEM_SELECTOR: {
      const UINT64 index = static_cast<const SELECTOR_RECORD*>(item->record)->selectedIndex;
      Bytes(&index, sizeof(index), text, length);
      return;
    }
    case ITEM_BYTE_SETTING:
    case ITEM_BYTE_SETTING_ARG: {
      const UINT8 value = static_cast<UINT8>(static_cast<const BYTE_SETTING_RECORD*>(item->record)->value);
      Bytes(&value, sizeof(value), text, length);
      return;
    }
    default:
      OwnString(static_cast<UINT16>(kind), text, length);
      return;
  }
}

}  // namespace

UINT8 DaysInMonth(UINT16 year, UINT8 month) {
  static constexpr UINT8 kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 31;
  const bool leap = year % 4 == 0 && (year % 400 == 0 || year % 100 != 0);
  return month == 2 && leap ? 29 : kDays[month - 1];
}

bool ResolveOneOfIndex(PAGE_ITEM* item, UINT64* index) {
  const CONTROL_RECORD* control = item->Control();
  const UINT8 conditions = EvaluateControlConditions(control);
  if (conditions != 0 && conditions != 3) return false;
  const UINT8* op = control->OpcodeBytes();
  const UINT16 width = GetIfrStorageWidth(op);
  const UINT16 offset = GetIfrVarOffset(op);
  UINT64 stored = 0;
  if (width == 0 || width > sizeof(stored)) return false;
  if (EFI_ERROR(ReadCachedValue(control->VariableSlot, offset, width, &stored, FALSE))) return false;
  FreeOptionPairs(&item->optionPairs);
  if (EFI_ERROR(GetControlOptionPairs(item)) || item->optionPairs == nullptr) return false;
  const OPTION_PAIRS& options = *item->optionPairs;
  const UINT64 mask = width >= 8 ? ~UINT64{0} : (UINT64{1} << (8 * width)) - 1;
  auto find = [&](UINT64 value, UINT16* found) {
    for (UINT16 i = 0; i < options.count; ++i) {
      if ((options.pairs[i].value & mask) == (value & mask)) {
        *found = i;
        return true;
      }
    }
    return false;
  };
  UINT16 found = 0;
  bool matched = find(stored, &found);
  const UINT32 slot = control->VariableSlot;
  if (!matched && (slot == slot::kBootOrder || slot == slot::kDriverOrder)) {
    found = 0;
    matched = true;
  }
  // A stored value that names no option is repaired at the question's full width, so that a
  // 4- or 8-byte question keeps its upper bytes consistent with the option shown.
  if (!matched && HasStorableDefault(*control)) {
    UINT64 fallback = 0;
    if (!EFI_ERROR(ReadCachedValue(slot, offset, width, &fallback, TRUE)) && find(fallback, &found)) {
      matched = !EFI_ERROR(WriteCachedValue(slot, offset, width, &options.pairs[found].value));
    }
  }
  if (!matched && options.count != 0) {
    found = 0;
    for (UINT16 i = 1; i < options.count; ++i) {
      if ((options.pairs[i].value & mask) < (options.pairs[found].value & mask)) found = i;
    }
    IgnoreStatus(WriteCachedValue(slot, offset, width, &options.pairs[found].value));
    matched = true;
  }
  if (!matched) return false;
  *index = slot == slot::kDeleteBootOption || slot == slot::kDeleteDriverOption ? 0 : found;
  return true;
}

void BuildItemText(PAGE_ITEM* item, void** text, UINT32* length) {
  if (item == nullptr || item == kNoItem) return;
  if (item->IsEngine()) {
    EngineText(item, text, length);
  } else {
    FrontEndText(item, text, length);
  }
}

void GetControlState(WIDGET_STATE* state, const PAGE_ITEM* item) {
  const CONTROL_RECORD* control = nullptr;
  bool favorite = false;
  if (item->IsEngine()) {
    switch (item->kind) {
      case ITEM_PROMPT_CELL:
      case ITEM_HELP_TEXT:
      case ITEM_VALUE_CELL:
      case ITEM_CONTROL_ROW:
        control = item->Control();
        break;
      case ITEM_BOARD_INFO_LINE:
        control = static_cast<const READOUT_RECORD*>(item->record)->control;
        break;
      default:
        break;
    }
  } else if (item->kind == ITEM_FAVORITE_ENTRY) {
    control = FavoriteControl(*item->Cells());
    favorite = true;
  }
  if (control == nullptr) return;
  switch (EvaluateControlConditions(control)) {
    case 0:
      *state =
          !favorite && (control->Flags & CONTROL_FLAG_READ_ONLY) != 0 ? WIDGET_STATE::Greyed : WIDGET_STATE::Active;
      return;
    case 1:
    case 2:
      *state = WIDGET_STATE::Hidden;
      return;
    case 3:
      *state = WIDGET_STATE::Greyed;
      return;
    default:
      return;
  }
}

namespace {

// An option list: the record with the title after it in one block, the entries with their
// texts after them in the other (FreeDataRecord frees both).
template <typename TextAt>
OPTION_LIST_RECORD* NewOptionList(UINT16 count, const CHAR16* title, TextAt textAt) {
  UINTN textBytes = 0;
  for (UINT16 i = 0; i < count; ++i) {
    const CHAR16* text = textAt(i);
    if (text != nullptr) textBytes += StringSize(text);
  }
  const UINTN titleBytes = title != nullptr ? StringSize(title) : 0;
  auto* record = static_cast<OPTION_LIST_RECORD*>(PoolAllocZero(sizeof(OPTION_LIST_RECORD) + titleBytes));
  auto* entries =
      static_cast<OPTION_ENTRY*>(PoolAllocZero(sizeof(OPTION_ENTRY) * (count == 0 ? 1 : count) + textBytes));
  if (record == nullptr || entries == nullptr) {
    IgnoreStatus(FreePoolAndClear(&record));
    IgnoreStatus(FreePoolAndClear(&entries));
    return nullptr;
  }
  record->Kind = DataKind::OptionList;
  record->Count = count;
  record->Entries = entries;
  if (title != nullptr) {
    record->Title = reinterpret_cast<CHAR16*>(record + 1);
    memcpy(record->Title, title, titleBytes);
  }
  auto* cursor = reinterpret_cast<UINT8*>(entries + count);
  for (UINT16 i = 0; i < count; ++i) {
    entries[i].Kind = DataKind::Option;
    entries[i].Type = VALUE_TYPE::String;
    const CHAR16* text = textAt(i);
    if (text == nullptr) continue;
    const UINTN size = StringSize(text);
    memcpy(cursor, text, size);
    entries[i].Text = reinterpret_cast<CHAR16*>(cursor);
    cursor += size;
  }
  return record;
}

// A list whose elements are 16-bit numbers (a block order, a boot order).
OPTION_LIST_RECORD* NewNumberList(const UINT16* numbers, UINTN count) {
  auto* record = static_cast<OPTION_LIST_RECORD*>(PoolAllocZero(sizeof(OPTION_LIST_RECORD)));
  auto* copy = static_cast<UINT16*>(PoolAlloc(count == 0 ? 2 : count * sizeof(UINT16)));
  if (record == nullptr || copy == nullptr) {
    IgnoreStatus(FreePoolAndClear(&record));
    IgnoreStatus(FreePoolAndClear(&copy));
    return nullptr;
  }
  if (count != 0) memcpy(copy, numbers, count * sizeof(UINT16));
  record->Kind = DataKind::OptionList;
  record->Count = static_cast<UINT16>(count < 0xFFFF ? count : 0xFFFF);
  record->Entries = reinterpret_cast<OPTION_ENTRY*>(copy);
  return record;
}

// Each text is looked up, copied into the list and dropped again.
OPTION_LIST_RECORD* NewStringIdList(EFI_HII_HANDLE handle, const UINT16* ids, UINT16 count, const CHAR16* title) {
  auto** texts = PoolAllocZeroArray<CHAR16*>(count == 0 ? 1 : count);
  if (texts == nullptr) return nullptr;
  for (UINT16 i = 0; i < count; ++i) {
    if (ids[i] != kNoString && ids[i] != 0) texts[i] = GetLocalizedString(handle, ids[i], nullptr);
  }
  OPTION_LIST_RECORD* record = NewOptionList(count, title, [texts](UINT16 i) { return texts[i]; });
  for (UINT16 i = 0; i < count; ++i) IgnoreStatus(FreePoolAndClear(&texts[i]));
  IgnoreStatus(FreePoolAndClear(&texts));
  return record;
}

template <typename Range>
DATA_RECORD* NewRange(DataKind kind, UINT64 minimum, UINT64 maximum, UINT64 step, DisplayFlag display) {
  auto* record = static_cast<Range*>(PoolAllocZero(sizeof(Range)));
  if (record == nullptr) return nullptr;
  record->Kind = kind;
  record->Minimum = static_cast<decltype(record->Minimum)>(minimum);
  record->Maximum = static_cast<decltype(record->Maximum)>(maximum);
  record->StepSize = static_cast<decltype(record->StepSize)>(step);
  record->Display = static_cast<UINT8>(display);
  return reinterpret_cast<DATA_RECORD*>(record);
}

DATA_RECORD* NewTextLimits(UINT16 minimum, UINT16 maximum) {
  auto* record = static_cast<TEXT_LIMITS_RECORD*>(PoolAllocZero(sizeof(TEXT_LIMITS_RECORD)));
  if (record == nullptr) return nullptr;
  record->Kind = DataKind::TextLimits;
  record->MinLength = minimum;
  record->MaxLength = maximum;
  return reinterpret_cast<DATA_RECORD*>(record);
}

}  // namespace

DataKind NumericRangeKind(UINT16 width, bool isSigned) {
  const UINT32 base = static_cast<UINT32>(isSigned ? DataKind::RangeS8 : DataKind::RangeU8);
  switch (width) {
    case 1:
      return static_cast<DataKind>(base);
    case 2:
      return static_cast<DataKind>(base + 1);
    case 4:
      return static_cast<DataKind>(base + 2);
    default:
      return static_cast<DataKind>(base + 3);
  }
}

DisplayFlag NumericDisplay(const UINT8* op) {
  if (op == nullptr || ifr::OpCode(op) != ifr::kNumeric) return DisplayFlag::Hex;
  switch (ifr::OpcodeFlags(op) & kNumericDisplayMask) {
    case kDisplaySigned:
      return DisplayFlag::Signed;
    case kDisplayHex:
      return DisplayFlag::Hex;
    default:
      return DisplayFlag::Unsigned;
  }
}

DATA_RECORD* NewNumericRange(const UINT8* op, UINT16 width) {
  const DisplayFlag display = NumericDisplay(op);
  const DataKind kind = NumericRangeKind(width, display == DisplayFlag::Signed);
  const UINT64 minimum = GetIfrMinimum(op);
  const UINT64 maximum = GetIfrMaximum(op);
  const UINT64 step = GetIfrStep(op);
  switch (kind) {
    case DataKind::RangeS8:
      return NewRange<RANGE_S8_RECORD>(kind, minimum, maximum, step, display);
    case DataKind::RangeS16:
      return NewRange<RANGE_S16_RECORD>(kind, minimum, maximum, step, display);
    case DataKind::RangeS32:
      return NewRange<RANGE_S32_RECORD>(kind, minimum, maximum, step, display);
    case DataKind::RangeS64:
      return NewRange<RANGE_S64_RECORD>(kind, minimum, maximum, step, display);
    case DataKind::RangeU8:
      return NewRange<RANGE_U8_RECORD>(kind, minimum, maximum, step, display);
    case DataKind::RangeU16:
      return NewRange<RANGE_U16_RECORD>(kind, minimum, maximum, step, display);
    case DataKind::RangeU32:
      return NewRange<RANGE_U32_RECORD>(kind, minimum, maximum, step, display);
    default:
      return NewRange<RANGE_U64_RECORD>(kind, minimum, maximum, step, display);
  }
}

namespace {

DATA_RECORD* SharedStringList() {
  const UINT16 count = gFormPages.sharedStringCount;
  return reinterpret_cast<DATA_RECORD*>(
      NewStringIdList(HandleOf(gFormPages.sharedStringHandle), gFormPages.sharedStrings, count, nullptr));
}

DATA_RECORD* EngineDescriptors(PAGE_NODE* node) {
  PAGE_ITEM* item = node->item;
  const CONTROL_RECORD* control = item->Control();
  if (control == nullptr) return nullptr;
  const UINT8* op = control->OpcodeBytes();
  if (item->kind == ITEM_VALUE_CELL && control->Type == CONTROL_TYPE_POPUP) {
    FreeOptionPairs(&item->optionPairs);
    if (EFI_ERROR(GetControlOptionPairs(item)) || item->optionPairs == nullptr) return nullptr;
    const OPTION_PAIRS* pairs = item->optionPairs;
    const UINT16 count = pairs->count;
    auto* ids = PoolAllocZeroArray<UINT16>(count == 0 ? 1 : count);
    if (ids == nullptr) return nullptr;
    for (UINT16 i = 0; i < count; ++i) ids[i] = pairs->pairs[i].stringId;
    auto* record = NewStringIdList(HandleOf(pairs->hiiHandle), ids, count, nullptr);
    IgnoreStatus(FreePoolAndClear(&ids));
    return reinterpret_cast<DATA_RECORD*>(record);
  }
  if (item->kind == ITEM_VALUE_CELL && control->Type == CONTROL_TYPE_NUMERIC) {
    return NewNumericRange(op, GetIfrStorageWidth(op));
  }
  const bool textValue =
      item->kind == ITEM_VALUE_CELL && (control->Type == CONTROL_TYPE_PASSWORD || control->Type == CONTROL_TYPE_STRING);
  const bool passwordPrompt = item->kind == ITEM_PROMPT_CELL && control->Type == CONTROL_TYPE_PASSWORD;
  if (textValue || passwordPrompt) {
    return NewTextLimits(static_cast<UINT16>(GetIfrMinimum(op)), static_cast<UINT16>(GetIfrMaximum(op)));
  }
  return nullptr;
}

DATA_RECORD* DateFieldRange(UINT32 kind) {
  UINT64 minimum = 0;
  UINT64 maximum = 0;
  switch (kind) {
    case ITEM_DATE_YEAR:
      minimum = 1970, maximum = 2999;
      break;
    case ITEM_DATE_MONTH:
      minimum = 1, maximum = 12;
      break;
    case ITEM_TIME_HOUR:
      maximum = 23;
      break;
    case ITEM_TIME_MINUTE:
    case ITEM_TIME_SECOND:
      maximum = 59;
      break;
    default:
      if (kind >= ITEM_ADDRESS_OCTET_FIRST && kind <= ITEM_ADDRESS_OCTET_LAST) maximum = AddressOctetMaximum(kind);
      break;
  }
  return NewRange<RANGE_S16_RECORD>(DataKind::RangeS16, minimum, maximum, 1, DisplayFlag::Signed);
}

DATA_RECORD* FrontEndDescriptors(PAGE_NODE* node) {
  PAGE_ITEM* item = node->item;
  const UINT32 kind = item->kind;
  if (node->dataKind == DataKind::OptionList) {
    if (kind == ITEM_SELECTOR) {
      const auto* record = static_cast<const SELECTOR_RECORD*>(item->record);
      if (record->titleId == 0 && record->stringIds == nullptr) {
        return reinterpret_cast<DATA_RECORD*>(
            NewOptionList(record->count, record->title, [record](UINT16 i) { return record->texts[i]; }));
      }
      CHAR16* title =
          record->titleId != 0 ? GetLocalizedString(EngineStringsHandle(), record->titleId, nullptr) : nullptr;
      auto* list = NewStringIdList(EngineStringsHandle(), record->stringIds, record->count, title);
      IgnoreStatus(FreePoolAndClear(&title));
      return reinterpret_cast<DATA_RECORD*>(list);
    }
    const bool ownOptions =
        kind == ITEM_POPUP_OPTIONS || kind == ITEM_HANDLED_OPTIONS || kind == ITEM_LANGUAGE_SELECTOR;
    if (ownOptions && node->rowId != kSharedStringListRowId) {
      ITEM_RECORD* record = item->Cells();
      if (record->valueHandler != nullptr) {
        UINT16 ask = 0xFFFF;
        record->valueHandler(item, &ask);
      }
      CHAR16* const* strings = record->OptionStrings();
      const UINT16 count = record->OptionCount();
      return reinterpret_cast<DATA_RECORD*>(
          NewOptionList(count, nullptr, [strings](UINT16 i) { return strings != nullptr ? strings[i] : nullptr; }));
    }
    if (kind == ITEM_FRONT_BLOCK_ORDER) {
      return reinterpret_cast<DATA_RECORD*>(NewNumberList(gFormPages.blockOrder, gFormPages.blockCount));
    }
    if (kind == ITEM_BOOT_ORDER_LIST) {
      // The option numbers of the list's own entries, in their order: a list that leaves
      // hidden options out must not take the numbers of the whole "BootOrder".
      UINT16 numbers[255];
      UINTN count = 0;
      for (const PAGE_NODE* entry = node->firstChild; entry != nullptr && count < 255; entry = entry->nextSibling) {
        if (HasItem(entry) && entry->item->kind == ITEM_BOOT_ORDER_ENTRY) {
          numbers[count++] = static_cast<UINT16>(entry->item->Cells()->cell0);
        }
      }
      return reinterpret_cast<DATA_RECORD*>(NewNumberList(numbers, count));
    }
    if (node->rowId == kSharedStringListRowId) return SharedStringList();
    return nullptr;
  }
  if (node->dataKind == DataKind::TextLimits && (kind == ITEM_PPPOE_USER || kind == ITEM_PPPOE_PASSWORD)) {
    return NewTextLimits(0, kPppoeCredentialChars);
  }
  if (node->dataKind == DataKind::TextLimits && kind == ITEM_EDIT_BOX_TEXT) {
    UINT32 maxCharacters = 0;
    IgnoreStatus(FrontEndDialogs().EditBoxText(&maxCharacters) != nullptr ? EFI_SUCCESS : EFI_NOT_FOUND);
    return NewTextLimits(0, static_cast<UINT16>(maxCharacters));
  }
  if (node->dataKind == kDateFieldKind) {
    if (kind == ITEM_DATE_DAY) {
      return NewRange<RANGE_S16_RECORD>(DataKind::RangeS16, 1, DaysInMonth(gEditedTime.Year, gEditedTime.Month), 1,
                                        DisplayFlag::Signed);
    }
    return DateFieldRange(kind);
  }
  return nullptr;
}

}  // namespace

void BuildValueDescriptors(PAGE_NODE* node, DATA_RECORD** record) {
  if (!HasItem(node)) return;
  DATA_RECORD* built = node->item->IsEngine() ? EngineDescriptors(node) : FrontEndDescriptors(node);
  if (node->item->IsEngine() && node->dataKind == DataKind::OptionList && node->rowId == kSharedStringListRowId) {
    FreeDataRecord(built, built != nullptr ? built->Kind : DataKind::None);
    built = SharedStringList();
  }
  *record = built;
}
