#include "frontend/pages/panels.h"

#include "engine/core/hii/hii_strings.h"
#include "engine/core/util/memory.h"
#include "frontend/layout/node_ids.h"
#include "frontend/layout/tables.h"
#include "frontend/model/attribute_sets.h"
#include "frontend/model/form_pages.h"
#include "frontend/model/refresh.h"
#include "frontend/model/widgets.h"
#include "frontend/pages/advanced_mode.h"
#include "frontend/pages/page_nodes.h"
#include "frontend/pages/panel_logic.h"
#include "string_ids.h"
#include "toolkit/runtime/ui_system.h"
#include "toolkit/text/text_label.h"
#include "toolkit/tree/component.h"
#include "toolkit/tree/compositor.h"
#include "toolkit/tree/render_node.h"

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
constexpr MONITOR_SECTION kSections[] = {
    {Str::MonitorCpu, kCpu, 5}, {Str::MonitorMemory, kMemory, 3}, {Str::MonitorVoltages, kVoltage, 3}};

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

bool BuildSection(PAGE_NODE* body, const MONITOR_SECTION& section) {
  PAGE_NODE* title = HolderNode(WIDGET_TYPE::LayoutPanel, n::MonitorTitleBlock);
  if (!AppendTo(body, title) || !AppendTo(title, TextNode(section.titleId, 0, n::SectionTitle))) return false;
  for (UINT32 i = 0; i < section.count; ++i) {
    // An odd last reading takes the whole line.
    const bool last = (section.count % 2) == 1 && i + 1 == section.count;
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
    tip->SendToBack();
    tip->RequestLayout();
    return;
  }
  CRenderNode* cursor = compositor->CursorNode();
  const INT32 x = cursor != nullptr ? cursor->GetAbsX() : 0;
  const INT32 y = cursor != nullptr ? cursor->GetAbsY() : 0;
  const TOOLTIP_PLACE place =
      PlaceTooltip(x, y, static_cast<INT32>(root->ScreenWidth()), static_cast<INT32>(root->ScreenHeight()), hotKeys);
  if (place.move) {
    tip->SetX(place.x);
    tip->SetY(place.y);
    tip->SetWidth(kTooltipWidth);
    tip->SetHeight(kTooltipHeight);
    tip->SetVisible(true);
    if (CHAR16* text = GetLocalizedString(EngineStringsHandle(), textId, nullptr)) {
      panel->SetText(text);
      IgnoreStatus(FreePoolAndClear(&text));
    }
  }
  tip->BringToFront();
}

PAGE_NODE* BuildFaqPanel(const PAGE_TABLE_ROW* rows, AttributeTable table) {
  PAGE_NODE* root = BuildNodeTree(
      rows, 5,
      [](const PAGE_TABLE_ROW& row) -> UINT32 {
        switch (row.rowId % 10000) {
          case 8719:
          case 5182:
            return ITEM_DIALOG_ROOT;
          case 8722:
          case 5185:
            return ITEM_TEXT_LINE;
          case 8723:
          case 5186:
            return ITEM_TITLE_LINE;
          default:
            return ITEM_NONE;
        }
      },
      table.data());
  return root;
}

constexpr PAGE_TABLE_ROW kFaqRows[] = {
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::DialogFrame, 0, 28719, n::FaqRoot},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::StateImage, 28719, 28720, n::FaqFrame},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::PageContainer, 28719, 28721, n::FaqBody},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::StateImage, 28721, 28722, n::FaqIcon},
    {nullptr, 0, Str::FaqText, VALUE_TYPE::String, WIDGET_TYPE::ValueLabel, 28721, 28723, n::FaqText},
};
constexpr PAGE_TABLE_ROW kEasyFaqRows[] = {
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::DialogFrame, 0, 45182, easy_faq_node::Root},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::StateImage, 45182, 45183, easy_faq_node::Frame},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::PageContainer, 45182, 45184, easy_faq_node::Body},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::StateImage, 45184, 45185, easy_faq_node::Icon},
    {nullptr, 0, Str::FaqText, VALUE_TYPE::String, WIDGET_TYPE::ValueLabel, 45184, 45186, easy_faq_node::Text},
};

}  // namespace

void BuildHardwareMonitorPanel(PAGE_NODE* root) {
  gRotation.Reset();
  PAGE_NODE* body = FindNodeById(root, n::MonitorBody);
  if (body == nullptr) return;
  bool first = true;
  for (const MONITOR_SECTION& section : kSections) {
    if (section.count == 0) continue;
    if (!first && !AppendTo(body, HolderNode(WIDGET_TYPE::StateImage, n::SectionDivider))) return;
    if (!BuildSection(body, section)) return;
    first = false;
  }
}

void RotateInfoPanel() {
  PAGE_NODE* panel = FindNodeById(gFormPages.advancedRoot, n::Monitor);
  if (panel == nullptr) return;
  const CInfoRotation::Step step = gRotation.Next();
  if (step.redraw) {
    MarkNodeTreeForRefresh(panel);
    panel->RaiseLevel(pending::kValue);
    ApplyNodeUpdates(panel);
  }
  // The readings come from the board's providers; until they answer, "N/A" stays.
  (void)step.entry;
}

void BuildFaqPanels() {
  gFaqPanel = BuildFaqPanel(kFaqRows, FaqPanelAttributes());
  gEasyModeFaqPanel = BuildFaqPanel(kEasyFaqRows, EasyModeFaqPanelAttributes());
}

void OnLanguageButton(PAGE_ITEM* item, void* pointerEvent) {
  if (pointerEvent != nullptr) ShowTooltip(pointerEvent, Str::LanguageTooltip, false);
}

void OnFavoritesButton(PAGE_ITEM* item, void* pointerEvent) {
  if (pointerEvent != nullptr) ShowTooltip(pointerEvent, Str::FavoritesTooltip, false);
}

void OnFanButton(PAGE_ITEM* item, void* pointerEvent) {
  if (pointerEvent != nullptr) ShowTooltip(pointerEvent, Str::FanTooltip, false);
}

void OnHotKeysButton(PAGE_ITEM* item, void* pointerEvent) {
  if (pointerEvent != nullptr) ShowTooltip(pointerEvent, Str::HotKeysTooltip, true);
}

void OnFaqButton(PAGE_ITEM* item, void* pointerEvent) {
  if (gFaqPanel == nullptr) return;
  CreateNodeWidgets(gFaqPanel);
  BindNodeWidgets(gFaqPanel, 1);
  MarkNodeTreeForRefresh(gFaqPanel);
  ApplyNodeUpdates(gFaqPanel);
  CRenderNode* render = gFaqPanel->RenderNode();
  if (pointerEvent == nullptr) {
    ShowPage(gFaqPanel, nullptr);
    ShowPage(gFormPages.advancedRoot, item);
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
