#include "engine/forms/textbrowser/simple_controls.h"

#include "engine/core/hii/hii_strings.h"
#include "engine/core/ifr/ifr.h"
#include "engine/core/ifr/ifr_access.h"
#include "engine/core/post/screen_buffer.h"
#include "engine/core/text/text_strings.h"
#include "engine/core/util/memory.h"
#include "engine/core/util/strings.h"
#include "engine/core/values/value_cache.h"
#include "engine/forms/textbrowser/store_values.h"
#include "engine/forms/textui/text_block.h"
#include "engine/forms/values/callbacks.h"
#include "engine/forms/values/question_values.h"
#include "platform/base/owners.h"

namespace {

// An action question that refreshes calls its driver only inside a suppress-if on this value.
constexpr UINT16 kRefreshingActionValue = 11;

}  // namespace

EFI_STATUS BUTTON_LINE_CONTROL::Initialize(const CONTROL_RECORD& record) {
  RETURN_IF_ERROR(CONTROL::Initialize(record));
  const ControlScheme colors;
  FocusedForeground = colors.At(scheme::kFocusedForeground);
  FocusedBackground = colors.At(scheme::kFocusedBackground);
  Foreground = colors.At(scheme::kNormalForeground);
  Background = colors.At(scheme::kNormalBackground);
  LabelColumn = static_cast<UINT16>(gLabelColumn);
  return EFI_SUCCESS;
}

EFI_STATUS BUTTON_LINE_CONTROL::Draw() {
  UINT8 foreground = Foreground;
  const UINT8 state = State();
  if (state != CONTROL_STATE_SHOWN && state != CONTROL_STATE_GREYED) return EFI_UNSUPPORTED;
  if (state == CONTROL_STATE_GREYED) foreground = kGreyForeground;

  PoolPtr<CHAR16> text(LineText());
  if (!text && BlankWhenMissing()) {
    text.Reset(DuplicateString(u" "));
    if (!text) return EFI_NOT_FOUND;
  }
  if (text) {
    const UINT8 attribute = Focused ? static_cast<UINT8>(FocusedForeground | FocusedBackground)
                                    : static_cast<UINT8>(foreground | Background);
    if (Height <= 1) {
      text.Get()[CountCharsThatFit(text.Get(), Width)] = 0;
      WriteScreenString(Column, Row, text.Get(), attribute);
    } else {
      DrawWrappedText(Column, Row, Width, Height, text.Get(), attribute);
    }
  }
  MarkScreenRowsDirty(Row, Row);
  return state == CONTROL_STATE_GREYED ? kDrawnGreyed : EFI_SUCCESS;
}

EFI_STATUS BUTTON_LINE_CONTROL::GetControlHeight(UINT16 areaWidth, UINT16* height) {
  PoolPtr<CHAR16> text(LineText());
  *height = WrappedLineCount(text.Get(), areaWidth > 2 ? areaWidth - 2 : 1);
  return EFI_SUCCESS;
}

EFI_STATUS COMMAND_ITEM_CONTROL::Initialize(const CONTROL_RECORD& record) {
  RETURN_IF_ERROR(BUTTON_LINE_CONTROL::Initialize(record));
  const COMMAND_ITEM_RECORD* item = Item();
  Record.HelpStringId = item != nullptr ? item->HelpStringId : 0;
  return EFI_SUCCESS;
}

CHAR16* COMMAND_ITEM_CONTROL::LineText() const {
  const COMMAND_ITEM_RECORD* item = Item();
  const UINT16 id = item != nullptr ? item->PromptStringId : 0;
  return id == 0 ? nullptr : GetLocalizedString(StringsHandle(Record.Handle), id, nullptr);
}

EFI_STATUS COMMAND_ITEM_CONTROL::HandleAction(ACTION_EVENT& action) {
  if (action.Kind != ActionKind::Key || action.Code() != ActionSelect) return EFI_UNSUPPORTED;
  Report(Cookie());
  return EFI_SUCCESS;
}

EFI_STATUS ACTION_CONTROL::Initialize(const CONTROL_RECORD& record) {
  RETURN_IF_ERROR(BUTTON_LINE_CONTROL::Initialize(record));
  if (Record.HelpStringId == 0) Record.HelpStringId = GetIfrHelpToken(Statement());
  RefreshCountdown = RefreshInterval();
  return EFI_SUCCESS;
}

EFI_STATUS ACTION_CONTROL::HandleAction(ACTION_EVENT& action) {
  if (action.Kind == ActionKind::Tick) {
    if (!CountDown(&RefreshCountdown)) return EFI_UNSUPPORTED;
    if (Interactive() && GetSuppressIfEqIdValue(Record.ChainBytes(), Statement()) == kRefreshingActionValue) {
      return InvokeActionCallback(&Record, Record.QuestionId);
    }
    return EFI_SUCCESS;
  }
  if (!IsSelect(action)) return EFI_UNSUPPORTED;
  if ((Record.Flags & CONTROL_FLAG_RESET_REQUIRED) != 0) gResetRequired = 1;
  IgnoreStatus(RouteActionConfigString(&Record));
  if (Interactive()) {
    SavePreviousValue(nullptr);
    IgnoreStatus(InvokeQuestionCallback(&Record, Record.QuestionId, 0, CALLBACK_KIND_CHANGING));
  }
  return EFI_SUCCESS;
}

EFI_STATUS RESET_BUTTON_CONTROL::Initialize(const CONTROL_RECORD& record) {
  RETURN_IF_ERROR(BUTTON_LINE_CONTROL::Initialize(record));
  if (Record.HelpStringId == 0) Record.HelpStringId = GetIfrHelpToken(Statement());
  return EFI_SUCCESS;
}

EFI_STATUS RESET_BUTTON_CONTROL::HandleAction(ACTION_EVENT& action) {
  // Any pointer press that means Enter counts, wherever it is.
  if (action.Kind != ActionKind::Key && action.Kind != ActionKind::Pointer) return EFI_UNSUPPORTED;
  if (action.Code() != ActionSelect) return EFI_UNSUPPORTED;
  const UINT8* statement = Statement();
  if (statement == nullptr || ifr::OpCode(statement) != ifr::kResetButton || ifr::OpLength(statement) < 8) {
    return EFI_UNSUPPORTED;
  }
  const CONTROL_RECORD copy = Record;
  return LoadStoreDefaults(&copy, ifr::Field<UINT16>(statement, 6));
}

TEXT_CONTROL::~TEXT_CONTROL() {
  IgnoreStatus(FreePoolAndClear(&Prompt));
  IgnoreStatus(FreePoolAndClear(&Value));
}

EFI_STATUS TEXT_CONTROL::SetTexts(const CHAR16* prompt, const CHAR16* value) {
  if (prompt != nullptr) {
    IgnoreStatus(FreePoolAndClear(&Prompt));
    Prompt = DuplicateString(prompt);
  }
  if (value != nullptr) {
    IgnoreStatus(FreePoolAndClear(&Value));
    Value = DuplicateString(value);
  }
  return EFI_SUCCESS;
}

EFI_STATUS TEXT_CONTROL::ReadTexts() {
  const UINT8* statement = Statement();
  const EFI_HII_HANDLE handle = StringsHandle(Record.Handle);
  PoolPtr<CHAR16> prompt(GetLocalizedString(handle, GetIfrPromptToken(statement), nullptr));
  if (!prompt) return EFI_OUT_OF_RESOURCES;
  // TEXT: header, prompt, help, then the second text.
  const UINT16 second = ifr::Field<UINT16>(statement, 6);
  PoolPtr<CHAR16> value(second != 0 ? GetLocalizedString(handle, second, nullptr) : nullptr);
  return SetTexts(prompt.Get(), value.Get());
}

EFI_STATUS TEXT_CONTROL::Initialize(const CONTROL_RECORD& record) {
  RETURN_IF_ERROR(CONTROL::Initialize(record));
  const ControlScheme colors;
  Background = colors.At(scheme::kNormalBackground);
  Record.HelpStringId = GetIfrHelpToken(Statement());
  Foreground = kGreyForeground;
  LabelColumn = static_cast<UINT16>(gLabelColumn);
  RefreshCountdown = RefreshInterval();
  IgnoreStatus(ReadTexts());
  return EFI_SUCCESS;
}

EFI_STATUS TEXT_CONTROL::Draw() {
  const UINT8 state = State();
  if (state != CONTROL_STATE_SHOWN && state != CONTROL_STATE_GREYED) return EFI_UNSUPPORTED;
  RETURN_IF_ERROR(ReadTexts());
  const UINT8 attribute = static_cast<UINT8>(kGreyForeground | Background);
  const UINTN promptColumns = LabelColumn > Column ? LabelColumn - Column : 1;
  DrawPrompt(Prompt, promptColumns, attribute);
  if (Value != nullptr) {
    const UINTN valueColumns = Width + Column > LabelColumn + 2u ? Width + Column - LabelColumn - 2u : 1;
    if (Height <= 1) {
      PoolPtr<CHAR16> cut(DuplicateString(Value));
      if (cut) {
        cut.Get()[CountCharsThatFit(cut.Get(), valueColumns)] = 0;
        WriteScreenString(Column + LabelColumn, Row, cut.Get(), attribute);
      }
    } else {
      DrawWrappedText(Column + LabelColumn, Row, valueColumns, Height, Value, attribute);
    }
  }
  MarkScreenRowsDirty(Row, Height != 0 ? Row + Height - 1u : Row);
  return state == CONTROL_STATE_GREYED ? kDrawnGreyed : EFI_SUCCESS;
}

EFI_STATUS TEXT_CONTROL::GetControlHeight(UINT16 areaWidth, UINT16* height) {
  IgnoreStatus(ReadTexts());
  const UINTN left = ControlsAreaLeft();
  const UINT16 valueLines =
      Value != nullptr && areaWidth > LabelColumn + 2u ? WrappedLineCount(Value, areaWidth - LabelColumn - 2u) : 1;
  const UINT16 promptLines =
      LabelColumn > left + gTextMargin ? WrappedLineCount(Prompt, LabelColumn - left - gTextMargin) : 1;
  *height = valueLines > promptLines ? valueLines : promptLines;
  return EFI_SUCCESS;
}

EFI_STATUS TEXT_CONTROL::HandleAction(ACTION_EVENT& action) {
  if (action.Kind != ActionKind::Tick || RefreshInterval() == 0) return EFI_UNSUPPORTED;
  return CountDown(&RefreshCountdown) ? EFI_SUCCESS : EFI_UNSUPPORTED;
}
