#include "frontend/dialogs/message_dialog.h"

#include "engine/core/hii/hii_strings.h"
#include "engine/core/text/text_strings.h"
#include "frontend/layout/tables.h"
#include "frontend/model/form_pages.h"
#include "frontend/model/refresh.h"
#include "frontend/model/widgets.h"
#include "frontend/save/exit_actions.h"
#include "platform/runtime/debug.h"
#include "string_ids.h"
#include "toolkit/runtime/ui_system.h"
#include "toolkit/widgets/base/widget_host.h"

UINT32 gMessageDialogResult = 1;

EFI_STATUS BuildMessageDialogTree();

namespace {

namespace row {
constexpr UINT32 kFrame = 62;
constexpr UINT32 kTitle = 65;
constexpr UINT32 kText = 66;
constexpr UINT32 kFirstButton = 67;
constexpr UINT32 kSecondButton = 68;
}  // namespace row

void FirstButton(PAGE_ITEM* item) { RunExitAction(ArmedAction(item), ExitAnswer::Yes); }
void SecondButton(PAGE_ITEM* item) { RunExitAction(ArmedAction(item), ExitAnswer::No); }

constexpr PAGE_TABLE_ROW kRows[] = {
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::DialogFrame, 0, row::kFrame, 4096},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::StateImage, row::kFrame, 63, 4097},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::StateImage, row::kFrame, 64, 4098},
    {nullptr, 0, 0, VALUE_TYPE::String, WIDGET_TYPE::ValueLabel, row::kFrame, row::kTitle, 4099},
    {nullptr, 0, 0, VALUE_TYPE::String, WIDGET_TYPE::ValueLabel, row::kFrame, row::kText, 4100},
    {FirstButton, 0, Str::ButtonOk, VALUE_TYPE::String, WIDGET_TYPE::Button, row::kFrame, row::kFirstButton, 4101},
    {SecondButton, 0, Str::ButtonCancel, VALUE_TYPE::String, WIDGET_TYPE::Button, row::kFrame, row::kSecondButton,
     4102},
};

// The buttons are text items too: an item of no kind has no text, and a button without its
// label leaves the user to guess which one answers Yes.
UINT32 KindOf(const PAGE_TABLE_ROW& r) {
  if (r.rowId == row::kFrame) return ITEM_DIALOG_ROOT;
  if (r.rowId == row::kTitle || r.rowId == row::kText || r.rowId == row::kFirstButton ||
      r.rowId == row::kSecondButton) {
    return ITEM_STRING_LINE;
  }
  return ITEM_NONE;
}

PAGE_NODE* Root() {
  // Built when a run first needs it.
  if (gDialogPages.messageDialog == nullptr) IgnoreStatus(BuildMessageDialogTree());
  PAGE_NODE* root = gDialogPages.messageDialog;
  return root != nullptr && HasItem(root) && root->item->kind == ITEM_DIALOG_ROOT ? root : nullptr;
}

PAGE_NODE* RowNode(PAGE_NODE* root, UINT32 rowId) {
  for (PAGE_NODE* child = root->firstChild; child != nullptr; child = child->nextSibling) {
    if (child->rowId == rowId) return child;
  }
  return nullptr;
}

// Puts a string id (and for buttons the action) into a row's record and asks for its text.
void Label(PAGE_NODE* root, UINT32 rowId, UINT16 stringId, UINT32 action) {
  PAGE_NODE* node = RowNode(root, rowId);
  if (node == nullptr || !HasItem(node) || node->item->Cells() == nullptr) return;
  node->item->Cells()->cell0 = stringId | static_cast<UINT64>(action) << 32;
  node->RaiseLevel(pending::kText);
}

void Label(const MESSAGE_BOX_DESCRIPTOR& descriptor, UINT16 first, UINT16 second, UINT32 action) {
  PAGE_NODE* root = Root();
  if (root == nullptr) return;
  Label(root, row::kTitle, descriptor.TitleStringId, 0);
  Label(root, row::kText, descriptor.TextStringId, 0);
  Label(root, row::kFirstButton, first, action);
  Label(root, row::kSecondButton, second, action);
}

// With one button the second goes and the first moves to the middle of where both stood.
void KeepFirstButtonOnly() {
  PAGE_NODE* root = Root();
  if (root == nullptr) return;
  PAGE_NODE* first = RowNode(root, row::kFirstButton);
  PAGE_NODE* second = RowNode(root, row::kSecondButton);
  if (first == nullptr || second == nullptr) return;
  const LAYOUT_ATTRIBUTE* firstX = FindAttribute(first->attributes, Attr::X);
  const LAYOUT_ATTRIBUTE* secondX = FindAttribute(second->attributes, Attr::X);
  if (firstX != nullptr && secondX != nullptr) {
    const INT32 middle = (firstX->I32() + secondX->I32()) / 2;
    IgnoreStatus(AppendLayoutAttribute(&first->attributes, static_cast<UINT32>(Attr::X), sizeof(middle), &middle));
  }
  RemoveChildNode(root, second);
  second->parent = nullptr;
  second->nextSibling = nullptr;
  second->prevSibling = nullptr;
  FreeNodeTree(&second);
}

// Kept ids of the wrappers' texts: the first call adds a string, later calls overwrite it.
struct KEPT_STRING {
  EFI_STRING_ID id = 0;
  EFI_STRING_ID Set(const CHAR16* text) {
    const EFI_STRING_ID set = SetHiiStringAllLanguages(EngineStringsHandle(), id, text != nullptr ? text : u"");
    if (set != kNoStringId) id = set;
    return set != kNoStringId ? set : Str::Empty;
  }
};
KEPT_STRING gTextWrapperText;
KEPT_STRING gStringsWrapperTitle;
KEPT_STRING gStringsWrapperText;

void StoreChoice(UINT32 result, UINT8* choice) {
  if (choice != nullptr) *choice = static_cast<UINT8>(result);
}

}  // namespace

EFI_STATUS BuildMessageDialogTree() { return BuildMessageDialog() != nullptr ? EFI_SUCCESS : EFI_OUT_OF_RESOURCES; }

PAGE_NODE* BuildMessageDialog() {
  FreeDialogTree(&gDialogPages.messageDialog);
  PAGE_NODE* root = BuildNodeTree(kRows, sizeof(kRows) / sizeof(kRows[0]), KindOf, MessageDialogAttributes().data());
  if (root == nullptr) return nullptr;
  for (PAGE_NODE* child = root->firstChild; child != nullptr; child = child->nextSibling) {
    if (child->rowId == row::kFirstButton || child->rowId == row::kSecondButton) child->bindHandler = 1;
  }
  root->bindHandler = 1;
  gDialogPages.messageDialog = root;
  return root;
}

void SetMessageDialog(const MESSAGE_BOX_DESCRIPTOR& descriptor, UINT32 action) {
  Label(descriptor, Str::ButtonOk, Str::ButtonCancel, action);
}

void ShowMessageDialogPage(const MESSAGE_BOX_DESCRIPTOR& descriptor, UINT32 action) {
  if (Root() == nullptr) return;
  DebugPrint("setup: question %u/%u for action %u\n", descriptor.TitleStringId, descriptor.TextStringId, action);
  SetMessageDialog(descriptor, action);
  ShowPage(Root(), nullptr);
}

UINT32 ArmedAction(const PAGE_ITEM* item) {
  if (item == nullptr || item == kNoItem || item->Cells() == nullptr) return 0;
  return static_cast<UINT32>(item->Cells()->cell0 >> 32);
}

void EnterNestedDialog(UINT8* saved) {
  *saved = gPopupFlags.nested;
  gPopupFlags.nested = 1;
}

void LeaveNestedDialog(UINT8 saved) { gPopupFlags.nested = saved; }

void RunDialogLoop() {
  CUISystem* ui = CUISystem::Instance();
  ui->quitModal = false;
  ui->RunModal();
  ui->quitModal = false;
}

void FreeDialogTree(PAGE_NODE** root) {
  if (*root == nullptr) return;
  if (CurrentPage() == *root) {
    // Nothing may keep showing or focusing the tree: the page the user works on comes back,
    // or, without one, the display forgets the page it showed.
    if (gFormPages.currentFormPage != nullptr && gFormPages.currentFormPage != *root) {
      ShowCurrentFormPage();
    } else {
      CUISystem::Instance()->ClearFocusables();
      ResetPageDisplay();
    }
  }
  FreeNodeTree(root);
}

PAGE_NODE* PageToReturnTo(const PAGE_NODE* rebuilt) {
  PAGE_NODE* shown = CurrentPage();
  return shown != nullptr && shown != rebuilt ? shown : gFormPages.currentFormPage;
}

void ReturnToCurrentPage() { ShowCurrentFormPage(); }

void ShowHeldPage(const PAGE_NODE* held) {
  PAGE_NODE* page = held != nullptr ? const_cast<PAGE_NODE*>(held) : gFormPages.currentFormPage;
  if (page != nullptr) ShowPage(page, page == gFormPages.currentFormPage ? gFormPages.focusItem : nullptr);
}

UINT32 ShowMessageDialog(const MESSAGE_BOX_DESCRIPTOR& descriptor, UINT8 type) {
  DebugPrint("setup: message %u/%u, type %u\n", descriptor.TitleStringId, descriptor.TextStringId, type);
  gMessageDialogResult = 1;
  // A handler inside the loop may free the page shown now (a dialog built again).
  const CPageHold before(PageToReturnTo(gDialogPages.messageDialog));
  if (type == kMessageOk) {
    if (BuildMessageDialog() == nullptr) return gMessageDialogResult;
    KeepFirstButtonOnly();
  }
  if (Root() == nullptr) return gMessageDialogResult;
  if (type == kMessageYesNo) {
    Label(descriptor, Str::ButtonYes, Str::ButtonNo, exit_action::kEngineMessage);
  } else {
    SetMessageDialog(descriptor, exit_action::kEngineMessage);
  }
  RunNested([&] {
    ShowPage(Root(), nullptr);
    RunDialogLoop();
  });
  ShowHeldPage(before.Page());
  // The next message with two buttons finds both again.
  if (type == kMessageOk) IgnoreStatus(BuildMessageDialog() != nullptr ? EFI_SUCCESS : EFI_OUT_OF_RESOURCES);
  return gMessageDialogResult;
}

EFI_STATUS ShowMessageDialogText(UINT16 titleId, const CHAR16* text, UINT8 type, UINT8* choice) {
  MESSAGE_BOX_DESCRIPTOR descriptor = {0, titleId, ~UINT64{0}, gTextWrapperText.Set(text)};
  StoreChoice(ShowMessageDialog(descriptor, type), choice);
  return EFI_SUCCESS;
}

EFI_STATUS ShowMessageDialogIds(UINT16 titleId, UINT16 textId, UINT8 type, UINT8* choice) {
  const MESSAGE_BOX_DESCRIPTOR descriptor = {0, titleId, ~UINT64{0}, textId};
  StoreChoice(ShowMessageDialog(descriptor, type), choice);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI ShowMessageDialogStrings(const CHAR16* title, const CHAR16* text, UINT32 type, UINT8* choice) {
  const MESSAGE_BOX_DESCRIPTOR descriptor = {0, gStringsWrapperTitle.Set(title), ~UINT64{0},
                                             gStringsWrapperText.Set(text)};
  StoreChoice(ShowMessageDialog(descriptor, static_cast<UINT8>(type)), choice);
  return EFI_SUCCESS;
}
