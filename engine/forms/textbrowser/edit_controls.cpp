/*
 * Lets numbers be edited in place and strings in a popup, and hands the result to the control's
 * owner through a VALUE_CHANGE record. INLINE_EDIT_CONTROL holds the text, a saved copy for
 * undoing and the basic keys; NUMERIC_CONTROL adds base, range and steps and commits by parsing
 * that text. STRING_CONTROL calls RunEntryPopup, which runs its own loop of drawing and reading
 * actions until EntryPopupDone sets the global result. Both save the previous value before they
 * call the owner, and the callback of an interactive question comes after that.
 */
#include "engine/forms/textbrowser/edit_controls.h"

#include <string.h>

#include "engine/core/hii/hii_strings.h"
#include "engine/core/hooks/hooks.h"
#include "engine/core/ifr/ifr.h"
#include "engine/core/ifr/ifr_access.h"
#include "engine/core/post/screen_buffer.h"
#include "engine/core/text/text_strings.h"
#include "engine/core/util/format.h"
#include "engine/core/util/memory.h"
#include "engine/core/util/strings.h"
#include "engine/core/values/value_cache.h"
#include "engine/forms/textbrowser/browser.h"
#include "engine/forms/textbrowser/date_time_controls.h"
#include "engine/forms/textbrowser/page_history.h"
#include "engine/forms/textui/message_box.h"
#include "engine/forms/textui/popup_edit.h"
#include "engine/forms/textui/text_block.h"
#include "engine/forms/values/callbacks.h"
#include "engine/forms/values/question_values.h"
#include "platform/base/owners.h"
#include "platform/protocols/key_code.h"
#include "platform/runtime/services.h"

// 255 means that the popup is still open, 0 that its text is to be taken, and 1 that it closed
// without one.
UINT8 gEntryPopupResult = 255;

namespace {

// The two display bits of a numeric opcode's flags. Neither bit set means signed decimal.
constexpr UINT8 kNumericDisplayMask = 0x30;
constexpr UINT8 kDisplayHex = 0x20;
constexpr UINT8 kDisplayUnsigned = 0x10;

// Given to the popup as the callback's cookie. EntryPopupDone looks only at whether the cookie it
// gets is null.
EDIT_RESULT gEntryResult;

// Digits of an unsigned 64-bit number.
void FormatUnsigned(UINT64 value, CHAR16* out, UINTN capacity) {
  // Filled from the last digit to the first and then copied in reverse. The largest 64-bit number
  // has 20 digits, which leaves one element spare.
  CHAR16 digits[21] = {};
  UINTN count = 0;
  // The body runs once even for 0, which therefore prints as "0" and not as an empty string.
  do {
    digits[count++] = static_cast<CHAR16>(u'0' + value % 10);
    value /= 10;
  } while (value != 0 && count < 20);
  UINTN i = 0;
  // A short buffer keeps the leading digits. The capacity must be at least 1, since the terminator
  // is always written.
  for (; i < count && i + 1 < capacity; ++i) out[i] = digits[count - 1 - i];
  out[i] = 0;
}

KEY_CODE_DATA KeyOf(UINT16 scanCode, CHAR16 character) {
  KEY_CODE_DATA key = {};
  key.ScanCode = scanCode;
  key.UnicodeChar = character;
  return key;
}

}  // namespace

INLINE_EDIT_CONTROL::~INLINE_EDIT_CONTROL() {
  ZeroAndFreeString(&Text);
  ZeroAndFreeString(&SavedText);
}

EFI_STATUS INLINE_EDIT_CONTROL::Initialize(const CONTROL_RECORD& record) {
  RETURN_IF_ERROR(CONTROL::Initialize(record));
  const ControlScheme colors;
  FocusedPromptForeground = colors.At(scheme::kFocusedForeground);
  PromptForeground = colors.At(scheme::kNormalForeground);
  FocusedValueForeground = colors.At(scheme::kFocusedForeground);
  FocusedValueBackground = colors.At(scheme::kFocusedBackground);
  EditingValueForeground = colors.At(scheme::kEditingForeground);
  Foreground = PromptForeground;
  Background = colors.At(scheme::kNormalBackground);
  LabelColumn = static_cast<UINT16>(gLabelColumn);
  const UINT16 width = GetIfrStorageWidth(Statement());
  // A derived class may have set the count already. Otherwise a width of 1 gives 4 cells, 2 gives
  // 6 and 8 gives 24.
  if (CellCount == 0) CellCount = static_cast<UINT16>(width < 2 ? 4 : 3 * width);
  // Frees the buffers of an earlier Initialize before new ones are made.
  ZeroAndFreeString(&Text);
  ZeroAndFreeString(&SavedText);
  Text = PoolAllocZeroArray<CHAR16>(CellCount + UINTN{1});
  SavedText = PoolAllocZeroArray<CHAR16>(CellCount + UINTN{1});
  if (Text == nullptr || SavedText == nullptr) return EFI_OUT_OF_RESOURCES;
  // Reads at most CellCount characters, so the extra zeroed element still ends the string.
  const UINTN bytes = width < CellCount * sizeof(CHAR16) ? width : CellCount * sizeof(CHAR16);
  IgnoreStatus(ReadCachedValue(Record.VariableSlot, GetIfrVarOffset(Statement()), bytes, Text, FALSE));
  return EFI_SUCCESS;
}

EFI_STATUS INLINE_EDIT_CONTROL::SetFocus(BOOLEAN focused) {
  if (focused && State() != CONTROL_STATE_SHOWN) return EFI_UNSUPPORTED;
  if (focused && Focused) return EFI_SUCCESS;
  Focused = focused ? 1 : 0;
  // Losing focus ends the entry without restoring the text here; a numeric control reloads its
  // value at the next Draw because Editing is off.
  if (!focused) Editing = 0;
  return EFI_SUCCESS;
}

EFI_STATUS INLINE_EDIT_CONTROL::Draw() {
  UINT8 prompt = Focused ? FocusedPromptForeground : PromptForeground;
  UINT8 value =
      Focused ? static_cast<UINT8>((Editing ? EditingValueForeground : FocusedValueForeground) | FocusedValueBackground)
              : Attribute();
  const UINT8 state = State();
  if (state != CONTROL_STATE_SHOWN && state != CONTROL_STATE_GREYED) return EFI_UNSUPPORTED;
  const bool greyed = state == CONTROL_STATE_GREYED;
  if (greyed) {
    prompt = kGreyForeground;
    // Only the foreground turns grey; the upper four bits keep the background chosen above.
    value = static_cast<UINT8>(kGreyForeground | (value & 0xF0));
  }
  PoolPtr<CHAR16> text(ReadPrompt());
  if (!text) text.Reset(DuplicateString(u" "));
  if (!text) return EFI_NOT_FOUND;
  DrawPrompt(text.Get(), LabelColumn > Column ? LabelColumn - Column : 1, static_cast<UINT8>(prompt | Background));
  // Two columns beyond the label column are set aside. The test avoids an unsigned wrap and leaves
  // no cells when the control is too narrow.
  const UINTN room = Width > LabelColumn + 2u ? Width - LabelColumn - 2u : 0;
  VisibleCells = static_cast<UINT16>(CellCount < room ? CellCount : room);
  const UINTN column = UINTN{Column} + LabelColumn;
  // Blanks the cells first, so a shorter text leaves nothing of a longer one behind and the whole
  // field shows its color.
  for (UINTN c = 0; c < VisibleCells; ++c) WriteScreenString(column + c, Row, u" ", value);
  if (Text != nullptr) WriteScreenString(column, Row, Text, value);
  MarkScreenRowsDirty(Row, Row);
  FlushScreenBuffer();
  return greyed ? kDrawnGreyed : EFI_SUCCESS;
}

// Call this only during an entry: SavedText is filled when the first change is made. Both buffers
// have CellCount + 1 elements, so the copy is of equal size.
void INLINE_EDIT_CONTROL::RestoreSavedText() {
  memcpy(Text, SavedText, (CellCount + UINTN{1}) * sizeof(CHAR16));
  Editing = 0;
}

void INLINE_EDIT_CONTROL::ReportText() {
  auto* change = Owned<VALUE_CHANGE>(kCallbackDataEdit);
  if (change == nullptr) return;
  change->VariableSlot = Record.VariableSlot;
  change->StorageOffset = GetIfrVarOffset(Statement());
  change->StorageWidth = GetIfrStorageWidth(Statement());
  // The record points at the control's own buffer, not at a copy. All its members are filled just
  // before the call, because other controls use the same record.
  change->Value = Text;
  CallOwner();
}

EFI_STATUS INLINE_EDIT_CONTROL::HandleEditKey(const KEY_CODE_DATA& key) {
  const UINTN length = StringLength(Text);
  switch (MapKeyToActionHook(key)) {
    case ActionBackspace:
      if (length == 0) return EFI_UNSUPPORTED;
      if (!Editing) {
        // The text is saved once, at the first change, so that a later cancel goes back to the
        // value before the entry and not merely by one key.
        memcpy(SavedText, Text, (CellCount + UINTN{1}) * sizeof(CHAR16));
        Editing = 1;
      }
      Text[length - 1] = 0;
      return Draw();
    case ActionEscape:
      if (!Editing) return EFI_UNSUPPORTED;
      RestoreSavedText();
      return Draw();
    case ActionLeft:
    case ActionRight:
      // The text has no movable cursor: during an entry these keys are taken without effect,
      // otherwise they are left to the caller.
      return Editing ? EFI_SUCCESS : EFI_UNSUPPORTED;
    case ActionUp:
    case ActionDown:
      if (!Editing) return EFI_UNSUPPORTED;
      // Here the vertical arrows drop the entry. The numeric control handles them itself and
      // commits instead.
      RestoreSavedText();
      return Draw();
    case ActionSelect:
      ReportText();
      Editing = 0;
      return Draw();
    default:
      break;
  }
  // From here on only printable keys of a numeric control count. The sign of a signed number comes
  // this way too, as plus and minus have no case above.
  if (key.ScanCode != 0 || Record.Type != CONTROL_TYPE_NUMERIC) return EFI_UNSUPPORTED;
  if (Editing && length >= CellCount) return EFI_UNSUPPORTED;
  if (!Editing) {
    // The first typed character replaces the value shown.
    memcpy(SavedText, Text, (CellCount + UINTN{1}) * sizeof(CHAR16));
    memset(Text, 0, (CellCount + UINTN{1}) * sizeof(CHAR16));
    Editing = 1;
  }
  // Measured again, because the text may just have been cleared. The test below leaves the last
  // element as terminator.
  const UINTN now = StringLength(Text);
  if (now < CellCount) Text[now] = key.UnicodeChar;
  return Draw();
}

EFI_STATUS INLINE_EDIT_CONTROL::HandleAction(ACTION_EVENT& action) {
  if (action.Kind != ActionKind::Key) return EFI_UNSUPPORTED;
  return HandleEditKey(action.Payload.Key);
}

EFI_STATUS NUMERIC_CONTROL::Initialize(const CONTROL_RECORD& record) {
  const UINT16 width = GetIfrStorageWidth(record.OpcodeBytes());
  // Must be set before the base Initialize, which sizes both buffers from it.
  CellCount = static_cast<UINT16>(width < 2 ? 4 : 3 * width);
  RETURN_IF_ERROR(INLINE_EDIT_CONTROL::Initialize(record));
  const UINT8* op = Statement();
  Minimum = GetIfrMinimum(op);
  Maximum = GetIfrMaximum(op);
  Step = GetIfrStep(op);
  // Opcodes other than a numeric one keep this base.
  Base = NumericBase::Hexadecimal;
  if (ifr::OpCode(op) == ifr::kNumeric) {
    const UINT8 display = ifr::OpcodeFlags(op) & kNumericDisplayMask;
    Base = display == kDisplayHex        ? NumericBase::Hexadecimal
           : display == kDisplayUnsigned ? NumericBase::Unsigned
           : display == 0                ? NumericBase::Signed
                                         : NumericBase::Hexadecimal;
  }
  RefreshCountdown = RefreshInterval();
  // Needs the limits and the base set above. It replaces the raw stored bytes that the base class
  // read into Text with the formatted number.
  LoadValue();
  return EFI_SUCCESS;
}

UINTN NUMERIC_CONTROL::ValueWidth() const {
  const UINTN width = GetIfrStorageWidth(Statement());
  // Never more than 8, so a read of this many bytes fits the UINT64 it goes into.
  return width == 0 || width > 8 ? 8 : width;
}

// Extends the sign from the question's width: 0xFF is -1 for one byte and 255 for two. Widths
// other than 1, 2 and 4 are taken as the full 64 bits.
INT64 NUMERIC_CONTROL::Signed(UINT64 value) const {
  switch (ValueWidth()) {
    case 1:
      return static_cast<INT8>(value);
    case 2:
      return static_cast<INT16>(value);
    case 4:
      return static_cast<INT32>(value);
    default:
      return static_cast<INT64>(value);
  }
}

bool NUMERIC_CONTROL::InRange(UINT64 value) const {
  // The limits are sign-extended like the value. For a one-byte range from 0x80 to 0x7F, the value
  // 0xFF is -1 and lies within -128 to 127; compared unsigned it would not.
  if (Base == NumericBase::Signed) return Signed(value) >= Signed(Minimum) && Signed(value) <= Signed(Maximum);
  return value >= Minimum && value <= Maximum;
}

void NUMERIC_CONTROL::Format(UINT64 value) {
  CHAR16 text[24] = {};
  if (Base == NumericBase::Hexadecimal) {
    FormatStringN(text, 24, u"%lx", value);
  } else if (Base == NumericBase::Unsigned) {
    // Printed unsigned: a large value never shows as a negative one.
    FormatUnsigned(value, text, 24);
  } else {
    FormatStringN(text, 24, u"%ld", Signed(value));
  }
  // Clears the whole buffer so that no digits of a longer number remain. The copy stops at
  // CellCount, which suits "-128" in the 4 cells of a one-byte question.
  memset(Text, 0, (CellCount + UINTN{1}) * sizeof(CHAR16));
  for (UINTN i = 0; i < CellCount && text[i] != 0; ++i) Text[i] = text[i];
}

void NUMERIC_CONTROL::LoadValue() {
  // Starts at 0 so that the bytes above a narrow value are zero after the read.
  UINT64 value = 0;
  const UINTN width = ValueWidth();
  IgnoreStatus(ReadCachedValue(Record.VariableSlot, GetIfrVarOffset(Statement()), width, &value, FALSE));
  // A value outside the range is read a second time with the last argument set, before it is
  // limited below.
  if (!InRange(value) && width != 0) {
    value = 0;
    IgnoreStatus(ReadCachedValue(Record.VariableSlot, GetIfrVarOffset(Statement()), width, &value, TRUE));
  }
  if (!InRange(value)) {
    const bool below = Base == NumericBase::Signed ? Signed(value) < Signed(Minimum) : value < Minimum;
    // In a range of 10 to 20, a stored 3 shows as 10 and a stored 25 as 20. This changes only the
    // control's copy; nothing is written to the store.
    value = below ? Minimum : Maximum;
  }
  Value = value;
  Format(value);
}

EFI_STATUS NUMERIC_CONTROL::Draw() {
  if (gDateTimeNumericPatched) return EFI_UNSUPPORTED;
  // During an entry the value is not reloaded, because LoadValue formats into Text and would
  // overwrite the typed digits.
  if (!Editing) {
    const UINT8 state = State();
    if (state != CONTROL_STATE_SHOWN && state != CONTROL_STATE_GREYED) return EFI_UNSUPPORTED;
    LoadValue();
  }
  return INLINE_EDIT_CONTROL::Draw();
}

EFI_STATUS NUMERIC_CONTROL::GetControlHeight(UINT16, UINT16* height) {
  PoolPtr<CHAR16> prompt(ReadPrompt());
  // The prompt gets the columns between the left edge plus margin and the label column, and at
  // least 1 if none remain.
  const UINTN left = ControlsAreaLeft();
  *height = WrappedLineCount(prompt.Get(), LabelColumn > left + gPromptMargin ? LabelColumn - left - gPromptMargin : 1);
  return EFI_SUCCESS;
}

// Moves by a whole step or not at all: with a maximum of 250 and a step of 10, 245 stays 245. It
// neither stops at the limit nor wraps to the other end, and on false the value is unchanged.
bool NUMERIC_CONTROL::StepValue(UINT64* value, bool up) const {
  if (Base == NumericBase::Signed) {
    const INT64 now = Signed(*value);
    const INT64 step = static_cast<INT64>(Step);
    if (up && now <= Signed(Maximum) - step) {
      *value = static_cast<UINT64>(now + step);
      return true;
    }
    if (!up && now >= Signed(Minimum) + step) {
      *value = static_cast<UINT64>(now - step);
      return true;
    }
    return false;
  }
  // The distance to the limit is compared instead of the sum, which could overflow. The first test
  // makes sure that the subtraction itself cannot wrap.
  if (up && *value <= Maximum && Maximum - *value >= Step) {
    *value += Step;
    return true;
  }
  if (!up && *value >= Minimum && *value - Minimum >= Step) {
    *value -= Step;
    return true;
  }
  return false;
}

bool NUMERIC_CONTROL::BelongsToBase(CHAR16 c) const {
  if (c >= u'0' && c <= u'9') return true;
  // A minus sign is not accepted here; it arrives as ActionMinus and is handled apart from the
  // digits.
  return Base == NumericBase::Hexadecimal && ((c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'));
}

// The typed number, checked against the range as typed: a signed entry too large for the
// question's width is out of range, not cut down to a width that happens to fit.
bool NUMERIC_CONTROL::ParseEntry(UINT64* value) const {
  const UINT64 parsed = ParseNumberString(Text, static_cast<UINT32>(Base));
  *value = parsed;
  if (Base == NumericBase::Signed) {
    // Compared without Signed(): for a one-byte range of -128 to 127, a typed 200 would be cut to
    // -56 and pass, while here it is refused.
    const auto typed = static_cast<INT64>(parsed);
    return typed >= Signed(Minimum) && typed <= Signed(Maximum);
  }
  return parsed >= Minimum && parsed <= Maximum;
}

EFI_STATUS NUMERIC_CONTROL::CommitEntry(ACTION_EVENT&) {
  const UINTN length = StringLength(Text);
  const bool doubleSign = Base == NumericBase::Signed && Text[0] == u'-' && length > 1 && FindString(Text + 1, u"-");
  // An empty entry, or a signed one with a second minus such as "-5-", becomes the minimum before
  // it is parsed.
  if (length == 0 || doubleSign) Format(Minimum);
  UINT64 value = 0;
  if (!ParseEntry(&value)) {
    static_cast<void>(RunMessageBox(MessageBoxDescriptor(MessageBoxRow::InvalidInputRange), button_set::kOk));
    // After the message, an Escape key is passed on so that the saved text comes back and the
    // entry ends.
    return HandleEditKey(KeyOf(scan_code::kEscape, 0));
  }
  auto* change = Owned<VALUE_CHANGE>(kCallbackDataEdit);
  if (change != nullptr) {
    // The record points at this member, so it must hold the new number before the owner is called.
    Value = value;
    change->VariableSlot = Record.VariableSlot;
    change->StorageOffset = GetIfrVarOffset(Statement());
    change->StorageWidth = GetIfrStorageWidth(Statement());
    change->Value = &Value;
    SavePreviousValue(&Record);
    CallOwner();
    if (Interactive()) {
      IgnoreStatus(InvokeQuestionCallback(&Record, Record.QuestionId, 0, CALLBACK_KIND_CHANGING));
      // The question is looked up again after its callback. If it is no longer on the current
      // page, the function returns without the write to Editing below.
      if (FindControlInCurrentPage(0, Record.Type, Record.Handle, Record.QuestionId) == nullptr) return EFI_SUCCESS;
    }
  }
  Editing = 0;
  return EFI_SUCCESS;
}

EFI_STATUS NUMERIC_CONTROL::HandleNumericKey(ACTION_EVENT& action) {
  static_cast<void>(State());
  if (ReadOnly()) return EFI_UNSUPPORTED;
  ACTION_CODE code = ActionNone;
  if (action.Kind == ActionKind::Pointer) {
    const bool inside = Contains(action.Payload.Pointer);
    // A select inside the control commits, and other pointer actions inside it are refused during
    // an entry. Outside it an action keeps its own code, so a select there commits too.
    if (inside && action.Code() == ActionSelect) {
      code = ActionSelect;
    } else if (inside && Editing) {
      return EFI_UNSUPPORTED;
    } else {
      code = action.Code();
    }
  } else {
    code = action.Code();
  }
  switch (code) {
    case ActionLeft:
    case ActionRight:
    case ActionUp:
    case ActionDown:
      // The entry is taken first; the arrow still moves the browser.
      if (Editing) IgnoreStatus(CommitEntry(action));
      return EFI_UNSUPPORTED;
    case ActionSelect:
      return CommitEntry(action);
    case ActionPlus:
    case ActionMinus: {
      if (Editing) {
        // During an entry, plus and minus are characters of a signed number and not steps; the
        // other bases refuse them.
        return Base == NumericBase::Signed ? HandleEditKey(action.Payload.Key) : EFI_UNSUPPORTED;
      }
      if (Step == 0) return EFI_UNSUPPORTED;
      const bool up = code == ActionPlus;
      // Steps start from the number shown, read back from the text.
      UINT64 value = ParseNumberString(Text, static_cast<UINT32>(Base));
      const bool atEnd = up ? value == Maximum : value == Minimum;
      const bool changed = !atEnd && StepValue(&value, up);
      // CommitEntry parses Text, so the stepped number has to be written there first.
      Format(value);
      if (changed && InRange(value)) {
        Editing = 1;
        IgnoreStatus(CommitEntry(action));
      }
      return Draw();
    }
    case ActionBackspace:
      return HandleEditKey(action.Payload.Key);
    case ActionLetter:
    case ActionDigit:
      // A decimal question refuses letters here. The kind is tested first because only a key
      // action carries a character.
      if (action.Kind != ActionKind::Key || !BelongsToBase(action.Payload.Key.UnicodeChar)) return EFI_UNSUPPORTED;
      return HandleEditKey(action.Payload.Key);
    default:
      // An action without a case of its own also takes the running entry first.
      if (Editing) IgnoreStatus(CommitEntry(action));
      if (action.Kind == ActionKind::Key && action.Payload.Key.ScanCode != 0) return HandleEditKey(action.Payload.Key);
      return EFI_UNSUPPORTED;
  }
}

EFI_STATUS NUMERIC_CONTROL::HandleAction(ACTION_EVENT& action) {
  // Ticks come before the test for the graphical setup, so the value is still refreshed after text
  // drawing has stopped.
  if (action.Kind == ActionKind::Tick) return ReloadOnTick(&RefreshCountdown, Editing != 0);
  if (gDateTimeNumericPatched) return EFI_UNSUPPORTED;
  if (action.Kind != ActionKind::Key && action.Kind != ActionKind::Pointer) return EFI_UNSUPPORTED;
  return HandleNumericKey(action);
}

void EntryPopupDone(OBJECT*, OBJECT*, void* cookie) { gEntryPopupResult = cookie == nullptr ? 1 : 0; }

// Edits *text in a popup and replaces it only when the popup ends with result 0. A cancelled popup
// also returns EFI_SUCCESS, so *entered is what tells the two apart. The old string is freed here
// and the new one belongs to the caller; storageWidth counts characters, not bytes.
EFI_STATUS RunEntryPopup(const CONTROL_RECORD& control, UINT16 promptId, CHAR16** text, UINTN storageWidth,
                         UINT8 maskMode, bool* entered) {
  *entered = false;
  const UINT8* statement = control.OpcodeBytes();
  if (statement == nullptr) return EFI_INVALID_PARAMETER;
  const UINTN length = ifr::OpLength(statement);
  // The popup works on a copy of the opcode, so another prompt can be set without changing the
  // form. The record points into this copy, which is freed only after the box is deleted.
  PoolPtr<UINT8> copy(static_cast<UINT8*>(PoolAlloc(length)));
  if (!copy) return EFI_OUT_OF_RESOURCES;
  memcpy(copy.Get(), statement, length);
  if (ifr::IsQuestionOpcode(ifr::OpCode(statement))) SetOpcodePrompt(copy.Get(), promptId);
  CONTROL_RECORD record = {};
  record.Handle = maskMode ? kEngineStrings : control.Handle;
  record.Flags = CONTROL_FLAG_VALID;
  record.Type = control.Type;
  record.Opcode = reinterpret_cast<UINTN>(copy.Get());

  // Remembered because the loop turns the cursor on; it is put back when the popup closes.
  const BOOLEAN cursorShown = gST->ConOut->Mode->CursorVisible;
  auto* box = CreateObject<POPUP_EDIT>();
  if (box == nullptr) return EFI_OUT_OF_RESOURCES;
  IgnoreStatus(box->SetText(*text));
  IgnoreStatus(box->SetMaskMode(maskMode));
  const EFI_STATUS status = box->Initialize(record);
  if (EFI_ERROR(status)) {
    delete box;
    return status;
  }
  CurrentActionEventScope scope;
  ACTION_EVENT* event =
      gApplication != nullptr && gApplication->Event != nullptr ? gApplication->Event : gCurrentActionEvent;
  if (event == nullptr) {
    delete box;
    return EFI_OUT_OF_RESOURCES;
  }
  gEntryResult = EDIT_RESULT{};
  IgnoreStatus(box->SetCallback(nullptr, EntryPopupDone, &gEntryResult));
  IgnoreStatus(box->SetDimensions(box->Width, box->Height));
  // Reset right before the loop, since the result of an earlier popup would end it at once.
  gEntryPopupResult = 255;
  bool placeCursor = true;
  while (gEntryPopupResult == 255) {
    // Clears the action of the last round before the next one is read.
    if (event->Kind != ActionKind::None) event->ClearAction();
    IgnoreStatus(box->Draw());
    FlushScreenBuffer();
    // The cursor is set after the flush, in the first round and after an action the box handled. A
    // failed read or an unhandled action leaves it where it was.
    if (placeCursor) {
      IgnoreStatus(gST->ConOut->SetAttribute(gST->ConOut, box->Attribute()));
      IgnoreStatus(gST->ConOut->SetCursorPosition(gST->ConOut, box->CursorColumn(), box->CursorRow()));
      IgnoreStatus(gST->ConOut->EnableCursor(gST->ConOut, TRUE));
    }
    placeCursor = false;
    if (!EFI_ERROR(event->ReadAction())) placeCursor = box->HandleAction(*event) == EFI_SUCCESS;
  }
  IgnoreStatus(gST->ConOut->EnableCursor(gST->ConOut, cursorShown));
  if (gEntryPopupResult == 0) {
    const CHAR16* typed = box->Text() != nullptr ? box->Text() : u"";
    const UINTN chars = StringLength(typed);
    // At least storageWidth characters plus a terminator, the rest zero: "abc" for a storage of 20
    // characters gets 21. An owner that copies the full storage width therefore stays inside the
    // buffer.
    const UINTN capacity = (chars > storageWidth ? chars : storageWidth) + 1;
    auto* result = PoolAllocZeroArray<CHAR16>(capacity);
    if (result != nullptr) {
      // Copied out because the box and its text are deleted below.
      memcpy(result, typed, chars * sizeof(CHAR16));
      ZeroAndFreeString(text);
      *text = result;
      *entered = true;
    }
  }
  delete box;
  return EFI_SUCCESS;
}

STRING_CONTROL::~STRING_CONTROL() { IgnoreStatus(FreePoolAndClear(&Value)); }

EFI_STATUS STRING_CONTROL::Initialize(const CONTROL_RECORD& record) {
  RETURN_IF_ERROR(CONTROL::Initialize(record));
  const ControlScheme colors;
  FocusedForeground = colors.At(scheme::kFocusedForeground);
  FocusedBackground = colors.At(scheme::kFocusedBackground);
  FocusedPromptForeground = colors.At(scheme::kFocusedForeground);
  PromptForeground = colors.At(scheme::kNormalForeground);
  Foreground = PromptForeground;
  Background = colors.At(scheme::kNormalBackground);
  Record.HelpStringId = GetIfrHelpToken(Statement());
  LabelColumn = static_cast<UINT16>(gLabelColumn);
  RefreshCountdown = RefreshInterval();
  // The width is in bytes, so 40 bytes of storage allow 20 characters.
  if (MaxLength == 0) MaxLength = static_cast<UINT16>(GetIfrStorageWidth(Statement()) / sizeof(CHAR16));
  IgnoreStatus(FreePoolAndClear(&Value));
  Value = PoolAllocZeroArray<CHAR16>(MaxLength + UINTN{1});
  return Value != nullptr ? EFI_SUCCESS : EFI_OUT_OF_RESOURCES;
}

// The stored text into a buffer that holds all of it.
EFI_STATUS STRING_CONTROL::ReadStoredText() {
  const UINTN width = GetIfrStorageWidth(Statement());
  CHAR16* text = PoolAllocZeroArray<CHAR16>(width / sizeof(CHAR16) + 1);
  if (text == nullptr) return EFI_OUT_OF_RESOURCES;
  const EFI_STATUS status = ReadCachedValue(Record.VariableSlot, GetIfrVarOffset(Statement()), width, text, FALSE);
  // The old text goes even when the read failed, so a pointer taken from Value before this call
  // must not be used after it. Only a failed allocation leaves Value as it was.
  IgnoreStatus(FreePoolAndClear(&Value));
  Value = text;
  return status;
}

EFI_STATUS STRING_CONTROL::Draw() {
  UINT8 prompt = Focused ? FocusedPromptForeground : PromptForeground;
  const UINT8 state = State();
  if (state != CONTROL_STATE_SHOWN && state != CONTROL_STATE_GREYED) return EFI_UNSUPPORTED;
  const bool greyed = state == CONTROL_STATE_GREYED;
  if (greyed) prompt = kGreyForeground;
  // Read at each draw, so a value changed elsewhere shows up.
  IgnoreStatus(ReadStoredText());
  const bool empty = Value == nullptr || Value[0] == 0;
  PoolPtr<CHAR16> text(ReadPrompt());
  // An empty string has no value to highlight, so the prompt itself takes the focus colors.
  const UINT8 promptAttribute = Focused && empty ? static_cast<UINT8>(FocusedForeground | FocusedBackground)
                                                 : static_cast<UINT8>(prompt | Background);
  DrawPrompt(text.Get(), LabelColumn > Column ? LabelColumn - Column : 1, promptAttribute);
  if (!empty) {
    const UINT8 attribute =
        Focused ? static_cast<UINT8>(FocusedForeground | FocusedBackground) : static_cast<UINT8>(prompt | Background);
    const UINTN room = Width > LabelColumn ? Width - LabelColumn : 1;
    const UINTN column = UINTN{Column} + LabelColumn;
    if (Height <= 1) {
      // Shortened on a duplicate, so that Value keeps its full text.
      PoolPtr<CHAR16> shown(DuplicateString(Value));
      if (shown) {
        const UINTN fit = CountCharsThatFit(shown.Get(), room);
        // With room for 10 columns, 15 narrow characters are cut to 10 and the last three become
        // dots, leaving seven letters. Fewer than three fitting characters are not cut, as fit - 3
        // would wrap round.
        if (TextColumnsOf(shown.Get()) > room && fit >= 3) {
          shown.Get()[fit] = 0;
          for (UINTN i = fit - 3; i < fit; ++i) shown.Get()[i] = u'.';
        }
        WriteScreenString(column, Row, shown.Get(), attribute);
      }
    } else {
      DrawWrappedText(column, Row, room, Height, Value, attribute);
    }
  }
  MarkScreenRowsDirty(Row, Row);
  return greyed ? kDrawnGreyed : EFI_SUCCESS;
}

EFI_STATUS STRING_CONTROL::GetControlHeight(UINT16 areaWidth, UINT16* height) {
  IgnoreStatus(ReadStoredText());
  PoolPtr<CHAR16> prompt(ReadPrompt());
  const UINTN left = ControlsAreaLeft();
  // An area of 80, a label column of 30 and a margin of 1 leave 47 columns. An empty value counts
  // as one line, and the taller of value and prompt decides.
  const UINTN valueWidth = areaWidth > LabelColumn + gTextMargin + 2 ? areaWidth - LabelColumn - gTextMargin - 2 : 1;
  const UINT16 valueLines = Value != nullptr && Value[0] != 0 ? WrappedLineCount(Value, valueWidth) : 1;
  const UINT16 promptLines =
      WrappedLineCount(prompt.Get(), LabelColumn > left + gPromptMargin ? LabelColumn - left - gPromptMargin : 1);
  *height = valueLines > promptLines ? valueLines : promptLines;
  return EFI_SUCCESS;
}

void STRING_CONTROL::PutBack(const CHAR16* backup, UINT16 maxLength) {
  // Duplicated before the old value is freed, so a failed allocation changes nothing. The backup
  // stays with the caller.
  CHAR16* restored = DuplicateString(backup);
  if (restored == nullptr) return;
  IgnoreStatus(FreePoolAndClear(&Value));
  Value = restored;
  MaxLength = maxLength;
}

EFI_STATUS STRING_CONTROL::HandleAction(ACTION_EVENT& action) {
  // The text is edited in the popup and not in the control, so there is no open entry to report to
  // the reload.
  if (action.Kind == ActionKind::Tick) return ReloadOnTick(&RefreshCountdown, false);
  static_cast<void>(State());
  if (ReadOnly() || !IsSelect(action)) return EFI_UNSUPPORTED;
  IgnoreStatus(ReadStoredText());
  // The backup holds the whole value, however long the last entry left the length field: the
  // defaults may have put back a longer text since.
  const UINTN valueLength = Value != nullptr ? StringLength(Value) : 0;
  const UINTN backupLength = (valueLength > MaxLength ? valueLength : MaxLength) + 1;
  PoolPtr<CHAR16> backup(PoolAllocZeroArray<CHAR16>(backupLength));
  if (!backup) return EFI_OUT_OF_RESOURCES;
  // Copies no terminator; the zeroed buffer has one element more than the longer of the two
  // lengths.
  if (Value != nullptr) memcpy(backup.Get(), Value, valueLength * sizeof(CHAR16));
  const UINT16 oldMaxLength = MaxLength;

  const UINTN width = GetIfrStorageWidth(Statement());
  bool entered = false;
  // The popup replaces Value itself. The width is converted to characters here, while the record
  // below carries it in bytes.
  if (EFI_ERROR(RunEntryPopup(Record, GetIfrPromptToken(Statement()), &Value, width / sizeof(CHAR16), 0, &entered))) {
    return EFI_SUCCESS;
  }
  const UINTN length = Value != nullptr ? StringLength(Value) : 0;
  MaxLength = static_cast<UINT16>(length);
  const UINT64 minimum = GetIfrMinimum(Statement());
  const UINT64 maximum = GetIfrMaximum(Statement());
  // The limits count characters, and an empty text passes whatever the minimum: with a minimum of
  // 3, "ab" is refused and "" is not.
  if (length != 0 && (length < minimum || length > maximum)) {
    // The old text and length are back in place before the message box appears.
    PutBack(backup.Get(), oldMaxLength);
    static_cast<void>(RunMessageBox(MessageBoxDescriptor(MessageBoxRow::InvalidInputRange), button_set::kOk));
    return EFI_ABORTED;
  }
  auto* change = Owned<VALUE_CHANGE>(kCallbackDataEdit);
  if (change != nullptr) {
    change->VariableSlot = Record.VariableSlot;
    change->StorageOffset = GetIfrVarOffset(Statement());
    change->StorageWidth = static_cast<UINT32>(width);
    change->Value = Value;
    SavePreviousValue(&Record);
    CallOwner();
  }
  if (Interactive() && EFI_ERROR(InvokeQuestionCallback(&Record, Record.QuestionId, 0, CALLBACK_KIND_CHANGING))) {
    // After a refusal by the callback the control is looked up again, and the old text goes into
    // the one found on the page now. The backup is a local buffer and does not depend on this
    // control.
    auto* still = static_cast<STRING_CONTROL*>(
        FindControlInCurrentPage(0, CONTROL_TYPE_STRING, Record.Handle, Record.QuestionId));
    if (still != nullptr) {
      still->PutBack(backup.Get(), oldMaxLength);
      return EFI_ABORTED;
    }
  }
  return EFI_SUCCESS;
}
