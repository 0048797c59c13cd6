#include "frontend/pages/boot_menu_popup.h"

#include <string.h>

#include "engine/core/boot/boot_menu.h"
#include "engine/core/boot/boot_options.h"
#include "engine/core/post/post_calls.h"
#include "engine/core/util/memory.h"
#include "frontend/dialogs/message_dialog.h"
#include "frontend/layout/node_ids.h"
#include "frontend/layout/tables.h"
#include "frontend/model/form_pages.h"
#include "frontend/model/refresh.h"
#include "frontend/model/widgets.h"
#include "frontend/pages/panel_logic.h"
#include "frontend/session/pointer.h"
#include "frontend/session/session.h"
#include "string_ids.h"
#include "toolkit/tree/compositor.h"

namespace {

namespace b = boot_menu_node;

struct BOOT_MENU_POPUP {
  PAGE_NODE* root = nullptr;
  bool* disabled = nullptr;  // one flag per boot menu entry, for as long as the popup lives
  UINT16 count = 0;
  CHAR16** lines = nullptr;
};
BOOT_MENU_POPUP gPopup;

void CloseBootMenuPopup(PAGE_ITEM*) {
  if (gFormPages.currentFormPage != nullptr) ShowPage(gFormPages.currentFormPage, nullptr);
}

// The popup's rows; its root, title, list and button take item kinds of their own.
namespace row {
constexpr UINT32 Root = 40960;
constexpr UINT32 Shade = 40961;
constexpr UINT32 Frame = 40962;
constexpr UINT32 Panel = 40963;
constexpr UINT32 Title = 40964;
constexpr UINT32 Separator = 40965;
constexpr UINT32 List = 40967;
constexpr UINT32 Cancel = 40968;
}  // namespace row

constexpr PAGE_TABLE_ROW kRows[] = {
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::DialogFrame, 0, row::Root, b::Root},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::StateImage, row::Root, row::Shade, b::Shade},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::StateImage, row::Root, row::Frame, b::Frame},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::LayoutPanel, row::Root, row::Panel, b::Panel},
    {nullptr, 0, Str::BootMenuTitle, VALUE_TYPE::String, WIDGET_TYPE::ValueLabel, row::Panel, row::Title, b::Title},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::Separator, row::Panel, row::Separator, b::Separator},
    {nullptr, 0, 0, VALUE_TYPE::Text, WIDGET_TYPE::OptionList, row::Panel, row::List, b::List},
    {CloseBootMenuPopup, 0, Str::ButtonCancel, VALUE_TYPE::String, WIDGET_TYPE::Button, row::Root, row::Cancel,
     b::Cancel},
};

UINT32 KindOf(const PAGE_TABLE_ROW& table) {
  switch (table.rowId) {
    case row::Root:
      return ITEM_DIALOG_ROOT;
    case row::Title:
    case row::Cancel:
      return ITEM_STRING_LINE;
    case row::List:
      return ITEM_POPUP_OPTIONS;
    default:
      return ITEM_NONE;
  }
}

void FreeLines() {
  if (gPopup.lines == nullptr) return;
  // The names are the engine's; only the array is ours.
  IgnoreStatus(FreePoolAndClear(&gPopup.lines));
}

void FreePopup() {
  FreeLines();
  IgnoreStatus(FreePoolAndClear(&gPopup.disabled));
  if (gPopup.root != nullptr) {
    DetachNodeWidget(gPopup.root);
    FreeNodeTree(&gPopup.root);
  }
}

void FillLines(PAGE_ITEM* item) {
  FreeLines();
  gPopup.lines = PoolAllocZeroArray<CHAR16*>(gPopup.count + 1U);
  if (gPopup.lines == nullptr || gPopup.disabled == nullptr) return;
  UINT16 shown = 0;
  for (UINT16 entry = 0; entry < gPopup.count; ++entry) {
    gPopup.disabled[entry] = IsBootMenuEntryDisabled(entry, OrderCheck::CachedOrder) != FALSE;
    if (gPopup.disabled[entry]) continue;
    const CHAR16* name = GetBootMenuEntryName(entry);
    gPopup.lines[shown++] = const_cast<CHAR16*>(name != nullptr ? name : u"");
  }
  item->Cells()->SetOptionStrings(gPopup.lines, shown);
}

void BootChosenLine(UINT16 line) {
  const auto entry = BootEntryOfLine({gPopup.disabled, gPopup.count}, line);
  if (!entry) return;
  const UINT32 width = gScreenWidth;
  const UINT32 height = gScreenHeight;
  const bool saved = !EFI_ERROR(CScreenBlitter::Instance()->SaveScreen());
  // The booted image owns the pointer until it gives control back.
  CSetupPointerDevice* pointer = SetupPointer();
  if (pointer != nullptr) pointer->Suspend();
  IgnoreStatus(BootMenuEntryByIndex(*entry));
  if (pointer != nullptr) pointer->Resume();
  // The boot came back (a failed start or a returning image): the setup screen as it was.
  SetNearestGraphicsMode(width, height);
  if (saved) IgnoreStatus(CScreenBlitter::Instance()->RestoreScreen());
  ShowCurrentFormPage();
}

}  // namespace

void BootMenuListCallback(PAGE_ITEM* item, void* value) {
  if (item == nullptr || value == nullptr) return;
  UINT16 request = 0;
  memcpy(&request, value, sizeof(request));
  if (request == 0xFFFF) {
    FillLines(item);
    return;
  }
  BootChosenLine(request);
}

void ShowBootMenuPopup() {
  const UINT16 count = CountBootMenuEntries();
  if (count == 0) {
    // The front end's own one-button dialog: Enter, Esc or a click closes it.
    UINT8 choice = 0;
    IgnoreStatus(ShowMessageDialogIds(Str::BootMenuTitle, Str::NoBootableDevice, kMessageOk, &choice));
    return;
  }
  FreePopup();
  gPopup.count = count;
  gPopup.disabled = PoolAllocZeroArray<bool>(count);
  gPopup.root = BuildNodeTree(kRows, sizeof(kRows) / sizeof(kRows[0]), KindOf, BootMenuPopupAttributes().data());
  if (gPopup.root == nullptr) return;
  gPopup.root->bindHandler = 1;
  if (PAGE_NODE* list = FindNodeById(gPopup.root, b::List)) {
    list->dataKind = DataKind::OptionList;
    list->item->Cells()->valueHandler = BootMenuListCallback;
    list->bindHandler = 1;
  }
  ShowPage(gPopup.root, nullptr);
}
