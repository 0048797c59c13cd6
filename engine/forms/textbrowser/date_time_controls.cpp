/*
 * Draws date and time questions as bracketed fields and turns key and pointer actions into new
 * values. HandleAction sends ticks to the reload and, with focus, keys and pointer actions to
 * HandleKey, which selects a field, steps it or collects typed digits. Those digits wait in a
 * buffer shared by the controls of one kind, and Editing says whether the buffer counts. Commit
 * merges them into a freshly read value and writes it, so it has to run before CurrentField
 * changes. The time control keeps its last value in Time, while the date control rereads the store
 * and adjusts a date that is refused.
 */
#include "engine/forms/textbrowser/date_time_controls.h"

#include "engine/core/hii/hii_strings.h"
#include "engine/core/ifr/ifr_access.h"
#include "engine/core/post/screen_buffer.h"
#include "engine/core/text/day_of_week.h"
#include "engine/core/text/text_strings.h"
#include "engine/core/util/format.h"
#include "engine/core/util/memory.h"
#include "engine/core/util/strings.h"
#include "engine/forms/textbrowser/browser.h"
#include "engine/forms/textbrowser/page_history.h"
#include "engine/forms/textbrowser/store_values.h"
#include "engine/forms/textui/text_block.h"
#include "engine/forms/values/callbacks.h"
#include "engine/forms/values/question_values.h"
#include "platform/base/owners.h"
#include "string_ids.h"

BOOLEAN gDateTimeNumericPatched = FALSE;

void PatchDateTimeNumericClasses() { gDateTimeNumericPatched = TRUE; }

namespace {

constexpr UINT8 kFieldCount = 3;
constexpr UINT16 kWeekdayStrings[7] = {Str::Sunday,   Str::Monday, Str::Tuesday, Str::Wednesday,
                                       Str::Thursday, Str::Friday, Str::Saturday};
// A step past this year wraps to 0 and a step below 0 wraps back to it, so a stepped year fits its
// four digits.
constexpr UINT16 kLastYear = 9999;

// The typed digits of the field being entered; one buffer for times, one for dates.
CHAR16 gPendingTime[5] = {};
// Room for the four digits of a year and the terminator.
CHAR16 gPendingDate[5] = {};

}  // namespace

EFI_STATUS DATE_TIME_CONTROL::Initialize(const CONTROL_RECORD& record) {
  RETURN_IF_ERROR(CONTROL::Initialize(record));
  Record.HelpStringId = GetIfrHelpToken(Statement());
  CurrentField = 0;
  Focused = 0;
  RefreshCountdown = RefreshInterval();
  Editing = 0;
  LabelColumn = static_cast<UINT16>(gLabelColumn);
  const ControlScheme colors;
  FocusedPromptForeground = colors.At(scheme::kFocusedForeground);
  PromptForeground = colors.At(scheme::kNormalForeground);
  FieldForeground = colors.At(scheme::kFieldForeground);
  FieldBackground = colors.At(scheme::kFieldBackground);
  ValueForeground = colors.At(scheme::kNormalForeground);
  Foreground = PromptForeground;
  Background = colors.At(scheme::kNormalBackground);
  return EFI_SUCCESS;
}

EFI_STATUS DATE_TIME_CONTROL::SetFocus(BOOLEAN focused) {
  if (focused && State() != CONTROL_STATE_SHOWN) return EFI_UNSUPPORTED;
  // A repeated focus leaves here and keeps the selected field; a real change of focus starts again
  // at the first field.
  if (focused && Focused) return EFI_SUCCESS;
  Focused = focused ? 1 : 0;
  CurrentField = 0;
  return EFI_SUCCESS;
}

EFI_STATUS DATE_TIME_CONTROL::GetControlHeight(UINT16, UINT16* height) {
  PoolPtr<CHAR16> prompt(ReadPrompt());
  // The prompt wraps between the left edge plus margin and the label column: a column of 30, an
  // edge of 2 and a margin of 1 give 27. The test keeps the unsigned difference from wrapping
  // round, and 1 is the narrowest width.
  const UINTN left = ControlsAreaLeft();
  *height = WrappedLineCount(prompt.Get(), LabelColumn > left + gPromptMargin ? LabelColumn - left - gPromptMargin : 1);
  return EFI_SUCCESS;
}

UINT8 DATE_TIME_CONTROL::FieldAttribute(UINT8 field, UINT8 foreground) const {
  // The colors are joined by OR, so a background value must already sit in its own attribute bits.
  if (Focused && field == CurrentField) return static_cast<UINT8>(FieldForeground | FieldBackground);
  return static_cast<UINT8>(foreground | Background);
}

// The outputs are set only for a shown or greyed control. In other states the error ends the
// caller's Draw before it writes to the screen.
EFI_STATUS DATE_TIME_CONTROL::DrawPromptPart(UINT8* foreground, bool* greyed) {
  const UINT8 state = State();
  if (state != CONTROL_STATE_SHOWN && state != CONTROL_STATE_GREYED) return EFI_UNSUPPORTED;
  *greyed = state == CONTROL_STATE_GREYED;
  UINT8 prompt = Focused ? FocusedPromptForeground : PromptForeground;
  *foreground = ValueForeground;
  // Grey overrides the focus color of the prompt and is also handed back for the value.
  if (*greyed) prompt = *foreground = kGreyForeground;
  PoolPtr<CHAR16> text(ReadPrompt());
  DrawPrompt(text ? text.Get() : u" ", LabelColumn > Column ? LabelColumn - Column : 1,
             static_cast<UINT8>(prompt | Background));
  return EFI_SUCCESS;
}

void DATE_TIME_CONTROL::ShowPending(UINT16 value) {
  // Pads to the field's width: 7 becomes "07", or "0007" for a year.
  FormatStringN(Pending(), 5, FieldDigits(CurrentField) == 4 ? u"%04d" : u"%02d", value);
  Editing = 1;
}

void DATE_TIME_CONTROL::Commit() {
  if (!Editing) return;
  // Cleared before the read, because the time control's ReadValue returns its own copy instead of
  // the stored value while Editing is set.
  Editing = 0;
  EFI_TIME time = {};
  if (EFI_ERROR(ReadValue(&time))) return;
  // Only the selected field takes the typed number; the others keep what was just read.
  SetField(&time, CurrentField, static_cast<UINT16>(ParseNumberString(Pending(), 10)));
  SavePreviousValue(&Record);
  IgnoreStatus(WriteDateTimeValue(&Record, &time));
  if (IsDate()) IgnoreStatus(ReadValue(&time));
  // The change callback is raised only for an interactive question kept in a variable.
  if (Interactive() && DateTimeStorageOf(&Record) == DateTimeStorage::Variable) {
    IgnoreStatus(InvokeQuestionCallback(&Record, Record.QuestionId, 0, CALLBACK_KIND_CHANGING));
  }
}

void DATE_TIME_CONTROL::TypeDigit(CHAR16 digit) {
  CHAR16* pending = Pending();
  const UINTN digits = FieldDigits(CurrentField);
  if (!Editing) {
    // The first digit joins the value already there, so an hour of 5 and a typed 3 give "53".
    EFI_TIME time = {};
    IgnoreStatus(ReadValue(&time));
    FormatStringN(pending, 5, digits == 4 ? u"%04d" : u"%d", FieldValue(time, CurrentField));
    Editing = 1;
  }
  // A rolling entry: the last digits shift left and the typed one goes last.
  const UINTN length = StringLength(pending);
  // A full field loses its first digit: "12" and a typed 3 become "23", the year "2024" and a
  // typed 5 become "0245". At most three digits are kept, so the last element of rolled stays zero
  // and ends the string.
  const UINTN keep = length >= digits ? digits - 1 : length;
  CHAR16 rolled[5] = {};
  for (UINTN i = 0; i < keep; ++i) rolled[i] = pending[length - keep + i];
  rolled[keep] = digit;
  for (UINTN i = 0; i < 5; ++i) pending[i] = rolled[i];
}

EFI_STATUS DATE_TIME_CONTROL::HandleKey(ACTION_EVENT& action) {
  if (ReadOnly()) return EFI_UNSUPPORTED;
  const bool graphical = gDateTimeNumericPatched;
  // After the graphical setup started, a date's typed digits wait for the graphical pages.
  const bool commits = !(graphical && IsDate());
  ACTION_CODE code = ActionNone;
  if (action.Kind == ActionKind::Key) {
    code = action.Code();
  } else {
    // Once the graphical setup started, the pointer only has to be on the control's row.
    const bool onControl = graphical ? OnRow(action.Payload.Pointer) : Contains(action.Payload.Pointer);
    // Any other pointer action is no action at all: a time still takes its typed digits.
    if (!onControl || action.Code() != ActionSelect) {
      if (commits) Commit();
      return EFI_UNSUPPORTED;
    }
    code = ActionSelect;
  }
  switch (code) {
    case ActionPreviousField:
      // Commit writes to CurrentField, so it comes before the move; the other way round the typed
      // digits would land in the neighbouring field.
      if (commits) Commit();
      CurrentField = CurrentField == 0 ? kFieldCount - 1 : CurrentField - 1;
      return EFI_SUCCESS;
    case ActionSelect:
    case ActionNextField:
      if (commits) Commit();
      CurrentField = (CurrentField + 1) % kFieldCount;
      return EFI_SUCCESS;
    case ActionPlus:
      // StepUp reads the store again, so typed digits must be written first or the step would
      // start from the old value.
      if (commits) Commit();
      StepUp();
      return EFI_SUCCESS;
    case ActionMinus:
      if (commits) Commit();
      StepDown();
      return EFI_SUCCESS;
    case ActionEscape:
      if (!Editing) return EFI_UNSUPPORTED;
      // Drops the typed digits without writing them. The value of an earlier step has already gone
      // to the store and is not taken back.
      Editing = 0;
      return EFI_SUCCESS;
    case ActionDigit:
      // Only a key arrives here: a pointer action has either become ActionSelect or returned
      // above.
      TypeDigit(action.Payload.Key.UnicodeChar);
      return Draw();
    default:
      if (commits) Commit();
      return EFI_UNSUPPORTED;
  }
}

EFI_STATUS DATE_TIME_CONTROL::HandleAction(ACTION_EVENT& action) {
  // Ticks are served before the focus test, so a control without focus is refreshed too.
  if (action.Kind == ActionKind::Tick) return ReloadOnTick(&RefreshCountdown, Editing != 0);
  if (!Focused || (action.Kind != ActionKind::Key && action.Kind != ActionKind::Pointer)) return EFI_UNSUPPORTED;
  return HandleKey(action);
}

CHAR16* TIME_CONTROL::Pending() const { return gPendingTime; }

UINT16 TIME_CONTROL::FieldValue(const EFI_TIME& time, UINT8 field) const {
  return field == 0 ? time.Hour : field == 1 ? time.Minute : time.Second;
}

// A typed value goes in as typed; the store decides what it takes.
void TIME_CONTROL::SetField(EFI_TIME* time, UINT8 field, UINT16 value) const {
  const auto byte = static_cast<UINT8>(value);
  if (field == 0) time->Hour = byte;
  if (field == 1) time->Minute = byte;
  if (field == 2) time->Second = byte;
}

EFI_STATUS TIME_CONTROL::ReadValue(EFI_TIME* time) {
  // During an entry the copy in Time is returned as it is. If the read fails, the caller's time
  // stays untouched.
  if (!Editing) RETURN_IF_ERROR(ReadDateTimeValue(&Record, &Time));
  *time = Time;
  return EFI_SUCCESS;
}

void TIME_CONTROL::StepUp() {
  Editing = 1;
  // Reads the store directly, because ReadValue would return the old copy now that Editing is set.
  IgnoreStatus(ReadDateTimeValue(&Record, &Time));
  const UINT16 highest = CurrentField == 0 ? 23 : 59;
  const UINT16 value = FieldValue(Time, CurrentField);
  // A field wraps without a carry: minute 59 becomes 0 and the hour stays. A value above the
  // highest becomes 0 as well.
  SetField(&Time, CurrentField, value >= highest ? 0 : value + 1);
  ShowPending(FieldValue(Time, CurrentField));
  IgnoreStatus(WriteDateTimeValue(&Record, &Time));
}

void TIME_CONTROL::StepDown() {
  Editing = 1;
  IgnoreStatus(ReadDateTimeValue(&Record, &Time));
  const UINT16 highest = CurrentField == 0 ? 23 : 59;
  const UINT16 value = FieldValue(Time, CurrentField);
  // Hour 0 becomes 23, minute or second 0 becomes 59, with nothing borrowed from the next field.
  SetField(&Time, CurrentField, value == 0 ? highest : value - 1);
  ShowPending(FieldValue(Time, CurrentField));
  IgnoreStatus(WriteDateTimeValue(&Record, &Time));
}

EFI_STATUS TIME_CONTROL::Draw() {
  if (!Editing) IgnoreStatus(ReadDateTimeValue(&Record, &Time));
  UINT8 foreground = 0;
  bool greyed = false;
  RETURN_IF_ERROR(DrawPromptPart(&foreground, &greyed));
  const UINTN column = UINTN{Column} + LabelColumn;
  WriteScreenString(column, Row, u"[  :  :  ]", static_cast<UINT8>(foreground | Background));
  for (UINT8 field = 0; field < kFieldCount; ++field) {
    CHAR16 digits[10] = {};
    const CHAR16* shown =
        Editing && field == CurrentField ? gPendingTime : FormatTwoDigitNumber(FieldValue(Time, field), digits);
    // The frame is already drawn; the fields go into its gaps at offsets 1, 4 and 7.
    WriteScreenString(column + 1 + 3u * field, Row, shown, FieldAttribute(field, foreground));
  }
  MarkScreenRowsDirty(Row, Row);
  return greyed ? kDrawnGreyed : EFI_SUCCESS;
}

CHAR16* DATE_CONTROL::Pending() const { return gPendingDate; }

UINT16 DATE_CONTROL::FieldValue(const EFI_TIME& time, UINT8 field) const {
  return field == 0 ? time.Month : field == 1 ? time.Day : time.Year;
}

void DATE_CONTROL::SetField(EFI_TIME* time, UINT8 field, UINT16 value) const {
  if (field == 0) time->Month = static_cast<UINT8>(value);
  if (field == 1) time->Day = static_cast<UINT8>(value);
  if (field == 2) time->Year = value;
}

// Unlike the time control, this reads the store even during an entry.
EFI_STATUS DATE_CONTROL::ReadValue(EFI_TIME* time) { return ReadDateTimeValue(&Record, time); }

// The store refuses a day the month does not have: the day gives way first, then the year. The
// pending digits show the selected field's own value in the end, so that a later commit writes
// that field and no other.
void DATE_CONTROL::WriteWithFallback(EFI_TIME* time, bool up) {
  if (!EFI_ERROR(WriteDateTimeValue(&Record, time))) return;
  if (up) {
    // January 31 with the month stepped up asks for February 31 and ends at February 1.
    time->Day = 1;
    if (EFI_ERROR(WriteDateTimeValue(&Record, time))) {
      // Takes back a year step, including its wrap: 0 returns to 9999.
      time->Year = time->Year == 0 ? kLastYear : static_cast<UINT16>(time->Year - 1);
      IgnoreStatus(WriteDateTimeValue(&Record, time));
    }
  } else {
    // Starts as an error so that the loop can make its first attempt. March 31 with the month
    // stepped down tries February 30, 29 and, in a common year, 28, the lowest day tried.
    EFI_STATUS status = EFI_DEVICE_ERROR;
    while (EFI_ERROR(status) && time->Day >= 29) {
      --time->Day;
      status = WriteDateTimeValue(&Record, time);
    }
    if (EFI_ERROR(status)) {
      time->Year = time->Year >= kLastYear ? 0 : static_cast<UINT16>(time->Year + 1);
      IgnoreStatus(WriteDateTimeValue(&Record, time));
    }
  }
  ShowPending(FieldValue(*time, CurrentField));
}

void DATE_CONTROL::StepUp() {
  EFI_TIME time = {};
  IgnoreStatus(ReadValue(&time));
  if (CurrentField == 0) time.Month = time.Month > 11 ? 1 : time.Month + 1;
  // The limit ignores the month: April 30 asks for day 31, and WriteWithFallback deals with the
  // refusal.
  if (CurrentField == 1) time.Day = time.Day > 30 ? 1 : time.Day + 1;
  if (CurrentField == 2) time.Year = time.Year >= kLastYear ? 0 : static_cast<UINT16>(time.Year + 1);
  // WriteWithFallback renews the digits only after a refusal, so an accepted step is shown from
  // here.
  ShowPending(FieldValue(time, CurrentField));
  WriteWithFallback(&time, true);
}

void DATE_CONTROL::StepDown() {
  EFI_TIME time = {};
  IgnoreStatus(ReadValue(&time));
  if (CurrentField == 0) time.Month = time.Month < 2 ? 12 : time.Month - 1;
  if (CurrentField == 1) time.Day = time.Day < 2 ? 31 : time.Day - 1;
  if (CurrentField == 2)
    time.Year = time.Year == 0 || time.Year > kLastYear ? kLastYear : static_cast<UINT16>(time.Year - 1);
  ShowPending(FieldValue(time, CurrentField));
  WriteWithFallback(&time, false);
}

EFI_STATUS DATE_CONTROL::Draw() {
  if (gDateTimeNumericPatched) return EFI_UNSUPPORTED;
  EFI_TIME time = {};
  IgnoreStatus(ReadValue(&time));
  UINT8 foreground = 0;
  bool greyed = false;
  RETURN_IF_ERROR(DrawPromptPart(&foreground, &greyed));
  PoolPtr<CHAR16> weekday(
      GetLocalizedString(EngineStringsHandle(), kWeekdayStrings[CalculateDayOfWeek(time) % 7], nullptr));
  const CHAR16* name = weekday ? weekday.Get() : u" ";
  // The frame adds 13 characters to the name and the terminator one more, so 16 is enough.
  const UINTN length = StringLength(name) + 16;
  PoolPtr<CHAR16> line(PoolAllocZeroArray<CHAR16>(length));
  if (!line) return EFI_OUT_OF_RESOURCES;
  FormatStringN(line.Get(), length, u"[%s XX/XX/XXXX]", name);
  const UINTN column = UINTN{Column} + LabelColumn;
  WriteScreenString(column, Row, line.Get(), static_cast<UINT8>(foreground | Background));
  // Counted in screen columns, since a wide character takes two. "Monday" takes 6, which puts
  // month, day and year at offsets 8, 11 and 14.
  const UINTN w = TextColumnsOf(name);
  const UINTN offsets[kFieldCount] = {w + 2, w + 5, w + 8};
  for (UINT8 field = 0; field < kFieldCount; ++field) {
    CHAR16 digits[10] = {};
    if (field == 2) {
      FormatStringN(digits, 10, u"%04d", time.Year);
    } else {
      FormatTwoDigitNumber(FieldValue(time, field), digits);
    }
    const CHAR16* shown = Editing && field == CurrentField ? gPendingDate : digits;
    WriteScreenString(column + offsets[field], Row, shown, FieldAttribute(field, foreground));
  }
  MarkScreenRowsDirty(Row, Row);
  return greyed ? kDrawnGreyed : EFI_SUCCESS;
}
