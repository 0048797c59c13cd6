#include "frontend/pages/fixed_pages.h"

#include <string.h>

#include "engine/core/boot/boot_menu.h"
#include "engine/core/boot/boot_options.h"
#include "engine/core/boot/launch.h"
#include "engine/core/hii/hii_strings.h"
#include "engine/core/util/memory.h"
#include "engine/core/util/variables.h"
#include "frontend/layout/node_ids.h"
#include "frontend/layout/tables.h"
#include "frontend/model/attribute_sets.h"
#include "frontend/model/form_pages.h"
#include "frontend/model/refresh.h"
#include "frontend/model/setup_entry.h"
#include "frontend/model/widgets.h"
#include "frontend/pages/block_order.h"
#include "frontend/pages/device_class.h"
#include "frontend/pages/page_nodes.h"
#include "frontend/session/session.h"
#include "platform/runtime/services.h"
#include "string_ids.h"
#include "toolkit/runtime/ui_system.h"
#include "toolkit/tree/compositor.h"

namespace {

constexpr UINT32 kBlockListRow = 42;
constexpr UINT32 kBootOrderEntryRow = 0;

// The two draggable lists' handler: what a drop changes is kept by the event handler.
void ReturnZero(PAGE_ITEM*) {}
void ReenterSetupPages(PAGE_ITEM*) { IgnoreStatus(EnterSetupPages()); }
void QuitMainLoop(PAGE_ITEM*) { CUISystem::Instance()->quit = true; }
void ShowBootPage(PAGE_ITEM*) { ShowPage(gFixedPages.bootPage, nullptr); }
void ShowMainPage(PAGE_ITEM*) { ShowPage(gFixedPages.mainPage, nullptr); }

// The shell runs on the whole screen; afterwards the mode and the picture come back.
void LaunchShell(PAGE_ITEM*) {
  const UINT32 width = gScreenWidth;
  const UINT32 height = gScreenHeight;
  const bool saved = !EFI_ERROR(CScreenBlitter::Instance()->SaveScreen());
  if (EFI_ERROR(LaunchFirmwareFile(&kBuiltInShellFileGuid))) IgnoreStatus(LaunchFileFromAnyFileSystem(u"shell.efi"));
  SetNearestGraphicsMode(width, height);
  if (saved) IgnoreStatus(CScreenBlitter::Instance()->RestoreScreen());
  ShowCurrentFormPage();
}

void ConfirmSaveExitBootOrder(PAGE_ITEM*) {
  FrontEndDialogs().Confirm(CONFIRMATION::SaveAndExit, EXIT_ACTION::WriteBootOrder);
}
void ConfirmSaveExitAndShowPage(PAGE_ITEM*) {
  FrontEndDialogs().Confirm(CONFIRMATION::SaveAndExit, EXIT_ACTION::MainPageBootOrder);
}

constexpr VALUE_TYPE kText = VALUE_TYPE::String;

constexpr PAGE_TABLE_ROW kFrontRows[] = {
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::PageContainer, 0, 40, front_node::Root},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::StateImage, 40, 41, front_node::Background},
    {ReturnZero, 0, 0, static_cast<VALUE_TYPE>(202), WIDGET_TYPE::ScrollContainer, 40, 42, front_node::Blocks},
    {nullptr, 0, Str::FrontPageFooter, kText, WIDGET_TYPE::ValueLabel, 40, 43, front_node::Footer},
    {nullptr, 0, Str::FrontPageHeading, kText, WIDGET_TYPE::ValueLabel, 40, 44, front_node::Heading},
    {ReenterSetupPages, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::Button, 42, 45, front_node::EnterSetup},
    {QuitMainLoop, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::Button, 42, 46, front_node::Exit},
    {LaunchShell, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::Button, 42, 47, front_node::Shell},
    {ShowBootPage, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::Button, 42, 48, front_node::BootPage},
    {ShowMainPage, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::Button, 42, 49, front_node::BootMenu},
};
constexpr UINTN kFrontRowCount = sizeof(kFrontRows) / sizeof(kFrontRows[0]);

UINT32 FrontKind(const PAGE_TABLE_ROW& row) {
  switch (row.rowId) {
    case 40:
      return ITEM_FRONT_PAGE_LAST;
    case 42:
      return ITEM_FRONT_BLOCK_ORDER;
    case 43:
    case 44:
      return ITEM_STRING_LINE;
    default:
      return row.rowId >= 45 && row.rowId <= 49 ? ITEM_FRONT_ENTER_SETUP + (row.rowId - 45) : ITEM_NONE;
  }
}

constexpr PAGE_TABLE_ROW kBootRows[] = {
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::PageContainer, 0, 50, boot_node::Root},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::StateImage, 50, 51, boot_node::Background},
    {ConfirmSaveExitBootOrder, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::Button, 50, 52, boot_node::SaveExit},
    {nullptr, 0, Str::BootPageHeading, kText, WIDGET_TYPE::ValueLabel, 50, 53, boot_node::Heading},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::VerticalList, 50, 54, boot_node::Header},
    {nullptr, 0, Str::BootPageOrder, kText, WIDGET_TYPE::Button, 54, 55, boot_node::HeaderButton},
    {ReturnZero, 0, 0, static_cast<VALUE_TYPE>(202), WIDGET_TYPE::ScrollContainer, 50, 56, boot_node::Order},
};

UINT32 BootKind(const PAGE_TABLE_ROW& row) {
  switch (row.rowId) {
    case 50:
      return ITEM_BOOT_PAGE_SAVE;
    case 52:
      return ITEM_BOOT_PAGE_SAVE_BUTTON;
    case 53:
    case 55:
      return ITEM_STRING_LINE;
    case 54:
      return ITEM_BOOT_PAGE_HEADER;
    case 56:
      return ITEM_BOOT_ORDER_LIST;
    default:
      return ITEM_NONE;
  }
}

constexpr PAGE_TABLE_ROW kMainRows[] = {
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::PageContainer, 0, 57, menu_node::Root},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::StateImage, 57, 58, menu_node::Background},
    {ConfirmSaveExitAndShowPage, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::Button, 57, 59, menu_node::SaveExit},
    {nullptr, 0, Str::MainPageHeading, kText, WIDGET_TYPE::ValueLabel, 57, 60, menu_node::Heading},
    {nullptr, 0, 0, static_cast<VALUE_TYPE>(202), WIDGET_TYPE::VerticalList, 57, 61, menu_node::Entries},
};

UINT32 MainKind(const PAGE_TABLE_ROW& row) {
  switch (row.rowId) {
    case 57:
      return ITEM_MAIN_PAGE_SAVE;
    case 59:
      return ITEM_MAIN_PAGE_SAVE_BUTTON;
    case 60:
      return ITEM_STRING_LINE;
    case 61:
      return ITEM_MAIN_BOOT_ENTRIES;
    default:
      return ITEM_NONE;
  }
}

PAGE_NODE* NewEntry(UINT32 kind, UINT64 cell0, UINT64 cell1, UINT32 nodeId) {
  PAGE_NODE* node = NewItemNode(NewFrontEndItem(kind), WIDGET_TYPE::Button, nodeId);
  if (node == nullptr) return nullptr;
  node->item->Cells()->cell0 = cell0;
  node->item->Cells()->cell1 = cell1;
  node->valueType = VALUE_TYPE::String;
  node->rowId = kBootOrderEntryRow;
  node->bindHandler = 1;
  return node;
}

PAGE_NODE* BuildFrontPage() {
  UINTN size = 0;
  auto* stored = static_cast<UINT8*>(ReadVariableToBuffer(kFrontPageLayoutName, &kFrontPageLayoutGuid, nullptr, &size));
  // The variable's buffer is one byte longer than its data.
  const BLOCK_PLACEMENT placement = PlaceFrontBlocks(kFrontRows, kBlockListRow, {stored, stored != nullptr ? size : 0});
  IgnoreStatus(FreePoolAndClear(&stored));
  PAGE_TABLE_ROW rows[kFrontRowCount];
  for (UINTN i = 0; i < kFrontRowCount; ++i) rows[i] = kFrontRows[placement.rowAt[i]];
  PAGE_NODE* root = BuildNodeTree(rows, kFrontRowCount, FrontKind, FrontPageAttributes().data());
  IgnoreStatus(FreePoolAndClear(&gFormPages.blockOrder));
  gFormPages.blockCount = 0;
  gFormPages.blockOrder = PoolAllocZeroArray<UINT16>(placement.blockCount);
  if (gFormPages.blockOrder != nullptr) {
    memcpy(gFormPages.blockOrder, placement.order, placement.blockCount * sizeof(UINT16));
    gFormPages.blockCount = static_cast<UINT16>(placement.blockCount);
  }
  return root;
}

PAGE_NODE* BuildBootPage() {
  PAGE_NODE* root =
      BuildNodeTree(kBootRows, sizeof(kBootRows) / sizeof(kBootRows[0]), BootKind, BootPageAttributes().data());
  if (root == nullptr) return nullptr;
  root->bindHandler = 1;
  IgnoreStatus(BuildBootOrderItems(root));
  AttachNodeAttributes(root, BootPageAttributes().data());
  return root;
}

PAGE_NODE* BuildMainPage() {
  PAGE_NODE* root =
      BuildNodeTree(kMainRows, sizeof(kMainRows) / sizeof(kMainRows[0]), MainKind, MainPageAttributes().data());
  if (root == nullptr) return nullptr;
  root->bindHandler = 1;
  IgnoreStatus(PrepareBootNowList());
  PAGE_NODE* list = FindNodeById(root, menu_node::Entries);
  const UINT16 count = CountBootMenuEntries();
  for (UINT16 i = 0; i < count && list != nullptr; ++i) {
    const CHAR16* name = GetBootMenuEntryName(i);
    if (name == nullptr) continue;
    const EFI_STRING_ID id = AddStringToAllLanguages(EngineStringsHandle(), name);
    PAGE_NODE* entry = NewEntry(ITEM_MAIN_BOOT_ENTRY, id, i, menu_node::Entry);
    if (entry == nullptr) break;
    AppendChildNode(list, entry);
  }
  AttachNodeAttributes(root, MainPageAttributes().data());
  return root;
}

void GiveWidgets(PAGE_NODE* root) {
  if (root == nullptr) return;
  CreateNodeWidgets(root);
  BindNodeWidgets(root, 1);
}

}  // namespace

EFI_STATUS BuildBootOrderItems(PAGE_NODE* bootPage) {
  PAGE_NODE* list = FindNodeById(bootPage, boot_node::Order);
  if (list == nullptr) return EFI_NOT_FOUND;
  list->firstChild = nullptr;
  UINTN size = 0;
  auto* order = static_cast<UINT16*>(ReadVariableToBuffer(u"BootOrder", &EFI_GLOBAL_VARIABLE, nullptr, &size));
  if (order == nullptr) return EFI_NOT_FOUND;
  EFI_STATUS status = EFI_SUCCESS;
  for (UINTN i = 0; i < size / sizeof(UINT16); ++i) {
    PAGE_NODE* entry =
        NewEntry(ITEM_BOOT_ORDER_ENTRY, order[i], 0, BootEntryNodeId(GetBootOptionDeviceClass(order[i])));
    if (entry == nullptr) {
      status = EFI_OUT_OF_RESOURCES;
      break;
    }
    AppendChildNode(list, entry);
  }
  IgnoreStatus(FreePoolAndClear(&order));
  return status;
}

EFI_STATUS SaveFrontPageLayout() {
  if (gFormPages.blockOrder == nullptr) return EFI_SUCCESS;
  const EFI_STATUS status =
      gRT->SetVariable(const_cast<CHAR16*>(kFrontPageLayoutName), const_cast<EFI_GUID*>(&kFrontPageLayoutGuid),
                       kFrontPageLayoutAttributes, gFormPages.blockCount * sizeof(UINT16), gFormPages.blockOrder);
  IgnoreStatus(FreePoolAndClear(&gFormPages.blockOrder));
  gFormPages.blockCount = 0;
  return status;
}

void BuildFixedPageTrees() {
  PAGE_NODE* pages[] = {gFixedPages.frontPage, gFixedPages.bootPage, gFixedPages.mainPage};
  for (PAGE_NODE* page : pages) {
    if (page == nullptr) continue;
    DetachNodeWidget(page);
    FreeNodeTree(&page);
  }
  gFixedPages.frontPage = BuildFrontPage();
  gFixedPages.bootPage = BuildBootPage();
  gFixedPages.mainPage = BuildMainPage();
  GiveWidgets(gFixedPages.frontPage);
  GiveWidgets(gFixedPages.bootPage);
  GiveWidgets(gFixedPages.mainPage);
}
