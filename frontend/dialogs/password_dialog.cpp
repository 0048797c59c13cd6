#include "frontend/dialogs/password_dialog.h"

#include "engine/core/hii/hii_strings.h"
#include "engine/core/util/memory.h"
#include "engine/core/util/strings.h"
#include "frontend/dialogs/message_dialog.h"
#include "frontend/dialogs/password_target.h"
#include "frontend/layout/tables.h"
#include "frontend/model/form_pages.h"
#include "frontend/model/refresh.h"
#include "frontend/model/widgets.h"
#include "frontend/save/exit_actions.h"
#include "string_ids.h"

namespace {

namespace row {
constexpr UINT32 kRoot = 24;
constexpr UINT32 kTitle = 27;
constexpr UINT32 kList = 28;
constexpr UINT32 kCurrentGroup = 29;
constexpr UINT32 kCurrentLabel = 30;
constexpr UINT32 kCurrent = 31;
constexpr UINT32 kNewGroup = 32;
constexpr UINT32 kNewLabel = 33;
constexpr UINT32 kNew = 34;
constexpr UINT32 kConfirmGroup = 35;
constexpr UINT32 kConfirmLabel = 36;
constexpr UINT32 kConfirm = 37;
constexpr UINT32 kOk = 38;
constexpr UINT32 kCancel = 39;
}  // namespace row

constexpr PAGE_TABLE_ROW kRows[] = {
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::DialogFrame, 0, row::kRoot, row::kRoot},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::StateImage, row::kRoot, 25, 25},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::StateImage, row::kRoot, 26, 26},
    {nullptr, 0, Str::EnterPassword, VALUE_TYPE::String, WIDGET_TYPE::ValueLabel, row::kRoot, row::kTitle, row::kTitle},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::VerticalList, row::kRoot, row::kList, row::kList},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::LayoutPanel, row::kList, row::kCurrentGroup, row::kCurrentGroup},
    {nullptr, 0, Str::EnterCurrentPassword, VALUE_TYPE::String, WIDGET_TYPE::ValueLabel, row::kCurrentGroup,
     row::kCurrentLabel, row::kCurrentLabel},
    {nullptr, 0, 0, VALUE_TYPE::Masked, WIDGET_TYPE::EditBox, row::kCurrentGroup, row::kCurrent, row::kCurrent},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::LayoutPanel, row::kList, row::kNewGroup, row::kNewGroup},
    {nullptr, 0, Str::CreateNewPassword, VALUE_TYPE::String, WIDGET_TYPE::ValueLabel, row::kNewGroup, row::kNewLabel,
     row::kNewLabel},
    {nullptr, 0, 0, VALUE_TYPE::Masked, WIDGET_TYPE::EditBox, row::kNewGroup, row::kNew, row::kNew},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::LayoutPanel, row::kList, row::kConfirmGroup, row::kConfirmGroup},
    {nullptr, 0, Str::ConfirmNewPassword, VALUE_TYPE::String, WIDGET_TYPE::ValueLabel, row::kConfirmGroup,
     row::kConfirmLabel, row::kConfirmLabel},
    {nullptr, 0, 0, VALUE_TYPE::Masked, WIDGET_TYPE::EditBox, row::kConfirmGroup, row::kConfirm, row::kConfirm},
    {PasswordDialogOk, 0, Str::ButtonOk, VALUE_TYPE::String, WIDGET_TYPE::Button, row::kRoot, row::kOk, row::kOk},
    {PasswordDialogCancel, 0, Str::ButtonCancel, VALUE_TYPE::String, WIDGET_TYPE::Button, row::kRoot, row::kCancel,
     row::kCancel},
};

bool IsField(UINT32 rowId) { return rowId == row::kCurrent || rowId == row::kNew || rowId == row::kConfirm; }

UINT32 KindOf(const PAGE_TABLE_ROW& r) {
  if (r.rowId == row::kRoot) return ITEM_PASSWORD_DIALOG;
  if (IsField(r.rowId)) return ITEM_PASSWORD_FIELD;
  return r.stringId != 0 ? ITEM_STRING_LINE : ITEM_NONE;
}

const MESSAGE_BOX_DESCRIPTOR kInvalidCurrent = {0, Str::ErrorTitle, ~UINT64{0}, Str::InvalidCurrentPassword};

// The control being edited and what was typed into its three fields.
struct PASSWORD_DIALOG {
  PAGE_ITEM controlItem = {};
  bool open = false;
  bool installed = false;
  CWipedText* typed[3] = {};
};
PASSWORD_DIALOG gPassword;

UINTN FieldIndex(UINT32 rowId) { return rowId == row::kCurrent ? 0 : rowId == row::kNew ? 1 : 2; }

void ClearTyped() {
  for (CWipedText*& text : gPassword.typed) {
    delete text;
    text = nullptr;
  }
}

CEnginePasswordTarget Target() { return CEnginePasswordTarget(gPassword.controlItem.Control()); }

bool AllocateTyped() {
  ClearTyped();
  const UINTN chars = Target().Limits().maxChars + 1;
  for (CWipedText*& text : gPassword.typed) {
    text = new CWipedText(chars);
    if (text == nullptr || text->Get() == nullptr) return false;
  }
  return true;
}

// The fields stand for the control: each gets its own copy of the control's item.
bool BindField(PAGE_NODE* field) {
  PAGE_ITEM* copy = NewPageItem(ItemClass::Engine, ITEM_VALUE_CELL, gPassword.controlItem.record);
  if (copy == nullptr) return false;
  if (HasItem(field)) {
    IgnoreStatus(FreePoolAndClear(&field->item->record));
    FreePageItem(&field->item);
  }
  field->item = copy;
  field->bindHandler = 1;
  return true;
}

bool BindPasswordFields(PAGE_NODE* root) {
  CEnginePasswordTarget target = Target();
  // A drive answers through its own driver whether its password can be checked.
  gPassword.installed = target.HasStoredPassword();
  for (UINT32 id : {row::kCurrent, row::kNew, row::kConfirm}) {
    PAGE_NODE* field = FindNodeById(root, id);
    if (field == nullptr || !BindField(field)) return false;
  }
  for (UINT32 id : {row::kOk, row::kCancel}) {
    if (PAGE_NODE* button = FindNodeById(root, id)) button->bindHandler = 1;
  }
  root->bindHandler = 1;
  if (!gPassword.installed) {
    // Only the new password and its confirmation are asked.
    PAGE_NODE* list = FindNodeById(root, row::kList);
    PAGE_NODE* group = FindNodeById(root, row::kCurrentGroup);
    if (list != nullptr && group != nullptr) {
      RemoveChildNode(list, group);
      group->parent = group->nextSibling = group->prevSibling = nullptr;
      FreeNodeTree(&group);
    }
  }
  return AllocateTyped();
}

void ShowDialog() {
  PAGE_NODE* root = BuildPasswordDialog();
  if (root == nullptr || !BindPasswordFields(root)) {
    ClearTyped();
    return ReturnToCurrentPage();
  }
  ShowPage(root, HasItem(root) ? root->item : nullptr);
}

}  // namespace

PAGE_NODE* BuildPasswordDialog() {
  FreeDialogTree(&gDialogPages.passwordDialog);
  gDialogPages.passwordDialog =
      BuildNodeTree(kRows, sizeof(kRows) / sizeof(kRows[0]), KindOf, PasswordDialogAttributes().data());
  if (PAGE_NODE* root = gDialogPages.passwordDialog) {
    for (UINT32 id : {row::kCurrent, row::kNew, row::kConfirm}) {
      if (PAGE_NODE* field = FindNodeById(root, id)) field->dataKind = DataKind::TextLimits;
    }
  }
  return gDialogPages.passwordDialog;
}

void OpenPasswordDialog(PAGE_ITEM* controlItem) {
  if (controlItem == nullptr || controlItem == kNoItem || controlItem->Control() == nullptr) return;
  gPassword.controlItem = *controlItem;
  gPassword.controlItem.optionPairs = nullptr;
  gPassword.controlItem.text = nullptr;
  gPassword.controlItem.textLength = 0;
  gPassword.open = true;
  ShowDialog();
}

void AppendPasswordCharacter(PAGE_ITEM* fieldItem, CHAR16 character) {
  PAGE_NODE* root = gDialogPages.passwordDialog;
  PAGE_NODE* field = root != nullptr ? FindNodeByItem(fieldItem, root) : nullptr;
  if (field == nullptr || !IsField(field->rowId)) return;
  CWipedText* text = gPassword.typed[FieldIndex(field->rowId)];
  if (text == nullptr || text->Get() == nullptr) return;
  CHAR16* chars = text->Get();
  const UINTN length = StringLength(chars);
  if (character == u'\b') {
    if (length > 0) chars[length - 1] = 0;
    return;
  }
  // One place is kept for the terminator; further characters are ignored.
  if (character < 0x20 || character > 0x7E || length + 1 >= text->Chars()) return;
  chars[length] = character;
  chars[length + 1] = 0;
}

void PasswordDialogOk(PAGE_ITEM*) {
  if (!gPassword.open || gPassword.typed[0] == nullptr) return ReturnToCurrentPage();
  CEnginePasswordTarget target = Target();
  const PasswordCheckResult result =
      CheckPasswordInput(target, target.Limits(), gPassword.installed, gPassword.typed[0]->Get(),
                         gPassword.typed[1]->Get(), gPassword.typed[2]->Get());
  ClearTyped();
  switch (result) {
    case PasswordCheckResult::Stored:
      gPassword.open = false;
      RefreshShownFormControls();
      return ReturnToCurrentPage();
    case PasswordCheckResult::AskClear:
      return ShowMessageDialogPage(*MessageBoxDescriptor(MessageBoxRow::ClearOldPassword), exit_action::kClearPassword);
    case PasswordCheckResult::Invalid:
      return ShowMessageDialogPage(*MessageBoxDescriptor(MessageBoxRow::InvalidPassword), exit_action::kRetryPassword);
    case PasswordCheckResult::InvalidCurrent:
      return ShowMessageDialogPage(kInvalidCurrent, exit_action::kRetryPassword);
  }
}

void PasswordDialogCancel(PAGE_ITEM*) {
  ClearTyped();
  gPassword.open = false;
  ReturnToCurrentPage();
}

void ClearInstalledPassword() {
  if (!gPassword.open) return ReturnToCurrentPage();
  CEnginePasswordTarget target = Target();
  if (EFI_ERROR(target.Store(u"", 0))) {
    return ShowMessageDialogPage(*MessageBoxDescriptor(MessageBoxRow::InvalidPassword), exit_action::kRetryPassword);
  }
  gPassword.open = false;
  RefreshShownFormControls();
  ReturnToCurrentPage();
}

void RetryPasswordDialog() {
  if (!gPassword.open) return ReturnToCurrentPage();
  ShowDialog();
}
