#include "frontend/pages/panels.h"
#include "frontend/favourites/favorites_page.h"

#include <string.h>

#include "engine/core/hii/hii_strings.h"
#include "engine/core/hii/languages.h"
#include "engine/core/util/memory.h"
#include "engine/core/util/strings.h"
#include "engine/core/values/value_cache.h"
#include "engine/forms/tables/tables.h"
#include "frontend/board/board_data.h"
#include "frontend/fanpage/fan_page.h"
#include "frontend/layout/look.h"
#include "frontend/layout/node_ids.h"
#include "frontend/layout/tables.h"
#include "frontend/layout/tooltip_look.h"
#include "frontend/model/attribute_sets.h"
#include "frontend/model/form_pages.h"
#include "frontend/model/page_node.h"
#include "frontend/model/refresh.h"
#include "frontend/model/widgets.h"
#include "frontend/pages/advanced_mode.h"
#include "frontend/pages/page_nodes.h"
#include "frontend/pages/panel_logic.h"
#include "frontend/session/pointer.h"
#include "platform/runtime/debug.h"
#include "string_ids.h"
#include "toolkit/runtime/ui_system.h"
#include "toolkit/text/text_label.h"
#include "toolkit/tree/component.h"
#include "toolkit/tree/compositor.h"
#include "toolkit/tree/render_node.h"
#include "toolkit/widgets/base/widget_host.h"

PAGE_NODE* gFaqPanel = nullptr;
PAGE_NODE* gEasyModeFaqPanel = nullptr;

namespace {

namespace n = advanced_node;

CInfoRotation gRotation;

struct MONITOR_ITEM {
  UINT32 readingId;
  UINT16 labelId;
  UINT16 valueId;
};
struct MONITOR_SECTION {
  UINT16 titleId;
  const MONITOR_ITEM* items;
  UINT32 count;
};
constexpr MONITOR_ITEM kCpu[] = {{0, Str::MonitorCpuFrequency, Str::MonitorCpuFrequencyValue},
                                 {4, Str::MonitorCpuTemperature, Str::MonitorCpuTemperatureValue},
                                 {1, Str::MonitorApuFrequency, Str::MonitorApuFrequencyValue},
                                 {2, Str::MonitorRatio, Str::MonitorRatioValue},
                                 {3, Str::MonitorCoreVoltage, Str::MonitorCoreVoltageValue}};
constexpr MONITOR_ITEM kMemory[] = {{7, Str::MonitorMemoryFrequency, Str::MonitorMemoryFrequencyValue},
                                    {8, Str::MonitorMemoryVoltage, Str::MonitorMemoryVoltageValue},
                                    {10, Str::MonitorMemoryCapacity, Str::MonitorMemoryCapacityValue}};
constexpr MONITOR_ITEM kVoltage[] = {{11, Str::MonitorVoltage12, Str::MonitorVoltage12Value},
                                     {12, Str::MonitorVoltage5, Str::MonitorVoltage5Value},
                                     {13, Str::MonitorVoltage33, Str::MonitorVoltage33Value}};
constexpr MONITOR_SECTION kSections[] = {{Str::MonitorCpu, kCpu, sizeof(kCpu) / sizeof(kCpu[0])},
                                         {Str::MonitorMemory, kMemory, sizeof(kMemory) / sizeof(kMemory[0])},
                                         {Str::MonitorVoltages, kVoltage, sizeof(kVoltage) / sizeof(kVoltage[0])}};

// The board decides how many readings of each section it shows; a section never shows more
// than it has labels for.
UINT32 ShownCount(UINTN section) {
  const UINT64 counts[] = {gBoardDataProvider.AdvancedPanelCountA, gBoardDataProvider.AdvancedPanelCountB,
                           gBoardDataProvider.AdvancedPanelCountC};
  const UINT64 wanted = counts[section];
  return wanted < kSections[section].count ? static_cast<UINT32>(wanted) : kSections[section].count;
}

PAGE_NODE* TextNode(UINT16 stringId, UINT32 readingId, UINT32 nodeId) {
  PAGE_NODE* node = NewItemNode(NewFrontEndItem(ITEM_TITLE_LINE), WIDGET_TYPE::ValueLabel, nodeId);
  if (node == nullptr) return nullptr;
  node->item->Cells()->cell0 = stringId;
  node->item->Cells()->cell1 = readingId;
  node->valueType = VALUE_TYPE::String;
  node->dataKind = DataKind::TextLimits;
  return node;
}

PAGE_NODE* HolderNode(WIDGET_TYPE widget, UINT32 nodeId) {
  return NewItemNode(NewFrontEndItem(ITEM_NONE), widget, nodeId);
}

bool AppendTo(PAGE_NODE* parent, PAGE_NODE* child) {
  if (child == nullptr) return false;
  AppendChildNode(parent, child);
  return true;
}

bool BuildSection(PAGE_NODE* body, const MONITOR_SECTION& section, UINT32 count) {
  PAGE_NODE* title = HolderNode(WIDGET_TYPE::LayoutPanel, n::MonitorTitleBlock);
  if (!AppendTo(body, title) || !AppendTo(title, TextNode(section.titleId, 0, n::SectionTitle))) return false;
  for (UINT32 i = 0; i < count; ++i) {
    // An odd last reading takes the whole line.
    const bool last = (count % 2) == 1 && i + 1 == count;
    const MONITOR_ITEM& reading = section.items[i];
    PAGE_NODE* block = HolderNode(WIDGET_TYPE::LayoutPanel, last ? n::ReadingLast : n::Reading);
    if (!AppendTo(body, block)) return false;
    if (!AppendTo(block, TextNode(reading.labelId, reading.readingId, last ? n::ReadingLabelLast : n::ReadingLabel)) ||
        !AppendTo(block, TextNode(reading.valueId, reading.readingId, last ? n::ReadingValueLast : n::ReadingValue))) {
      return false;
    }
  }
  return true;
}

void ShowTooltip(void* pointerEvent, UINT16 textId, bool hotKeys) {
  CRootComponent* root = CRootComponent::Instance();
  CDirtyRegionManager* compositor = CDirtyRegionManager::Instance();
  CRenderNode* tip = compositor->TooltipNode();
  CLabelPanel* panel = root->Tooltip();
  if (tip == nullptr || panel == nullptr) return;
  const UINT8 event = *static_cast<const UINT8*>(pointerEvent);
  if (event != 0) {
    compositor->HideTooltip();
    return;
  }
  CRenderNode* cursor = compositor->CursorNode();
  const INT32 x = cursor != nullptr ? cursor->GetAbsX() : 0;
  const INT32 y = cursor != nullptr ? cursor->GetAbsY() : 0;
  const TOOLTIP_PLACE place =
      PlaceTooltip(x, y, static_cast<INT32>(root->ScreenWidth()), static_cast<INT32>(root->ScreenHeight()), hotKeys);
  if (place.move) {
    ShowTooltipAt(tip, panel, place.x, place.y, kTooltipWidth, kTooltipHeight);
    if (CHAR16* text = GetLocalizedString(EngineStringsHandle(), textId, nullptr)) {
      panel->SetText(text);
      IgnoreStatus(FreePoolAndClear(&text));
    }
  }
  tip->BringToFront();
}

// The rows of a FAQ panel; its root, its picture and its text take item kinds of their own.
struct FAQ_ROWS {
  UINT32 root;
  UINT32 frame;
  UINT32 body;
  UINT32 picture;
  UINT32 text;
};
constexpr FAQ_ROWS kFaqRowIds = {28719, 28720, 28721, 28722, 28723};
constexpr FAQ_ROWS kEasyFaqRowIds = {45182, 45183, 45184, 45185, 45186};

template <const FAQ_ROWS& kIds>
UINT32 FaqRowKind(const PAGE_TABLE_ROW& row) {
  if (row.rowId == kIds.root) return ITEM_DIALOG_ROOT;
  if (row.rowId == kIds.picture) return ITEM_TEXT_LINE;
  if (row.rowId == kIds.text) return ITEM_TITLE_LINE;
  return ITEM_NONE;
}

constexpr PAGE_TABLE_ROW kFaqRows[] = {
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::DialogFrame, 0, kFaqRowIds.root, n::FaqRoot},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::StateImage, kFaqRowIds.root, kFaqRowIds.frame, n::FaqFrame},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::PageContainer, kFaqRowIds.root, kFaqRowIds.body, n::FaqBody},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::StateImage, kFaqRowIds.body, kFaqRowIds.picture, n::FaqIcon},
    {nullptr, 0, Str::FaqText, VALUE_TYPE::String, WIDGET_TYPE::ValueLabel, kFaqRowIds.body, kFaqRowIds.text,
     n::FaqText},
};
constexpr PAGE_TABLE_ROW kEasyFaqRows[] = {
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::DialogFrame, 0, kEasyFaqRowIds.root, easy_faq_node::Root},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::StateImage, kEasyFaqRowIds.root, kEasyFaqRowIds.frame,
     easy_faq_node::Frame},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::PageContainer, kEasyFaqRowIds.root, kEasyFaqRowIds.body,
     easy_faq_node::Body},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::StateImage, kEasyFaqRowIds.body, kEasyFaqRowIds.picture,
     easy_faq_node::Icon},
    {nullptr, 0, Str::FaqText, VALUE_TYPE::String, WIDGET_TYPE::ValueLabel, kEasyFaqRowIds.body, kEasyFaqRowIds.text,
     easy_faq_node::Text},
};

// The language popup: a list of the engine's languages under a frameless root. The lines point
// at the engine's names; the option list shows 255 rows at most.
constexpr UINT16 kMaxLanguageLines = 255;
struct LANGUAGE_POPUP {
  PAGE_NODE* root = nullptr;
  CHAR16* lines[kMaxLanguageLines] = {};
};
LANGUAGE_POPUP gLanguagePopup;

constexpr UINT32 kLanguageRootRow = 1;
constexpr PAGE_TABLE_ROW kLanguageRows[] = {
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::PageContainer, 0, kLanguageRootRow, language_node::Root},
    {nullptr, 0, 0, VALUE_TYPE::Text, WIDGET_TYPE::OptionList, kLanguageRootRow, 2, language_node::List},
};

UINT32 LanguageRowKind(const PAGE_TABLE_ROW& row) {
  return row.rowId == kLanguageRootRow ? ITEM_DIALOG_ROOT : ITEM_LANGUAGE_SELECTOR;
}

void FreeLanguagePopup() {
  if (gLanguagePopup.root == nullptr) return;
  CUISystem* ui = CUISystem::Instance();
  ui->ClearFocusables();
  ui->ResetPointerHover();
  DetachNodeWidget(gLanguagePopup.root);
  FreeNodeTree(&gLanguagePopup.root);
}

// The line of the language whose code the language slot holds; 0 when none does or the slot
// cannot be read.
UINT16 LineOfCachedLanguage() {
  UINTN size = 0;
  auto* cached = static_cast<CHAR8*>(GetCachedVariableCopy(slot::kPlatformLanguage, &size));
  if (cached == nullptr) return 0;
  UINTN length = 0;
  while (length < size && cached[length] != 0) ++length;
  UINT16 line = 0;
  for (UINTN i = 0; i < gLanguageCount; ++i) {
    const CHAR8* code = gLanguageList[i].Code;
    if (code != nullptr && AsciiStringLength(code) == length && memcmp(code, cached, length) == 0) {
      line = static_cast<UINT16>(i);
      break;
    }
  }
  IgnoreStatus(FreePoolAndClear(&cached));
  return line;
}

void FillLanguageLines(PAGE_ITEM* item, UINT16* selected) {
  const UINT16 count = static_cast<UINT16>(gLanguageCount < kMaxLanguageLines ? gLanguageCount : kMaxLanguageLines);
  for (UINT16 i = 0; i < count; ++i) {
    const LANGUAGE_ENTRY& language = gLanguageList[i];
    const CHAR16* name = language.Name != nullptr ? language.Name : language.WideCode;
    gLanguagePopup.lines[i] = const_cast<CHAR16*>(name != nullptr ? name : u"");
  }
  item->Cells()->SetOptionStrings(gLanguagePopup.lines, count);
  *selected = LineOfCachedLanguage();
  if (*selected >= count) *selected = 0;
  DebugPrint("setup: language list of %u, line %u selected\n", static_cast<UINT32>(count),
             static_cast<UINT32>(*selected));
}

// The engine's strings follow the language slot: the code it now holds becomes the current one.
// True when that changed the language.
bool AdoptCachedLanguage() {
  if (VariableCount() <= 1) return false;
  UINTN size = 0;
  auto* cached = static_cast<CHAR8*>(GetCachedVariableCopy(slot::kPlatformLanguage, &size));
  if (cached == nullptr) return false;
  CHAR8 code[kLanguageCodeSize] = {};
  memcpy(code, cached, size < sizeof(code) - 1 ? size : sizeof(code) - 1);
  IgnoreStatus(FreePoolAndClear(&cached));
  DebugPrint("setup: language %s chosen\n", code);
  if (memcmp(code, gCurrentLanguage, sizeof(code)) == 0) return false;
  memcpy(gCurrentLanguage, code, sizeof(code));
  // Other drivers' strings are looked up in the stored language, which was just written.
  (void)GetPlatformLanguage(TRUE);
  return true;
}

void RetextCurrentPage() {
  RefreshEnginePages();
  if (PAGE_NODE* page = gFormPages.currentFormPage) {
    MarkNodeTreeForRefresh(page);
    ApplyNodeUpdates(page);
  }
}

void ChooseLanguage(UINT16 line) {
  // The first write goes through to "PlatformLang" at once; the second leaves the cache holding
  // the same code without counting as an edit of the page's settings.
  IgnoreStatus(WriteCachedValue(slot::kPlatformLanguage, 0, sizeof(line), &line));
  IgnoreStatus(WriteCachedValueSilently(slot::kPlatformLanguage, 0, sizeof(line), &line));
  (void)AdoptCachedLanguage();
  PAGE_NODE* page = gFormPages.currentFormPage;
  if (page == nullptr) return;
  const PAGE_ITEM* focus =
      page == gFormPages.advancedRoot ? FrontEndPages().AdvancedModeNavigationFocus() : gFormPages.focusItem;
  ShowPage(page, focus);
  RetextCurrentPage();
}

// Drops the popup below the button of the given node on the given page.
void OpenLanguagePopupBelow(PAGE_ITEM* item, void* pointerEvent, PAGE_NODE* page, UINT32 buttonId) {
  if (pointerEvent != nullptr) {
    // While the list is open under the pointer, the button's tip would stand over it.
    const bool entered = *static_cast<const UINT8*>(pointerEvent) == 0;
    if (entered && gLanguagePopup.root != nullptr && CurrentPage() == gLanguagePopup.root) return;
    return ShowTooltip(pointerEvent, Str::LanguageTooltip, false);
  }
  // The button's tip would stand over the list.
  CDirtyRegionManager::Instance()->HideTooltip();
  gFormPages.focusItem = item;
  ShowLanguagePopup();
  PAGE_NODE* button = FindNodeById(page, buttonId);
  CRenderNode* anchor = button != nullptr ? button->RenderNode() : nullptr;
  CRenderNode* popup = gLanguagePopup.root != nullptr ? gLanguagePopup.root->RenderNode() : nullptr;
  if (anchor == nullptr || popup == nullptr) return;
  popup->SetX(anchor->GetAbsX());
  popup->SetY(anchor->GetAbsY() + anchor->GetHeight() + 3);
}

// A reading the board cannot give keeps the text it had ("N/A" at first).
void RefreshReading(const ROTATION_ENTRY& entry) {
  CHAR16* text = nullptr;
  UINT64 value = 0;
  if (EFI_ERROR(gBoardDataProvider.FillMainInfoStrings(static_cast<INT32>(entry.readingId), &text, &value)) ||
      text == nullptr) {
    return;
  }
  IgnoreStatus(SetHiiStringFormatted(entry.valueId, u"%s", text));
  IgnoreStatus(FreePoolAndClear(&text));
}

}  // namespace

void BuildHardwareMonitorPanel(PAGE_NODE* root) {
  gRotation.Reset();
  // The turn redraws the panel only after its eleventh reading: without a first reading of
  // each, the panel would show "N/A" for its first twelve seconds.
  for (const ROTATION_ENTRY& entry : MonitorRotation()) RefreshReading(entry);
  // The panel's page timer reaches the handler only through a bound widget.
  if (PAGE_NODE* panel = FindNodeById(root, n::Monitor)) panel->bindHandler = 1;
  PAGE_NODE* body = FindNodeById(root, n::MonitorBody);
  if (body == nullptr) return;
  bool first = true;
  for (UINTN i = 0; i < sizeof(kSections) / sizeof(kSections[0]); ++i) {
    const UINT32 count = ShownCount(i);
    if (count == 0) continue;
    if (!first && !AppendTo(body, HolderNode(WIDGET_TYPE::StateImage, n::SectionDivider))) return;
    if (!BuildSection(body, kSections[i], count)) return;
    first = false;
  }
}

void RotateInfoPanel() {
  PAGE_NODE* panel = FindNodeById(gFormPages.advancedRoot, n::Monitor);
  if (panel == nullptr) return;
  // While the pointer device is busy the panel holds still.
  if (CSetupPointerDevice* pointer = SetupPointer(); pointer != nullptr && pointer->IsBusy()) return;
  const CInfoRotation::Step step = gRotation.Next();
  if (step.redraw) {
    MarkNodeTreeForRefresh(panel);
    panel->RaiseLevel(pending::kValue);
    ApplyNodeUpdates(panel);
  }
  RefreshReading(*step.entry);
}

void BuildFaqPanels() {
  // Every session builds them anew; the panels of the session before go first.
  FreeNodeTree(&gFaqPanel);
  FreeNodeTree(&gEasyModeFaqPanel);
  gFaqPanel = BuildNodeTree(kFaqRows, sizeof(kFaqRows) / sizeof(kFaqRows[0]), FaqRowKind<kFaqRowIds>,
                            FaqPanelAttributes().data());
  gEasyModeFaqPanel = BuildNodeTree(kEasyFaqRows, sizeof(kEasyFaqRows) / sizeof(kEasyFaqRows[0]),
                                    FaqRowKind<kEasyFaqRowIds>, EasyModeFaqPanelAttributes().data());
}

void OnLanguageButton(PAGE_ITEM* item, void* pointerEvent) {
  OpenLanguagePopupBelow(item, pointerEvent, gFormPages.advancedRoot, n::Language);
}

void OpenLanguagePopupEasyMode(PAGE_ITEM* item, void* pointerEvent) {
  OpenLanguagePopupBelow(item, pointerEvent, gFormPages.currentFormPage, language_node::EasyModeButton);
}

void ShowLanguagePopup() {
  FreeLanguagePopup();
  gLanguagePopup.root = BuildNodeTree(kLanguageRows, sizeof(kLanguageRows) / sizeof(kLanguageRows[0]), LanguageRowKind,
                                      LanguagePopupAttributes().data());
  if (gLanguagePopup.root == nullptr) return;
  gLanguagePopup.root->bindHandler = 1;
  gLanguagePopup.root->dataKind = DataKind::OptionList;
  PAGE_NODE* list = FindNodeById(gLanguagePopup.root, language_node::List);
  if (list != nullptr) {
    list->dataKind = DataKind::OptionList;
    list->item->Cells()->valueHandler = SetLanguageFromPopup;
    list->bindHandler = 1;
  }
  // The list takes the focus: the keys reach it at once, and it wears its own look from the start.
  ShowPage(gLanguagePopup.root, list != nullptr ? list->item : nullptr);
}

void SetLanguageFromPopup(PAGE_ITEM* listItem, void* request) {
  if (listItem == nullptr || request == nullptr) return;
  UINT16 line = 0;
  memcpy(&line, request, sizeof(line));
  if (line == 0xFFFF) {
    FillLanguageLines(listItem, &line);
    memcpy(request, &line, sizeof(line));
    return;
  }
  if (line >= gLanguageCount || line >= kMaxLanguageLines) return;
  ChooseLanguage(line);
}

bool FollowCachedLanguage() {
  if (!AdoptCachedLanguage()) return false;
  RetextCurrentPage();
  return true;
}

void OnFavoritesButton(PAGE_ITEM* item, void* pointerEvent) {
  if (pointerEvent == nullptr) return OpenFavoritesPage(item, nullptr);
  ShowTooltip(pointerEvent, Str::FavoritesTooltip, false);
}

void OnFanButton(PAGE_ITEM* item, void* pointerEvent) {
  if (pointerEvent == nullptr) return OpenFanPage(item, nullptr);
  ShowTooltip(pointerEvent, Str::FanTooltip, false);
}

void OnHotKeysButton(PAGE_ITEM* item, void* pointerEvent) {
  if (pointerEvent != nullptr) ShowTooltip(pointerEvent, Str::HotKeysTooltip, true);
}

namespace {

// Pressed, the note stands over the page, which keeps the focus on the button; hovered, the
// note comes to the front while the pointer is on the button (event 0) and goes when it leaves.
void ShowFaqNote(PAGE_NODE* note, PAGE_NODE* page, PAGE_ITEM* item, void* pointerEvent) {
  if (note == nullptr) return;
  CreateNodeWidgets(note);
  BindNodeWidgets(note, 1);
  MarkNodeTreeForRefresh(note);
  ApplyNodeUpdates(note);
  CRenderNode* render = note->RenderNode();
  if (pointerEvent == nullptr) {
    ShowPage(note, nullptr);
    ShowPage(page, item);
    if (render != nullptr) render->BringToFront();
    return;
  }
  if (render == nullptr) return;
  if (*static_cast<const UINT8*>(pointerEvent) == 0) {
    render->BringToFront();
  } else {
    render->SendToBack();
  }
}

}  // namespace

void OnFaqButton(PAGE_ITEM* item, void* pointerEvent) {
  ShowFaqNote(gFaqPanel, gFormPages.advancedRoot, item, pointerEvent);
}

void EasyModeShowPage(PAGE_ITEM* item, void* pointerEvent) {
  ShowFaqNote(gEasyModeFaqPanel, gFormPages.currentFormPage, item, pointerEvent);
}
