#include "frontend/dialogs/popup_list_dialog.h"

#include <string.h>

#include "engine/core/hii/hii_strings.h"
#include "engine/core/text/text_strings.h"
#include "engine/core/util/memory.h"
#include "frontend/dialogs/message_dialog.h"
#include "frontend/dialogs/popup_items.h"
#include "frontend/layout/tables.h"
#include "frontend/model/form_pages.h"
#include "frontend/model/refresh.h"
#include "frontend/model/widgets.h"
#include "frontend/save/exit_actions.h"
#include "platform/base/owners.h"
#include "string_ids.h"
#include "toolkit/runtime/ui_system.h"
#include "toolkit/widgets/base/widget_host.h"

namespace {

namespace row {
constexpr UINT32 kFrame = 17;
constexpr UINT32 kTitle = 20;
constexpr UINT32 kList = kSharedStringListRowId;
constexpr UINT32 kOk = 22;
constexpr UINT32 kCancel = 23;
constexpr UINT32 kPanel = 24;
constexpr UINT32 kListPage = 25;
constexpr UINT32 kLegend = 27;
constexpr UINT32 kButtons = 28;
}  // namespace row

void PopupListOk(PAGE_ITEM* item);
void PopupListCancel(PAGE_ITEM* item);

constexpr PAGE_TABLE_ROW kRows[] = {
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::DialogFrame, 0, row::kFrame, row::kFrame},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::StateImage, row::kFrame, 18, 18},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::LayoutPanel, row::kFrame, row::kPanel, row::kPanel},
    {nullptr, 0, Str::SelectFileSystem, VALUE_TYPE::String, WIDGET_TYPE::ValueLabel, row::kPanel, row::kTitle,
     row::kTitle},
    {nullptr, 0, Str::EmptyLegend, VALUE_TYPE::String, WIDGET_TYPE::ValueLabel, row::kPanel, row::kLegend,
     row::kLegend},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::Separator, row::kPanel, 26, 26},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::PageContainer, row::kPanel, row::kListPage, row::kListPage},
    {nullptr, 0, 0, VALUE_TYPE::Text, WIDGET_TYPE::OptionList, row::kListPage, row::kList, row::kList},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::PageContainer, row::kListPage, row::kButtons, row::kButtons},
    {PopupListOk, 0, Str::ButtonOk, VALUE_TYPE::String, WIDGET_TYPE::Button, row::kButtons, row::kOk, row::kOk},
    {PopupListCancel, 0, Str::ButtonCancel, VALUE_TYPE::String, WIDGET_TYPE::Button, row::kButtons, row::kCancel,
     row::kCancel},
};

UINT32 KindOf(const PAGE_TABLE_ROW& r) {
  switch (r.rowId) {
    case row::kFrame:
      return ITEM_LIST_DIALOG;
    case row::kList:
      return ITEM_POPUP_OPTIONS;
    case row::kTitle:
    case row::kLegend:
    case row::kOk:
    case row::kCancel:
      return ITEM_STRING_LINE;
    default:
      return ITEM_NONE;
  }
}

// The tokens on offer (the shared string list of the list row) and the binding kept for the
// list row.
UINT16* gTokens = nullptr;
PAGE_ITEM gKeptItem = {};
bool gHasKeptItem = false;
EFI_STRING_ID gTitleId = 0;
EFI_STRING_ID gLegendId = 0;

const MESSAGE_BOX_DESCRIPTOR kNoValidFile = {0, Str::ErrorTitle, ~UINT64{0}, Str::NoValidFile};

void FreeTokens() {
  IgnoreStatus(FreePoolAndClear(&gTokens));
  gFormPages.sharedStrings = nullptr;
  gFormPages.sharedStringCount = 0;
}

// The caller's title or legend, copied into a string of the program's own package.
EFI_STRING_ID OwnCopy(EFI_HII_HANDLE handle, EFI_STRING_ID token, EFI_STRING_ID* kept, EFI_STRING_ID fallback) {
  if (token == kNoStringId) return fallback;
  PoolPtr<CHAR16> text(GetLocalizedString(handle, token, nullptr));
  const EFI_STRING_ID id = SetHiiStringAllLanguages(EngineStringsHandle(), *kept, text ? text.Get() : u"");
  if (id == kNoStringId) return fallback;
  *kept = id;
  return id;
}

void SetTitleRow(PAGE_NODE* root, UINT32 rowId, EFI_STRING_ID id) {
  PAGE_NODE* node = FindNodeById(root, rowId);
  if (node == nullptr || !HasItem(node) || node->item->Cells() == nullptr) return;
  node->item->Cells()->cell0 = id;
  node->RaiseLevel(pending::kText);
}

void CloseWithoutChoice() {
  FreeTokens();
  gPopupFlags.selection = 0;
  if (gPopupFlags.nested == 1) {
    gPopupFlags.choiceMade = 0;
    CUISystem::Instance()->quitModal = true;
  }
}

void PopupListOk(PAGE_ITEM*) { CloseWithoutChoice(); }

void PopupListCancel(PAGE_ITEM*) {
  CloseWithoutChoice();
  if (gPopupFlags.nested != 1) ReturnToCurrentPage();
}

// Runs the list over the rows on offer; answers whether a row was chosen, and which.
bool RunPopupList(EFI_HII_HANDLE handle, EFI_STRING_ID title, EFI_STRING_ID legend, const CPopupItemOrder& order,
                  UINT16* row) {
  FreeTokens();
  // A choice of an earlier run must never answer for this one.
  gPopupFlags.choiceMade = 0;
  gPopupFlags.selection = 0;
  if (order.VisibleCount() == 0) {
    ShowMessageDialogPage(kNoValidFile, exit_action::kNoValidFile);
    return false;
  }
  gTokens = PoolAllocZeroArray<UINT16>(order.VisibleCount());
  if (gTokens == nullptr) return false;
  memcpy(gTokens, order.Tokens(), order.VisibleCount() * sizeof(UINT16));
  gFormPages.sharedStrings = gTokens;
  gFormPages.sharedStringCount = static_cast<UINT16>(order.VisibleCount());
  gFormPages.sharedStringHandle = reinterpret_cast<UINTN>(handle);
  const CPageHold before(PageToReturnTo(gDialogPages.popupListDialog));
  RunNested([&] {
    PAGE_NODE* root = BuildPopupListDialog();
    if (root == nullptr) return;
    SetTitleRow(root, row::kTitle, OwnCopy(handle, title, &gTitleId, Str::SelectFileSystem));
    SetTitleRow(root, row::kLegend, OwnCopy(handle, legend, &gLegendId, Str::EmptyLegend));
    ShowPage(root, nullptr);
    RunDialogLoop();
  });
  FreeTokens();
  ShowHeldPage(before.Page());
  *row = gPopupFlags.selection;
  return gPopupFlags.choiceMade == 1;
}

}  // namespace

PAGE_NODE* BuildPopupListDialog() {
  FreeDialogTree(&gDialogPages.popupListDialog);
  PAGE_NODE* root = BuildNodeTree(kRows, sizeof(kRows) / sizeof(kRows[0]), KindOf, PopupListDialogAttributes().data());
  if (root == nullptr) return nullptr;
  root->bindHandler = 1;
  for (UINT32 id : {row::kOk, row::kCancel, row::kList}) {
    if (PAGE_NODE* node = FindNodeById(root, id)) node->bindHandler = 1;
  }
  if (PAGE_NODE* list = FindNodeById(root, row::kList)) {
    list->dataKind = DataKind::OptionList;
    if (gHasKeptItem && HasItem(list)) {
      IgnoreStatus(FreePoolAndClear(&list->item->record));
      FreePageItem(&list->item);
      list->item = NewPageItem(gKeptItem.itemClass, gKeptItem.kind, gKeptItem.record);
      if (list->item == nullptr) list->item = kNoItem;
    }
  }
  gDialogPages.popupListDialog = root;
  return root;
}

void SetPopupListItem(PAGE_ITEM* item) {
  if (item == nullptr || item == kNoItem) {
    gHasKeptItem = false;
    return;
  }
  gKeptItem = *item;
  // The copy names the item's record but owns none of its buffers.
  gKeptItem.optionPairs = nullptr;
  gKeptItem.text = nullptr;
  gKeptItem.textLength = 0;
  gHasKeptItem = true;
}

void ClearPopupList() {
  FreeTokens();
  gHasKeptItem = false;
  gPopupFlags.selection = 0;
  gPopupFlags.choiceMade = 0;
}

EFI_STATUS EFIAPI ShowPopupListDialog(EFI_HII_HANDLE hiiHandle, EFI_STRING_ID titleToken, EFI_STRING_ID legendToken,
                                      POPUP_MENU_ITEM* items, UINTN count, UINT16* selection) {
  if (items == nullptr || selection == nullptr) return EFI_INVALID_PARAMETER;
  CPopupItemOrder order;
  RETURN_IF_ERROR(order.Build(items, count));
  UINT16 row = 0;
  if (!RunPopupList(hiiHandle, titleToken, legendToken, order, &row)) return EFI_UNSUPPORTED;
  UINT16 index = 0;
  if (!order.CallerIndexOfRow(items, row, &index)) return EFI_UNSUPPORTED;
  *selection = index;
  return EFI_SUCCESS;
}
