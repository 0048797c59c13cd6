#include "engine/forms/textbrowser/choice_controls.h"

#include <string.h>

#include "engine/core/boot/boot_options.h"
#include "engine/core/hii/hii_strings.h"
#include "engine/core/ifr/ifr.h"
#include "engine/core/ifr/ifr_access.h"
#include "engine/core/legacy/legacy_groups.h"
#include "engine/core/post/screen_buffer.h"
#include "engine/core/text/text_strings.h"
#include "engine/core/util/format.h"
#include "engine/core/util/memory.h"
#include "engine/core/util/strings.h"
#include "engine/core/values/value_cache.h"
#include "engine/forms/textbrowser/browser.h"
#include "engine/forms/textbrowser/page_history.h"
#include "engine/forms/textui/popup_list.h"
#include "engine/forms/textui/text_block.h"
#include "engine/forms/values/callbacks.h"
#include "engine/forms/values/question_values.h"
#include "platform/base/owners.h"

UINT8 gChoiceMade = 0;
UINT8 gOrderDragArmed = 0;

namespace {

constexpr UINTN kMaxValueWidth = 8;

bool IsOrderSlot(UINT32 slot) { return slot == slot::kBootOrder || slot == slot::kDriverOrder; }

// "[text]" of an option's string, cut to `columns` with "..." when it is wider.
PoolPtr<CHAR16> BracketedOption(UINT64 handle, UINT16 id, UINTN fits, UINTN cutAt) {
  PoolPtr<CHAR16> text(id != 0 ? GetLocalizedString(StringsHandle(handle), id, nullptr) : nullptr);
  const CHAR16* shown = text ? text.Get() : u"";
  const UINTN length = StringLength(shown);
  PoolPtr<CHAR16> line(PoolAllocZeroArray<CHAR16>(length + 6));
  if (!line) return line;
  if (TextColumnsOf(shown) > fits) {
    PoolPtr<CHAR16> cut(PoolAllocZeroArray<CHAR16>(length + 4));
    if (!cut) return cut;
    const UINTN keep = CountCharsThatFit(shown, cutAt);
    memcpy(cut.Get(), shown, keep * sizeof(CHAR16));
    AppendString(cut.Get(), u"...");
    FormatStringN(line.Get(), length + 6, u"[%s]", cut.Get());
  } else {
    FormatStringN(line.Get(), length + 6, u"[%s]", shown);
  }
  return line;
}

}  // namespace

POPUP_CONTROL::~POPUP_CONTROL() {
  delete List;
  IgnoreStatus(FreePoolAndClear(&Options));
}

EFI_STATUS POPUP_CONTROL::FetchOptions() {
  EFI_HII_HANDLE handle = StringsHandle(Record.Handle);
  UINT16* ids = nullptr;
  UINT64* values = nullptr;
  UINTN count = 0;
  UINT8 interactive = 0;
  UINT16 questionId = 0;
  RETURN_IF_ERROR(GetControlOptionList(&Record, &handle, &ids, &values, &count, &interactive, &questionId));
  OptionsHandle = reinterpret_cast<UINTN>(handle);
  IgnoreStatus(FreePoolAndClear(&Options));
  OptionCount = static_cast<UINT16>(count);
  Options = PoolAllocZeroArray<CHOICE_OPTION>(count != 0 ? count : 1);
  for (UINTN i = 0; Options != nullptr && i < count; ++i) Options[i] = {ids[i], values[i]};
  IgnoreStatus(FreePoolAndClear(&ids));
  IgnoreStatus(FreePoolAndClear(&values));
  if (Options == nullptr) {
    OptionCount = 0;
    return EFI_OUT_OF_RESOURCES;
  }
  if (Current >= OptionCount) Current = 0;
  return EFI_SUCCESS;
}

EFI_STATUS POPUP_CONTROL::Initialize(const CONTROL_RECORD& record) {
  RETURN_IF_ERROR(CONTROL::Initialize(record));
  OptionsHandle = Record.Handle;
  Record.PromptStringId = GetIfrPromptToken(Statement());
  RETURN_IF_ERROR(FetchOptions());
  RefreshCountdown = RefreshInterval();
  LabelColumn = static_cast<UINT16>(gLabelColumn);
  List = nullptr;
  const ControlScheme colors;
  FocusedPromptForeground = colors.At(scheme::kFocusedForeground);
  PromptForeground = colors.At(scheme::kNormalForeground);
  FocusedValueForeground = colors.At(scheme::kFocusedForeground);
  FocusedValueBackground = colors.At(scheme::kFocusedBackground);
  ValueForeground = colors.At(scheme::kNormalForeground);
  Foreground = PromptForeground;
  Background = colors.At(scheme::kNormalBackground);
  return EFI_SUCCESS;
}

bool POPUP_CONTROL::IsOrderQuestion() const {
  return IsOrderSlot(Record.VariableSlot) || Record.VariableSlot == slot::kLegacyDevOrder;
}

bool POPUP_CONTROL::ReadStoredValue(UINT64* value, bool fromDefaults) const {
  // The question's own width: a wider one-of compares and writes all of its bytes.
  UINT8 bytes[16] = {};
  UINTN width = GetIfrStorageWidth(Statement());
  if (width > kMaxValueWidth) width = kMaxValueWidth;
  if (EFI_ERROR(ReadCachedValue(Record.VariableSlot, GetIfrVarOffset(Statement()), width, bytes, fromDefaults))) {
    return false;
  }
  memcpy(value, bytes, sizeof(*value));
  return true;
}

void POPUP_CONTROL::FindCurrentOption() {
  Current = 0;
  UINT64 stored = 0;
  if (!ReadStoredValue(&stored, false)) return;
  for (UINT16 i = 0; i < OptionCount; ++i) {
    if (Options[i].Value == stored) {
      Current = i;
      return;
    }
  }
  if (IsOrderSlot(Record.VariableSlot) || OptionCount == 0) return;
  UINTN width = GetIfrStorageWidth(Statement());
  if (width > kMaxValueWidth) width = kMaxValueWidth;
  const UINTN offset = GetIfrVarOffset(Statement());
  UINT64 fallback = 0;
  if (Record.DefaultSize != 0 && ReadStoredValue(&fallback, true)) {
    for (UINT16 i = 0; i < OptionCount; ++i) {
      if (Options[i].Value != fallback) continue;
      Current = i;
      if (!EFI_ERROR(WriteCachedValue(Record.VariableSlot, offset, width, &Options[i].Value))) return;
      break;
    }
  }
  UINT16 smallest = 0;
  for (UINT16 i = 1; i < OptionCount; ++i) {
    if (Options[i].Value < Options[smallest].Value) smallest = i;
  }
  Current = smallest;
  IgnoreStatus(WriteCachedValue(Record.VariableSlot, offset, width, &Options[smallest].Value));
}

UINT8 POPUP_CONTROL::ValueAttribute(bool greyed) const {
  if (Focused) return static_cast<UINT8>(FocusedValueForeground | FocusedValueBackground);
  return static_cast<UINT8>((greyed ? kGreyForeground : ValueForeground) | Background);
}

void POPUP_CONTROL::DrawPromptPart(UINT8 foreground) {
  PoolPtr<CHAR16> prompt(ReadPrompt());
  DrawPrompt(prompt.Get(), LabelColumn > Column ? LabelColumn - Column : 1,
             static_cast<UINT8>(foreground | Background));
}

EFI_STATUS POPUP_CONTROL::Draw() {
  if (List != nullptr) {
    IgnoreStatus(List->Draw());
    return EFI_SUCCESS;
  }
  const UINT8 state = State();
  if (state != CONTROL_STATE_SHOWN && state != CONTROL_STATE_GREYED) return EFI_UNSUPPORTED;
  const bool greyed = state == CONTROL_STATE_GREYED;
  const EFI_STATUS fetched = FetchOptions();
  ArrangeOptions();
  DrawPromptPart(greyed ? kGreyForeground : (Focused ? FocusedPromptForeground : PromptForeground));
  DrawValues(greyed);
  return fetched;
}

void POPUP_CONTROL::DrawValues(bool greyed) {
  const UINTN room = Width > LabelColumn ? Width - LabelColumn : 1;
  const UINT16 id = Current < OptionCount ? Options[Current].StringId : 0;
  const UINTN valueColumn = UINTN{Column} + LabelColumn;
  PoolPtr<CHAR16> value(BracketedOption(OptionsHandle, id, room > 4 ? room - 4 : 0, room > 7 ? room - 7 : 0));
  if (value) {
    if (Height <= 1) {
      WriteScreenString(valueColumn, Row, value.Get(), ValueAttribute(greyed));
    } else {
      DrawWrappedText(valueColumn, Row, room, Height, value.Get(), ValueAttribute(greyed));
    }
    const UINTN end = UINTN{Column} + Width;
    for (UINTN c = valueColumn + TextColumnsOf(value.Get()); c + 1 < end; ++c) {
      WriteScreenString(c, Row, u" ", Attribute());
    }
  }
  MarkScreenRowsDirty(Row, UINT64{Row} + Height);
}

EFI_STATUS POPUP_CONTROL::GetControlHeight(UINT16 areaWidth, UINT16* height) {
  IgnoreStatus(FetchOptions());
  UINT64 stored = 0;
  UINT16 current = 0;
  if (ReadStoredValue(&stored, false)) {
    for (UINT16 i = 0; i < OptionCount; ++i) {
      if (Options[i].Value == stored) {
        current = i;
        break;
      }
    }
  }
  const UINT16 id = current < OptionCount ? Options[current].StringId : 0;
  PoolPtr<CHAR16> value(BracketedOption(OptionsHandle, id, ~UINTN{0}, 0));
  PoolPtr<CHAR16> prompt(ReadPrompt());
  const UINTN left = ControlsAreaLeft();
  const UINTN valueWidth = areaWidth > LabelColumn + gTextMargin + 2 ? areaWidth - LabelColumn - gTextMargin - 2 : 1;
  const UINTN promptWidth = LabelColumn > left + gTextMargin ? LabelColumn - left - gTextMargin : 1;
  const UINT16 valueLines = WrappedLineCount(value.Get(), valueWidth);
  const UINT16 promptLines = WrappedLineCount(prompt.Get(), promptWidth);
  *height = valueLines > promptLines ? valueLines : promptLines;
  return EFI_SUCCESS;
}

void POPUP_CONTROL::ReportValue(const void* value, UINTN width) {
  auto* change = Owned<VALUE_CHANGE>(kCallbackDataEdit);
  if (change == nullptr) return;
  change->VariableSlot = Record.VariableSlot;
  change->StorageOffset = GetIfrVarOffset(Statement());
  change->StorageWidth = static_cast<UINT32>(width);
  change->Value = value;
  SavePreviousValue(&Record);
  CallOwner();
}

bool POPUP_CONTROL::WriteChosenOption() {
  if (Current >= OptionCount) return true;
  ReportValue(&Options[Current].Value, GetIfrStorageWidth(Statement()));
  if (!Interactive()) return true;
  IgnoreStatus(InvokeQuestionCallback(&Record, Record.QuestionId, 0, CALLBACK_KIND_CHANGING));
  return FindControlInCurrentPage(0, Record.Type, Record.Handle, Record.QuestionId) != nullptr;
}

void POPUP_CONTROL::StepOrderEntry(bool up) {
  const UINTN offset = GetIfrVarOffset(Statement());
  UINT16 value = 0;
  if (Record.VariableSlot == slot::kLegacyDevOrder) {
    GetAdjacentLegacyDevice(offset, up, &value);
  } else {
    UINTN size = 0;
    PoolPtr<UINT16> order(static_cast<UINT16*>(GetCachedVariableCopy(Record.VariableSlot, &size)));
    const UINTN entries = size / sizeof(UINT16);
    const UINTN index = offset / sizeof(UINT16);
    if (!order || index >= entries) return;
    const UINT16* list = order.Get();
    const UINTN options = Record.VariableSlot == slot::kBootOrder ? gBootOptionCount : gDriverOptionCount;
    value = list[index];
    if (value != gFreeBootOptionNumber) {
      if (up) {
        value = list[index == 0 ? 0 : index - 1];
      } else if (index + 1 < entries && index + 1 < options && list[index + 1] != gFreeBootOptionNumber) {
        value = list[index + 1];
      }
    }
  }
  // The question may be wider than an order entry: report it from a value of the widest size.
  const UINT64 wide = value;
  ReportValue(&wide, GetIfrStorageWidth(Statement()));
}

void POPUP_CONTROL::OnListDone(OBJECT* container, OBJECT*, void* cookie) {
  auto* self = static_cast<POPUP_CONTROL*>(container);
  self->ListClosed = 1;
  if (cookie != nullptr) gChoiceMade = 1;
}

void POPUP_CONTROL::CloseList() {
  delete List;
  List = nullptr;
  ListClosed = 0;
  Editing = 0;
}

EFI_STATUS POPUP_CONTROL::HandleTick() { return ReloadOnTick(&RefreshCountdown, List != nullptr); }

EFI_STATUS POPUP_CONTROL::HandleAction(ACTION_EVENT& action) {
  if (action.Kind == ActionKind::Tick) return HandleTick();
  static_cast<void>(State());
  if (ReadOnly() || !Focused) return EFI_UNSUPPORTED;
  if (List != nullptr) {
    const EFI_STATUS status = List->HandleAction(action);
    if (ListClosed) {
      bool present = true;
      if (gChoiceMade && List->Selected != Current) {
        Current = List->Selected;
        present = WriteChosenOption();
      }
      gChoiceMade = 0;
      if (!present) return EFI_SUCCESS;
      CloseList();
    }
    return status;
  }
  if (action.Kind != ActionKind::Key && action.Kind != ActionKind::Pointer) return EFI_UNSUPPORTED;
  switch (CodeOnControl(action)) {
    case ActionSelect: {
      if (OptionCount == 0) return EFI_SUCCESS;
      List = CreateObject<POPUP_LIST>();
      if (List == nullptr) return EFI_SUCCESS;
      Editing = 1;
      if (EFI_ERROR(List->Initialize(Record))) {
        CloseList();
        return EFI_SUCCESS;
      }
      if (List->Width > gTextColumns - 5) List->Width = static_cast<UINT16>(gTextColumns - 5);
      List->Selected = Current;
      IgnoreStatus(List->SetCallback(this, OnListDone, nullptr));
      IgnoreStatus(List->Draw());
      return EFI_SUCCESS;
    }
    case ActionPlus:
      if (IsOrderQuestion()) {
        StepOrderEntry(true);
      } else if (OptionCount != 0) {
        Current = Current + 1u >= OptionCount ? 0 : static_cast<UINT16>(Current + 1);
        static_cast<void>(WriteChosenOption());
      }
      return EFI_SUCCESS;
    case ActionMinus:
      if (IsOrderQuestion()) {
        StepOrderEntry(false);
      } else if (OptionCount != 0) {
        Current = Current == 0 ? static_cast<UINT16>(OptionCount - 1) : static_cast<UINT16>(Current - 1);
        static_cast<void>(WriteChosenOption());
      }
      return EFI_SUCCESS;
    default:
      return EFI_UNSUPPORTED;
  }
}

EFI_STATUS ORDERED_LIST_CONTROL::Initialize(const CONTROL_RECORD& record) {
  RETURN_IF_ERROR(POPUP_CONTROL::Initialize(record));
  Record.HelpStringId = GetIfrHelpToken(Statement());
  return EFI_SUCCESS;
}

UINT8 ORDERED_LIST_CONTROL::EntryWidth() const {
  UINT8 type = 0;
  UINT8 width = 1;
  GetOneOfOptionWidth(&Record, &type, &width);
  return width != 0 ? width : 1;
}

UINT8 ORDERED_LIST_CONTROL::MaxContainers() const { return ifr::Field<UINT8>(Statement(), 13); }

void ORDERED_LIST_CONTROL::ArrangeInStoredOrder() {
  const UINTN width = EntryWidth();
  const UINTN containers = MaxContainers();
  PoolPtr<UINT8> stored(static_cast<UINT8*>(PoolAllocZero(containers * width + 1)));
  if (!stored || EFI_ERROR(ReadCachedValue(Record.VariableSlot, GetIfrVarOffset(Statement()), containers * width,
                                           stored.Get(), FALSE))) {
    return;
  }
  for (UINTN k = 0; k < containers && k < OptionCount; ++k) {
    UINT64 entry = 0;
    memcpy(&entry, stored.Get() + k * width, width);
    for (UINTN j = k; j < OptionCount; ++j) {
      if (Options[j].Value != entry) continue;
      const CHOICE_OPTION swap = Options[k];
      Options[k] = Options[j];
      Options[j] = swap;
      break;
    }
  }
}

void ORDERED_LIST_CONTROL::DrawValues(bool greyed) {
  const UINTN room = Width > LabelColumn ? Width - LabelColumn : 1;
  for (UINT16 i = 0; i < OptionCount; ++i) {
    PoolPtr<CHAR16> entry(
        BracketedOption(OptionsHandle, Options[i].StringId, room > 2 ? room - 2 : 0, room > 4 ? room - 4 : 0));
    if (entry) WriteScreenString(UINTN{Column} + LabelColumn, UINTN{Row} + i, entry.Get(), ValueAttribute(greyed));
  }
  MarkScreenRowsDirty(Row, UINT64{Row} + OptionCount);
}

EFI_STATUS ORDERED_LIST_CONTROL::GetControlHeight(UINT16, UINT16* height) {
  IgnoreStatus(FetchOptions());
  PoolPtr<CHAR16> prompt(ReadPrompt());
  const UINTN left = ControlsAreaLeft();
  const UINT16 lines =
      WrappedLineCount(prompt.Get(), LabelColumn > left + gTextMargin ? LabelColumn - left - gTextMargin : 1);
  *height = lines > OptionCount ? lines : OptionCount;
  if (*height == 0) *height = 1;
  return EFI_SUCCESS;
}

void ORDERED_LIST_CONTROL::RefreshListItems() {
  if (List == nullptr || OptionCount == 0) return;
  PoolPtr<UINT16> ids(PoolAllocZeroArray<UINT16>(OptionCount));
  if (!ids) return;
  for (UINT16 i = 0; i < OptionCount; ++i) ids.Get()[i] = Options[i].StringId;
  List->SetOptionStrings(ids.Get(), OptionCount);
}

EFI_STATUS ORDERED_LIST_CONTROL::MoveEntry(bool up) {
  if (OptionCount == 0 || (up && Current == 0) || (!up && Current + 1u >= OptionCount)) return EFI_NOT_FOUND;
  const UINT16 other = up ? static_cast<UINT16>(Current - 1) : static_cast<UINT16>(Current + 1);
  const CHOICE_OPTION swap = Options[Current];
  Options[Current] = Options[other];
  Options[other] = swap;
  if (List != nullptr) {
    RefreshListItems();
    List->Selected = other;
    IgnoreStatus(List->Draw());
  }
  return EFI_SUCCESS;
}

// The whole order goes back, entry by entry at the entry width, never past the question's
// MaxContainers entries.
void ORDERED_LIST_CONTROL::WriteOrder() {
  auto* change = Owned<VALUE_CHANGE>(kCallbackDataEdit);
  if (change == nullptr) return;
  const bool twoByteOrder = Record.VariableSlot == slot::kBootOrder || Record.VariableSlot == slot::kLegacyDevOrder;
  const UINTN width = twoByteOrder ? sizeof(UINT16) : EntryWidth();
  const UINTN containers = MaxContainers();
  const UINTN entries = OptionCount < containers ? OptionCount : containers;
  const UINTN size = twoByteOrder ? entries * width : containers * width;
  PoolPtr<UINT8> bytes(static_cast<UINT8*>(PoolAllocZero(size + 1)));
  if (!bytes) return;
  for (UINTN i = 0; i < entries; ++i) memcpy(bytes.Get() + i * width, &Options[i].Value, width);
  change->VariableSlot = Record.VariableSlot;
  change->StorageOffset = GetIfrVarOffset(Statement());
  change->StorageWidth = static_cast<UINT32>(size);
  change->Value = bytes.Get();
  SavePreviousValue(&Record);
  CallOwner();
  if (Interactive()) IgnoreStatus(InvokeQuestionCallback(&Record, Record.QuestionId, 0, CALLBACK_KIND_CHANGING));
}

// A press on the selected entry's row takes hold of it; pressing below or above then moves it.
ACTION_CODE ORDERED_LIST_CONTROL::DragCode(ACTION_EVENT& action, ACTION_CODE code) {
  const POINTER_ACTION& pointer = action.Payload.Pointer;
  const ACTION_CODE raw = action.Code();
  const bool inList = pointer.Row + 1 >= List->Row && pointer.Row <= UINT32{List->Row} + List->Height &&
                      pointer.Column >= List->Column && pointer.Column < UINT32{List->Column} + List->Width;
  if (raw == ActionSelect || !inList) return code;
  if (raw != ActionScrollColumnPress) {
    gOrderDragArmed = 0;
    return code;
  }
  const UINT32 selectedRow = UINT32{Current} - List->FirstVisible + 1 + List->Row;
  if (pointer.Row == selectedRow) {
    gOrderDragArmed = 1;
    return code;
  }
  if (!gOrderDragArmed) return code;
  return pointer.Row > selectedRow ? ActionMinus : ActionPlus;
}

void ORDERED_LIST_CONTROL::OnOrderListDone(OBJECT* container, OBJECT*, void* cookie) {
  auto* self = static_cast<ORDERED_LIST_CONTROL*>(container);
  self->ListClosed = 1;
  if (cookie != nullptr) self->Current = *static_cast<const UINT16*>(cookie);
}

EFI_STATUS ORDERED_LIST_CONTROL::HandleAction(ACTION_EVENT& action) {
  if (action.Kind == ActionKind::Tick) return HandleTick();
  if (!Focused || ReadOnly()) return EFI_UNSUPPORTED;
  if (action.Kind != ActionKind::Key && action.Kind != ActionKind::Pointer) return EFI_UNSUPPORTED;
  ACTION_CODE code = CodeOnControl(action);
  if (List != nullptr && action.Kind == ActionKind::Pointer) code = DragCode(action, code);
  if (List == nullptr) {
    if (code != ActionSelect) return EFI_UNSUPPORTED;
    // Without options there is no order to show, and none to write over the stored one.
    if (OptionCount == 0) return EFI_SUCCESS;
    List = CreateObject<POPUP_LIST>();
    if (List == nullptr) return EFI_SUCCESS;
    Editing = 1;
    if (EFI_ERROR(List->Initialize(Record))) {
      CloseList();
      return EFI_SUCCESS;
    }
    RefreshListItems();
    for (UINT16 i = 0; i < OptionCount; ++i) {
      List->WidenTo(static_cast<UINT16>(GetStringColumns(StringsHandle(OptionsHandle), Options[i].StringId) + 5));
    }
    if (Current >= OptionCount) Current = 0;
    List->Selected = Current;
    IgnoreStatus(List->SetCallback(this, OnOrderListDone, nullptr));
    IgnoreStatus(List->Draw());
    return EFI_SUCCESS;
  }
  // '+' and '-' move the selected entry; the list itself never sees them.
  if (code == ActionPlus || code == ActionMinus) {
    const bool up = code == ActionPlus;
    if (!EFI_ERROR(MoveEntry(up))) Current = up ? static_cast<UINT16>(Current - 1) : static_cast<UINT16>(Current + 1);
    return EFI_SUCCESS;
  }
  const EFI_STATUS status = List->HandleAction(action);
  if (!ListClosed) Current = List->Selected;
  if (ListClosed) {
    CloseList();
    WriteOrder();
  }
  return status;
}
