#include "frontend/save/review_dialog.h"
#include "frontend/favourites/favorite_list.h"

#include "engine/core/util/memory.h"
#include "engine/core/values/value_cache.h"
#include "frontend/dialogs/message_dialog.h"
#include "frontend/layout/tables.h"
#include "frontend/model/form_pages.h"
#include "frontend/model/refresh.h"
#include "frontend/model/widgets.h"
#include "frontend/save/change_review.h"
#include "frontend/save/event_log.h"
#include "frontend/save/exit_actions.h"
#include "platform/runtime/debug.h"
#include "platform/runtime/services.h"
#include "string_ids.h"
#include "toolkit/runtime/ui_system.h"

namespace {

constexpr UINT32 kFrameRow = 40960;
constexpr UINT32 kPanelRow = 40963;
constexpr UINT32 kListRow = 40967;
constexpr UINT32 kOkNode = 40978;
// The list's fill callback is asked with this value before the list is built.
constexpr UINT16 kFillRequest = 0xFFFF;

void FillReview(PAGE_ITEM* item, void* value);
void FillLastModified(PAGE_ITEM* item, void* value);

// The review: a frame with two pictures, a panel with the title, the question, a separator
// and the list of changes, and the two buttons.
constexpr PAGE_TABLE_ROW kReviewRows[] = {
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::DialogFrame, 0, kFrameRow, 40970},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::StateImage, kFrameRow, 40961, 40971},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::StateImage, kFrameRow, 40962, 40972},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::LayoutPanel, kFrameRow, kPanelRow, 40973},
    {nullptr, 0, Str::SaveAndResetTitle, VALUE_TYPE::String, WIDGET_TYPE::ValueLabel, kPanelRow, 40964, 40974},
    {nullptr, 0, Str::SaveAndResetQuestion, VALUE_TYPE::String, WIDGET_TYPE::ValueLabel, kPanelRow, 40966, 40976},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::Separator, kPanelRow, 40965, 40975},
    {nullptr, 0, 0, VALUE_TYPE::Text, WIDGET_TYPE::OptionList, kPanelRow, kListRow, 40977},
    {CommitSaveReview, 0, Str::ButtonOk, VALUE_TYPE::String, WIDGET_TYPE::Button, kFrameRow, 40968, kOkNode},
    {ReturnToPreviousPage, 0, Str::ButtonCancel, VALUE_TYPE::String, WIDGET_TYPE::Button, kFrameRow, 40969, 40979},
};

constexpr PAGE_TABLE_ROW kLastModifiedRows[] = {
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::DialogFrame, 0, kFrameRow, 40969},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::StateImage, kFrameRow, 40961, 40970},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::StateImage, kFrameRow, 40962, 40971},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::LayoutPanel, kFrameRow, kPanelRow, 40972},
    {nullptr, 0, Str::LastModifiedTitle, VALUE_TYPE::String, WIDGET_TYPE::ValueLabel, kPanelRow, 40964, 40973},
    {nullptr, 0, Str::LastModifiedText, VALUE_TYPE::String, WIDGET_TYPE::ValueLabel, kPanelRow, 40966, 40974},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::Separator, kPanelRow, 40965, 40975},
    {nullptr, 0, 0, VALUE_TYPE::Text, WIDGET_TYPE::OptionList, kPanelRow, kListRow, 40976},
    {ReturnToPreviousPage, 0, Str::ButtonCancel, VALUE_TYPE::String, WIDGET_TYPE::Button, kFrameRow, 40968, 40977},
};

UINT32 KindOf(const PAGE_TABLE_ROW& row) {
  if (row.rowId == kFrameRow) return ITEM_DIALOG_ROOT;
  if (row.rowId == kListRow) return ITEM_POPUP_OPTIONS;
  return row.stringId != 0 ? ITEM_STRING_LINE : ITEM_NONE;
}

struct LIST_DIALOG {
  PAGE_NODE* root = nullptr;
  CChangeLines lines;
};
LIST_DIALOG gReview;
LIST_DIALOG gLastModified;

PAGE_NODE* Build(LIST_DIALOG& dialog, const PAGE_TABLE_ROW* rows, UINTN count, ItemValueHandler fill,
                 const ATTRIBUTE_SET_ENTRY* look) {
  FreeDialogTree(&dialog.root);
  PAGE_NODE* root = BuildNodeTree(rows, count, KindOf, look);
  if (root == nullptr) return nullptr;
  root->bindHandler = 1;
  for (PAGE_NODE* node = root->firstChild; node != nullptr; node = node->nextSibling) {
    if (HasItem(node) && node->item->Cells() != nullptr && node->item->Cells()->cell1 != 0) node->bindHandler = 1;
    for (PAGE_NODE* child = node->firstChild; child != nullptr; child = child->nextSibling) {
      if (child->rowId != kListRow || !HasItem(child)) continue;
      child->dataKind = DataKind::OptionList;
      child->bindHandler = 1;
      child->item->Cells()->valueHandler = fill;
    }
  }
  dialog.root = root;
  return root;
}

// The list asks for its lines; they stay with the dialog until it is built again.
void FillList(LIST_DIALOG& dialog, PAGE_ITEM* item, void* value, EFI_STATUS (*fill)(CChangeLines*)) {
  if (value == nullptr || *static_cast<const UINT16*>(value) != kFillRequest) return;
  item->Cells()->SetOptionStrings(nullptr, 0);
  if (EFI_ERROR(fill(&dialog.lines))) dialog.lines.Clear();
  item->Cells()->SetOptionStrings(dialog.lines.Data(), static_cast<UINT16>(dialog.lines.Count()));
  DebugPrint("setup: %s lists %u lines\n", &dialog == &gReview ? "change review" : "last modified",
             dialog.lines.Count());
}

void FillReview(PAGE_ITEM* item, void* value) { FillList(gReview, item, value, FillChangeReviewLines); }
void FillLastModified(PAGE_ITEM* item, void* value) { FillList(gLastModified, item, value, FillLastModifiedLines); }

PAGE_ITEM* ItemOfNode(PAGE_NODE* root, UINT32 nodeId) {
  PAGE_NODE* node = root != nullptr ? FindNodeById(root, nodeId) : nullptr;
  return node != nullptr && HasItem(node) ? node->item : nullptr;
}

}  // namespace

PAGE_NODE* BuildSaveReviewDialog() {
  return Build(gReview, kReviewRows, sizeof(kReviewRows) / sizeof(kReviewRows[0]), FillReview,
               ReviewDialogAttributes().data());
}

void ShowSaveReviewDialog() {
  if (gReview.root != nullptr) DetachNodeWidget(gReview.root);
  PAGE_NODE* root = BuildSaveReviewDialog();
  if (root != nullptr) ShowPage(root, ItemOfNode(root, kOkNode));
}

void CommitSaveReview(PAGE_ITEM*) {
  // Settings first: a log that says what was saved is written only once it was.
  if (!SaveOrStay()) return ReturnToCurrentPage();
  if (gPendingLog.HasChanges && gPendingLog.Size != 0) {
    // The log is a record, not a setting: a store that refuses it changes nothing saved.
    IgnoreStatus(gRT->SetVariable(const_cast<CHAR16*>(kEventLogName), const_cast<EFI_GUID*>(&kEventLogGuid),
                                  kEventLogAttributes, gPendingLog.Size, gPendingLog.Text));
  }
  FreePendingLog();
  IgnoreStatus(WriteFavoritesVariable());
  // A layout record, like the log: its store's answer changes nothing saved.
  IgnoreStatus(FrontEndPages().SaveFrontPageLayout());
  CUISystem::Instance()->quit = true;
  gResetRequired = 1;
}

void ReturnToPreviousPage(PAGE_ITEM*) { ReturnToCurrentPage(); }

PAGE_NODE* BuildLastModifiedDialog() {
  return Build(gLastModified, kLastModifiedRows, sizeof(kLastModifiedRows) / sizeof(kLastModifiedRows[0]),
               FillLastModified, LastModifiedDialogAttributes().data());
}

void OpenLastModifiedDialog(PAGE_ITEM*) {
  if (gLastModified.root != nullptr) DetachNodeWidget(gLastModified.root);
  PAGE_NODE* root = BuildLastModifiedDialog();
  if (root != nullptr) ShowPage(root, nullptr);
}

void FreeReviewDialogs() {
  for (LIST_DIALOG* dialog : {&gReview, &gLastModified}) {
    if (dialog->root != nullptr) FreeNodeTree(&dialog->root);
    dialog->lines.Clear();
  }
  FreePendingLog();
}
