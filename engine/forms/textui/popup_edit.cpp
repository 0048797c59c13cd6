#include "engine/forms/textui/popup_edit.h"

#include <string.h>

#include "engine/core/hii/hii_strings.h"
#include "engine/core/hooks/hooks.h"
#include "engine/core/ifr/ifr_access.h"
#include "engine/core/post/screen_buffer.h"
#include "engine/core/text/control_colors.h"
#include "engine/core/text/text_strings.h"
#include "engine/core/util/memory.h"
#include "engine/core/util/strings.h"
#include "platform/base/owners.h"

namespace {

// Overwrites a text buffer before it goes back to the pool: it may have held a password.
void WipeAndFree(CHAR16** text, UINTN capacity) {
  if (*text == nullptr) return;
  WipeMemory(*text, capacity * sizeof(CHAR16));
  IgnoreStatus(FreePoolAndClear(text));
}

void CopyBounded(CHAR16* destination, UINTN capacity, const CHAR16* source) {
  UINTN i = 0;
  for (; source != nullptr && source[i] != 0 && i + 1 < capacity; ++i) destination[i] = source[i];
  for (; i < capacity; ++i) destination[i] = 0;
}

}  // namespace

POPUP_EDIT::~POPUP_EDIT() {
  RestoreTextScreen(savedScreen_);
  savedScreen_ = nullptr;
  WipeAndFree(&text_, textCapacity_);
  WipeAndFree(&savedText_, textCapacity_);
  IgnoreStatus(FreePoolAndClear(&blankLine_));
}

EFI_STATUS POPUP_EDIT::SetMaskMode(UINT8 mode) {
  maskMode_ = mode;
  maskCharacter_ = mode == 1 ? u'*' : 0;
  return EFI_SUCCESS;
}

// Before Initialize the buffer is a copy of the text; after it the text is cut to the maximum.
EFI_STATUS POPUP_EDIT::SetText(const CHAR16* text) {
  if (text_ == nullptr) {
    const UINTN capacity = (text != nullptr ? StringLength(text) : 0) + 1;
    text_ = PoolAllocZeroArray<CHAR16>(capacity);
    if (text_ == nullptr) return EFI_OUT_OF_RESOURCES;
    textCapacity_ = capacity;
  }
  CopyBounded(text_, textCapacity_, text);
  return EFI_SUCCESS;
}

EFI_STATUS POPUP_EDIT::SetDimensions(UINT16 width, UINT16 height) {
  IgnoreStatus(POPUP_WINDOW::SetDimensions(width, height));
  IgnoreStatus(FreePoolAndClear(&blankLine_));
  const UINTN blanks = width > 2 ? width - 2 : 0;
  blankLine_ = PoolAllocZeroArray<CHAR16>(blanks + 1);
  if (blankLine_ == nullptr) return EFI_OUT_OF_RESOURCES;
  for (UINTN i = 0; i < blanks; ++i) blankLine_[i] = u' ';
  return EFI_SUCCESS;
}

EFI_STATUS POPUP_EDIT::Initialize(const CONTROL_RECORD& record) {
  const EFI_STATUS status = POPUP_WINDOW::Initialize(record);
  if (EFI_ERROR(status)) return status;
  GetPopupColors(&Foreground, &Background);
  ClearCallbackContainer();
  Framed = 1;

  const UINT8* statement = Statement();
  const UINT16 promptId = GetIfrPromptToken(statement);
  IgnoreStatus(FreePoolAndClear(&Title));
  if (promptId != kNoStringId) Title = GetLocalizedString(StringsHandle(Record.Handle), promptId, nullptr);

  const UINT64 maximum = GetIfrMaximum(statement);
  maximum_ = static_cast<UINT16>(maximum > 0xFFFE ? 0xFFFE : maximum);
  UINTN width = TextColumnsOf(Title);
  if (maximum_ > width) width = maximum_;
  width += 4;
  const UINTN limit = gTextColumns > 10 ? gTextColumns - 10 : gTextColumns;
  UINTN height = Height;
  if (width > limit) {
    height += (width + limit - 1) / limit - 1;
    width = limit;
  }

  const UINTN capacity = static_cast<UINTN>(maximum_) + 1;
  CHAR16* text = PoolAllocZeroArray<CHAR16>(capacity);
  CHAR16* saved = PoolAllocZeroArray<CHAR16>(capacity);
  if (text == nullptr || saved == nullptr) {
    WipeAndFree(&text, capacity);
    WipeAndFree(&saved, capacity);
    return EFI_OUT_OF_RESOURCES;
  }
  CopyBounded(text, capacity, text_);
  WipeAndFree(&text_, textCapacity_);
  WipeAndFree(&savedText_, textCapacity_);
  text_ = text;
  savedText_ = saved;
  textCapacity_ = capacity;

  if (savedScreen_ == nullptr) savedScreen_ = SaveTextScreen();
  height += maximum_ / width + 3;
  IgnoreStatus(SetDimensions(static_cast<UINT16>(width), static_cast<UINT16>(height)));
  return status;
}

EFI_STATUS POPUP_EDIT::Draw() {
  if (text_ == nullptr) return EFI_NOT_FOUND;
  RETURN_IF_ERROR(POPUP_WINDOW::Draw());
  const UINT8 attribute = Attribute();
  const UINTN fieldRows = Width != 0 ? maximum_ / Width : 0;
  const UINTN firstField = Height > fieldRows + 2 ? Height - fieldRows - 2 : 0;
  if (blankLine_ != nullptr) {
    for (UINTN f = firstField; f + 3 <= Height; ++f) WriteScreenString(Column + 1, Row + f, blankLine_, attribute);
  }

  // The masked text is one line of mask characters; the clear text is never copied.
  const UINTN length = StringLength(text_);
  PoolPtr<CHAR16> lines;
  UINTN lineCount = 1;
  if (maskCharacter_ != 0) {
    lines.Reset(PoolAllocZeroArray<CHAR16>(length + 1));
    if (!lines) return EFI_NOT_FOUND;
    for (UINTN i = 0; i < length; ++i) lines.Get()[i] = maskCharacter_;
  } else {
    lines.Reset(WrapTextToWidth(text_, Width > 2 ? Width - 2 : 1, &lineCount));
    if (!lines) return EFI_NOT_FOUND;
  }

  CHAR16* line = lines.Get();
  UINTN row = Row + firstField;
  UINTN lastLength = 0;
  UINTN lastRow = row;
  for (UINTN i = 0; i < lineCount && row < static_cast<UINTN>(Row) + Height; ++i, ++row) {
    CHAR16* end = line;
    while (*end != 0 && *end != u'\n') ++end;
    const bool last = *end == 0;
    *end = 0;
    WriteScreenString(Column + 1, row, line, attribute);
    lastLength = StringLength(line);
    lastRow = row;
    if (last) break;
    line = end + 1;
  }
  const bool wrapsOn = lastLength > static_cast<UINTN>(Width > 2 ? Width - 2 : 0);
  if ((lastLength == 0 && length != 0) || wrapsOn) {
    cursorColumn_ = Column + 1;
    cursorRow_ = lastRow + 1;
  } else {
    cursorColumn_ = Column + 1 + lastLength;
    cursorRow_ = lastRow;
  }
  MarkScreenRowsDirty(Row, static_cast<UINT64>(Row) + Height);
  return EFI_SUCCESS;
}

void POPUP_EDIT::NoteFirstChange() {
  if (Editing) return;
  CopyBounded(savedText_, textCapacity_, text_);
  Editing = 1;
}

void POPUP_EDIT::FillEditResult(void* cookie) const {
  auto* result = static_cast<EDIT_RESULT*>(cookie);
  if (result == nullptr || result->Header.Kind != kCallbackDataEdit) return;
  result->VariableSlot = Record.VariableSlot;
  result->StorageOffset = GetIfrVarOffset(Statement());
  result->StorageWidth = GetIfrStorageWidth(Statement());
  result->Text = text_;
}

bool POPUP_EDIT::Accepts(CHAR16 character) const {
  if (maskMode_ != 0) return character >= 0x20 && character <= 0x7E;
  return true;
}

bool POPUP_EDIT::TypeCharacter(CHAR16 character) {
  if (text_ == nullptr || character == 0 || character == u'\r' || !Accepts(character)) return false;
  const UINTN length = StringLength(text_);
  if (length >= maximum_ || length + 1 >= textCapacity_) return false;
  NoteFirstChange();
  text_[length] = character;
  text_[length + 1] = 0;
  return true;
}

void POPUP_EDIT::Reject() { KeyRejectedHook(); }

EFI_STATUS POPUP_EDIT::HandleAction(ACTION_EVENT& action) {
  if (action.Kind == ActionKind::Tick || action.Kind == ActionKind::None) return EFI_UNSUPPORTED;
  ACTION_CODE code = action.Code();
  if (action.Kind == ActionKind::Pointer && (code == ActionPointerClick || code == ActionSelect)) {
    const POINTER_ACTION& at = action.Payload.Pointer;
    const bool inside = at.Row >= Row && at.Row <= static_cast<UINT32>(Row) + Height && at.Column >= Column &&
                        at.Column <= static_cast<UINT32>(Column) + Width;
    if (!inside) code = ActionEscape;
  }
  switch (code) {
    case ActionLeft:
    case ActionRight:
    case ActionUp:
    case ActionDown:
    case ActionNextField:
      IgnoreStatus(Draw());
      return EFI_SUCCESS;
    case ActionSelect:
      if (HasCallbackAndCookie()) {
        FillEditResult(Cookie());
        Report(Cookie());
      }
      Editing = 0;
      IgnoreStatus(Draw());
      return EFI_SUCCESS;
    case ActionBackspace:
      if (text_ != nullptr && text_[0] != 0) {
        NoteFirstChange();
        text_[StringLength(text_) - 1] = 0;
        IgnoreStatus(Draw());
      }
      return EFI_SUCCESS;
    case ActionEscape:
      if (Editing) CopyBounded(text_, textCapacity_, savedText_);
      if (HasCallbackAndCookie()) {
        FillEditResult(Cookie());
        Report(nullptr);
      }
      Editing = 0;
      IgnoreStatus(Draw());
      return EFI_SUCCESS;
    default:
      break;
  }
  if (action.Kind != ActionKind::Key) return EFI_SUCCESS;

  const KEY_CODE_DATA& key = action.Payload.Key;
  if (key.UnicodeChar == 0 || key.UnicodeChar == u'\r') {
    const bool lockKey =
        key.PhysicalKey == kCapsLockKey || key.PhysicalKey == kNumLockKey || key.PhysicalKey == kScrollLockKey;
    if (!lockKey && !(key.ScanCode == 0 && key.UnicodeChar == 0)) Reject();
    return EFI_SUCCESS;
  }
  if (TypeCharacter(key.UnicodeChar)) {
    IgnoreStatus(Draw());
  } else {
    Reject();
  }
  return EFI_SUCCESS;
}
