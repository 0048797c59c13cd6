// The POST services' text box: one window with a labelled input field per item.

#include <string.h>

#include "engine/core/hii/hii_strings.h"
#include "engine/core/hooks/hooks.h"
#include "engine/core/post/screen_buffer.h"
#include "engine/core/text/control_colors.h"
#include "engine/core/text/post_boxes.h"
#include "engine/core/text/text_strings.h"
#include "engine/core/util/memory.h"
#include "engine/core/util/strings.h"
#include "engine/forms/textui/popup_edit.h"
#include "platform/base/owners.h"
#include "platform/runtime/services.h"

namespace {

constexpr UINT8 kIfrString = 0x1C;
constexpr UINT8 kFocusedFieldAttribute = 0x0F;

// A STRING statement made for one field: its label and its maximum size.
struct FieldStatement {
  UINT8 bytes[16];
};

FieldStatement MakeFieldStatement(EFI_STRING_ID label, UINT8 maximum) {
  FieldStatement statement = {};
  statement.bytes[0] = kIfrString;
  statement.bytes[1] = sizeof(statement.bytes);
  memcpy(&statement.bytes[2], &label, sizeof(label));
  statement.bytes[14] = maximum;
  return statement;
}

class TextBox {
 public:
  TextBox(EFI_HII_HANDLE handle, TEXT_BOX_ITEM* items, UINTN count, TextBoxValidator validate)
      : handle_(handle), items_(items), count_(count), validate_(validate) {}
  ~TextBox() {
    // The fields saved the screen one after another: the first one holds it as it was.
    for (UINTN i = count_; i-- > 0;) {
      if (edits_ != nullptr) delete edits_[i];
    }
    delete[] edits_;
    IgnoreStatus(FreePoolAndClear(&statements_));
    delete window_;
  }
  TextBox(const TextBox&) = delete;
  TextBox& operator=(const TextBox&) = delete;

  EFI_STATUS Build(EFI_STRING_ID titleId);
  EFI_STATUS Run();
  void CopyBack() const;

 private:
  void Draw();
  void DrawField(UINTN index);
  void HandleKey(const KEY_CODE_DATA& key, ACTION_CODE code);
  bool Accepts(UINTN index, CHAR16 character) const;
  void PlaceCursor() const;

  EFI_HII_HANDLE handle_;
  TEXT_BOX_ITEM* items_;
  UINTN count_;
  TextBoxValidator validate_;
  POPUP_WINDOW* window_ = nullptr;
  POPUP_EDIT** edits_ = nullptr;
  FieldStatement* statements_ = nullptr;
  MESSAGE_BOX_DESCRIPTOR descriptor_{};
  UINTN labelColumns_ = 0;
  UINTN fieldColumns_ = 0;
  UINTN fieldColumn_ = 0;
  UINTN current_ = 0;
};

EFI_STATUS TextBox::Build(EFI_STRING_ID titleId) {
  window_ = CreateObject<POPUP_WINDOW>();
  edits_ = new (std::nothrow) POPUP_EDIT*[count_]();
  statements_ = PoolAllocZeroArray<FieldStatement>(count_);
  if (window_ == nullptr || edits_ == nullptr || statements_ == nullptr) return EFI_OUT_OF_RESOURCES;

  descriptor_ = {0, titleId, reinterpret_cast<UINTN>(handle_), 0};
  CONTROL_RECORD record = {};
  record.Handle = reinterpret_cast<UINTN>(handle_);
  record.Type = CONTROL_TYPE_STRING;
  record.Flags = CONTROL_FLAG_VALID;
  record.Opcode = reinterpret_cast<UINTN>(&descriptor_);
  RETURN_IF_ERROR(window_->Initialize(record));
  GetPopupColors(&window_->Foreground, &window_->Background);
  window_->Framed = 1;
  if (titleId != kNoStringId) window_->Title = GetLocalizedString(handle_, titleId, nullptr);

  for (UINTN i = 0; i < count_; ++i) {
    const TEXT_BOX_ITEM& item = items_[i];
    if (item.Text == nullptr || item.MaximumLength == 0) return EFI_INVALID_PARAMETER;
    edits_[i] = CreateObject<POPUP_EDIT>();
    if (edits_[i] == nullptr) return EFI_OUT_OF_RESOURCES;
    statements_[i] = MakeFieldStatement(item.LabelStringId, item.MaximumLength);
    RETURN_IF_ERROR(edits_[i]->SetText(item.Text));
    IgnoreStatus(edits_[i]->SetMaskMode(item.Masked != 0 ? 1 : 0));
    CONTROL_RECORD field = {};
    field.Handle = reinterpret_cast<UINTN>(handle_);
    field.Type = CONTROL_TYPE_STRING;
    field.Flags = CONTROL_FLAG_VALID;
    field.Opcode = reinterpret_cast<UINTN>(&statements_[i]);
    RETURN_IF_ERROR(edits_[i]->Initialize(field));
    const UINTN label = GetStringColumns(handle_, item.LabelStringId);
    if (label > labelColumns_) labelColumns_ = label;
    if (item.MaximumLength > fieldColumns_) fieldColumns_ = item.MaximumLength;
  }

  const UINTN titleColumns = TextColumnsOf(window_->Title);
  UINTN width = labelColumns_ + fieldColumns_ + 12;
  fieldColumn_ = labelColumns_ + 6;
  if (titleColumns + 8 > width) {
    width = titleColumns + 8;
    fieldColumn_ = labelColumns_ + (width - fieldColumns_ - labelColumns_ - 2) / 2;
  }
  const UINTN height = count_ + 2;
  if (window_->Title == nullptr || width + 2 > gTextColumns || height + 2 > gTextRows) return EFI_UNSUPPORTED;
  window_->Width = static_cast<UINT16>(width);
  window_->Height = static_cast<UINT16>(height);
  return EFI_SUCCESS;
}

bool TextBox::Accepts(UINTN index, CHAR16 c) const {
  const bool digit = c >= u'0' && c <= u'9';
  const bool letter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
  switch (static_cast<TextBoxInput>(items_[index].InputKind)) {
    case TextBoxInput::Digits:
      return digit;
    case TextBoxInput::Letters:
      return letter;
    case TextBoxInput::LettersAndDigits:
      return digit || letter;
    case TextBoxInput::AskCaller:
      return validate_ != nullptr && validate_(index, c, edits_[index]->Text());
    default:
      return true;
  }
}

void TextBox::DrawField(UINTN index) {
  POPUP_EDIT& edit = *edits_[index];
  const UINTN row = window_->Row + 1 + index;
  const UINTN column = window_->Column + fieldColumn_;
  const UINTN maximum = items_[index].MaximumLength;
  const bool focused = index == current_;
  const UINT8 fieldAttribute = focused ? kFocusedFieldAttribute : edit.Attribute();

  PoolPtr<CHAR16> label(GetLocalizedString(handle_, items_[index].LabelStringId, nullptr));
  if (label) {
    const UINTN end = column >= 2 ? column - 2 : 0;
    WriteAlignedScreenString(window_->Column + 1, end, row, TextAlignment::Right, label.Get(), window_->Attribute());
  }
  WriteScreenString(column, row, u"[", window_->Attribute());
  WriteScreenString(column + 1 + maximum, row, u"]", window_->Attribute());

  PoolPtr<CHAR16> shown(PoolAllocZeroArray<CHAR16>(maximum + 1));
  if (!shown) return;
  const CHAR16* text = edit.Text();
  UINTN i = 0;
  for (; text != nullptr && text[i] != 0 && i < maximum; ++i)
    shown.Get()[i] = edit.MaskCharacter() ? edit.MaskCharacter() : text[i];
  for (; i < maximum; ++i) shown.Get()[i] = u' ';
  WriteScreenString(column + 1, row, shown.Get(), fieldAttribute);
}

void TextBox::Draw() {
  IgnoreStatus(window_->Draw());
  for (UINTN i = 0; i < count_; ++i) {
    edits_[i]->Focused = i == current_ ? 1 : 0;
    DrawField(i);
  }
  const UINTN top = window_->Row >= 2 ? window_->Row - 2 : 0;
  MarkScreenRowsDirty(top, static_cast<UINT64>(window_->Row) + window_->Height);
  FlushScreenBuffer();
  PlaceCursor();
}

void TextBox::PlaceCursor() const {
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* out = gST->ConOut;
  if (out == nullptr) return;
  const UINTN length = StringLength(edits_[current_]->Text());
  const UINTN maximum = items_[current_].MaximumLength;
  const UINTN column = window_->Column + fieldColumn_ + 1 + (length < maximum ? length : maximum);
  IgnoreStatus(out->SetCursorPosition(out, column, window_->Row + 1 + current_));
  // A full field still shows where the next character would go.
  IgnoreStatus(out->EnableCursor(out, length <= maximum ? TRUE : FALSE));
}

void TextBox::HandleKey(const KEY_CODE_DATA& key, ACTION_CODE code) {
  switch (code) {
    case ActionUp:
      if (current_ > 0) --current_;
      return;
    case ActionDown:
    case ActionNextField:
      if (current_ + 1 < count_) ++current_;
      return;
    case ActionHome:
      current_ = 0;
      return;
    case ActionEnd:
      current_ = count_ - 1;
      return;
    case ActionEscape:
      gTextBoxResult = kTextBoxCancelled;
      return;
    case ActionSelect:
      if (current_ + 1 < count_) {
        ++current_;
      } else {
        gTextBoxResult = kTextBoxAccepted;
      }
      return;
    default:
      break;
  }
  if (code == ActionBackspace) {
    ACTION_EVENT* action = gCurrentActionEvent;
    if (action != nullptr) IgnoreStatus(edits_[current_]->HandleAction(*action));
    return;
  }
  if (key.UnicodeChar == 0 || code == ActionNone) return;
  if (!Accepts(current_, key.UnicodeChar) || !edits_[current_]->TypeCharacter(key.UnicodeChar)) KeyRejectedHook();
}

EFI_STATUS TextBox::Run() {
  gTextBoxResult = kTextBoxRunning;
  ACTION_EVENT& action = *gCurrentActionEvent;
  while (gTextBoxResult == kTextBoxRunning) {
    if (action.Kind != ActionKind::None) action.ClearAction();
    Draw();
    if (EFI_ERROR(action.ReadAction()) || action.Kind != ActionKind::Key) continue;
    HandleKey(action.Payload.Key, action.Code());
  }
  return gTextBoxResult == kTextBoxAccepted ? EFI_SUCCESS : EFI_ABORTED;
}

void TextBox::CopyBack() const {
  for (UINTN i = 0; i < count_; ++i) {
    const CHAR16* text = edits_[i]->Text();
    const UINTN maximum = items_[i].MaximumLength;
    UINTN c = 0;
    for (; text != nullptr && text[c] != 0 && c < maximum; ++c) items_[i].Text[c] = text[c];
    items_[i].Text[c] = 0;
  }
}

}  // namespace

EFI_STATUS ShowTextBoxText(EFI_HII_HANDLE hiiHandle, EFI_STRING_ID titleStringId, TEXT_BOX_ITEM* items, UINTN count,
                           TextBoxValidator validate) {
  if (hiiHandle == nullptr) return EFI_UNSUPPORTED;
  if (items == nullptr || count == 0) return EFI_INVALID_PARAMETER;
  if (!TextKeyboardPresent()) return EFI_NOT_READY;
  CurrentActionEventScope scope;
  if (!scope.Ready()) return EFI_OUT_OF_RESOURCES;
  TextBox box(hiiHandle, items, count, validate);
  RETURN_IF_ERROR(box.Build(titleStringId));

  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* out = gST->ConOut;
  const BOOLEAN cursorWasVisible = out != nullptr && out->Mode != nullptr ? out->Mode->CursorVisible : FALSE;
  const EFI_STATUS status = box.Run();
  if (out != nullptr) IgnoreStatus(out->EnableCursor(out, cursorWasVisible));
  if (!EFI_ERROR(status)) box.CopyBack();
  return status;
}
