#include "frontend/favourites/favorites_page.h"

#include <string.h>

#include "engine/core/hii/hii_strings.h"
#include "engine/core/ifr/ifr_access.h"
#include "engine/core/keys/key_records.h"
#include "engine/core/setup/setup_data.h"
#include "engine/core/text/setup_hot_keys.h"
#include "engine/core/text/text_strings.h"
#include "engine/forms/tables/tables.h"
#include "frontend/favourites/favorite_list.h"
#include "frontend/favourites/favorite_tree.h"
#include "frontend/favourites/favorites_layout.h"
#include "frontend/favourites/node_ids.h"
#include "frontend/model/attribute_sets.h"
#include "frontend/model/control_items.h"
#include "frontend/model/form_pages.h"
#include "frontend/model/refresh.h"
#include "frontend/model/widgets.h"
#include "frontend/save/review_dialog.h"
#include "picture_ids.h"
#include "platform/base/owners.h"
#include "platform/protocols/gui_resource.h"
#include "platform/protocols/setup_variables.h"
#include "platform/runtime/debug.h"
#include "string_ids.h"
#include "toolkit/runtime/ui_system.h"
#include "toolkit/tree/compositor.h"
#include "toolkit/tree/render_node.h"
#include "toolkit/widgets/buttons/button.h"
#include "toolkit/widgets/containers/vertical_list_container.h"

namespace {

namespace n = fav_node;

// The rows that others hang under.
constexpr UINT32 kRootRow = 36864;
constexpr UINT32 kPageFrameRow = 36870;
constexpr UINT32 kTreeButtonsRow = 36876;
constexpr UINT32 kListFrameRow = 36874;
constexpr UINT32 kListButtonsRow = 36887;

constexpr UINT16 kMenuFormId = 10001;
constexpr UINT16 kMainFormId = 10004;
constexpr UINT16 kFavoritesFormId = 10003;
constexpr UINT16 kHiddenFormId = 10005;
// A list entry's jump (F4, double click); every other report removes it.
constexpr UINT32 kJump = kActivateSecondary;
// A branch entry keeps its flag beside the display string id.
constexpr UINT64 kHasChildren = UINT64{1} << 32;

using W = WIDGET_TYPE;
using V = VALUE_TYPE;
constexpr PAGE_TABLE_ROW kRows[] = {
    {nullptr, 0, 0, V::None, W::PageContainer, 0, kRootRow, n::Root},
    {nullptr, 0, 0, V::None, W::StateImage, kRootRow, 36865, n::Picture1},
    {nullptr, 0, 0, V::None, W::StateImage, kRootRow, 36866, n::Picture2},
    {nullptr, 0, 0, V::None, W::StateImage, kRootRow, 36866, n::Picture3},
    {nullptr, 0, Str::FavoritesTreeTitle, V::String, W::ValueLabel, kRootRow, 36868, n::TreeTitle},
    {nullptr, 0, Str::FavoritesListTitle, V::String, W::ValueLabel, kRootRow, 36868, n::ListTitle},
    {nullptr, 0, 0, V::None, W::PageContainer, kRootRow, kPageFrameRow, n::PageFrame},
    {nullptr, 0, 0, V::None, W::VerticalList, kPageFrameRow, 36871, n::PageList},
    {nullptr, 0, 0, V::None, W::PageContainer, kRootRow, 36872, n::TreeArea},
    {nullptr, 0, 0, V::None, W::PageContainer, kRootRow, kTreeButtonsRow, n::TreeButtons},
    {PageFavTreeUp, 0, 0, V::None, W::Button, kTreeButtonsRow, 36878, n::TreeUp},
    {PageFavTreeDown, 0, 0, V::None, W::Button, kTreeButtonsRow, 36879, n::TreeDown},
    {ToggleFavTreeExpansion, 0, 0, V::None, W::Button, kTreeButtonsRow, 36880, n::Toggle},
    {nullptr, 0, Str::FavoritesExpand, V::String, W::ValueLabel, kTreeButtonsRow, 36881, n::ToggleLabel},
    {nullptr, 0, 0, V::None, W::PageContainer, kRootRow, kListFrameRow, n::ListFrame},
    {nullptr, 0, 0, V::None, W::VerticalList, kListFrameRow, 36875, n::List},
    {nullptr, 0, 0, V::None, W::PageContainer, kRootRow, 36877, n::Container},
    {nullptr, 0, 0, V::None, W::PageContainer, kRootRow, kListButtonsRow, n::ListButtons},
    {RecoverDefaultFavorites, 0, Str::FavoritesRecover, V::String, W::Button, kListButtonsRow, 36889, n::Recover},
    {DeleteAllFavorites, 0, Str::FavoritesDeleteAll, V::String, W::Button, kListButtonsRow, 36890, n::DeleteAll},
    {ReturnToPreviousPage, 0, Str::FavoritesExit, V::String, W::Button, kListButtonsRow, 36891, n::Exit},
    {nullptr, 0, 0, V::None, W::StateImage, kRootRow, 36899, n::Picture4},
    {nullptr, 0, Str::FavoritesHelp, V::String, W::ValueLabel, kRootRow, 36888, n::Help},
};
static_assert(sizeof(kRows) / sizeof(kRows[0]) == 23);

UINT32 KindOf(const PAGE_TABLE_ROW& r) {
  if (r.rowId == kRootRow) return ITEM_FAVORITES_PAGE;
  // Buttons run the handler of their row when pressed.
  if (r.widgetType == W::Button) return ITEM_STRING_LINE;
  if (r.widgetType == W::ValueLabel) return ITEM_TITLE_LINE;
  return ITEM_NONE;
}

struct FAVORITES_PAGE {
  PAGE_NODE* root = nullptr;
  bool expanded = false;
  bool recover = false;
};
FAVORITES_PAGE gPage;

PAGE_NODE* NodeOf(UINT32 id) { return gPage.root != nullptr ? FindNodeById(gPage.root, id) : nullptr; }

UINT16 FormIdOfPage(UINT16 pageNumber) {
  const PAGE_RECORD* page = PageAt(pageNumber);
  return page != nullptr ? page->FormId : 0;
}

// The prompt, or the title of a subtitle, that names a control's entry.
UINT16 DisplayStringOf(const CONTROL_RECORD& control) {
  const UINT8* op = control.OpcodeBytes();
  if (op == nullptr) return 0;
  if (control.Type == CONTROL_TYPE_SUBTITLE) return GetIfrTitleToken(op);
  return GetIfrPromptToken(op);
}

PAGE_NODE* NewEntryNode(CONTROL_RECORD* control, W widget, UINT32 nodeId, ItemValueHandler handler, bool branch) {
  PAGE_ITEM* item = NewFrontEndItem(ITEM_FAVORITE_ENTRY);
  if (item == nullptr) return nullptr;
  ITEM_RECORD* cells = item->Cells();
  cells->cell0 = DisplayStringOf(*control) | (branch ? kHasChildren : 0);
  cells->cell1 = reinterpret_cast<UINTN>(control);
  cells->valueHandler = handler;
  PAGE_NODE* node = NewPageNode(item);
  if (node == nullptr) {
    FreePageItem(&item);
    return nullptr;
  }
  node->widgetType = widget;
  node->valueType = V::String;
  node->nodeId = nodeId;
  node->bindHandler = 1;
  return node;
}

// Gives the new nodes under `parent` their widgets once the page is on screen; the page
// stays the one shown, with its focus list.
void ShowNewNodes(PAGE_NODE* parent) {
  if (gPage.root == nullptr || gPage.root->widget == nullptr || parent == nullptr) return;
  MarkPageFreshlyShown();
  CreateNodeWidgets(parent);
  BindNodeWidgets(parent, 1);
  BindNodeWidgets(parent, 2);
  MarkNodeTreeForRefresh(parent);
  ApplyNodeUpdates(parent);
}

void RequestLayout(UINT32 nodeId) {
  PAGE_NODE* node = NodeOf(nodeId);
  CRenderNode* render = node != nullptr ? node->RenderNode() : nullptr;
  if (render != nullptr) CDirtyRegionManager::Instance()->RequestLayout(render);
}

bool IsTopLevelPage(const PAGE_RECORD* page, UINT16 menuPage) {
  return page != nullptr && page->Handle != kNoFormSet && page->Handle != kRemovedFormSet &&
         (page->Flags & PAGE_FLAG_NOT_A_TAB) == 0 && (page->ParentPage == 0 || page->ParentPage == menuPage);
}

class CTreeBuilder final : public CFavoriteTreeBuilder {
 public:
  void* AppendEntry(void* parent, CONTROL_RECORD* control, bool hasChildren) override {
    PAGE_NODE* node =
        NewEntryNode(control, W::TreeNode, hasChildren ? n::BranchEntry : n::TreeEntry, FavItemActivated, hasChildren);
    if (node == nullptr) return nullptr;
    AppendChildNode(static_cast<PAGE_NODE*>(parent), node);
    return node;
  }
};

PAGE_NODE* AddTreePage(PAGE_RECORD* page) {
  PAGE_NODE* area = NodeOf(n::TreeArea);
  if (area == nullptr) return nullptr;
  PAGE_ITEM* item = NewPageItem(ItemClass::Engine, ITEM_NONE, page);
  PAGE_NODE* node = item != nullptr ? NewPageNode(item) : nullptr;
  if (node == nullptr) {
    FreePageItem(&item);
    return nullptr;
  }
  item->enginePageId = page->PageNumber;
  item->formId = page->FormId;
  node->widgetType = W::VerticalList;
  node->nodeId = n::TreePage;
  AppendChildNode(area, node);
  CTreeBuilder builder;
  IgnoreStatus(WalkFavoriteTree(page->PageNumber, node, builder) ? EFI_SUCCESS : EFI_OUT_OF_RESOURCES);
  AttachNodeAttributes(node, FavoritesPageAttributes());
  return node;
}

PAGE_NODE* FindTreePage(UINT16 formId) {
  PAGE_NODE* area = NodeOf(n::TreeArea);
  for (PAGE_NODE* page = area != nullptr ? area->firstChild : nullptr; page != nullptr; page = page->nextSibling) {
    if (HasItem(page) && page->item->formId == formId) return page;
  }
  return nullptr;
}

PAGE_NODE* VisibleTreePage() {
  PAGE_NODE* area = NodeOf(n::TreeArea);
  for (PAGE_NODE* page = area != nullptr ? area->firstChild : nullptr; page != nullptr; page = page->nextSibling) {
    CRenderNode* render = page->RenderNode();
    if (render != nullptr && render->IsVisible()) return page;
  }
  return nullptr;
}

void SelectFavTreePage(UINT16 formId) {
  PAGE_NODE* area = NodeOf(n::TreeArea);
  if (area == nullptr) return;
  for (PAGE_NODE* page = area->firstChild; page != nullptr; page = page->nextSibling) {
    if (CRenderNode* render = page->RenderNode()) render->SetVisible(false);
  }
  PAGE_NODE* tree = FindTreePage(formId);
  if (tree == nullptr) {
    PAGE_RECORD* page = nullptr;
    if (EFI_ERROR(FindPageByFormId(formId, &page)) || page == nullptr) return;
    tree = AddTreePage(page);
    if (tree == nullptr) return;
    ShowNewNodes(area);
  }
  CRenderNode* render = tree->RenderNode();
  if (render == nullptr) return;
  render->SetVisible(true);
  render->BringToFront();
  if (CRenderNode* first = render->FindNextFocusable(render)) CUISystem::Instance()->SetFocus(first);
}

constexpr UINT32 kTitleSlots = 32;
EFI_STRING_ID gTitleIds[kTitleSlots] = {};

void OnPageButton(PAGE_ITEM* item) { SelectFavTreePage(static_cast<UINT16>(item->Cells()->cell0 >> 16)); }

void AddPageButtons() {
  PAGE_NODE* list = NodeOf(n::PageList);
  if (list == nullptr) return;
  // The menu page of the engine's tables now, as the Advanced Mode's tabs take it.
  const UINT16 menuPage = FrontEndPages().MenuPageIndex();
  UINT32 button = 0;
  for (UINT32 i = 0; i < PageCount(); ++i) {
    const PAGE_RECORD* page = PageAt(i);
    if (!IsTopLevelPage(page, menuPage) || page->FormId == kMenuFormId || page->FormId == kFavoritesFormId ||
        page->FormId == kHiddenFormId) {
      continue;
    }
    const PAGE_ID_RECORD* id = GetPageIdRecord(page->PageIdIndex);
    if (id == nullptr || memcmp(&id->FormSetGuid, &kSetupFormSetGuid, sizeof(EFI_GUID)) != 0) continue;
    PAGE_ITEM* item = NewFrontEndItem(ITEM_STRING_LINE);
    PAGE_NODE* node = item != nullptr ? NewPageNode(item) : nullptr;
    if (node == nullptr) {
      FreePageItem(&item);
      return;
    }
    // The button shows the page's title, copied into a string of the program's own (one id a
    // button, kept over rebuilds), with the form id beside it for the handler.
    PoolPtr<CHAR16> text(GetLocalizedString(reinterpret_cast<EFI_HII_HANDLE>(static_cast<UINTN>(page->Handle)),
                                            page->TitleStringId, nullptr));
    EFI_STRING_ID title = 0;
    if (button < kTitleSlots) {
      title = SetHiiStringAllLanguages(EngineStringsHandle(), gTitleIds[button], text ? text.Get() : u"");
      if (title != kNoStringId) gTitleIds[button] = title;
    }
    ++button;
    item->Cells()->cell0 = title | (UINT64{page->FormId} << 16);
    item->Cells()->SetActivation(OnPageButton);
    node->widgetType = W::Button;
    node->valueType = V::String;
    node->nodeId = n::PageButton;
    node->bindHandler = 1;
    AppendChildNode(list, node);
    AttachNodeAttributes(node, FavoritesPageAttributes());
  }
}

PAGE_NODE* AppendListEntry(CONTROL_RECORD* control) {
  PAGE_NODE* list = NodeOf(n::List);
  if (list == nullptr) return nullptr;
  PAGE_NODE* node = NewEntryNode(control, W::IconValueItem, n::ListEntry, GoToFavoriteItem, false);
  if (node == nullptr) return nullptr;
  AppendChildNode(list, node);
  AttachNodeAttributes(node, FavoritesPageAttributes());
  return node;
}

void AddFavList() {
  for (UINT32 i = 0; i < gFavorites.Count(); ++i) {
    if (CONTROL_RECORD* control = FindFavoriteControl(gFavorites.At(i))) {
      if (AppendListEntry(control) == nullptr) return;
    }
  }
}

MY_FAV_ENTRY EntryOfItem(const PAGE_ITEM* item) {
  const CONTROL_RECORD* control = FavoriteControl(*item->Cells());
  return FavoriteEntryOf(*control, FormIdOfPage(control->PageNumber));
}

void UnlinkEntry(PAGE_NODE* node) {
  if (CRenderNode* render = node->RenderNode()) render->SetVisible(false);
  // The entry's handler may be the one running: its memory goes once the loop is back.
  FreeNodeTree(&node);
}

void RemoveSelectedFavorite() {
  PAGE_NODE* list = NodeOf(n::List);
  CRenderNode* listRender = list != nullptr ? list->RenderNode() : nullptr;
  CRenderNode* current = listRender != nullptr ? listRender->GetLinkedNode() : nullptr;
  if (current == nullptr) return;
  for (PAGE_NODE* node = list->firstChild; node != nullptr; node = node->nextSibling) {
    if (node->RenderNode() != current || !HasItem(node)) continue;
    if (!gFavorites.Remove(EntryOfItem(node->item))) return;
    CRenderNode* next = listRender->FindPrevFocusable(current);
    if (next == nullptr) next = listRender->FindNextFocusable(current);
    if (next != nullptr) CUISystem::Instance()->SetFocus(next);
    UnlinkEntry(node);
    RequestLayout(n::ListFrame);
    return;
  }
}

void JumpToFavorite(PAGE_ITEM* item) {
  const CONTROL_RECORD* control = FavoriteControl(*item->Cells());
  PAGE_NODE* advanced = gFormPages.advancedRoot;
  if (control == nullptr || advanced == nullptr) return;
  CFrontEndPages& pages = FrontEndPages();
  ShowPage(advanced, nullptr);
  // A page not visited yet is built on the way.
  pages.GoToFormPageIndex(control->PageNumber);
  PAGE_NODE* formPage = pages.FindFormPageNode(control->PageNumber);
  if (formPage == nullptr) return;
  PAGE_NODE* found = nullptr;
  ForEachPreOrder(formPage, [&](PAGE_NODE* node) {
    if (found == nullptr && HasItem(node) && node->item->IsEngine() && node->item->kind == ITEM_CONTROL_ROW &&
        node->item->Control() != nullptr && node->item->Control()->ScopedOpcodeCount == control->ScopedOpcodeCount &&
        node->item->Control()->Reserved34 == control->Reserved34 &&
        node->item->Control()->PageNumber == control->PageNumber) {
      found = node;
    }
    return found == nullptr;
  });
  CRenderNode* render = found != nullptr ? found->RenderNode() : nullptr;
  if (render == nullptr) return;
  FocusInSight(render->FindNextFocusable(render));
}

// The help line under the lists takes the entry's own help, copied into a string of the
// program's own package.
EFI_STRING_ID gEntryHelpId = 0;

void ShowEntryHelp(const CONTROL_RECORD& control) {
  PAGE_NODE* help = NodeOf(n::Help);
  if (help == nullptr || !HasItem(help)) return;
  PoolPtr<CHAR16> text(GetLocalizedString(reinterpret_cast<EFI_HII_HANDLE>(static_cast<UINTN>(control.Handle)),
                                          control.HelpStringId, nullptr));
  const EFI_STRING_ID id = SetHiiStringAllLanguages(EngineStringsHandle(), gEntryHelpId, text ? text.Get() : u"");
  if (id == kNoStringId) return;
  gEntryHelpId = id;
  help->item->Cells()->cell0 = id;
  help->RaiseLevel(pending::kText);
  ApplyNodeUpdates(help);
  RequestLayout(n::Help);
}

}  // namespace

PAGE_NODE* BuildFavoritesPage() {
  ReleaseFavoritesPage();
  gPage.root = BuildNodeTree(kRows, sizeof(kRows) / sizeof(kRows[0]), KindOf, FavoritesPageAttributes());
  if (gPage.root == nullptr) return nullptr;
  gPage.root->bindHandler = 1;
  ForEachPreOrder(gPage.root, [](PAGE_NODE* node) {
    if (node->widgetType == W::Button) node->bindHandler = 1;
    return true;
  });
  AddPageButtons();
  return gPage.root;
}

PAGE_NODE* FavoritesPageRoot() { return gPage.root; }

void LoadFavorites() {
  EnterFavorites();
  if (BuildFavoritesPage() == nullptr) return;
  const UINT16 initial[] = {kMenuFormId, kMainFormId};
  for (UINT16 formId : initial) {
    PAGE_RECORD* page = nullptr;
    if (!EFI_ERROR(FindPageByFormId(formId, &page)) && page != nullptr)
      IgnoreStatus(AddTreePage(page) ? EFI_SUCCESS : EFI_OUT_OF_RESOURCES);
  }
  AddFavList();
  gFavorites.changed = true;
}

void OpenFavoritesPage(PAGE_ITEM*, void* pointerEvent) {
  if (pointerEvent != nullptr) return;
  if (gPage.root == nullptr && BuildFavoritesPage() == nullptr) return;
  if (NodeOf(n::List)->firstChild == nullptr) AddFavList();
  MarkNodeTreeForRefresh(gPage.root);
  ShowPage(gPage.root, nullptr);
  SelectFavTreePage(kMainFormId);
  DebugPrint("favourites: page opened with %u favourites\n", gFavorites.Count());
}

void OnF3Key() {
  if (CurrentPage() != nullptr && CurrentPage() == gFormPages.advancedRoot) OpenFavoritesPage(nullptr, nullptr);
}

void InstallFavoritesHotKey() { gHotKeyTable[static_cast<UINTN>(SetupHotKey::F3)].Handler = OnF3Key; }

void FavItemActivated(PAGE_ITEM* item, void* value) {
  if (item == nullptr || FavoriteControl(*item->Cells()) == nullptr) return;
  UINT32 code = 0;
  if (value != nullptr) memcpy(&code, value, sizeof(UINT16));
  if (code == kJump) return ShowEntryHelp(*FavoriteControl(*item->Cells()));
  AddFavorite(item);
}

void AddFavorite(PAGE_ITEM* item) {
  CONTROL_RECORD* control = FavoriteControl(*item->Cells());
  if (control == nullptr || !gFavorites.Add(EntryOfItem(item))) return;
  DebugPrint("favourites: added a setting of form %u\n", EntryOfItem(item).formId);
  PAGE_NODE* entry = AppendListEntry(control);
  PAGE_NODE* list = NodeOf(n::List);
  if (entry != nullptr) ShowNewNodes(list);
  RequestLayout(n::ListFrame);
  // The new entry is the list's last: the list shows its end, the focus staying in the map.
  if (entry != nullptr && list != nullptr && list->widget != nullptr) {
    static_cast<void>(list->widget->OnKey(kActionShowEnd));
  }
  WriteDeleteAllFlag(0);
}

void GoToFavoriteItem(PAGE_ITEM* item, void* value) {
  if (item == nullptr) return;
  UINT32 code = 0;
  if (value != nullptr) memcpy(&code, value, sizeof(UINT16));
  if (code != kJump) return RemoveSelectedFavorite();
  JumpToFavorite(item);
}

void DeleteAllFavorites(PAGE_ITEM*) {
  DebugPrint("favourites: all deleted\n");
  WriteDeleteAllFlag(1);
  PAGE_NODE* list = NodeOf(n::List);
  if (list == nullptr) return;
  for (PAGE_NODE* node = list->firstChild; node != nullptr;) {
    PAGE_NODE* next = node->nextSibling;
    if (HasItem(node) && gFavorites.Remove(EntryOfItem(node->item))) UnlinkEntry(node);
    node = next;
  }
  RequestLayout(n::ListFrame);
}

void RecoverDefaultFavorites(PAGE_ITEM* item) {
  DeleteAllFavorites(item);
  gPage.recover = true;
  LoadFavoriteDefaults(true);
  gPage.recover = false;
  AddFavList();
  ShowNewNodes(NodeOf(n::List));
  gFavorites.changed = true;
  WriteDeleteAllFlag(0);
}

namespace {

// The switch names what it does next: expand all while the tree is collapsed, collapse all
// while it is expanded. The label takes the language's own text for it.
struct TOGGLE_LOOK {
  UINT16 label;
  UINT16 normal;
  UINT16 focused;
};
constexpr TOGGLE_LOOK kExpandLook = {Str::FavoritesExpand, Picture::ExpandAll, Picture::ExpandAllFocused};
constexpr TOGGLE_LOOK kCollapseLook = {Str::FavoritesCollapse, Picture::CollapseAll, Picture::CollapseAllFocused};

void ShowToggleLook(bool expanded) {
  const TOGGLE_LOOK& look = expanded ? kCollapseLook : kExpandLook;
  if (PAGE_NODE* label = NodeOf(n::ToggleLabel)) label->item->Cells()->cell0 = look.label;
  PAGE_NODE* toggle = NodeOf(n::Toggle);
  if (toggle == nullptr || toggle->widget == nullptr) return;
  auto* button = static_cast<CButton*>(toggle->widget);
  const EFI_GUID& file = SETUP_RESOURCE_FILE_GUID;
  button->SetNormalImage(sizeof(file), &file, look.normal);
  // Hovered, the switch keeps its picture at rest: the raised ground marks the hover.
  button->SetButtonHoverImage(sizeof(file), &file, look.normal);
  button->SetButtonFocusImage(sizeof(file), &file, look.focused);
  button->UpdateStateStyle();
  // A click or Enter has just focused the switch; under the pointer it is in the hovered and
  // focused look, which has no picture of its own and would keep the one it showed before.
  if (CRenderNode* face = button->TextNode()) face->SetImageFromResource(file, look.focused);
}

}  // namespace

void ToggleFavTreeExpansion(PAGE_ITEM*) {
  PAGE_NODE* tree = VisibleTreePage();
  CRenderNode* render = tree != nullptr ? tree->RenderNode() : nullptr;
  if (render == nullptr) return;
  render->BroadcastEvent(gPage.expanded ? ui_event::kCollapseAll : ui_event::kExpandAll);
  if (CRenderNode* content = render->GetFirstChild()) {
    content->SetX(0);
    content->SetY(0);
  }
  gPage.expanded = !gPage.expanded;
  ShowToggleLook(gPage.expanded);
  if (PAGE_NODE* box = NodeOf(n::TreeButtons)) {
    MarkNodeTreeForRefresh(box);
    ApplyNodeUpdates(box);
  }
}

void PageFavTreeUp(PAGE_ITEM*) {
  PAGE_NODE* tree = VisibleTreePage();
  CRenderNode* render = tree != nullptr ? tree->RenderNode() : nullptr;
  CRenderNode* entry = render != nullptr ? render->GetLinkedNode() : nullptr;
  if (entry != nullptr) IgnoreStatus(entry->DeliverKey(ActionPageUp) ? EFI_SUCCESS : EFI_NOT_READY);
}

void PageFavTreeDown(PAGE_ITEM*) {
  PAGE_NODE* tree = VisibleTreePage();
  CRenderNode* render = tree != nullptr ? tree->RenderNode() : nullptr;
  CRenderNode* entry = render != nullptr ? render->GetLinkedNode() : nullptr;
  if (entry != nullptr) IgnoreStatus(entry->DeliverKey(ActionPageDown) ? EFI_SUCCESS : EFI_NOT_READY);
}

void AppendFavoriteRows(PAGE_NODE* list) {
  if (list == nullptr) return;
  // The rows now show the list as it is.
  gFavorites.changed = false;
  for (UINT32 i = 0; i < gFavorites.Count(); ++i) {
    if (CONTROL_RECORD* control = FindFavoriteControl(gFavorites.At(i))) {
      if (BuildControlRowPair(list, control) == nullptr) return;
    }
  }
}

bool RefreshFavoriteRows(PAGE_NODE* list, FavoriteRowStyler restyle) {
  if (list == nullptr || !gFavorites.changed) return false;
  gFavorites.changed = false;
  for (PAGE_NODE* row = list->firstChild; row != nullptr;) {
    PAGE_NODE* next = row->nextSibling;
    DetachNodeWidget(row);
    RemoveChildNode(list, row);
    FreeNodeTree(&row);
    row = next;
  }
  AppendFavoriteRows(list);
  const ATTRIBUTE_SET_ENTRY* looks = FrontEndPages().EngineRowAttributes();
  for (PAGE_NODE* row = list->firstChild; row != nullptr; row = row->nextSibling) {
    if (restyle != nullptr) restyle(row, kFavoritesFormId);
    AttachNodeAttributes(row, looks);
  }
  if (list->widget != nullptr) {
    CreateNodeWidgets(list);
    BindNodeWidgets(list, 1);
    BindNodeWidgets(list, 2);
    MarkPageFreshlyShown();
  }
  MarkNodeTreeForRefresh(list);
  return true;
}

void ReleaseFavoritesPage() {
  if (gPage.root == nullptr) return;
  DetachNodeWidget(gPage.root);
  FreeNodeTree(&gPage.root);
  gPage.expanded = false;
}
