/*
 * Builds the fan page from a fixed table plus one tab and one chart for each fan, opens it and
 * answers its controls. Opening frees the former page, loads the fan data, builds the nodes,
 * creates their widgets and only then starts the charts, since a chart cannot be reached before
 * its widget exists. One shared state holds the node tree, the chart now shown and the records the
 * charts were built from. The handlers act on the shown chart, and changes to be programmed go
 * through ApplyFanCurve, which turns its points into fan units and passes them on.
 */
#include "frontend/fanpage/fan_page.h"

#include <string.h>

#include "engine/core/text/setup_hot_keys.h"
#include "engine/core/util/memory.h"
#include "frontend/fan/fan_data.h"
#include "frontend/fanpage/easy_mode_chart.h"
#include "frontend/fanpage/fan_curve_chart.h"
#include "frontend/fanpage/fan_page_layout.h"
#include "frontend/fanpage/fan_page_logic.h"
#include "frontend/fanpage/node_ids.h"
#include "frontend/model/attribute_sets.h"
#include "frontend/model/form_pages.h"
#include "frontend/model/refresh.h"
#include "frontend/model/widgets.h"
#include "frontend/pages/page_nodes.h"
#include "platform/runtime/debug.h"
#include "platform/runtime/services.h"
#include "string_ids.h"
#include "toolkit/runtime/ui_system.h"
#include "toolkit/tree/render_node.h"
#include "toolkit/widgets/buttons/action_button.h"

namespace {

namespace n = fan_node;

constexpr VALUE_TYPE kText = VALUE_TYPE::String;
// Numbers of the rows that have children. A child row names its parent in the column just before
// its own number, and the root row has 0 there.
constexpr UINT32 kRootRow = 40960;
constexpr UINT32 kSideRow = 40968;
constexpr UINT32 kTypeRow = 40972;
constexpr UINT32 kControlsRow = 40975;
constexpr UINT32 kProfilesRow = 40976;
constexpr UINT32 kActionsRow = 40985;

// The board's fans, in tab order.
struct FAN_TABLE_ROW {
  UINT32 readingIndex;
  UINT16 nameId;
  UINT32 kind;
};
// The position in this table is also the index into gActiveFanCurves and chartCurves, so the three
// must keep the same order and the table needs kFanCount rows.
constexpr FAN_TABLE_ROW kFans[] = {
    {fan_reading::kCpuFan, Str::FanNameCpu, 0},
    {fan_reading::kChassisFan1, Str::FanNameChassis1, 1},
    {fan_reading::kChassisFan2, Str::FanNameChassis2, 1},
};

// The profile buttons by profile value.
constexpr UINT32 kProfileButtons[] = {n::Standard, n::Silent, n::Turbo, n::Manual, n::FullSpeed};

// In the profile rows the second column carries the profile value, which OnFanProfileButton reads
// back from the item's cell1.
constexpr PAGE_TABLE_ROW kRows[] = {
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::PageContainer, 0, kRootRow, n::Root},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::StateImage, kRootRow, 40961, n::Shade},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::StateImage, kRootRow, 40962, n::Panel},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::StateImage, kRootRow, 40963, n::ChartGround},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::StateImage, kRootRow, 40964, n::ChartGroundGreyed},
    {nullptr, 0, Str::FanPageTitle, kText, WIDGET_TYPE::ValueLabel, kRootRow, 40965, n::Title},
    {nullptr, 0, Str::FanPageDescription, kText, WIDGET_TYPE::ValueLabel, kRootRow, 40966, n::Description},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::PageContainer, kRootRow, kSideRow, n::SidePanel},
    {nullptr, 0, Str::FanOptimizeAll, kText, WIDGET_TYPE::Button, kSideRow, 40969, n::OptimizeAll},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::Separator, kSideRow, 40970, n::SideSeparator},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::StateImage, kRootRow, 40971, n::Divider},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::VerticalList, kSideRow, 40967, n::Tabs},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::PageContainer, kRootRow, kTypeRow, n::TypeRow},
    {nullptr, 0, 0, VALUE_TYPE::Boolean, WIDGET_TYPE::ToggleSwitch, kTypeRow, 40973, n::TypeSwitch},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::PageContainer, kRootRow, 40974, n::ChartHost},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::PageContainer, kRootRow, kControlsRow, n::Controls},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::PageContainer, kControlsRow, kProfilesRow, n::Profiles},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::StateImage, kProfilesRow, 40977, n::ProfileScale},
    {nullptr, fan_profile::kStandard, Str::FanProfileStandard, kText, WIDGET_TYPE::Button, kProfilesRow, 40978,
     n::Standard},
    {nullptr, fan_profile::kSilent, Str::FanProfileSilent, kText, WIDGET_TYPE::Button, kProfilesRow, 40979, n::Silent},
    {nullptr, fan_profile::kTurbo, Str::FanProfileTurbo, kText, WIDGET_TYPE::Button, kProfilesRow, 40980, n::Turbo},
    {nullptr, fan_profile::kFullSpeed, Str::FanProfileFullSpeed, kText, WIDGET_TYPE::Button, kProfilesRow, 40981,
     n::FullSpeed},
    {nullptr, fan_profile::kManual, Str::FanProfileManual, kText, WIDGET_TYPE::Button, kProfilesRow, 40982, n::Manual},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::ActionButton, kProfilesRow, 40983, n::FanOffBox},
    {nullptr, 0, Str::FanOffLabel, kText, WIDGET_TYPE::ValueLabel, kProfilesRow, 40984, n::FanOffLabel},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::PageContainer, kControlsRow, kActionsRow, n::Actions},
    {nullptr, 0, Str::FanUndo, kText, WIDGET_TYPE::Button, kActionsRow, 40986, n::Undo},
    {nullptr, 0, Str::FanApply, kText, WIDGET_TYPE::Button, kActionsRow, 40987, n::Apply},
    {nullptr, 0, Str::FavoritesExit, kText, WIDGET_TYPE::Button, kActionsRow, 40988, n::Exit},
};

// RowKind uses this table too: a row listed here becomes a text line item. The type switch is
// absent because its handler sits in its own record.
constexpr BUTTON_HANDLER kButtons[] = {
    {n::OptimizeAll, OptimizeAllFans},
    {n::Standard, OnFanProfileButton},
    {n::Silent, OnFanProfileButton},
    {n::Turbo, OnFanProfileButton},
    {n::FullSpeed, OnFanProfileButton},
    {n::Manual, OnFanProfileButton},
    {n::FanOffBox, OnFanOffSwitch},
    {n::Undo, UndoFanChanges},
    {n::Apply, OnFanApply},
    {n::Exit, ExitFanPage},
};

// The button test has to come before the string test. Most buttons have a string and would
// otherwise become title lines, while the fan-off box has none and would become no item at all.
UINT32 RowKind(const PAGE_TABLE_ROW& row) {
  if (row.rowId == kRootRow) return ITEM_FAN_DIALOG;
  if (row.nodeId == n::TypeSwitch) return ITEM_BYTE_SETTING;
  for (const BUTTON_HANDLER& button : kButtons) {
    if (button.nodeId == row.nodeId) return ITEM_TEXT_LINE;
  }
  return row.stringId != 0 ? ITEM_TITLE_LINE : ITEM_NONE;
}

struct FAN_PAGE_STATE {
  PAGE_NODE* root = nullptr;
  // Points into the tree under root, so it is valid only as long as that tree is.
  PAGE_NODE* currentChart = nullptr;
  // The charts' records (the chart attribute refers to them) and the fan-off flag of the box.
  FAN_CURVE* chartCurves[kFanCount] = {};
};
FAN_PAGE_STATE gFanPage;

// Searches the tree on each call and gives null before the page is built or when the id is not
// found, so callers check the result.
PAGE_NODE* Node(UINT32 id) { return gFanPage.root != nullptr ? FindNodeById(gFanPage.root, id) : nullptr; }
CRenderNode* RenderOf(UINT32 id) {
  PAGE_NODE* node = Node(id);
  return node != nullptr ? node->RenderNode() : nullptr;
}
// The cast is unchecked: pass only nodes whose widget is a fan curve chart. A node without a
// widget yet gives null.
CFanCurveChart* ChartOf(PAGE_NODE* node) {
  return node != nullptr && node->widget != nullptr ? static_cast<CFanCurveChart*>(node->widget) : nullptr;
}
CFanCurveChart* CurrentChart() { return ChartOf(gFanPage.currentChart); }

void Relayout(CRenderNode* node, bool parentToo = false) {
  if (node == nullptr) return;
  node->RequestLayout();
  if (parentToo && node->GetParent() != nullptr) node->GetParent()->RequestLayout();
}
void RelayoutChart() {
  if (gFanPage.currentChart != nullptr) Relayout(gFanPage.currentChart->RenderNode());
}

// Enabled controls take the pointer; greyed ones show greyed and let it pass.
void SetGreyed(UINT32 id, bool greyed) {
  PAGE_NODE* node = Node(id);
  if (node == nullptr || node->widget == nullptr) return;
  node->widget->forcedGreyed = greyed;
  node->widget->UpdateStateStyle();
  if (CRenderNode* render = node->RenderNode()) {
    render->SetHitTestable(!greyed);
    Relayout(render, true);
  }
}
void SetLabelState(UINT32 id, bool greyed) {
  PAGE_NODE* node = Node(id);
  if (node == nullptr || node->widget == nullptr) return;
  node->widget->SetState(greyed ? WIDGET_STATE::Greyed : WIDGET_STATE::Active);
  if (CRenderNode* render = node->RenderNode()) {
    render->SetHitTestable(!greyed);
    Relayout(render, true);
  }
}
void SetShown(UINT32 id, bool shown) {
  if (CRenderNode* render = RenderOf(id)) {
    render->SetVisible(shown);
    Relayout(render, true);
  }
}

// A profile beyond the button table leaves the focus where it is.
void FocusFanPageItem(UINT32 profile) {
  if (profile >= sizeof(kProfileButtons) / sizeof(kProfileButtons[0])) return;
  if (CRenderNode* render = RenderOf(kProfileButtons[profile])) CUISystem::Instance()->SetFocus(render);
}

// Exactly one of the two chart backgrounds is meant to show. The flag says whether the controls
// can be used, not whether the manual profile is chosen.
void ToggleFanManualPanels(bool active) {
  SetShown(n::ChartGroundGreyed, !active);
  SetShown(n::ChartGround, active);
}

void ShowFanTypeSwitch(bool show) {
  SetShown(n::TypeSwitch, show);
  SetShown(n::TypeRow, show);
}

// The box and its label show only for a fan that offers switching off, and they can be used only
// in the manual profile; in a preset they remain visible but greyed.
void UpdateFanSidePanel(bool offersFanOff, UINT32 profile) {
  if (!offersFanOff) {
    SetShown(n::FanOffBox, false);
    SetShown(n::FanOffLabel, false);
    return;
  }
  SetShown(n::FanOffBox, true);
  SetShown(n::FanOffLabel, true);
  const bool greyed = profile != fan_profile::kManual;
  SetGreyed(n::FanOffBox, greyed);
  SetLabelState(n::FanOffLabel, greyed);
}

void SetFanApplyButtonsState(bool unchanged) {
  SetGreyed(n::Apply, unchanged);
  SetGreyed(n::Undo, unchanged);
}

void SetFanControlsGreyed(bool greyed) {
  ToggleFanManualPanels(!greyed);
  CFanCurveChart* chart = CurrentChart();
  if (chart != nullptr && chart->mode == fan_profile::kManual && chart->Layout() != nullptr) {
    // Covers the middle points, 1 to 3 of five. Writing the bound as i + 1 < count avoids
    // subtracting from a count of zero.
    for (UINTN i = 1; i + 1 < chart->Layout()->PointCount(); ++i) {
      CRenderNode* point = chart->Layout()->Point(i);
      auto* widget = static_cast<CControl*>(point->GetOwner());
      if (widget != nullptr) widget->SetState(greyed ? WIDGET_STATE::Greyed : WIDGET_STATE::Active);
      point->SetHitTestable(!greyed);
      Relayout(point);
    }
  }
  for (const UINT32 id : {n::TypeSwitch, n::Undo, n::Apply, n::Standard, n::Silent, n::Turbo, n::FullSpeed, n::Manual})
    SetGreyed(id, greyed);
  if (chart != nullptr && chart->curve.FanOffOffered != 0) {
    SetGreyed(n::FanOffBox, greyed);
    SetLabelState(n::FanOffLabel, greyed);
  }
}

void HideAllFanCharts() {
  PAGE_NODE* host = Node(n::ChartHost);
  for (PAGE_NODE* c = host != nullptr ? host->firstChild : nullptr; c != nullptr; c = c->nextSibling) {
    if (c->nodeId == n::Chart && c->RenderNode() != nullptr) c->RenderNode()->SetVisible(false);
  }
}

// A tab and its chart are linked only by the name id that FanNode puts into both, so two fans must
// not share a name.
PAGE_NODE* FindFanChart(UINT16 nameId) {
  PAGE_NODE* host = Node(n::ChartHost);
  for (PAGE_NODE* c = host != nullptr ? host->firstChild : nullptr; c != nullptr; c = c->nextSibling) {
    if (c->nodeId == n::Chart && HasItem(c) && c->item->Cells()->StringId() == nameId) return c;
  }
  return nullptr;
}

// Compares chart coordinates with chart coordinates, the saved manual block against the live
// points. With no chart shown the answer is unchanged.
bool IsFanCurveChanged() {
  CFanCurveChart* chart = CurrentChart();
  if (chart == nullptr) return false;
  INT32 live[kCurveValues];
  chart->GetPoints(live);
  return ManualPointsChanged(chart->curve.Manual, live);
}

// The curve a fan was programmed from, for the debug log. The chip is never asked what it
// holds: what passes to it is the curve's register sequence and nothing more.
void LogFanProgramming(UINT32 readingIndex, UINT32 profile) {
  const UINTN k = FanOfReading(readingIndex);
  const FAN_CURVE_BLOCK* block = k < kFanCount ? ProfileBlock(gActiveFanCurves[k], profile) : nullptr;
  if (block == nullptr) return DebugPrint("fan page: reading %u takes no profile %u\n", readingIndex, profile);
  const UINT32* values = block->Temperature;
  const UINT32* duties = block->Duty;
  DebugPrint("fan page: fan %u takes profile %u, curve %u/%u %u/%u %u/%u %u/%u %u/%u\n", readingIndex, profile,
             values[0], duties[0], values[1], duties[1], values[2], duties[2], values[3], duties[3], values[4],
             duties[4]);
}

// Reads the points where they stand now, whatever the profile, and converts them in place. A point
// at (198, 123) is passed on as 40 degrees and duty 128. The casts to unsigned rely on the points
// lying inside the chart.
void ApplyFanCurve() {
  CFanCurveChart* chart = CurrentChart();
  if (chart == nullptr) return;
  INT32 points[kCurveValues];
  chart->GetPoints(points);
  RelayoutChart();
  UINT32 values[kCurveValues];
  for (UINTN i = 0; i < kCurveValues; ++i) values[i] = static_cast<UINT32>(points[i]);
  ChartToFanValue(values);
  ApplyFanProfile(chart->readingIndex, chart->mode, values, chart->fanType, chart->fanOff ? 1 : 0);
  LogFanProgramming(chart->readingIndex, chart->mode);
  // Comes last because the dashboard copies the active curve, which has to be the newly applied
  // one by then.
  UpdateEasyModeFanChart();
}

// The switch of a chassis fan stands on for PWM and off for DC; the CPU fan has none.
void ShowTypeOfCurrentChart() {
  CFanCurveChart* chart = CurrentChart();
  if (chart == nullptr) return;
  if (chart->fanType == fan_type::kFixed) return ShowFanTypeSwitch(false);
  ShowFanTypeSwitch(true);
  PAGE_NODE* node = Node(n::TypeSwitch);
  if (node == nullptr || !HasItem(node)) return;
  // This cast holds only because GiveSwitchItsRecord replaced the node's cells. The raised level
  // and the update that follow bring the new value to the widget.
  static_cast<BYTE_SETTING_RECORD*>(node->item->record)->value = chart->fanType == fan_type::kPwm ? 1 : 0;
  node->RaiseLevel(pending::kValue);
  ApplyNodeUpdates(node);
}

// The current chart is set even when the argument is null, after which the handlers find no chart
// and return without doing anything.
void ShowChart(PAGE_NODE* chart) {
  HideAllFanCharts();
  gFanPage.currentChart = chart;
  if (chart == nullptr || chart->RenderNode() == nullptr) return;
  chart->RenderNode()->SetVisible(true);
  chart->RenderNode()->BringToFront();
}

// The switch's record is its own: a value and the handler, in place of the cells.
bool GiveSwitchItsRecord() {
  PAGE_NODE* node = Node(n::TypeSwitch);
  if (node == nullptr || !HasItem(node)) return false;
  // The new record is allocated before the old one is freed, so a failure leaves the node with a
  // usable record. From here on this item's record must not be read as cells.
  auto* record = static_cast<BYTE_SETTING_RECORD*>(PoolAllocZero(sizeof(BYTE_SETTING_RECORD)));
  if (record == nullptr) return false;
  record->handler = OnFanModeSwitch;
  IgnoreStatus(FreePoolAndClear(&node->item->record));
  node->item->record = record;
  node->bindHandler = 1;
  return true;
}

bool BuildFanPageTable() {
  PAGE_NODE* root = BuildNodeTree(kRows, sizeof(kRows) / sizeof(kRows[0]), RowKind, FanPageAttributes().data());
  if (root == nullptr) return false;
  root->bindHandler = 1;
  // Stored before the next step that can fail, so that ReleaseFanPage can free a half-built page.
  // Node() also finds nothing until this is set.
  gFanPage.root = root;
  BindButtonHandlers(root, kButtons);
  if (!GiveSwitchItsRecord()) return false;
  AttachNodeAttributes(root, FanPageAttributes().data());
  return true;
}

PAGE_NODE* FanNode(UINT32 kind, WIDGET_TYPE widget, UINT32 nodeId, const FAN_TABLE_ROW* fan, ItemValueHandler handler) {
  PAGE_NODE* node = NewItemNode(NewFrontEndItem(kind), widget, nodeId);
  if (node == nullptr) return nullptr;
  if (fan != nullptr) {
    ITEM_RECORD* record = node->item->Cells();
    record->cell0 = fan->nameId;
    // Packs two values into one cell, the kind in the upper 32 bits and the reading index in the
    // lower. A chassis fan of kind 1 gives 0x100000000 plus its reading index.
    record->cell1 = (static_cast<UINT64>(fan->kind) << 32) | fan->readingIndex;
    record->notifyHandler = handler;
    node->bindHandler = 1;
  }
  node->RaiseLevel(pending::kValue);
  return node;
}

// One fan's chart with its five points, placed where the fan's manual curve stands.
bool BuildFanChart(UINTN k) {
  const FAN_TABLE_ROW& fan = kFans[k];
  PAGE_NODE* chart = FanNode(ITEM_FAN_CHART, WIDGET_TYPE::FanCurveChart, n::Chart, &fan, OnFanCurveEdited);
  if (chart == nullptr) return false;
  // Hooked into the tree at once, so a later failure needs no clean-up here: the chart is freed
  // with the page.
  AppendChildNode(Node(n::ChartHost), chart);
  const FAN_CURVE& active = gActiveFanCurves[k];
  CHART_PLACE places[kCurvePoints];
  ManualPointPlaces(active.Manual, places);
  for (UINTN i = 0; i < kCurvePoints; ++i) {
    // The points follow the pointer only: their kind keeps them from the keyboard's focus.
    PAGE_NODE* point =
        FanNode(ITEM_FAN_CHART_POINT, WIDGET_TYPE::Button, n::FirstPoint + static_cast<UINT32>(i), nullptr, nullptr);
    if (point == nullptr) return false;
    AppendChildNode(chart, point);
  }
  gFanPage.chartCurves[k] = static_cast<FAN_CURVE*>(PoolAlloc(sizeof(FAN_CURVE)));
  if (gFanPage.chartCurves[k] == nullptr) return false;
  *gFanPage.chartCurves[k] = active;
  // Converts the page's copy only; the record in gActiveFanCurves stays in fan units. The copy
  // lives in the pool because the chart widget reads it through the pointer after this function
  // has returned.
  ConvertFanCurveToChart(*gFanPage.chartCurves[k]);
  AttachNodeAttributes(chart, FanPageAttributes().data());
  // The chart refers to the page's record: the attribute holds the pointer itself.
  const FAN_CURVE* record = gFanPage.chartCurves[k];
  if (EFI_ERROR(AppendLayoutAttribute(&chart->attributes, static_cast<UINT32>(kAttrFanCurve),
                                      sizeof(record),  // NOLINT(bugprone-sizeof-expression)
                                      &record)))
    return false;
  UINTN i = 0;
  // Walks the points in the order they were appended above, so place i belongs to point i.
  for (PAGE_NODE* point = chart->firstChild; point != nullptr && i < kCurvePoints; point = point->nextSibling, ++i) {
    if (EFI_ERROR(
            AppendLayoutAttribute(&point->attributes, static_cast<UINT32>(Attr::X), sizeof(INT32), &places[i].x)) ||
        EFI_ERROR(
            AppendLayoutAttribute(&point->attributes, static_cast<UINT32>(Attr::Y), sizeof(INT32), &places[i].y))) {
      return false;
    }
  }
  return true;
}

bool BuildFanPage() {
  if (!BuildFanPageTable()) return false;
  PAGE_NODE* tabs = Node(n::Tabs);
  for (const FAN_TABLE_ROW& fan : kFans) {
    PAGE_NODE* tab = FanNode(ITEM_FAN_TAB, WIDGET_TYPE::Button, n::Tab, &fan, OnFanTabSelected);
    if (tab == nullptr) return false;
    tab->valueType = kText;
    AppendChildNode(tabs, tab);
  }
  AttachNodeAttributes(tabs, FanPageAttributes().data());
  for (UINTN k = 0; k < kFanCount; ++k) {
    if (!BuildFanChart(k)) return false;
  }
  return true;
}

// The focus and hover are dropped before the nodes they may refer to disappear, and the chart
// records go last because the charts' attributes point to them. Without a page this does nothing,
// so it can be called before every build.
void ReleaseFanPage() {
  if (gFanPage.root == nullptr) return;
  CUISystem::Instance()->ClearFocusables();
  CUISystem::Instance()->ResetPointerHover();
  DetachNodeWidget(gFanPage.root);
  FreeNodeTree(&gFanPage.root);
  for (FAN_CURVE*& curve : gFanPage.chartCurves) IgnoreStatus(FreePoolAndClear(&curve));
  gFanPage = FAN_PAGE_STATE{};
}

// The chart starts from the fan's active record as the last load left it.
void StartChart(PAGE_NODE* node, const FAN_CURVE& active) {
  CFanCurveChart* chart = ChartOf(node);
  if (chart == nullptr) return;
  chart->SetMode(active.Profile);
  chart->fanOff = active.FanOff != 0;
}

// The fan's active record, its manual block clamped to the table, as the chart's saved curve;
// the points go back to it.
void ReloadChart(CFanCurveChart* chart, const FAN_CURVE& active) {
  // Works on a copy so that the active record is not clamped. The clamp must come before the
  // conversion, as it compares with a table in fan units. RestorePoints then moves the points only
  // in the manual profile.
  FAN_CURVE copy = active;
  ClampManualBlockToTable(copy);
  ConvertFanCurveToChart(copy);
  chart->curve = copy;
  chart->RestorePoints();
}

// The active record of the chart's fan; none for a chart that names no fan.
const FAN_CURVE* ActiveCurveOf(const CFanCurveChart& chart) {
  const UINTN k = FanOfReading(chart.readingIndex);
  return k < kFanCount ? &gActiveFanCurves[k] : nullptr;
}

}  // namespace

PAGE_NODE* FanPageRoot() { return gFanPage.root; }

void OpenFanPage(PAGE_ITEM*, void* pointerEvent) {
  // Called with a pointer event, this handler does nothing; the page opens only on a call without
  // one.
  if (pointerEvent != nullptr) return;
  ReleaseFanPage();
  // Has to precede the build, which copies the active curves into the charts' records.
  LoadFanCalibration();
  if (!BuildFanPage()) {
    DebugPrint("fan page: could not be built\n");
    return ReleaseFanPage();
  }
  CreateNodeWidgets(gFanPage.root);
  BindNodeWidgets(gFanPage.root, 1);
  ShowPage(gFanPage.root, nullptr);
  PAGE_NODE* tabs = Node(n::Tabs);
  if (tabs != nullptr && tabs->firstChild != nullptr && tabs->firstChild->RenderNode() != nullptr) {
    CUISystem::Instance()->SetFocus(tabs->firstChild->RenderNode());
  }
  PAGE_NODE* host = Node(n::ChartHost);
  UINTN k = 0;
  // The charts were appended in fan order, so counting the children gives each one its active
  // record.
  for (PAGE_NODE* c = host != nullptr ? host->firstChild : nullptr; c != nullptr && k < kFanCount; c = c->nextSibling)
    StartChart(c, gActiveFanCurves[k++]);
  ShowChart(FindFanChart(kFans[0].nameId));
  if (CFanCurveChart* chart = CurrentChart()) FocusFanPageItem(chart->mode);
  ShowTypeOfCurrentChart();
  ToggleFanManualPanels(true);
  DebugPrint("fan page: opened\n");
}

void OnF6Key() {
  PAGE_NODE* page = CurrentPage();
  // The null test above also keeps a page root that is not set from matching when there is no
  // current page.
  if (page != nullptr && (page == gFormPages.advancedRoot || page == gFixedPages.easyModePage))
    OpenFanPage(nullptr, nullptr);
}

void InstallFanPageHotKey() { gHotKeyTable[static_cast<UINTN>(SetupHotKey::F6)].Handler = OnF6Key; }

// One handler serves two kinds of call. Without a value the tab was chosen and its fan's chart is
// shown; with one, a byte of 1 greys the controls and any other byte enables them again.
void OnFanTabSelected(PAGE_ITEM* item, void* value) {
  if (value == nullptr) {
    PAGE_NODE* chart = FindFanChart(item->Cells()->StringId());
    if (chart == nullptr) return;
    ShowChart(chart);
    FocusFanPageItem(CurrentChart() != nullptr ? CurrentChart()->mode : 0);
    return ShowTypeOfCurrentChart();
  }
  if (*static_cast<const UINT8*>(value) == 1) return SetFanControlsGreyed(true);
  SetGreyed(n::Apply, false);
  SetFanControlsGreyed(false);
}

void OnFanProfileButton(PAGE_ITEM* item, void*) {
  CFanCurveChart* chart = CurrentChart();
  DebugPrint("fan page: profile %u chosen, fan shown %u\n", static_cast<UINT32>(item->Cells()->cell1),
             chart != nullptr ? 1u : 0u);
  if (chart == nullptr || ActiveCurveOf(*chart) == nullptr) return;
  const auto profile = static_cast<UINT32>(item->Cells()->cell1);
  if (profile == fan_profile::kManual) {
    // The table for the fan's type is selected first, and only then is the active manual block
    // read and placed on the chart.
    SelectFanCurveTable(chart->readingIndex, chart->fanType);
    UINT32 values[kCurveValues];
    // Copies the block as ten consecutive numbers, which relies on its five temperatures being
    // followed directly by its five duties.
    memcpy(values, &ActiveCurveOf(*chart)->Manual, sizeof(values));
    FanValueToChart(values, kChartWidth, kChartHeight);
    for (UINTN i = 0; chart->Layout() != nullptr && i < chart->Layout()->PointCount() && i < kCurvePoints; ++i) {
      chart->Layout()->Point(i)->SetX(static_cast<INT32>(values[i]));
      chart->Layout()->Point(i)->SetY(static_cast<INT32>(values[i + kCurvePoints]));
    }
  }
  chart->SetMode(profile);
  RelayoutChart();
  if (PAGE_NODE* box = Node(n::FanOffBox); box != nullptr && box->widget != nullptr) {
    // One box serves all the fans, so it has to be set to the shown fan's flag.
    static_cast<CActionButton*>(box->widget)->on = chart->fanOff;
    box->widget->UpdateStateStyle();
  }
  UpdateFanSidePanel(chart->curve.FanOffOffered != 0, profile);
  // Apply and Undo become usable only for a manual curve that was edited and still differs from
  // the saved one. The chosen profile itself is applied at once, without waiting for Apply.
  const bool changed = profile == fan_profile::kManual && chart->edited && IsFanCurveChanged();
  SetFanApplyButtonsState(!changed);
  ApplyFanCurve();
}

void OnFanModeSwitch(PAGE_ITEM* item, void*) {
  CFanCurveChart* chart = CurrentChart();
  if (chart == nullptr || item == nullptr || ActiveCurveOf(*chart) == nullptr) return;
  const bool pwm = static_cast<const BYTE_SETTING_RECORD*>(item->record)->value != 0;
  const UINT32 type = pwm ? fan_type::kPwm : fan_type::kDc;
  if (pwm) chart->fanOff = false;
  SelectFanCurveTable(chart->readingIndex, type);
  // Set before ReloadChart, because in the manual profile RestorePoints ends in SavePoints, which
  // writes this type into the reloaded record.
  chart->fanType = type;
  ReloadChart(chart, *ActiveCurveOf(*chart));
  RelayoutChart();
  UpdateFanSidePanel(chart->curve.FanOffOffered != 0, chart->mode);
  OnFanApply(nullptr, nullptr);
}

// Changes only the page; the fan is programmed when Apply is pressed. The buttons are enabled
// directly, since IsFanCurveChanged compares the points and would not notice the flag.
void OnFanOffSwitch(PAGE_ITEM*, void*) {
  CFanCurveChart* chart = CurrentChart();
  PAGE_NODE* box = Node(n::FanOffBox);
  if (chart == nullptr || box == nullptr || box->widget == nullptr) return;
  auto* widget = static_cast<CActionButton*>(box->widget);
  widget->on = !widget->on;
  widget->UpdateStateStyle();
  chart->fanOff = widget->on;
  chart->edited = true;
  SetFanApplyButtonsState(false);
  RelayoutChart();
}

// Runs after a point is released. Dragging it back to its saved place greys Apply and Undo again.
void OnFanCurveEdited(PAGE_ITEM*, void*) { SetFanApplyButtonsState(!IsFanCurveChanged()); }

void OnFanApply(PAGE_ITEM*, void*) {
  CFanCurveChart* chart = CurrentChart();
  if (chart == nullptr) return;
  // Only a manual curve is saved. Later comparisons and Undo then start from the applied points,
  // while a preset leaves the saved manual curve untouched.
  if (chart->mode == fan_profile::kManual) chart->SavePoints();
  ApplyFanCurve();
  FocusFanPageItem(chart->mode);
  SetFanApplyButtonsState(true);
  RelayoutChart();
}

// Puts the points back on the chart without programming the fan, and in a preset profile the
// points do not move.
void UndoFanChanges(PAGE_ITEM*, void*) {
  CFanCurveChart* chart = CurrentChart();
  if (chart == nullptr) return;
  chart->RestorePoints();
  RelayoutChart();
  FocusFanPageItem(chart->mode);
  SetFanApplyButtonsState(true);
}

void ExitFanPage(PAGE_ITEM*, void*) {
  PAGE_NODE* page = gFormPages.currentFormPage;
  if (page == nullptr) return;
  // Marked before it is shown again, with the focus returning to the remembered item. The fan
  // page's own tree is kept here and freed when the page is next opened.
  MarkNodeTreeForRefresh(page);
  ShowPage(page, gFormPages.focusItem);
}

void OptimizeAllFans(PAGE_ITEM*, void*) {
  EFI_HANDLE handle = nullptr;
  // Installs the GUID on a new handle with no interface behind it, which signals those registered
  // for that protocol. The status is ignored, so the page reloads its data even if the
  // installation fails.
  IgnoreStatus(gBS->InstallMultipleProtocolInterfaces(&handle, &FAN_OPTIMIZE_REQUEST_GUID, nullptr, nullptr));
  LoadFanCalibration();
  ShowPage(gFanPage.root, nullptr);
  PAGE_NODE* host = Node(n::ChartHost);
  UINTN k = 0;
  for (PAGE_NODE* c = host != nullptr ? host->firstChild : nullptr; c != nullptr && k < kFanCount; c = c->nextSibling) {
    CFanCurveChart* chart = ChartOf(c);
    // The index advances before the widget test, so a chart that is skipped still uses up its
    // record and the next ones stay matched.
    const FAN_CURVE& active = gActiveFanCurves[k++];
    if (chart == nullptr) continue;
    // The mode is taken as it stands: which points show stays as it was.
    chart->mode = active.Profile;
    chart->fanOff = active.FanOff != 0;
    chart->fanType = active.FanType;
    // Mode, fan-off flag and type must be set by now: the mode decides whether the points move,
    // and the other two are written into the reloaded record.
    ReloadChart(chart, active);
    Relayout(c->RenderNode());
  }
  if (CFanCurveChart* chart = CurrentChart()) FocusFanPageItem(chart->mode);
  DebugPrint("fan page: fans optimised\n");
}
