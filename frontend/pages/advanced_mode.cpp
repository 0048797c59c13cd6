#include "frontend/pages/advanced_mode.h"
#include "frontend/board/board_data.h"
#include "frontend/datetime/date_time_dialog.h"
#include "frontend/favourites/favorite_list.h"
#include "frontend/favourites/favorites_page.h"

#include <stdarg.h>
#include <string.h>

#include "engine/core/hii/hii_strings.h"
#include "engine/core/ifr/ifr_access.h"
#include "engine/core/text/text_strings.h"
#include "engine/core/util/format.h"
#include "engine/core/util/memory.h"
#include "engine/forms/expr/conditions.h"
#include "engine/forms/tables/tables.h"
#include "frontend/board/board_data.h"
#include "frontend/layout/node_ids.h"
#include "frontend/layout/tables.h"
#include "frontend/model/attribute_sets.h"
#include "frontend/model/control_items.h"
#include "frontend/model/form_pages.h"
#include "frontend/model/item_text.h"
#include "frontend/model/page_node.h"
#include "frontend/model/refresh.h"
#include "frontend/model/setup_entry.h"
#include "frontend/model/widgets.h"
#include "frontend/pages/control_rows.h"
#include "frontend/pages/form_page_slides.h"
#include "frontend/pages/page_nodes.h"
#include "frontend/pages/panels.h"
#include "frontend/save/exit_actions.h"
#include "frontend/save/review_dialog.h"
#include "string_ids.h"
#include "toolkit/runtime/deferred_update.h"
#include "toolkit/runtime/ui_system.h"
#include "toolkit/tree/render_node.h"
#include "toolkit/widgets/base/control.h"

ADVANCED_MODE_STATE gAdvancedMode;

namespace {

namespace n = advanced_node;

constexpr UINT32 kOptionalPictureRow = 28676;
constexpr UINT32 kTabRowId = 28697;
constexpr UINT32 kControlListRowId = 28700;
constexpr UINT16 kSkippedFormId = 10005;
constexpr UINTN kFormatBufferChars = 2048;
// The first form pages, built at entry so that the tabs answer at once.
constexpr UINT16 kEarlyForms[] = {kMenuFormId, kStartFormId, 10009, 10010, kFavoritesFormId,
                                  10013,       10015,        10017, 10018};

constexpr VALUE_TYPE kText = VALUE_TYPE::String;
// A live read-out is read again every few page ticks.
constexpr UINT8 kReadoutTicks = 3;

// The footer's mode button: the dashboard.
void OpenEasyModePage(PAGE_ITEM*, void*) { FrontEndPages().EnterEasyMode(0); }

// The frame: one row per node, children after their parents.
constexpr PAGE_TABLE_ROW kFrameRows[] = {
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::PageContainer, 0, 28672, n::Root},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::PageContainer, 28672, 28673, n::Container},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::StateImage, 28672, 28674, n::Background},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::StateImage, 28672, 28675, n::TopShade},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::StateImage, 28672, 28676, n::Brand},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::StateImage, 28672, 28677, n::MonitorMark},
    {nullptr, 0, Str::VersionLine, kText, WIDGET_TYPE::ValueLabel, 28672, 28678, n::VersionLine},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::SetupPageContainer, 28672, 28695, n::PageFrame},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::HorizontalList, 28695, 28696, n::Tabs},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::PageContainer, 28695, 28698, n::FormArea},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::StateImage, 28695, 28702, n::HelpDivider},
    {nullptr, 0, 0, kText, WIDGET_TYPE::ValueLabel, 28695, 28703, n::Help},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::PageContainer, 28672, 28679, n::TopLeft},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::PageContainer, 28679, 28680, n::ClockFrame},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::Clock, 28680, 28681, n::Clock},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::StateImage, 28679, 28682, n::ClockMark},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::StateImage, 28679, 28683, n::TopDivider},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::HorizontalList, 28679, 28684, n::TopButtons},
    {nullptr, 0, Str::LanguageButton, kText, WIDGET_TYPE::Button, 28684, 28690, n::Language},
    {nullptr, 0, Str::FavoritesButton, kText, WIDGET_TYPE::Button, 28684, 28687, n::Favorites},
    {nullptr, 0, Str::FanButton, kText, WIDGET_TYPE::Button, 28684, 28691, n::Fan},
    {nullptr, 0, Str::HotKeysButton, kText, WIDGET_TYPE::Button, 28684, 28685, n::HotKeys},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::LayoutPanel, 28672, 28712, n::BottomButtons},
    {nullptr, 0, Str::LastModifiedButton, kText, WIDGET_TYPE::Button, 28712, 28715, n::LastModified},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::StateImage, 28712, 28716, n::BottomDivider},
    {nullptr, 0, Str::EasyModeButton, kText, WIDGET_TYPE::Button, 28712, 28717, n::EasyMode},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::StateImage, 28712, 28716, n::BottomDivider},
    {nullptr, 0, Str::FaqButton, kText, WIDGET_TYPE::Button, 28712, 28718, n::Faq},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::PageContainer, 28672, 28704, n::Monitor},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::LayoutPanel, 28704, 28705, n::MonitorBody},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::LayoutPanel, 28705, 28706, n::MonitorTitleBlock},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::StateImage, 28706, 28707, n::MonitorTitleIcon},
    {nullptr, 0, Str::MonitorTitle, kText, WIDGET_TYPE::ValueLabel, 28706, 28708, n::MonitorTitle},
};
constexpr UINTN kFrameRowCount = sizeof(kFrameRows) / sizeof(kFrameRows[0]);

UINT32 FrameKind(const PAGE_TABLE_ROW& row) {
  switch (row.rowId) {
    case 28672:
      return ITEM_FORM_PAGE_FRAME;
    case 28695:
    case 28698:
      return ITEM_FORM_PAGE;
    case 28696:
      return ITEM_ADVANCED_TAB;
    case 28681:
    case 28715:
    case 28717:
      return ITEM_TEXT_LINE;
    case 28685:
    case 28687:
    case 28690:
    case 28691:
    case 28718:
      return ITEM_HOVER_BUTTON;
    case 28704:
      return ITEM_INFO_PANEL;
    default:
      return row.stringId != 0 ? ITEM_TITLE_LINE : ITEM_NONE;
  }
}

// A press reports no pointer event; hovering reports one, which shows the tooltip.
void OnHotKeysTool(PAGE_ITEM* item, void* pointerEvent) {
  if (pointerEvent == nullptr) return ShowGeneralHelp();
  OnHotKeysButton(item, pointerEvent);
}

void OnLastModifiedTool(PAGE_ITEM* item, void*) { OpenLastModifiedDialog(item); }

// The buttons that report to their handlers, by node id.
constexpr BUTTON_HANDLER kButtonHandlers[] = {
    {n::Language, OnLanguageButton}, {n::Favorites, OnFavoritesButton},
    {n::Fan, OnFanButton},           {n::HotKeys, OnHotKeysTool},
    {n::Faq, OnFaqButton},           {n::LastModified, OnLastModifiedTool},
    {n::Clock, OnClockRow},          {n::EasyMode, OpenEasyModePage},
};

EFI_STATUS BuildAdvancedModePage() {
  PAGE_TABLE_ROW rows[kFrameRowCount + 1] = {};
  memcpy(rows, kFrameRows, sizeof(kFrameRows));
  UINTN count = kFrameRowCount;
  if (gSetupEntry.setupByte455 != 0) {
    const UINT32 key = kOptionalPictureRow;
    IgnoreStatus(RemovePageTableRow(rows, &count, &key));
  }
  PAGE_NODE* root = BuildNodeTree(rows, count, FrameKind, AdvancedModeAttributes().data());
  if (root == nullptr) return EFI_OUT_OF_RESOURCES;
  BindButtonHandlers(root, kButtonHandlers);
  // The root hears the page timer, Esc on a form page and every key that no row used: the
  // setup hot keys are reached through it.
  root->bindHandler = 1;
  // The frame reports each move of the focus among the form pages' rows: the row focused last
  // is the one a dialog gives the focus back to when it closes.
  if (PAGE_NODE* frame = FindNodeById(root, n::PageFrame)) frame->bindHandler = 1;
  gAdvancedMode.root = root;
  gFormPages.advancedRoot = root;
  return EFI_SUCCESS;
}

}  // namespace

// The engine's tables are made anew when a driver changes its forms: the menu page is looked
// up in the tables of the moment, never kept from the first build.
UINT16 RefreshMenuPage() {
  for (UINT32 i = 0; i < PageCount(); ++i) {
    const PAGE_RECORD* page = PageAt(i);
    if (page != nullptr && page->FormId == kMenuFormId && page->Handle != kRemovedFormSet)
      gAdvancedMode.menuPage = static_cast<UINT16>(i);
  }
  return gAdvancedMode.menuPage;
}

namespace {

bool IsTab(const PAGE_RECORD* page, UINT16 menuPage) {
  return page->Handle != kNoFormSet && page->FormId != kMenuFormId &&
         (page->ParentPage == menuPage || page->ParentPage == 0) && (page->Flags & PAGE_FLAG_NOT_A_TAB) == 0;
}

void OnTab(PAGE_ITEM* item, void* value);

PAGE_NODE* NewTab(const PAGE_RECORD* page) {
  auto* record = static_cast<TAB_RECORD*>(PoolAllocZero(sizeof(TAB_RECORD)));
  if (record == nullptr) return nullptr;
  record->formId = page->FormId;
  if (const PAGE_ID_RECORD* id = GetPageIdRecord(page->PageIdIndex)) record->formSet = id->FormSetGuid;
  record->handler = OnTab;
  record->showPage = page->PageNumber;
  record->ownPage = page->PageNumber;
  record->formId16 = page->FormId;
  record->parentPage = page->ParentPage;
  PAGE_NODE* node = NewItemNode(NewPageItem(ItemClass::FrontEnd, ITEM_FORM_LINK, record), WIDGET_TYPE::Button, n::Tab);
  if (node == nullptr) {
    IgnoreStatus(FreePoolAndClear(&record));
    return nullptr;
  }
  node->valueType = VALUE_TYPE::String;
  node->rowId = kTabRowId;
  node->bindHandler = 1;
  return node;
}

void BuildMenuTabRow() {
  PAGE_NODE* tabs = FindNodeById(gAdvancedMode.root, n::Tabs);
  if (tabs == nullptr) return;
  RefreshMenuPage();
  for (UINT32 i = 0; i < PageCount(); ++i) {
    const PAGE_RECORD* page = PageAt(i);
    if (page == nullptr || !IsTab(page, gAdvancedMode.menuPage)) continue;
    PAGE_NODE* tab = NewTab(page);
    if (tab == nullptr) return;
    AppendChildNode(tabs, tab);
  }
}

// The row's value cell: the engine cell that follows the prompt, read-outs passed over.
PAGE_NODE* ValueCellOf(PAGE_NODE* row) {
  for (PAGE_NODE* cell = row->firstChild != nullptr ? row->firstChild->nextSibling : nullptr; cell != nullptr;
       cell = cell->nextSibling) {
    if (HasItem(cell) && cell->item->kind == ITEM_VALUE_CELL) return cell;
  }
  return nullptr;
}

// A row that stands for an engine control; the back row is a control row of the front end's
// own, with no control behind it.
bool IsEngineRow(const PAGE_NODE* row) {
  return HasItem(row) && row->item->IsEngine() && row->item->kind == ITEM_CONTROL_ROW &&
         row->item->Control() != nullptr;
}

// The read-out cells a row already has, and the kind they were made for.
UINTN CountReadouts(const PAGE_NODE* row, UINT8* kind) {
  UINTN count = 0;
  for (const PAGE_NODE* cell = row->firstChild; cell != nullptr; cell = cell->nextSibling) {
    if (!HasItem(cell) || cell->item->kind != ITEM_BOARD_INFO_LINE) continue;
    *kind = static_cast<const READOUT_RECORD*>(cell->item->record)->argument;
    ++count;
  }
  // Cells of columns 0 to k were made for kind k; a lone wide cell holds its kind.
  if (count > 1) *kind = static_cast<UINT8>(count - 1);
  return count;
}

PAGE_NODE* NewReadoutCell(PAGE_NODE* row, const READOUT_CELL& cell, UINT16 promptId, UINT16 formId) {
  auto* record = static_cast<READOUT_RECORD*>(PoolAllocZero(sizeof(READOUT_RECORD)));
  if (record == nullptr) return nullptr;
  *record = {promptId, formId, cell.argument, row->item->Control()};
  PAGE_ITEM* item = NewPageItem(ItemClass::Engine, ITEM_BOARD_INFO_LINE, record);
  PAGE_NODE* node = item != nullptr ? NewItemNode(item, WIDGET_TYPE::LabeledImage, cell.nodeId) : nullptr;
  if (node == nullptr) {
    IgnoreStatus(FreePoolAndClear(&record));
    return nullptr;
  }
  node->valueType = VALUE_TYPE::String;
  node->item->refreshCountdown = kReadoutTicks;
  node->item->refreshReload = kReadoutTicks;
  return node;
}

// The board's live figures stand between a tuning row's prompt and its value; the prompt
// gives them its room. Whether a row has them is its control's own form's; the figures are
// read while the page they stand on (`shownOn`) is the one shown. Rows made again (a rebuilt
// list) keep the cells they have.
void AddLiveReadouts(PAGE_NODE* row, PAGE_NODE* prompt, UINT16 formId, UINT16 shownOn) {
  const CONTROL_RECORD* control = row->item->Control();
  if (prompt == nullptr || !HasLiveReadouts(formId, control->Type)) return;
  UINT8 kind = 0;
  if (CountReadouts(row, &kind) != 0) {
    prompt->nodeId = ReadoutPromptNodeId(prompt->nodeId, kind);
    return;
  }
  const UINT16 promptId = GetIfrPromptToken(control->OpcodeBytes());
  if (gBoardDataProvider.GetOcReadoutKind == nullptr || !gBoardDataProvider.GetOcReadoutKind(promptId, &kind)) return;
  READOUT_CELL cells[kMaxReadoutCells];
  const UINTN count = PlanReadouts(kind, cells);
  // The value cell goes back after the read-outs.
  PAGE_NODE* value = prompt->nextSibling;
  if (value != nullptr) RemoveChildNode(row, value);
  for (UINTN i = 0; i < count; ++i) {
    PAGE_NODE* cell = NewReadoutCell(row, cells[i], promptId, shownOn);
    if (cell == nullptr) break;
    AppendChildNode(row, cell);
  }
  if (value != nullptr) AppendChildNode(row, value);
  prompt->nodeId = ReadoutPromptNodeId(prompt->nodeId, kind);
}

// A favourite's row on the favourites tab is the row its control has on its own page: look,
// polling and live read-outs follow that page's form.
UINT16 RowFormId(const CONTROL_RECORD* control, UINT16 shownOn) {
  if (shownOn != kFavoritesFormId) return shownOn;
  const PAGE_RECORD* own = PageAt(control->PageNumber);
  return own != nullptr ? own->FormId : shownOn;
}

void RestyleRow(PAGE_NODE* row, UINT16 shownOn) {
  // The back row keeps its look and its place as the list's header.
  if (!IsEngineRow(row)) return;
  const CONTROL_RECORD* control = row->item->Control();
  const UINT16 formId = RowFormId(control, shownOn);
  const UINT8* op = control->OpcodeBytes();
  PAGE_NODE* prompt = row->firstChild;
  CHAR16* promptText = nullptr;
  if (control->Type == CONTROL_TYPE_TEXT && prompt != nullptr && HasItem(prompt)) {
    void* text = nullptr;
    UINT32 length = 0;
    BuildItemText(prompt->item, &text, &length);
    promptText = static_cast<CHAR16*>(text);
  }
  const CONTROL_ROW_STYLE style =
      StyleControlRow(control->Type, op != nullptr ? op[0] : 0, IsSeparatorPrompt(promptText), formId);
  IgnoreStatus(FreePoolAndClear(&promptText));
  row->nodeId = style.rowNodeId;
  if (prompt != nullptr) {
    prompt->nodeId = style.promptNodeId;
    prompt->widgetType = style.promptWidget;
    if (style.promptBinds) prompt->bindHandler = 1;
    PAGE_NODE* value = ValueCellOf(row);
    if (value != nullptr && style.valueNodeId != 0) value->nodeId = style.valueNodeId;
    if (value != nullptr && !style.valueCell) value->widgetType = WIDGET_TYPE::None;
    if (value != nullptr && IsPolledOneOf(formId, control->Type, control->Flags)) {
      value->item->refreshCountdown = kPolledOneOfTicks;
      value->item->refreshReload = kPolledOneOfTicks;
    }
    AddLiveReadouts(row, prompt, formId, shownOn);
  }
  if (style.linkArrow && FindNodeById(row, n::LinkArrow) == nullptr) {
    PAGE_NODE* arrow = NewItemNode(NewPageItem(ItemClass::Engine, ITEM_NONE, row->item->record),
                                   WIDGET_TYPE::StateImage, n::LinkArrow);
    if (arrow != nullptr) AppendChildNode(row, arrow);
  }
}

EFI_STATUS AddFormBackRow(PAGE_NODE* list, PAGE_RECORD* page);

// The rows of a generated list (boot options, drives, drivers) are made anew each time their
// page is shown; they get the Advanced Mode's look and buttons as the page's first rows did.
void RestyleRebuiltRows(PAGE_NODE* page) {
  if (page->pendingLevel != pending::kRebuild) return;
  PAGE_NODE* list = FindNodeById(page, n::ControlList);
  if (list == nullptr) return;
  for (PAGE_NODE* row = list->firstChild; row != nullptr; row = row->nextSibling) RestyleRow(row, page->item->formId);
  // The page keeps its rebuild level; only the list's nodes take their looks again.
  AttachNodeAttributes(list, FormPageAttributes().data());
}

// A record without question bytes (a check of the form, not a question) has nothing to show
// or store: its row goes.
void DropRowsWithoutQuestion(PAGE_NODE* list) {
  PAGE_NODE* row = list->firstChild;
  while (row != nullptr) {
    PAGE_NODE* next = row->nextSibling;
    if (HasItem(row) && row->item->IsEngine() && row->item->kind == ITEM_CONTROL_ROW &&
        (row->item->Control() == nullptr || row->item->Control()->OpcodeBytes() == nullptr)) {
      RemoveChildNode(list, row);
      FreeNodeTree(&row);
    }
    row = next;
  }
}

bool SkipPage(const PAGE_RECORD* page) {
  if (page->Handle == kNoFormSet || page->Handle == kRemovedFormSet) return true;
  if (page->FormId == kSkippedFormId || page->FormId == kMenuFormId) return true;
  return IsUnrequestedBootFlowPage(page);
}

// The model walks every form page (leaving an engine form, the first tab as a fall-back start)
// through this list; the pages built at entry are also the fixed ones.
bool ListFormPage(PAGE_NODE*** pages, UINT32* count, PAGE_NODE* page) {
  void* grown = ResizePoolBuffer(*pages, *count * sizeof(PAGE_NODE*), (*count + 1) * sizeof(PAGE_NODE*));
  if (grown == nullptr) return false;
  *pages = static_cast<PAGE_NODE**>(grown);
  (*pages)[(*count)++] = page;
  return true;
}

bool gBuildingEntryPages = false;

EFI_STATUS BuildFormPage(PAGE_RECORD* page) {
  PAGE_NODE* area = FindNodeById(gAdvancedMode.root, n::FormArea);
  if (area == nullptr) return EFI_NOT_FOUND;
  PAGE_ITEM* pageItem = NewPageItem(ItemClass::Engine, ITEM_FORM_PAGE, page);
  PAGE_NODE* formPage = NewItemNode(pageItem, WIDGET_TYPE::PageContainer, n::FormPage);
  if (formPage == nullptr) return EFI_OUT_OF_RESOURCES;
  formPage->item->enginePageId = page->PageNumber;
  formPage->item->formId = page->FormId;
  PAGE_NODE* title = NewItemNode(NewFrontEndItem(ITEM_NONE), WIDGET_TYPE::StateImage, n::FormTitle);
  PAGE_NODE* list =
      NewItemNode(NewPageItem(ItemClass::Engine, ITEM_CONTROL_LIST, page), WIDGET_TYPE::VerticalList, n::ControlList);
  if (title == nullptr || list == nullptr) {
    PAGE_NODE* nodes[] = {formPage, title, list};
    for (PAGE_NODE* node : nodes) {
      FreeNodeTree(&node);
    }
    return EFI_OUT_OF_RESOURCES;
  }
  list->rowId = kControlListRowId;
  AppendChildNode(area, formPage);
  AppendChildNode(formPage, title);
  AppendChildNode(formPage, list);
  if (page->ParentPage != 0 && page->ParentPage != RefreshMenuPage()) IgnoreStatus(AddFormBackRow(list, page));
  BuildPageControlRows(list, page);
  if (page->FormId == kFavoritesFormId) AppendFavoriteRows(list);
  DropRowsWithoutQuestion(list);
  for (PAGE_NODE* row = list->firstChild; row != nullptr; row = row->nextSibling) RestyleRow(row, page->FormId);
  AttachNodeAttributes(formPage, FormPageAttributes().data());
  if (!ListFormPage(&gFormPages.dynamicPages, &gFormPages.dynamicPageCount, formPage)) return EFI_OUT_OF_RESOURCES;
  if (gBuildingEntryPages)
    IgnoreStatus(ListFormPage(&gFormPages.fixedPages, &gFormPages.fixedPageCount, formPage) ? EFI_SUCCESS
                                                                                            : EFI_OUT_OF_RESOURCES);
  return EFI_SUCCESS;
}

void OnBack(PAGE_ITEM* item, void* value);

EFI_STATUS AddFormBackRow(PAGE_NODE* list, PAGE_RECORD* page) {
  PAGE_NODE* row = NewItemNode(NewFrontEndItem(ITEM_CONTROL_ROW), WIDGET_TYPE::LayoutPanel, n::BackRow);
  PAGE_NODE* arrow = NewItemNode(NewFrontEndItem(ITEM_NONE), WIDGET_TYPE::StateImage, n::BackArrow);
  PAGE_NODE* button = NewItemNode(NewFrontEndItem(ITEM_FORM_TITLE_PATH), WIDGET_TYPE::Button, n::BackButton);
  if (row == nullptr || arrow == nullptr || button == nullptr) {
    PAGE_NODE* nodes[] = {row, arrow, button};
    for (PAGE_NODE* node : nodes) {
      FreeNodeTree(&node);
    }
    return EFI_OUT_OF_RESOURCES;
  }
  ITEM_RECORD* cells = button->item->Cells();
  cells->cell0 = page->PageNumber;
  cells->cell1 = page->ParentPage;
  cells->notifyHandler = OnBack;
  button->valueType = VALUE_TYPE::String;
  button->bindHandler = 1;
  AppendChildNode(list, row);
  AppendChildNode(row, arrow);
  AppendChildNode(row, button);
  return EFI_SUCCESS;
}

void OnBack(PAGE_ITEM* item, void*) {
  gAdvancedMode.backFlag = 1;
  if (gFormPages.fromFavorites && gFormPages.favoritesDepth == 1) {
    if (PAGE_NODE* favorites = FindFormPageById(kFavoritesFormId)) {
      GoToFormPageIndex(favorites->item->enginePageId);
      return;
    }
  }
  GoToFormPageIndex(static_cast<UINT16>(item->Cells()->cell1));
}

// The favourites tab starts a walk whose way back leads to it. Its rows follow the list when
// the list changed since they were made, and the tab then shows them rather than the page last
// reached from them.
void ShowFavoritesTab(TAB_RECORD* record) {
  gFormPages.fromFavorites = true;
  gAdvancedMode.backFlag = 2;
  PAGE_NODE* favorites = FindFormPageById(kFavoritesFormId);
  if (favorites != nullptr && RefreshFavoriteRows(FindNodeById(favorites, n::ControlList), RestyleRow)) {
    gFormPages.favoritesDepth = 0;
    record->showPage = favorites->item->enginePageId;
  }
  GoToFormPageIndex(static_cast<UINT16>(record->showPage));
}

void OnTab(PAGE_ITEM* item, void*) {
  auto* record = static_cast<TAB_RECORD*>(item->record);
  StopFormPageSlides();
  const UINT16 shownFormId = gAdvancedMode.currentFormId;
  if (record->formId == kFavoritesFormId) {
    ShowFavoritesTab(record);
  } else {
    gFormPages.fromFavorites = false;
    GoToFormPageIndex(static_cast<UINT16>(record->showPage));
  }
  // The tabs chosen at entry come up in place; "Setup" byte 440 turns the slides off.
  if (IsSetupFlagClear() && !gAdvancedMode.initialTab && gAdvancedMode.currentFormId != shownFormId) SlideFormPages();
  gAdvancedMode.lastNavigationItem = item;
}

void FocusFirstOf(PAGE_NODE* page) {
  CRenderNode* render = page->RenderNode();
  if (render == nullptr || render->GetFirstChild() == nullptr) return;
  if (CRenderNode* focus = render->FindNextFocusable(render->GetFirstChild())) CUISystem::Instance()->SetFocus(focus);
}

bool IsRememberedControl(const CONTROL_RECORD* control, const REMEMBERED_CONTROL& remembered) {
  return control->ScopedOpcodeCount == remembered.firstId && control->Reserved34 == remembered.secondId;
}

PAGE_NODE* FirstControlRow(PAGE_NODE* page) {
  PAGE_NODE* list = FindControlListNode(page);
  PAGE_NODE* row = list != nullptr ? list->firstChild : nullptr;
  if (row != nullptr && row->nodeId == cell_id::kListHeader) row = row->nextSibling;
  return row;
}

// The shown page remembers the row whose help the focus brought up.
void RememberHelpRow(const PAGE_ITEM* item) {
  PAGE_NODE* page = gFormPages.currentControlList;
  if (page == nullptr || !HasItem(page) || item->Control() == nullptr) return;
  REMEMBERED_CONTROL remembered = {item->Control()->ScopedOpcodeCount, item->Control()->Reserved34, 0, true};
  for (PAGE_NODE* row = FirstControlRow(page); row != nullptr; row = row->nextSibling) {
    if (!IsEngineRow(row)) continue;
    if (row->item == item) {
      page->item->remembered = remembered;
      return;
    }
    if (IsRememberedControl(row->item->Control(), remembered)) ++remembered.place;
  }
}

// The focus target of the row the page remembers, or null when the page remembers none or
// its rows no longer have it.
CRenderNode* FindRememberedControl(PAGE_NODE* page) {
  const REMEMBERED_CONTROL& remembered = page->item->remembered;
  if (!remembered.valid) return nullptr;
  UINT16 place = 0;
  for (PAGE_NODE* row = FirstControlRow(page); row != nullptr; row = row->nextSibling) {
    if (!IsEngineRow(row) || !IsRememberedControl(row->item->Control(), remembered)) continue;
    if (place++ != remembered.place) continue;
    CRenderNode* render = row->RenderNode();
    return render != nullptr ? render->FindNextFocusable(render) : nullptr;
  }
  return nullptr;
}

// Rows made anew took the focus with them: it goes back to the row the page remembers, and
// the list that holds it scrolls it into view.
bool RestoreRememberedFocus(PAGE_NODE* page) {
  CRenderNode* focus = FindRememberedControl(page);
  if (focus == nullptr) return false;
  FocusInSight(focus);
  return true;
}

// The tab strip marks the tab the shown page belongs to, however the page was reached (a
// link, a favourite, a step back), and Left and Right go on from that tab.
void MarkShownTab(PAGE_NODE* tab) {
  PAGE_NODE* tabs = FindNodeById(gAdvancedMode.root, n::Tabs);
  CRenderNode* strip = tabs != nullptr ? tabs->RenderNode() : nullptr;
  CRenderNode* render = tab != nullptr ? tab->RenderNode() : nullptr;
  if (strip == nullptr || render == nullptr || strip->GetLinkedNode() == render) return;
  strip->SetLinkedNode(render);
  strip->HighlightFirstLinked();
}

// A form page whose engine page has gone (its form set withdrawn, or its number given to another
// form) stands for nothing.
bool StandsForNothing(const PAGE_NODE* page) {
  const PAGE_RECORD* record = HasItem(page) ? page->item->Page() : nullptr;
  return record == nullptr || record->Handle == kNoFormSet || record->Handle == kRemovedFormSet;
}

void DropListedPage(PAGE_NODE** pages, UINT32* count, const PAGE_NODE* page) {
  UINT32 kept = 0;
  for (UINT32 i = 0; i < *count; ++i) {
    if (pages[i] != page) pages[kept++] = pages[i];
  }
  *count = kept;
}

// Nothing may name the page once it is freed: the lists, the pages shown before, the focus and
// navigation items inside it, and the tabs that would show it again.
void ForgetFormPage(PAGE_NODE* page) {
  DropListedPage(gFormPages.dynamicPages, &gFormPages.dynamicPageCount, page);
  DropListedPage(gFormPages.fixedPages, &gFormPages.fixedPageCount, page);
  if (gFormPages.currentControlList == page) gFormPages.currentControlList = nullptr;
  if (gAdvancedMode.previousPage == page) gAdvancedMode.previousPage = nullptr;
  if (gFormPages.focusItem != nullptr && FindNodeByItem(gFormPages.focusItem, page) != nullptr)
    gFormPages.focusItem = nullptr;
  if (gAdvancedMode.lastNavigationItem != nullptr && FindNodeByItem(gAdvancedMode.lastNavigationItem, page) != nullptr)
    gAdvancedMode.lastNavigationItem = nullptr;
  PAGE_NODE* tabs = FindNodeById(gAdvancedMode.root, n::Tabs);
  for (PAGE_NODE* tab = tabs != nullptr ? tabs->firstChild : nullptr; tab != nullptr; tab = tab->nextSibling) {
    if (!HasItem(tab) || tab->item->kind != ITEM_FORM_LINK) continue;
    auto* record = static_cast<TAB_RECORD*>(tab->item->record);
    if (record->showPage == page->item->enginePageId) record->showPage = record->ownPage;
  }
}

// The form pages that stand for nothing leave the tree and are freed; freeing a tree clears
// the holds on its nodes. The page about to be shown, and one the screen or the bridge still
// shows on its own, wait for a later visit.
void ReleaseRemovedFormPages(const PAGE_NODE* keep) {
  PAGE_NODE* area = FindNodeById(gAdvancedMode.root, n::FormArea);
  if (area == nullptr) return;
  for (PAGE_NODE* page = area->firstChild; page != nullptr;) {
    PAGE_NODE* next = page->nextSibling;
    if (page->nodeId == n::FormPage && page != keep && page != CurrentPage() && page != gFormPages.currentFormPage &&
        StandsForNothing(page)) {
      ForgetFormPage(page);
      DetachNodeWidget(page);
      RemoveChildNode(area, page);
      FreeNodeTree(&page);
    }
    page = next;
  }
}

}  // namespace

EFI_STATUS InitAdvancedMode() {
  // The session before this one left its frame and form pages (their widgets went with it).
  FreeNodeTree(&gAdvancedMode.root);
  gAdvancedMode = ADVANCED_MODE_STATE{};
  // A walk from the favourites tab ends with the run it was taken in.
  gFormPages.fromFavorites = false;
  gFormPages.favoritesDepth = 0;
  gSetupEntry.startPageId = kStartFormId;
  IgnoreStatus(FreePoolAndClear(&gFormPages.dynamicPages));
  IgnoreStatus(FreePoolAndClear(&gFormPages.fixedPages));
  gFormPages.dynamicPageCount = 0;
  gFormPages.fixedPageCount = 0;
  RETURN_IF_ERROR(BuildAdvancedModePage());
  BuildMenuTabRow();
  BuildHardwareMonitorPanel(gAdvancedMode.root);
  BuildFaqPanels();
  LoadFavorites();
  // The tabs and the monitor's sections came after the frame's attributes.
  AttachNodeAttributes(gAdvancedMode.root, AdvancedModeAttributes().data());
  gBuildingEntryPages = true;
  for (UINT16 formId : kEarlyForms) {
    PAGE_RECORD* page = nullptr;
    if (!EFI_ERROR(FindPageByFormId(formId, &page)) && page != nullptr &&
        FindFormPageNode(page->PageNumber) == nullptr) {
      BuildFormPages(page->PageNumber, page->PageNumber + 1U);
    }
  }
  gBuildingEntryPages = false;
  gAdvancedMode.backFlag = 0;
  return EFI_SUCCESS;
}

void BuildFormPages(UINT32 first, UINT32 end) {
  for (UINT32 i = first; i < end && i < PageCount(); ++i) {
    PAGE_RECORD* page = PageAt(i);
    if (page == nullptr || SkipPage(page)) continue;
    // A page that cannot be built stops this call; the pages built so far stay.
    if (EFI_ERROR(BuildFormPage(page))) return;
  }
}

PAGE_NODE* FindFormPageNode(UINT16 pageNumber) {
  PAGE_NODE* area = FindNodeById(gAdvancedMode.root, n::FormArea);
  if (area == nullptr) return nullptr;
  for (PAGE_NODE* page = area->firstChild; page != nullptr; page = page->nextSibling) {
    if (page->nodeId != n::FormPage || !HasItem(page)) continue;
    if (StandsForNothing(page)) continue;
    if (page->item->enginePageId == pageNumber) return page;
  }
  return nullptr;
}

PAGE_NODE* FindFormPageById(UINT32 formId) {
  PAGE_NODE* area = FindNodeById(gAdvancedMode.root, n::FormArea);
  if (area == nullptr) return nullptr;
  for (PAGE_NODE* page = area->firstChild; page != nullptr; page = page->nextSibling) {
    if (page->nodeId == n::FormPage && HasItem(page) && page->item->formId == formId) return page;
  }
  return nullptr;
}

void HideFormPages() {
  PAGE_NODE* area = FindNodeById(gAdvancedMode.root, n::FormArea);
  if (area == nullptr) return;
  for (PAGE_NODE* page = area->firstChild; page != nullptr; page = page->nextSibling) {
    if (CRenderNode* render = page->RenderNode()) render->SetVisible(false);
  }
}

PAGE_NODE* SelectFormTab(UINT16 pageNumber) {
  PAGE_NODE* tabs = FindNodeById(gAdvancedMode.root, n::Tabs);
  if (tabs == nullptr) return nullptr;
  UINT16 formId = kFavoritesFormId;
  if (!gFormPages.fromFavorites) {
    const UINT16 menuPage = RefreshMenuPage();
    // Up through the parents to the page that hangs off the menu page (a bounded walk: a
    // parent loop in the engine's tables must not hold the screen).
    UINT16 at = pageNumber;
    for (UINT32 steps = 0; steps < PageCount(); ++steps) {
      const PAGE_RECORD* page = PageAt(at);
      if (page == nullptr) return nullptr;
      formId = page->FormId;
      if (page->ParentPage == menuPage || page->ParentPage == 0) break;
      at = page->ParentPage;
    }
  }
  for (PAGE_NODE* tab = tabs->firstChild; tab != nullptr; tab = tab->nextSibling) {
    if (!HasItem(tab) || tab->item->kind != ITEM_FORM_LINK) continue;
    auto* record = static_cast<TAB_RECORD*>(tab->item->record);
    if (record->formId16 != formId) continue;
    record->showPage = pageNumber;
    return tab;
  }
  return nullptr;
}

void GoToFormPageIndex(UINT16 pageNumber) {
  StopFormPageSlides();
  ReleaseRemovedFormPages(nullptr);
  PAGE_NODE* page = FindFormPageNode(pageNumber);
  if (page == nullptr) {
    BuildFormPages(pageNumber, pageNumber + 1U);
    page = FindFormPageNode(pageNumber);
  }
  if (page == nullptr) return;
  if (gFormPages.fromFavorites) {
    if (gAdvancedMode.backFlag == 0) ++gFormPages.favoritesDepth;
    if (gAdvancedMode.backFlag == 1 && gFormPages.favoritesDepth > 0) --gFormPages.favoritesDepth;
    gAdvancedMode.backFlag = 0;
  }
  GoToFormPageNode(page);
}

void GoToFormPageNode(PAGE_NODE* page) {
  if (page == nullptr || !HasItem(page) || gAdvancedMode.root == nullptr) return;
  ReleaseRemovedFormPages(page);
  HideFormPages();
  MarkShownTab(SelectFormTab(page->item->enginePageId));
  gFormPages.focusItem = page->item;
  gFormPages.currentEnginePage = page->item->enginePageId;
  // A page's live read-outs show only while it is the one shown: they have their text from
  // the page's first update on.
  gFormPages.shownAdvancedPageId = page->item->formId;
  MarkNodeTreeForRefresh(page);
  const bool rowsRebuilt = RebuildFormPage(page, page->item->Page());
  RestyleRebuiltRows(page);
  // The page comes up inside the root, which stays the page shown: a rebuilt row must not
  // empty the focus list of the frame's tabs and buttons.
  MarkPageFreshlyShown();
  if (page->widget == nullptr) {
    // Each row's new size would arrange the whole list again: the rows settle once, at the end.
    const ArrangeHold hold;
    CreateNodeWidgets(page);
    BindNodeWidgets(page, 1);
    BindNodeWidgets(page, 2);
  }
  ApplyNodeUpdates(gAdvancedMode.root);
  gAdvancedMode.previousPage = gFormPages.currentControlList;
  gFormPages.currentControlList = page;
  if (CRenderNode* render = page->RenderNode()) {
    render->SetVisible(true);
    render->BringToFront();
  }
  gAdvancedMode.currentFormId = page->item->formId;
  if (!rowsRebuilt || !RestoreRememberedFocus(page)) FocusFirstOf(page);
}

void SelectInitialTab(UINT32 formId) {
  if (!gAdvancedMode.initialTab) return;
  PAGE_NODE* tabs = FindNodeById(gAdvancedMode.root, n::Tabs);
  for (PAGE_NODE* tab = tabs != nullptr ? tabs->firstChild : nullptr; tab != nullptr; tab = tab->nextSibling) {
    if (!HasItem(tab) || tab->item->kind != ITEM_FORM_LINK) continue;
    if (static_cast<const TAB_RECORD*>(tab->item->record)->formId16 != formId) continue;
    if (CRenderNode* render = tab->RenderNode()) CUISystem::Instance()->SetFocus(render);
    (void)CDeferredUpdateList::Instance()->Flush();
    gAdvancedMode.initialTab = false;
    return;
  }
}

void ShowFormHelpText(PAGE_ITEM* item, void* value) {
  if (item == nullptr || !item->IsEngine()) return;
  if (value == nullptr) RememberHelpRow(item);
  PAGE_NODE* help = FindNodeById(gAdvancedMode.root, n::Help);
  if (help == nullptr || help->widget == nullptr) return;
  CHAR16* text = nullptr;
  if (value == nullptr) {
    const CONTROL_RECORD* control = item->Control();
    text = GetLocalizedString(reinterpret_cast<EFI_HII_HANDLE>(static_cast<UINTN>(control->Handle)),
                              control->HelpStringId, nullptr);
  }
  if (text == nullptr) text = static_cast<CHAR16*>(PoolAllocZero(sizeof(CHAR16)));
  if (text == nullptr) return;
  UINTN chars = 0;
  while (text[chars] != 0) ++chars;
  help->widget->SetValueType(VALUE_TYPE::String);
  // The widget owns the text from here.
  help->widget->SetValue(text, (chars + 1) * sizeof(CHAR16));
}

EFI_STATUS SetHiiStringFormatted(UINT16 id, const CHAR16* format, ...) {
  auto* buffer = static_cast<CHAR16*>(PoolAlloc(kFormatBufferChars * sizeof(CHAR16)));
  if (buffer == nullptr) return EFI_OUT_OF_RESOURCES;
  va_list arguments;
  va_start(arguments, format);
  FormatStringV(buffer, kFormatBufferChars, format, arguments);
  va_end(arguments);
  const EFI_STRING_ID set = SetHiiStringAllLanguages(EngineStringsHandle(), id, buffer);
  IgnoreStatus(FreePoolAndClear(&buffer));
  return set == id ? EFI_SUCCESS : EFI_DEVICE_ERROR;
}
