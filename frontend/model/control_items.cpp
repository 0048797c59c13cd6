#include "frontend/model/control_items.h"

#include <string.h>

#include <algorithm>

#include "engine/core/boot/boot_menu.h"
#include "engine/core/boot/boot_options.h"
#include "engine/core/boot/choices.h"
#include "engine/core/handlers/setup_handlers.h"
#include "engine/core/hii/form_set_title.h"
#include "engine/core/hii/hii_strings.h"
#include "engine/core/hii/languages.h"
#include "engine/core/ifr/ifr.h"
#include "engine/core/ifr/ifr_access.h"
#include "engine/core/setup/setup_data.h"
#include "engine/core/util/memory.h"
#include "engine/core/util/strings.h"
#include "engine/core/values/value_cache.h"
#include "engine/forms/expr/conditions.h"
#include "engine/forms/health/driver_health.h"
#include "engine/forms/parser/parser.h"
#include "engine/forms/security/hdd_security.h"
#include "engine/forms/tables/tables.h"
#include "engine/forms/values/callbacks.h"
#include "engine/forms/values/question_values.h"
#include "frontend/bridge/widget_events.h"
#include "frontend/model/attribute_sets.h"
#include "frontend/model/form_pages.h"
#include "frontend/model/item_text.h"
#include "frontend/model/refresh.h"
#include "frontend/model/widgets.h"
#include "frontend/session/pointer.h"
#include "platform/protocols/setup_variables.h"
#include "platform/uefi/device_path.h"
#include "toolkit/tree/render_node.h"
#include "toolkit/widgets/base/control.h"
#include "toolkit/widgets/base/widget_host.h"

#include "string_ids.h"

bool gOptionDeletionPage = false;

namespace {

constexpr UINT16 kNotifyAllEntries = 0xFFFE;
constexpr UINT16 kAdvancedPageWithPointerHold = 10013;
constexpr UINT8 kBbsDevicePathType = 0x05;
// Links to the other form sets that ask for a default parent.
constexpr UINT32 kSpecialKindOtherFormSets = 14;

EFI_HII_HANDLE HandleOf(UINT64 handle) { return reinterpret_cast<EFI_HII_HANDLE>(static_cast<UINTN>(handle)); }

bool IsSubtitleOpcode(const CONTROL_RECORD* control) {
  const UINT8* op = control->OpcodeBytes();
  return op != nullptr && ifr::OpCode(op) == ifr::kSubtitle;
}
bool IsOneOfOpcode(const CONTROL_RECORD* control) {
  const UINT8* op = control->OpcodeBytes();
  return op != nullptr && ifr::OpCode(op) == ifr::kOneOf;
}

PAGE_NODE* NewEngineNode(UINT32 kind, CONTROL_RECORD* control) {
  PAGE_ITEM* item = NewPageItem(ItemClass::Engine, kind, control);
  if (item == nullptr) return nullptr;
  PAGE_NODE* node = NewPageNode(item);
  if (node == nullptr) FreePageItem(&item);
  return node;
}

bool IsListTemplate(const CONTROL_RECORD* control) {
  const SPECIAL_GUID_RECORD* record = nullptr;
  return GetSpecialControlIndex(control, &record) == kSpecialListTemplate;
}

// A control type that stands for no row: conditions, rules and scope marks.
bool HasRow(const CONTROL_RECORD* control) {
  switch (control->Type) {
    case CONTROL_TYPE_NONE:
    case CONTROL_TYPE_INCONSISTENT_IF:
    case CONTROL_TYPE_PAGE_TABS:
    case CONTROL_TYPE_INCONSISTENT_IF_INTERIM:
    case CONTROL_TYPE_NO_SUBMIT_IF:
    case CONTROL_TYPE_RULE:
    case CONTROL_TYPE_SCOPE_START:
    case CONTROL_TYPE_SCOPE_END:
      return false;
    default:
      return true;
  }
}

// An engine cell stands for the row's control; a read-out keeps its own record, which names it.
void PointCellAt(PAGE_ITEM* item, CONTROL_RECORD* control) {
  if (item->kind == ITEM_BOARD_INFO_LINE) {
    static_cast<READOUT_RECORD*>(item->record)->control = control;
  } else {
    item->record = control;
  }
}

void ApplyRowAttributes(PAGE_NODE* node) {
  if (const ATTRIBUTE_SET_ENTRY* table = FrontEndPages().EngineRowAttributes()) AttachNodeAttributes(node, table);
}

}  // namespace

UINT32 PromptNodeId(UINT16 controlType, UINT8 opcode) {
  if (controlType == CONTROL_TYPE_SUBMENU) return cell_id::kLinkPrompt;
  if (opcode == ifr::kSubtitle) return cell_id::kSubtitlePrompt;
  switch (controlType) {
    case CONTROL_TYPE_TEXT:
      return cell_id::kTextPrompt;
    case CONTROL_TYPE_CHECKBOX:
      return cell_id::kCheckBoxPrompt;
    case CONTROL_TYPE_POPUP:
      return cell_id::kOneOfPrompt;
    default:
      return cell_id::kPrompt;
  }
}

EFI_STATUS GetControlOptionPairs(PAGE_ITEM* item) {
  const CONTROL_RECORD* control = item->Control();
  EFI_HII_HANDLE handle = HandleOf(control->Handle);
  UINT16* ids = nullptr;
  UINT64* values = nullptr;
  UINTN count = 0;
  UINT8 interactive = 0;
  UINT16 questionId = 0;
  const EFI_STATUS status = GetControlOptionList(control, &handle, &ids, &values, &count, &interactive, &questionId);
  if (EFI_ERROR(status)) {
    IgnoreStatus(FreePoolAndClear(&ids));
    IgnoreStatus(FreePoolAndClear(&values));
    return status;
  }
  auto* pairs = static_cast<OPTION_PAIRS*>(PoolAllocZero(sizeof(OPTION_PAIRS)));
  auto* entries = PoolAllocZeroArray<OPTION_PAIR>(count == 0 ? 1 : count);
  if (pairs == nullptr || entries == nullptr) {
    IgnoreStatus(FreePoolAndClear(&pairs));
    IgnoreStatus(FreePoolAndClear(&entries));
    IgnoreStatus(FreePoolAndClear(&ids));
    IgnoreStatus(FreePoolAndClear(&values));
    return EFI_OUT_OF_RESOURCES;
  }
  for (UINTN i = 0; i < count; ++i) entries[i] = {ids[i], values[i]};
  pairs->count = static_cast<UINT16>(count);
  pairs->pairs = entries;
  pairs->hiiHandle = control->Handle;
  item->optionPairs = pairs;
  IgnoreStatus(FreePoolAndClear(&ids));
  IgnoreStatus(FreePoolAndClear(&values));
  return EFI_SUCCESS;
}

void MapControlToItemStyle(PAGE_NODE* node, const CONTROL_RECORD* control) {
  struct Style {
    VALUE_TYPE valueType;
    DataKind dataKind;
    WIDGET_TYPE widget;
    UINT32 nodeId;
    UINT8 bindHandler;
  };
  Style style;
  switch (control->Type) {
    case CONTROL_TYPE_SUBMENU:
    case CONTROL_TYPE_ACTION:
      style = {VALUE_TYPE::String, DataKind::TextLimits, WIDGET_TYPE::ValueLabel, cell_id::kLinkPrompt, 1};
      break;
    case CONTROL_TYPE_COMMAND_ITEM:
      style = {VALUE_TYPE::String, DataKind::TextLimits, WIDGET_TYPE::ValueLabel, cell_id::kPrompt, 0};
      break;
    case CONTROL_TYPE_TEXT:
      style = {VALUE_TYPE::String, DataKind::None, WIDGET_TYPE::ValueLabel, cell_id::kTextValue, 0};
      break;
    case CONTROL_TYPE_DATE:
      style = {VALUE_TYPE::Date, DataKind::TextLimits, WIDGET_TYPE::DatePicker, cell_id::kDateValue, 0};
      break;
    case CONTROL_TYPE_TIME:
      style = {VALUE_TYPE::Time, DataKind::TextLimits, WIDGET_TYPE::TimePicker, cell_id::kTimeValue, 0};
      break;
    case CONTROL_TYPE_POPUP:
      style = {VALUE_TYPE::Text, DataKind::OptionList, WIDGET_TYPE::DropDownList, cell_id::kOneOfValue, 1};
      break;
    case CONTROL_TYPE_CHECKBOX:
      style = {VALUE_TYPE::Boolean, DataKind::None, WIDGET_TYPE::ToggleSwitch, cell_id::kCheckBoxValue, 1};
      break;
    case CONTROL_TYPE_NUMERIC: {
      const UINT8* op = control->OpcodeBytes();
      const UINT16 width = GetIfrStorageWidth(op);
      const bool isSigned = NumericDisplay(op) == DisplayFlag::Signed;
      const UINT32 step = width >= 8 ? 3 : width >= 4 ? 2 : width >= 2 ? 1 : 0;
      const UINT32 valueBase = isSigned ? static_cast<UINT32>(VALUE_TYPE::S8) : static_cast<UINT32>(VALUE_TYPE::U8);
      style = {static_cast<VALUE_TYPE>(valueBase + step), NumericRangeKind(width, isSigned), WIDGET_TYPE::EditBox,
               cell_id::kEditValue, 1};
      break;
    }
    case CONTROL_TYPE_PASSWORD:
      style = {VALUE_TYPE::Masked, DataKind::TextLimits, WIDGET_TYPE::EditBox, cell_id::kPasswordValue, 1};
      break;
    case CONTROL_TYPE_STRING:
      style = {VALUE_TYPE::String, DataKind::TextLimits, WIDGET_TYPE::EditBox, cell_id::kEditValue, 1};
      break;
    default:
      return;
  }
  node->valueType = style.valueType;
  node->dataKind = style.dataKind;
  node->widgetType = style.widget;
  node->nodeId = style.nodeId;
  node->bindHandler = style.bindHandler;
}

UINT8 RefreshCountdownFor(const CONTROL_RECORD* control, UINT8 reload) {
  const UINT32 interval = RefreshTicks(control->Flags);
  UINT32 ticks;
  switch (control->Type) {
    case CONTROL_TYPE_DATE:
    case CONTROL_TYPE_TIME:
      ticks = interval / 5;
      break;
    case CONTROL_TYPE_ACTION:
      ticks = interval;
      break;
    default:
      ticks = reload != 0 ? reload : interval / 10;
      break;
  }
  // An interval shorter than a page tick still refreshes, once a tick.
  if (interval != 0 && ticks == 0) ticks = 1;
  return static_cast<UINT8>(ticks > 255 ? 255 : ticks);
}

PAGE_NODE* BuildControlRowPair(PAGE_NODE* parent, CONTROL_RECORD* control) {
  PAGE_NODE* row = NewEngineNode(ITEM_CONTROL_ROW, control);
  PAGE_NODE* prompt = row != nullptr ? NewEngineNode(ITEM_PROMPT_CELL, control) : nullptr;
  if (prompt == nullptr) {
    FreeNodeTree(&row);
    return nullptr;
  }
  row->widgetType = WIDGET_TYPE::LayoutPanel;
  row->nodeId = cell_id::kRow;
  row->bindHandler = 1;
  row->item->rowHandler = FrontEndPages().HelpTextHandler();
  AppendChildNode(row, prompt);
  const bool isLink = control->Type == CONTROL_TYPE_SUBMENU;
  prompt->widgetType = isLink ? WIDGET_TYPE::Button : WIDGET_TYPE::ValueLabel;
  const UINT8* op = control->OpcodeBytes();
  prompt->nodeId = PromptNodeId(control->Type, op != nullptr ? ifr::OpCode(op) : 0);
  prompt->valueType = VALUE_TYPE::String;
  prompt->dataKind = DataKind::TextLimits;
  prompt->bindHandler = isLink ? 1 : 0;
  PAGE_NODE* refreshing = prompt;
  if (!IsSubtitleOpcode(control) && !isLink) {
    PAGE_NODE* value = NewEngineNode(ITEM_VALUE_CELL, control);
    if (value == nullptr) {
      FreeNodeTree(&row);
      return nullptr;
    }
    MapControlToItemStyle(value, control);
    AppendChildNode(row, value);
    refreshing = value;
  }
  if (RefreshTicks(control->Flags) != 0) refreshing->item->refreshCountdown = RefreshCountdownFor(control, 0);
  AppendChildNode(parent, row);
  return row;
}

CONTROL_RECORD* CopyListControl(const CONTROL_RECORD* control) {
  const UINT8* op = control->OpcodeBytes();
  if (op == nullptr) return nullptr;
  const UINT8* chain = control->ChainBytes() != nullptr && control->ChainBytes() < op ? control->ChainBytes() : op;
  // The opcode's whole scope, however long: its options and defaults come with it. The
  // conditions that enclose it close after it, and their evaluation walks to their end.
  const UINT8* end = ifr::SkipScope(op);
  if (chain < op) end = std::max(end, ifr::SkipScope(chain));
  const UINTN size = static_cast<UINTN>(end - chain);
  const UINTN recordSize = ControlRecordBytes(control);
  auto* copy = static_cast<CONTROL_RECORD*>(PoolAlloc(recordSize));
  auto* bytes = static_cast<UINT8*>(PoolAlloc(size));
  if (copy == nullptr || bytes == nullptr) {
    IgnoreStatus(FreePoolAndClear(&copy));
    IgnoreStatus(FreePoolAndClear(&bytes));
    return nullptr;
  }
  memcpy(copy, control, recordSize);
  memcpy(bytes, chain, size);
  copy->ConditionChain = control->ConditionChain != 0 ? reinterpret_cast<UINTN>(bytes) : 0;
  copy->Opcode = reinterpret_cast<UINTN>(bytes + (op - chain));
  return copy;
}

bool IsCopyOf(const CONTROL_RECORD* copy, const CONTROL_RECORD* list) {
  if (copy == nullptr || list == nullptr) return false;
  // A language question's copy moves to the engine's own strings along with its choices.
  const bool sameHandle = copy->Handle == list->Handle || (copy->VariableSlot == slot::kPlatformLanguage &&
                                                           HandleOf(copy->Handle) == EngineStringsHandle());
  return sameHandle && copy->QuestionId == list->QuestionId && copy->VariableSlot == list->VariableSlot &&
         copy->PageNumber == list->PageNumber;
}

CHAR16* FormatEntryPrompt(const CHAR16* prompt, UINTN number) {
  CHAR16 digits[24];
  UINTN count = 0;
  do {
    digits[count++] = static_cast<CHAR16>(u'0' + number % 10);
    number /= 10;
  } while (number != 0 && count < 20);
  const UINTN length = prompt != nullptr ? StringLength(prompt) : 0;
  auto* text = static_cast<CHAR16*>(PoolAllocZero((length + count + 2) * sizeof(CHAR16)));
  if (text == nullptr) return nullptr;
  UINTN out = 0;
  bool placed = false;
  for (UINTN i = 0; i < length; ++i) {
    if (!placed && prompt[i] == u'%' && i + 1 < length && prompt[i + 1] == u'd') {
      while (count != 0) text[out++] = digits[--count];
      placed = true;
      ++i;
      continue;
    }
    text[out++] = prompt[i];
  }
  return text;
}

namespace {

// The run-time choices of a list entry's copy; true when it wrote the boot, driver or legacy
// device choices, which mark the entry's current one. A builder that wrote them moved the
// copy's bytes into a larger buffer, so the ones it was made with are freed.
bool BuildCopyChoices(CONTROL_RECORD* copy, const SPECIAL_GUID_RECORD* special, UINT16 index) {
  void* made = ControlCopyBytes(copy);
  bool chosen = false;
  if (special->Kind == SPECIAL_KIND_BOOT_OVERRIDE && copy->VariableSlot == slot::kBootOrder) {
    BuildBootOptionChoices(copy, index);
    chosen = true;
  } else if (special->Kind == SPECIAL_KIND_LANGUAGE) {
    if (gLanguageCount != 0) BuildLanguageChoices(copy);
  } else if (special->Kind == SPECIAL_KIND_LEGACY_GROUP) {
    BuildLegacyDeviceChoices(copy, index);
    chosen = true;
  } else if (special->Kind == SPECIAL_KIND_DRIVER_ORDER && copy->VariableSlot == slot::kDriverOrder) {
    BuildDriverOptionChoices(copy, index);
    chosen = true;
  }
  if (ControlCopyBytes(copy) != made) DeferPoolFree(made);
  return chosen;
}

// Sets the compared value of the copy's special condition to the entry's value.
void SetConditionValue(CONTROL_RECORD* copy, const CONTROL_RECORD* original, const UINT8* originalTest, UINT16 value) {
  const UINT8* op = original->OpcodeBytes();
  const UINT8* chain = original->ChainBytes() != nullptr && original->ChainBytes() < op ? original->ChainBytes() : op;
  if (originalTest < chain || originalTest >= op) return;
  UINT8* test = reinterpret_cast<UINT8*>(static_cast<UINTN>(copy->ConditionChain)) + (originalTest - chain);
  const UINTN offset = ifr::OpCode(test) == ifr::kEqIdValList ? 6 : 4;
  if (offset + sizeof(value) > ifr::OpLength(test)) return;
  memcpy(test + offset, &value, sizeof(value));
}

UINT16 EntryCount(UINT32 slot) {
  const VARIABLE_RECORD* variable = GetVariableRecord(slot);
  if (variable != nullptr && CompareString(variable->Name, u"PlatformLangCodes") == 0) return 1;
  UINT16 count = 0;
  if (EFI_ERROR(ReadCachedValue(slot, 0, sizeof(count), &count, FALSE))) return 0;
  return count;
}

// An entry's copy names its own prompt: the string id in the copy's opcode.
bool SetPromptId(CONTROL_RECORD* copy, UINT16 id) {
  auto* op = const_cast<UINT8*>(copy->OpcodeBytes());
  if (id == kNoStringId || op == nullptr || ifr::OpLength(op) < 4) return false;
  memcpy(op + 2, &id, sizeof(id));
  return true;
}

// The text becomes a new string of the copy's package, and the copy's prompt.
bool SetPrompt(CONTROL_RECORD* copy, const CHAR16* text) {
  if (text == nullptr) return false;
  return SetPromptId(copy, AddStringToAllLanguages(HandleOf(copy->Handle), text));
}

// The form set's help, copied into the copy's package, is the copy's help and its opcode's.
void SetHelpFromFormSet(CONTROL_RECORD* copy, EFI_HII_HANDLE formSet) {
  EFI_STRING_ID title = 0;
  EFI_STRING_ID help = 0;
  if (EFI_ERROR(GetFormSetTitle(formSet, &title, &help)) || help == kNoStringId) return;
  CHAR16* text = GetLocalizedString(formSet, help, nullptr);
  const EFI_STRING_ID id = text != nullptr ? AddStringToAllLanguages(HandleOf(copy->Handle), text) : kNoStringId;
  IgnoreStatus(FreePoolAndClear(&text));
  auto* op = const_cast<UINT8*>(copy->OpcodeBytes());
  if (id == kNoStringId || op == nullptr || ifr::OpLength(op) < 6) return;
  copy->HelpStringId = id;
  memcpy(op + 4, &id, sizeof(id));
}

bool SetOneOfPrompt(CONTROL_RECORD* copy, UINTN number) {
  const UINT16 promptId = ifr::QuestionPrompt(copy->OpcodeBytes());
  CHAR16* prompt = promptId != 0 ? GetLocalizedString(HandleOf(copy->Handle), promptId, nullptr) : nullptr;
  CHAR16* text = FormatEntryPrompt(prompt != nullptr ? prompt : u" ", number);
  IgnoreStatus(FreePoolAndClear(&prompt));
  const bool set = SetPrompt(copy, text);
  IgnoreStatus(FreePoolAndClear(&text));
  return set;
}

void SetOneOfVarOffset(CONTROL_RECORD* copy, UINT16 specialIndex) {
  auto* op = const_cast<UINT8*>(copy->OpcodeBytes());
  const UINT16 offset = static_cast<UINT16>(2 * specialIndex);
  if (ifr::OpLength(op) >= 12) memcpy(op + 10, &offset, sizeof(offset));
}

bool SkipEntry(const CONTROL_RECORD* control, UINT32 slot, UINT16 i) {
  const bool bootList = slot == slot::kBootOptionCount || slot == slot::kBootMenuCount;
  if (bootList && !IsOneOfOpcode(control) && IsBootMenuEntryDisabled(i, OrderCheck::CachedOrder)) return true;
  return false;
}

bool HiddenEntry(const CONTROL_RECORD* control, UINT32 slot, UINT16 i) {
  const bool listSlot =
      slot == slot::kBootOptionCount || slot == slot::kBootMenuCount || slot == slot::kDriverOptionCount;
  const UINT32 own = control->VariableSlot;
  const bool deleteList = own == slot::kDeleteBootOption || own == slot::kDeleteBootOptionPair ||
                          own == slot::kDeleteDriverOptionPair || own == slot::kDeleteDriverOption;
  if (!listSlot || deleteList) return false;
  if (slot == slot::kDriverOptionCount) return i < gDriverOptionCount && gDriverOptions[i].IsHidden();
  return i < gBootOptionCount && gBootOptions[i].IsHidden();
}

void RepointRow(PAGE_NODE* row, CONTROL_RECORD* copy) {
  if (HasItem(row) && row->item->ownsControlCopy) {
    CONTROL_RECORD* old = row->item->Control();
    if (old != copy) FreeControlCopy(&old);
  }
  row->item->record = copy;
  row->item->ownsControlCopy = true;
  for (PAGE_NODE* cell = row->firstChild; cell != nullptr; cell = cell->nextSibling) {
    if (HasItem(cell) && cell->item->IsEngine()) PointCellAt(cell->item, copy);
  }
}

}  // namespace

void BuildControlItems(PAGE_NODE** cursor, const CONTROL_RECORD* control, const SPECIAL_GUID_RECORD* special,
                       bool build) {
  if (special != nullptr && (special->Flags & SPECIAL_FLAG_NOTIFY_DRIVER) != 0) {
    IgnoreStatus(NotifyQuestionChanged(control->Handle, kNotifyAllEntries, reinterpret_cast<UINTN>(special)));
  }
  UINT32 slot = GetConditionVariableSlot(control);
  const SPECIAL_GUID_RECORD* found = nullptr;
  const UINT8* test = FindSpecialCondition(control, &slot, &found);
  if (special == nullptr) special = found;
  if (test == nullptr || special == nullptr) return;
  if (slot == slot::kFormSetList) ReloadVariable(slot);
  // The page that lists the other drivers' form sets is their parent. A form set that comes
  // back (its driver updated its forms) is parsed anew, and its top page takes that parent at
  // once, so a page built before this list is built again still leads back to it.
  if (build && special->Kind == kSpecialKindOtherFormSets) gDefaultParentPage = control->PageNumber;
  const UINT16 count = EntryCount(slot);
  UINT16 skipped = 0;
  for (UINT16 i = 0; i < count; ++i) {
    if (SkipEntry(control, slot, i)) continue;
    if (HiddenEntry(control, slot, i)) {
      ++skipped;
      continue;
    }
    CONTROL_RECORD* copy = CopyListControl(control);
    if (copy == nullptr) continue;  // the other entries are still built
    const bool numbered =
        IsOneOfOpcode(control) && (slot == slot::kBootOptionCount || slot == slot::kDriverOptionCount);
    const UINT16 value = numbered ? static_cast<UINT16>(i - skipped) : i;
    SetConditionValue(copy, control, test, value);
    if (IsOneOfOpcode(copy)) {
      IgnoreStatus(SetOneOfPrompt(copy, static_cast<UINTN>(i - skipped) + 1) ? EFI_SUCCESS : EFI_OUT_OF_RESOURCES);
      const SPECIAL_GUID_RECORD* record = nullptr;
      const UINT16 index = GetSpecialControlIndex(copy, &record);
      SetOneOfVarOffset(copy, index);
      const bool chosen = BuildCopyChoices(copy, special, index);
      // The choices just written may change what the copy's own conditions see.
      if (chosen && i != 0) EvaluateControlConditions(copy);
    }
    if (build) {
      BuildSpecialControlItems(*cursor, copy, special, build);
      PAGE_NODE* row = BuildControlRowPair(*cursor, copy);
      if (row == nullptr) {
        FreeControlCopy(&copy);
        continue;
      }
      row->item->ownsControlCopy = true;
    } else {
      if (*cursor == nullptr) {
        FreeControlCopy(&copy);
        break;
      }
      BuildSpecialControlItems(*cursor, copy, special, build);
      RepointRow(*cursor, copy);
      *cursor = (*cursor)->nextSibling;
    }
  }
  gValuesChanged = 0;
}

namespace {

// Legacy group titles by the BBS device type of the group's first node.
UINT16 LegacyGroupTitle(UINT16 deviceType, const CHAR16* description) {
  switch (deviceType) {
    case 1:
      return Str::BbsFloppyPriorities;
    case 2:
      return description != nullptr && CompareString(description, u"USB") == 0 ? Str::BbsUsbPriorities
                                                                               : Str::BbsHardDrivePriorities;
    case 3:
      return Str::BbsCdRomPriorities;
    case 4:
      return Str::BbsPcmciaPriorities;
    case 5:
      return Str::BbsUsbPriorities;
    case 6:
      return Str::BbsNetworkPriorities;
    case 0x80:
      return Str::BbsBevPriorities;
    default:
      return Str::BbsUnknownPriorities;
  }
}

const BOOT_OPTION_RECORD* NthLegacyOption(UINT16 index, UINT16* deviceType) {
  UINT16 seen = 0;
  for (UINTN i = 0; i < gBootOptionCount; ++i) {
    const BOOT_OPTION_RECORD& option = gBootOptions[i];
    if (option.IsHidden() || option.DevicePath == nullptr || option.DevicePathSize < 6) continue;
    const auto* path = reinterpret_cast<const UINT8*>(option.DevicePath);
    if (path[0] != kBbsDevicePathType) continue;
    if (seen++ != index) continue;
    memcpy(deviceType, path + 4, sizeof(*deviceType));
    return &option;
  }
  return nullptr;
}

// The index-th engine page that asks for a default parent and has a form set.
PAGE_RECORD* NthDefaultParentPage(UINT16 index) {
  UINT16 seen = 0;
  for (UINT32 n = 0; n < PageCount(); ++n) {
    PAGE_RECORD* page = PageAt(n);
    if (page == nullptr || page->Handle == kNoFormSet || page->Handle == kRemovedFormSet) continue;
    if ((page->Flags & PAGE_FLAG_DEFAULT_PARENT) == 0) continue;
    if (seen++ == index) return page;
  }
  return nullptr;
}

UINT16 gRememberedParent = 0;

}  // namespace

void BuildSpecialControlItems(PAGE_NODE* node, CONTROL_RECORD* copy, const SPECIAL_GUID_RECORD* special, bool build) {
  if (build && (node == nullptr || !HasItem(node) || !node->item->IsEngine())) return;
  const SPECIAL_GUID_RECORD* record = nullptr;
  const UINT16 index = GetSpecialControlIndex(copy, &record);
  // An action row that stands for a list entry acts as the entry's link does (the bridge runs
  // the list's own action for both), so it is named as the link would be.
  const bool linkLike = copy->Type == CONTROL_TYPE_SUBMENU || copy->Type == CONTROL_TYPE_ACTION;
  if (index == kNotSpecial || index == kSpecialListTemplate || !linkLike) return;
  switch (special->Kind) {
    case SPECIAL_KIND_BOOT_OVERRIDE:
      SetPrompt(copy, GetBootMenuEntryName(index));
      return;
    case SPECIAL_KIND_NOTIFY_DRIVER: {
      // Slot 4: a u16 count, then 12-byte entries from byte 4: {HII handle, prompt, help}.
      UINTN size = 0;
      auto* list = static_cast<UINT8*>(GetCachedVariableCopy(slot::kFormSetList, &size));
      if (list == nullptr) return;
      UINT16 count = 0;
      if (size >= 2) memcpy(&count, list, sizeof(count));
      const UINTN at = 4 + UINTN{index} * 12;
      if (index < count && at + 12 <= size) {
        memcpy(&copy->Handle, list + at, sizeof(copy->Handle));
        UINT16 prompt = 0;
        memcpy(&prompt, list + at + 8, sizeof(prompt));
        memcpy(&copy->HelpStringId, list + at + 10, sizeof(copy->HelpStringId));
        IgnoreStatus(SetPromptId(copy, prompt) ? EFI_SUCCESS : EFI_NOT_FOUND);
      }
      IgnoreStatus(FreePoolAndClear(&list));
      return;
    }
    case SPECIAL_KIND_LEGACY_GROUP: {
      UINT16 deviceType = 0;
      const BOOT_OPTION_RECORD* option = NthLegacyOption(index, &deviceType);
      if (option == nullptr) return;
      CHAR16* title =
          GetLocalizedString(EngineStringsHandle(), LegacyGroupTitle(deviceType, option->Description), nullptr);
      SetPrompt(copy, title);
      IgnoreStatus(FreePoolAndClear(&title));
      return;
    }
    case kSpecialKindOtherFormSets: {
      PAGE_RECORD* page = NthDefaultParentPage(index);
      if (page == nullptr) {
        // No such form set: the link leads nowhere rather than to a stale page.
        copy->DestinationPage = kNoDestinationPage;
        return;
      }
      CHAR16* title = GetLocalizedString(HandleOf(page->Handle), page->TitleStringId, nullptr);
      SetPrompt(copy, title);
      IgnoreStatus(FreePoolAndClear(&title));
      SetHelpFromFormSet(copy, HandleOf(page->Handle));
      copy->DestinationPage = page->PageNumber;
      if (build) {
        page->ParentPage = copy->PageNumber;
        gRememberedParent = copy->PageNumber;
      } else {
        page->ParentPage = gRememberedParent;
      }
      return;
    }
    case SPECIAL_KIND_HDD_SECURITY: {
      const UINT16 id = UpdateHddSecurityVariable(index);
      const HDD_DRIVE_RECORD* drive = GetHddDriveRecord(index);
      if (id == 0 || drive == nullptr) return;
      WriteHddSecurityState(index);
      // The drive's name is a string of the engine's package, not of the form's.
      CHAR16* name = GetLocalizedString(drive->HiiHandle, id, nullptr);
      IgnoreStatus(SetPrompt(copy, name) ? EFI_SUCCESS : EFI_NOT_FOUND);
      IgnoreStatus(FreePoolAndClear(&name));
      return;
    }
    case SPECIAL_KIND_HEALTH_DRIVER: {
      CHAR16* text = GetDriverHealthDriverText(index);
      SetPrompt(copy, text);
      IgnoreStatus(FreePoolAndClear(&text));
      return;
    }
    case SPECIAL_KIND_HEALTH_CONTROLLER: {
      DRIVER_HEALTH_NODE* node = gDriverHealthList;
      for (UINT16 i = 0; node != nullptr && i < index; ++i) node = node->Next;
      if (node == nullptr) return;
      CHAR16* text = GetDriverHealthControllerText(node);
      SetPrompt(copy, text);
      IgnoreStatus(FreePoolAndClear(&text));
      return;
    }
    default:
      return;
  }
}

void BuildPageControlRows(PAGE_NODE* list, const PAGE_RECORD* page) {
  UINT32 count = 0;
  if (EFI_ERROR(GetPageControlCount(page->PageNumber, &count))) return;
  for (UINT32 i = 0; i < count; ++i) {
    CONTROL_RECORD* control = nullptr;
    if (EFI_ERROR(GetPageControl(page->PageNumber, i, &control)) || control == nullptr || !HasRow(control)) continue;
    const SPECIAL_GUID_RECORD* special = nullptr;
    if (GetSpecialControlIndex(control, &special) == kSpecialListTemplate) {
      PAGE_NODE* cursor = list;
      BuildControlItems(&cursor, control, special, true);
    } else {
      IgnoreStatus(BuildControlRowPair(list, control) != nullptr ? EFI_SUCCESS : EFI_OUT_OF_RESOURCES);
    }
  }
}

EFI_STATUS FindPageByFormId(UINT16 formId, PAGE_RECORD** out) {
  *out = nullptr;
  for (UINT32 n = 0; n < PageCount(); ++n) {
    PAGE_RECORD* page = PageAt(n);
    if (page == nullptr || page->Handle == kNoFormSet || page->FormId != formId) continue;
    const PAGE_ID_RECORD* id = GetPageIdRecord(page->PageIdIndex);
    if (id == nullptr || memcmp(&id->FormSetGuid, &kSetupFormSetGuid, sizeof(EFI_GUID)) != 0) continue;
    *out = page;
    return EFI_SUCCESS;
  }
  return EFI_NOT_FOUND;
}

EFI_STATUS FindPageByFormIdAndGuid(const FORM_KEY& key, PAGE_RECORD** out) {
  *out = nullptr;
  for (UINT32 n = 0; n < PageCount(); ++n) {
    PAGE_RECORD* page = PageAt(n);
    if (page == nullptr || page->FormId != static_cast<UINT16>(key.formId)) continue;
    const PAGE_ID_RECORD* id = GetPageIdRecord(page->PageIdIndex);
    if (id != nullptr && memcmp(&id->FormSetGuid, &key.formSetGuid, sizeof(EFI_GUID)) != 0) continue;
    *out = page;
    return EFI_SUCCESS;
  }
  return EFI_NOT_FOUND;
}

namespace {

constexpr UINT16 kRefreshActionValue = 11;

bool PointerHeld() {
  CSetupPointerDevice* pointer = SetupPointer();
  return pointer != nullptr && pointer->IsBusy();
}

// One control's reload; answers whether it counts as refreshed and whether it succeeded.
bool StepOne(PAGE_NODE* node, bool* refreshed, UINT8* changed) {
  PAGE_ITEM* item = node->item;
  if (item->kind == ITEM_BOARD_INFO_LINE) {
    const auto* info = static_cast<const READOUT_RECORD*>(item->record);
    if (item->refreshReload == 0 || gScreenSettled == 0 || gHandlingValueChange || PointerHeld()) return false;
    CRenderNode* render = node->RenderNode();
    if (SetupPointer() == nullptr || (render != nullptr && render->IntersectsScreen())) {
      node->RaiseLevel(pending::kText);
      *changed = 1;
    }
    (void)info;
    return false;
  }
  CONTROL_RECORD* control = item->Control();
  switch (control->Type) {
    case CONTROL_TYPE_ACTION: {
      node->RaiseLevel(pending::kText);
      const UINT8* op = control->OpcodeBytes();
      if (GetSuppressIfEqIdValue(control->ChainBytes(), op) != kRefreshActionValue) return true;
      EFI_STATUS status = EFI_SUCCESS;
      if ((control->Flags & CONTROL_FLAG_INTERACTIVE) != 0) status = InvokeActionCallback(control, control->QuestionId);
      if (node->parent != nullptr && node->parent->prevSibling != nullptr) {
        for (PAGE_NODE* cell = node->parent->prevSibling->firstChild; cell != nullptr; cell = cell->nextSibling) {
          cell->RaiseLevel(pending::kText);
        }
      }
      *refreshed = true;
      return !EFI_ERROR(status);
    }
    case CONTROL_TYPE_POPUP:
    case CONTROL_TYPE_CHECKBOX:
    case CONTROL_TYPE_STRING:
      if (item->refreshReload != 0) {
        if (gFormPages.shownAdvancedPageId == kAdvancedPageWithPointerHold && PointerHeld()) return false;
        if (gScreenSettled == 0) return false;
        if (control->Type != CONTROL_TYPE_STRING && (control->Flags & CONTROL_FLAG_INTERACTIVE) != 0) {
          SavePreviousValue(nullptr);
          IgnoreStatus(InvokeQuestionCallback(control, control->QuestionId, 0, CALLBACK_KIND_CHANGING));
        }
        *refreshed = true;
        return true;
      }
      [[fallthrough]];
    default:
      return !EFI_ERROR(ReloadControlValue(control));
  }
}

}  // namespace

void StepControlValue(PAGE_NODE* root, UINT8* changed) {
  ForEachPreOrder(root, [changed](PAGE_NODE* node) {
    if (!HasItem(node) || node->item->refreshCountdown == 0 || !node->item->IsEngine()) return true;
    PAGE_ITEM* item = node->item;
    if (--item->refreshCountdown != 0) return true;
    const CONTROL_RECORD* control = item->kind == ITEM_BOARD_INFO_LINE
                                        ? static_cast<const READOUT_RECORD*>(item->record)->control
                                        : item->Control();
    item->refreshCountdown = control != nullptr ? RefreshCountdownFor(control, item->refreshReload) : 1;
    if (item->refreshCountdown == 0) item->refreshCountdown = 1;
    bool refreshed = false;
    if (!StepOne(node, &refreshed, changed)) return true;
    *changed = 1;
    if (gScreenSettled != 0 && refreshed && gFormPages.currentFormPage == gFormPages.advancedRoot) {
      RefreshControlRow(node->parent, true);
      if (node->nodeId == cell_id::kOneOfValue) node->RaiseLevel(pending::kValue);
      MarkValueRowsForRefresh(node->firstChild);
    } else if (node->parent != nullptr) {
      RefreshControlRow(node->parent, refreshed);
    }
    return true;
  });
}

namespace {

// Whether the row stood for this control before the tables were made anew. The row's old
// record is still readable here: the old page block is freed only after the rebinding.
bool RowStandsFor(const PAGE_NODE* row, const CONTROL_RECORD* control) {
  const CONTROL_RECORD* old = row->item->Control();
  return old != nullptr && old->Type == control->Type && old->QuestionId == control->QuestionId &&
         old->VariableSlot == control->VariableSlot;
}

void RepointEngineRow(PAGE_NODE* row, CONTROL_RECORD* control) {
  row->item->record = control;
  for (PAGE_NODE* cell = row->firstChild; cell != nullptr; cell = cell->nextSibling) {
    if (HasItem(cell) && cell->item->IsEngine()) PointCellAt(cell->item, control);
  }
}

PAGE_NODE* NextControlRow(PAGE_NODE* row) {
  while (row != nullptr && (!HasItem(row) || row->item->kind != ITEM_CONTROL_ROW || !row->item->IsEngine())) {
    row = row->nextSibling;
  }
  return row;
}

// Walks the page's new controls and the list's rows together and points each row at its
// control; false when they no longer pair up (rows left over, controls without a row, a row
// of another question).
bool RepointRows(PAGE_NODE* list, const PAGE_RECORD* page) {
  PAGE_NODE* row = list->firstChild;
  if (row != nullptr && row->nodeId == cell_id::kListHeader) {
    for (PAGE_NODE* cell = row->firstChild; cell != nullptr; cell = cell->nextSibling) {
      if (HasItem(cell) && cell->item->kind == ITEM_FORM_TITLE_PATH) cell->item->Cells()->cell0 = page->PageNumber;
    }
    row = row->nextSibling;
  }
  UINT32 count = 0;
  if (EFI_ERROR(GetPageControlCount(page->PageNumber, &count))) return false;
  for (UINT32 i = 0; i < count; ++i) {
    CONTROL_RECORD* control = nullptr;
    if (EFI_ERROR(GetPageControl(page->PageNumber, i, &control)) || control == nullptr || !HasRow(control)) continue;
    // The page was built without rows for records that have no opcode of their own (a
    // question's checks): the rows that stand are matched with the controls that made them.
    if (!IsListTemplate(control) && control->OpcodeBytes() == nullptr) continue;
    row = NextControlRow(row);
    if (IsListTemplate(control)) {
      // The run of the list's copies must be re-pointed whole, and nothing past it.
      PAGE_NODE* after = row;
      while (after != nullptr && IsCopyOf(after->item->Control(), control)) after = NextControlRow(after->nextSibling);
      if (row != nullptr) BuildControlItems(&row, control, nullptr, false);
      if (row != nullptr) row = NextControlRow(row);
      if (row != after) return false;
      continue;
    }
    if (row == nullptr || !RowStandsFor(row, control)) return false;
    RepointEngineRow(row, control);
    row = row->nextSibling;
  }
  return NextControlRow(row) == nullptr;
}

// A page whose rows no longer stand for its controls stands for nothing: its engine rows go
// at once, so that none keeps a control of the old tables, and a visit builds it anew.
void DropFormPageRows(PAGE_NODE* node, PAGE_NODE* list) {
  node->item->record = nullptr;
  if (list == nullptr) return;
  list->item->record = nullptr;
  for (PAGE_NODE* row = list->firstChild; row != nullptr;) {
    PAGE_NODE* next = row->nextSibling;
    if (HasItem(row) && row->item->IsEngine()) FreeNodeTree(&row);
    row = next;
  }
}

}  // namespace

EFI_STATUS RebindFormPages(void*) {
  const PAGE_NODE* shown = gFormPages.currentControlList;
  const UINT16 shownNumber = shown != nullptr && HasItem(shown) ? shown->item->enginePageId : 0;
  bool shownDropped = false;
  // Every form page, those of removed form sets too: each points into the page block being
  // replaced, so none may keep its old record.
  for (UINT32 n = 0; n < gFormPages.dynamicPageCount; ++n) {
    PAGE_NODE* node = gFormPages.dynamicPages[n];
    if (node == nullptr || !HasItem(node) || node->item->Page() == nullptr) continue;
    PAGE_ITEM* item = node->item;
    const PAGE_RECORD* old = item->Page();
    PAGE_RECORD* page = PageAt(item->enginePageId);
    PAGE_NODE* list = FindControlListNode(node);
    // The number may now hold another form, or the same form id of another form set.
    if (page == nullptr || item->formId != page->FormId || old->Handle != page->Handle) {
      DropFormPageRows(node, list);
      continue;
    }
    if (list == nullptr) {
      item->record = page;
      continue;
    }
    if (!RepointRows(list, page)) {
      DropFormPageRows(node, list);
      // The same form at the same number, with other rows: the screen shows it built anew.
      shownDropped = shownDropped || node == shown;
      continue;
    }
    item->record = page;
    list->item->record = page;
  }
  if (shownDropped && CurrentPage() == gFormPages.advancedRoot) FrontEndPages().GoToFormPageIndex(shownNumber);
  return EFI_SUCCESS;
}

bool RebuildFormPage(PAGE_NODE* page, PAGE_RECORD* record) {
  if (page == nullptr || record == nullptr) return false;
  PAGE_NODE* list = FindControlListNode(page);
  if (list == nullptr) return false;
  PAGE_NODE* cursor = list->firstChild;
  if (cursor != nullptr && cursor->nodeId == cell_id::kListHeader) cursor = cursor->nextSibling;
  bool rebuilt = false;
  UINT32 count = 0;
  if (EFI_ERROR(GetPageControlCount(record->PageNumber, &count))) return false;
  for (UINT32 i = 0; i < count; ++i) {
    CONTROL_RECORD* control = nullptr;
    if (EFI_ERROR(GetPageControl(record->PageNumber, i, &control)) || control == nullptr || !HasRow(control)) continue;
    gOptionDeletionPage =
        control->VariableSlot == slot::kDeleteBootOption || control->VariableSlot == slot::kDeleteDriverOption;
    if (!IsListTemplate(control)) {
      // A record without question bytes of its own (a check of the form) has no row on the
      // page: counting it would start the search for a list's rows one row early, and the
      // list, not found there, would be built a second time beside the old one.
      if (control->OpcodeBytes() == nullptr) continue;
      if (cursor != nullptr) cursor = cursor->nextSibling;
      continue;
    }
    // The old run of this list's rows goes; the rows after it are put back after the new ones.
    PAGE_NODE* after = cursor;
    while (after != nullptr && HasItem(after) && IsCopyOf(after->item->Control(), control)) {
      PAGE_NODE* next = after->nextSibling;
      RemoveChildNode(list, after);
      FreeNodeTree(&after);  // its control copy goes with its item
      after = next;
    }
    // Unlink the rows that follow, build the new run at the list's end, link them back.
    PAGE_NODE* tail = after;
    if (tail != nullptr) {
      if (tail->prevSibling != nullptr) tail->prevSibling->nextSibling = nullptr;
      if (list->firstChild == tail) list->firstChild = nullptr;
      tail->prevSibling = nullptr;
    }
    PAGE_NODE* builder = list;
    BuildControlItems(&builder, control, nullptr, true);
    for (PAGE_NODE* next = tail; next != nullptr;) {
      PAGE_NODE* following = next->nextSibling;
      AppendChildNode(list, next);
      next = following;
    }
    cursor = tail;
    rebuilt = true;
  }
  if (!rebuilt) return false;
  ApplyRowAttributes(list);
  page->pendingLevel = pending::kRebuild;
  return true;
}
