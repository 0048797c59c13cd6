#include "frontend/dashboard/dashboard.h"

#include <string.h>

#include "engine/core/boot/boot_options.h"
#include "engine/core/hii/hii_strings.h"
#include "engine/core/text/setup_hot_keys.h"
#include "engine/core/text/text_strings.h"
#include "engine/core/util/format.h"
#include "engine/core/util/memory.h"
#include "engine/core/values/value_cache.h"
#include "engine/forms/tables/tables.h"
#include "frontend/board/cache_buffer.h"
#include "frontend/bridge/widget_events.h"
#include "frontend/dashboard/board_view.h"
#include "frontend/dashboard/dashboard_layout.h"
#include "frontend/dashboard/dashboard_logic.h"
#include "frontend/dashboard/node_ids.h"
#include "frontend/datetime/date_time_dialog.h"
#include "frontend/fan/fan_data.h"
#include "frontend/fanpage/easy_mode_chart.h"
#include "frontend/fanpage/fan_page.h"
#include "frontend/fanpage/fan_page_logic.h"
#include "frontend/layout/look.h"
#include "frontend/model/attribute_sets.h"
#include "frontend/model/form_pages.h"
#include "frontend/model/refresh.h"
#include "frontend/model/widgets.h"
#include "frontend/pages/boot_menu_popup.h"
#include "frontend/pages/device_class.h"
#include "frontend/pages/page_nodes.h"
#include "frontend/pages/panels.h"
#include "frontend/save/exit_actions.h"
#include "frontend/save/review_dialog.h"
#include "frontend/session/session.h"
#include "string_ids.h"
#include "toolkit/runtime/ui_system.h"
#include "toolkit/tree/render_node.h"
#include "toolkit/widgets/base/control.h"
#include "toolkit/widgets/buttons/animated_button.h"
#include "toolkit/widgets/containers/scroll_container.h"
#include "toolkit/widgets/display/busy_indicator.h"
#include "toolkit/widgets/display/line_graph.h"

#include "picture_ids.h"
#include "platform/protocols/setup_variables.h"
#include "platform/runtime/debug.h"

namespace {

namespace n = easy_node;

constexpr VALUE_TYPE kText = VALUE_TYPE::String;
constexpr UINT32 kRootRow = 45056;
constexpr UINT32 kSelectorRow = 45148;
constexpr UINT32 kBootPanelRow = 45168;
constexpr UINT32 kBootListRow = 45172;
constexpr UINT32 kLanguageRow = 45074;
constexpr UINT32 kFanPageRow = 45144;
constexpr UINT32 kFaqRow = 45181;
constexpr UINT32 kProfileRow = 45113;
constexpr UINT8 kNoMode = 255;
// A board whose drives are listed elsewhere sets this "Setup" byte to 1: no SATA list then.
constexpr UINTN kSataListHiddenByte = 245;
// Fans below this speed turn on the slower frame style.
constexpr UINT64 kSlowFanRpm = 1000;
constexpr UINTN kMaxBootEntries = 64;
// The frame period of the top bar's live marks.
constexpr UINT8 kLiveMarkStyle = 5;
// "Switch all" keeps its distance from the boot panel's right edge.
constexpr INT32 kSwitchAllRight = 184;

void OnSelectorPrevious(PAGE_ITEM* item, void*);
void OnSelectorNext(PAGE_ITEM* item, void*);
void OnSelectorPicture(PAGE_ITEM* item, void*);
void OnSwitchAll(PAGE_ITEM* item, void*);
void OnBootMenuButton(PAGE_ITEM*, void*) { ShowBootMenuPopup(); }
void OnDefaultsButton(PAGE_ITEM*, void*) { ConfirmLoadOptimizedDefaults(); }
void OnSaveExitButton(PAGE_ITEM*, void*) { ShowSaveReviewDialog(); }
void OnAdvancedModeButton(PAGE_ITEM*, void*) { LeaveEasyMode(nullptr); }
void OnBootPriorityDropped(PAGE_ITEM* item);

constexpr PAGE_TABLE_ROW kRows[] = {
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::PageContainer, 0, kRootRow, n::Root},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::StateImage, kRootRow, 45057, n::Background},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::StateImage, kRootRow, 45058, n::TitleMark},
    {nullptr, 0, Str::EasyBoardLine, kText, WIDGET_TYPE::ValueLabel, kRootRow, 45059, n::BoardLine},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::BusyIndicator, kRootRow, 45062, n::LivePulse},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::BusyIndicator, kRootRow, 45063, n::LiveTrace},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::Clock, kRootRow, 45066, n::Clock},
    {nullptr, 0, Str::LanguageButton, kText, WIDGET_TYPE::Button, kRootRow, kLanguageRow, n::Language},
    {nullptr, 0, Str::EasyInformation, kText, WIDGET_TYPE::ValueLabel, kRootRow, 45082, n::InfoTitle},
    {nullptr, 0, Str::EasyProcessorLine, kText, WIDGET_TYPE::ValueLabel, kRootRow, 45083, n::ProcessorLine},
    {nullptr, 0, Str::EasySpeedLine, kText, WIDGET_TYPE::ValueLabel, kRootRow, 45084, n::SpeedLine},
    {nullptr, 0, Str::EasyMemoryLine, kText, WIDGET_TYPE::ValueLabel, kRootRow, 45085, n::MemoryLine},
    {nullptr, 0, Str::EasyCpuTemperature, kText, WIDGET_TYPE::ValueLabel, kRootRow, 45089, n::CpuTemperatureLabel},
    {nullptr, 0, Str::EasyCpuTemperatureValue, kText, WIDGET_TYPE::ValueLabel, kRootRow, 45092, n::CpuTemperatureValue},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::LineGraph, kRootRow, 45091, n::CpuTemperatureGraph},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::LayoutPanel, kRootRow, 45093, n::Readings},
    {nullptr, 0, Str::EasyDramStatus, kText, WIDGET_TYPE::ValueLabel, kRootRow, 45099, n::DramTitle},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::VerticalList, kRootRow, 45100, n::DramSlots},
    {nullptr, 0, Str::EasySataInformation, kText, WIDGET_TYPE::ValueLabel, kRootRow, 45115, n::SataTitle},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::VerticalList, kRootRow, 45116, n::SataList},
    {nullptr, 0, Str::EasyFanProfile, kText, WIDGET_TYPE::ValueLabel, kRootRow, 45133, n::FanTitle},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::VerticalList, kRootRow, 45136, n::FanRows},
    {nullptr, 0, Str::EasyCpuFanChart, kText, WIDGET_TYPE::ValueLabel, kRootRow, 45141, n::FanChartTitle},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::LineGraph, kRootRow, 45143, n::FanChart},
    {nullptr, 0, Str::EasyAerixControl, kText, WIDGET_TYPE::Button, kRootRow, kFanPageRow, n::FanPageButton},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::PageContainer, kRootRow, kSelectorRow, n::Selector},
    {nullptr, 0, Str::EasyTuningTitle, kText, WIDGET_TYPE::ValueLabel, kSelectorRow, 45149, n::SelectorTitle},
    {nullptr, 0, Str::EasyTuningText, kText, WIDGET_TYPE::ValueLabel, kSelectorRow, 45150, n::SelectorText},
    {nullptr, 0, Str::EasyQuiet, kText, WIDGET_TYPE::ValueLabel, kSelectorRow, 45152, n::SelectorQuiet},
    {nullptr, 0, Str::EasyPerformance, kText, WIDGET_TYPE::ValueLabel, kSelectorRow, 45153, n::SelectorPerformance},
    {nullptr, 0, Str::EasyEnergySaving, kText, WIDGET_TYPE::ValueLabel, kSelectorRow, 45154, n::SelectorEnergySaving},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::Button, kSelectorRow, 45166, n::SelectorPrevious},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::AnimatedButton, kSelectorRow, 45155, n::SelectorDial},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::AnimatedButton, kSelectorRow, 45151, n::SelectorMark},
    {nullptr, 0, Str::EasyModeNormal, kText, WIDGET_TYPE::ValueLabel, kSelectorRow, 45165, n::SelectorMode},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::Button, kSelectorRow, 45167, n::SelectorNext},
    // The memory profile stands in the tuning panel, and hides with it.
    {nullptr, 0, Str::EasyMemoryProfile, kText, WIDGET_TYPE::ValueLabel, kSelectorRow, 45111, n::ProfileTitle},
    {nullptr, 0, 0, VALUE_TYPE::Text, WIDGET_TYPE::DropDownList, kSelectorRow, kProfileRow, n::ProfileSelector},
    {nullptr, 0, Str::EasyProfileText, kText, WIDGET_TYPE::ValueLabel, kSelectorRow, 45114, n::ProfileText},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::PageContainer, kRootRow, kBootPanelRow, n::BootPanel},
    {nullptr, 0, Str::EasyBootPriority, kText, WIDGET_TYPE::ValueLabel, kBootPanelRow, 45169, n::BootTitle},
    {nullptr, 0, Str::EasyBootPriorityHint, kText, WIDGET_TYPE::ValueLabel, kBootPanelRow, 45170, n::BootHint},
    {nullptr, 0, Str::EasySwitchAll, kText, WIDGET_TYPE::Button, kBootPanelRow, 45171, n::BootSwitchAll},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::StateImage, kBootPanelRow, 45177, n::BootRule},
    {OnBootPriorityDropped, 0, 0, static_cast<VALUE_TYPE>(202), WIDGET_TYPE::ScrollContainer, kBootPanelRow,
     kBootListRow, n::BootList},
    {nullptr, 0, Str::EasyBootMenu, kText, WIDGET_TYPE::Button, kRootRow, 45175, n::BootMenu},
    {nullptr, 0, Str::EasyDefault, kText, WIDGET_TYPE::Button, kRootRow, 45178, n::Defaults},
    {nullptr, 0, Str::EasySaveExit, kText, WIDGET_TYPE::Button, kRootRow, 45179, n::SaveExit},
    {nullptr, 0, Str::EasyAdvancedMode, kText, WIDGET_TYPE::Button, kRootRow, 45180, n::AdvancedMode},
    {nullptr, 0, Str::FaqButton, kText, WIDGET_TYPE::Button, kRootRow, kFaqRow, n::Faq},
};

// The buttons: each reports its activation to its handler.
constexpr BUTTON_HANDLER kButtons[] = {
    {n::SelectorPrevious, OnSelectorPrevious},
    {n::SelectorNext, OnSelectorNext},
    {n::SelectorDial, OnSelectorPicture},
    {n::SelectorMark, OnSelectorPicture},
    {n::BootSwitchAll, OnSwitchAll},
    {n::BootMenu, OnBootMenuButton},
    {n::Defaults, OnDefaultsButton},
    {n::SaveExit, OnSaveExitButton},
    {n::AdvancedMode, OnAdvancedModeButton},
    {n::FanPageButton, OnFanButton},
    {n::Clock, OnClockRow},
    {n::Language, OpenLanguagePopupEasyMode},
    {n::Faq, EasyModeShowPage},
};

UINT32 RowKind(const PAGE_TABLE_ROW& row) {
  switch (row.rowId) {
    case kRootRow:
      return ITEM_EASY_PANEL;
    case kBootListRow:
      return ITEM_BOOT_ORDER_LIST;
    case kProfileRow:
      return ITEM_SELECTOR;
    case kLanguageRow:
    case kFanPageRow:
    case kFaqRow:
      // Its tooltip or note comes and goes with the pointer.
      return ITEM_HOVER_BUTTON;
    default:
      for (const BUTTON_HANDLER& button : kButtons) {
        if (button.nodeId == row.nodeId) return ITEM_TEXT_LINE;
      }
      return row.stringId != 0 ? ITEM_TITLE_LINE : ITEM_NONE;
  }
}

// A mode of the selector: its name, the colour the name takes, and the pictures of the dial
// and of the mode's mark.
struct MODE_LOOK {
  UINT16 nameId;
  UINT32 colour;
  UINT16 dial;
  UINT16 mark;
};
constexpr MODE_LOOK kModes[] = {
    {Str::EasyModePowerSaving, 0xFF6CE55A, Picture::EasyDialPowerSaving, Picture::EasyMarkPowerSaving},
    {Str::EasyModeNormal, 0xFFFFFFFF, Picture::EasyDialNormal, Picture::EasyMarkNormal},
    {Str::EasyModeOptimal, 0xFFFF0037, Picture::EasyDialOptimal, Picture::EasyMarkOptimal},
    {Str::EasyModeCustomized, 0xFF1CECFE, Picture::EasyDialCustomized, Picture::EasyMarkCustomized}};

constexpr UINT16 kDramSlotIds[] = {Str::EasyDramSlot1, Str::EasyDramSlot2, Str::EasyDramSlot3, Str::EasyDramSlot4,
                                   Str::EasyDramSlot5, Str::EasyDramSlot6, Str::EasyDramSlot7, Str::EasyDramSlot8};
constexpr UINT16 kSataLineIds[] = {Str::EasySataPort1, Str::EasySataPort2, Str::EasySataPort3, Str::EasySataPort4,
                                   Str::EasySataPort5, Str::EasySataPort6, Str::EasySataPort7};

// The graph records the line graphs refer to: a history of degrees up to 100, and a curve.
constexpr UINT8 kHistoryHeader[CLineGraph::kHeaderSize] = {0, 0, 0, 0, 0, 0, 100, 0};
constexpr UINT8 kCurveHeader[CLineGraph::kHeaderSize] = {1, 0, 0, 0, 0, 0, 100, 0, 0, 0, 100, 0};
constexpr Attr kCurveDataAttribute = static_cast<Attr>(361);
constexpr Attr kGraphHeaderAttribute = static_cast<Attr>(387);

struct EASY_MODE_STATE {
  PAGE_NODE* root = nullptr;
  bool entered = false;
  UINT8 shownMode = kNoMode;
  UINT8 chosenMode = kNoMode;
  UINT8 selectorValue = 0;
  UINT8 modeCount = 0;
  CEasyRotation rotation;
  UINT64 fanSpeeds[3] = {};
  FAN_CURVE miniChart = {};
  PAGE_ITEM* advancedFocus = nullptr;  // where Advanced Mode was left
  bool bootEnlarged = false;
  PROFILE_CHOICES profileChoices = ProfileChoices(0);
};
EASY_MODE_STATE gEasy;

PAGE_NODE* Node(UINT32 id) { return gEasy.root != nullptr ? FindNodeById(gEasy.root, id) : nullptr; }

// Writes a provider text into one of the program's strings; a missing text leaves it.
void SetText(UINT16 id, const CHAR16* text) {
  if (text != nullptr)
    IgnoreStatus(SetHiiStringAllLanguages(EngineStringsHandle(), id, text) == id ? EFI_SUCCESS : EFI_DEVICE_ERROR);
}

// A provider item into a string, after the text of the prefix string when one is given.
void SetInfoItem(UINT16 id, INT32 item, UINT16 prefixId = 0, UINT64* value = nullptr) {
  CHAR16* text = BoardItemText(item, value);
  CHAR16* prefix = prefixId != 0 ? GetLocalizedString(EngineStringsHandle(), prefixId, nullptr) : nullptr;
  if (text != nullptr) {
    CHAR16 line[128] = {};
    FormatStringN(line, sizeof(line) / sizeof(line[0]), u"%s%s", prefix != nullptr ? prefix : u"", text);
    SetText(id, line);
  }
  IgnoreStatus(FreePoolAndClear(&prefix));
  IgnoreStatus(FreePoolAndClear(&text));
}

void SetTextOf(UINT16 id, UINT16 sourceId) {
  CHAR16* text = GetLocalizedString(EngineStringsHandle(), sourceId, nullptr);
  SetText(id, text);
  IgnoreStatus(FreePoolAndClear(&text));
}

void FillInformationStrings() {
  for (const EASY_LINE& line : EasyInformationLines()) SetInfoItem(line.stringId, line.item, line.prefixId);
  for (const EASY_READING& reading : EasyModeReadings()) SetInfoItem(reading.valueId, reading.item);
  const UINTN slots = DimmSlotCount();
  for (UINT8 slot = 0; slot < slots && slot < sizeof(kDramSlotIds) / sizeof(kDramSlotIds[0]); ++slot) {
    CHAR16* text = MemorySlotText(slot);
    SetText(kDramSlotIds[slot], text);
    IgnoreStatus(FreePoolAndClear(&text));
  }
  const UINTN lines = StorageLineCount();
  for (UINT8 line = 0; line < lines && line < sizeof(kSataLineIds) / sizeof(kSataLineIds[0]); ++line) {
    const CHAR16* text = StorageLineText(line);
    // A port without a drive keeps its "N/A" line.
    if (text != nullptr && text[0] != 0) SetText(kSataLineIds[line], text);
  }
}

PAGE_NODE* TextNode(UINT16 stringId, UINT32 nodeId) {
  PAGE_NODE* node = NewItemNode(NewFrontEndItem(ITEM_TITLE_LINE), WIDGET_TYPE::ValueLabel, nodeId);
  if (node == nullptr) return nullptr;
  node->item->Cells()->cell0 = stringId;
  node->valueType = kText;
  return node;
}

bool Append(PAGE_NODE* parent, PAGE_NODE* child) {
  if (parent == nullptr || child == nullptr) return false;
  AppendChildNode(parent, child);
  return true;
}

void BuildReadingRows() {
  PAGE_NODE* block = Node(n::Readings);
  for (const EASY_READING& reading : EasyModeReadings()) {
    // The fans have rows of their own.
    if (IsFanReading(reading)) continue;
    if (!Append(block, TextNode(reading.labelId, n::ReadingLabel)) ||
        !Append(block, TextNode(reading.valueId, n::ReadingValue))) {
      return;
    }
  }
}

bool SataListHidden() {
  const UINT8* setup = GetCacheBuffer(u"Setup", kSetupVariableGuid, kSataListHiddenByte + 1);
  return setup != nullptr && setup[kSataListHiddenByte] == 1;
}

void LeaveOutSataList() {
  PAGE_NODE* sata = Node(n::SataList);
  if (sata == nullptr || !SataListHidden()) return;
  RemoveChildNode(sata->parent, sata);
  sata->parent = nullptr;
  sata->nextSibling = sata->prevSibling = nullptr;
  FreeNodeTree(&sata);
}

void BuildListLines() {
  PAGE_NODE* slots = Node(n::DramSlots);
  const UINTN slotCount = DimmSlotCount();
  for (UINTN i = 0; i < slotCount && i < sizeof(kDramSlotIds) / sizeof(kDramSlotIds[0]); ++i) {
    if (!Append(slots, TextNode(kDramSlotIds[i], n::DramSlot))) return;
  }
  PAGE_NODE* sata = Node(n::SataList);
  for (const UINT16 id : kSataLineIds) {
    if (!Append(sata, TextNode(id, n::SataLine))) return;
  }
}

void BuildFanRows() {
  PAGE_NODE* rows = Node(n::FanRows);
  for (const EASY_FAN& fan : EasyFans()) {
    PAGE_NODE* row = NewItemNode(NewFrontEndItem(ITEM_NONE), WIDGET_TYPE::LayoutPanel, n::FanRow);
    if (!Append(rows, row)) return;
    PAGE_NODE* icon = NewItemNode(NewFrontEndItem(ITEM_NONE), WIDGET_TYPE::BusyIndicator, n::FanIcon);
    if (!Append(row, icon) || !Append(row, TextNode(fan.nameId, n::FanName)) ||
        !Append(row, TextNode(fan.speedId, n::FanSpeed))) {
      return;
    }
  }
}

// The record a line graph's attribute refers to; the graph copies it when it applies it.
void ReferTo(PAGE_NODE* node, Attr id, const void* record) {
  if (node == nullptr) return;
  IgnoreStatus(AppendLayoutAttribute(&node->attributes, static_cast<UINT32>(id), sizeof(record), &record));
}

// The CPU fan's active curve, its blocks in the mini chart's coordinates.
void FillMiniChart() {
  PAGE_NODE* chart = Node(n::FanChart);
  const CRenderNode* render = chart != nullptr ? chart->RenderNode() : nullptr;
  const UINT32 width = render != nullptr ? static_cast<UINT32>(render->GetWidth()) : 256;
  const UINT32 height = render != nullptr ? static_cast<UINT32>(render->GetHeight()) : 128;
  gEasy.miniChart = gActiveFanCurves[0];
  ConvertFanCurveToChart(gEasy.miniChart, width, height);
}

UINT8 ReadSelectorRange() {
  UINT8 mode = 0;
  UINT8 count = 0;
  if (!ReadTuningMode(&mode, &count)) return gEasy.selectorValue = 0;
  if (mode > count - 1) mode = static_cast<UINT8>(count - 1);
  gEasy.modeCount = count;
  return gEasy.selectorValue = mode;
}

CAnimatedButton* PictureButton(UINT32 id) {
  PAGE_NODE* node = Node(id);
  return node != nullptr && node->widget != nullptr ? static_cast<CAnimatedButton*>(node->widget) : nullptr;
}

// The mode's name in its colour and its two pictures; a change of mode lets the new pictures
// grow in, their first frame at once so that the old ones never show again in between.
void ShowMode(UINT8 mode, bool animate) {
  PAGE_NODE* label = Node(n::SelectorMode);
  if (label == nullptr || mode >= sizeof(kModes) / sizeof(kModes[0])) return;
  const MODE_LOOK& look = kModes[mode];
  label->item->Cells()->cell0 = look.nameId;
  if (label->widget != nullptr) {
    for (LOOK_COLORS& colours : label->widget->colors) colours.foreground = look.colour;
  }
  const struct {
    UINT32 nodeId;
    UINT16 picture;
  } pictures[] = {{n::SelectorDial, look.dial}, {n::SelectorMark, look.mark}};
  for (const auto& picture : pictures) {
    CAnimatedButton* button = PictureButton(picture.nodeId);
    if (button == nullptr) continue;
    button->SetImageIndex(picture.picture);
    if (animate) button->StartTransition();
    button->GetNode()->RequestLayout();
  }
  CUISystem* ui = CUISystem::Instance();
  if (animate && ui->IsAnimating()) ui->RunPhase(phase::kAnimate);
  label->RaiseLevel(pending::kText);
  ApplyNodeUpdates(label);
  gEasy.shownMode = mode;
}

void UpdateSelector() {
  if (gEasy.chosenMode == kNoMode) return ShowMode(ReadSelectorRange(), false);
  if (gEasy.selectorValue != gEasy.shownMode) ShowMode(gEasy.selectorValue, true);
}

void StepSelector(PAGE_ITEM* item, STEP direction) {
  gFormPages.focusItem = item;
  const UINT8 next = StepEasyMode(gEasy.selectorValue, gEasy.modeCount, direction, TuningSkipsFirstMode());
  gEasy.chosenMode = gEasy.selectorValue = next;
  // The cache takes the mode at once, so that the change review lists it and a save from
  // this page keeps it.
  StoreTuningMode(next);
  UpdateSelector();
}

void OnSelectorPrevious(PAGE_ITEM* item, void*) { StepSelector(item, STEP::Previous); }
void OnSelectorNext(PAGE_ITEM* item, void*) { StepSelector(item, STEP::Next); }
// The pictures take no focus: a click steps on and leaves the focus where it was.
void OnSelectorPicture(PAGE_ITEM*, void*) { StepSelector(gFormPages.focusItem, STEP::Next); }

SELECTOR_RECORD* ProfileRecord() {
  PAGE_NODE* node = Node(n::ProfileSelector);
  return node != nullptr && HasItem(node) ? static_cast<SELECTOR_RECORD*>(node->item->record) : nullptr;
}

void MarkProfile() {
  for (const UINT32 id : {n::ProfileSelector, n::ProfileText}) {
    if (PAGE_NODE* node = Node(id)) node->RaiseLevel(pending::kValue);
  }
}

void ShowProfileName(bool disabled) {
  CHAR16* name = disabled ? nullptr : MemoryProfileName();
  if (name == nullptr) return SetTextOf(Str::EasyProfileText, Str::EasyProfileDisabled);
  SetText(Str::EasyProfileText, name);
  IgnoreStatus(FreePoolAndClear(&name));
}

// The options follow the board's state; the text names the profile in use, or "Disabled".
void UpdateProfileText(bool force) {
  MarkProfile();
  const BOARD_PROFILE board = ReadBoardProfile();
  gEasy.profileChoices = ProfileChoices(board.state);
  const bool disabled = force || board.state == 0;
  const UINT8 index =
      disabled ? gEasy.profileChoices.disabledIndex : ProfileChoiceIndex(gEasy.profileChoices, board.currentProfile);
  if (SELECTOR_RECORD* record = ProfileRecord()) {
    record->stringIds = gEasy.profileChoices.strings;
    record->count = gEasy.profileChoices.count;
    record->selectedIndex = index;
  }
  ShowProfileName(index == gEasy.profileChoices.disabledIndex);
}

// A choice in the drop-down goes to the board at once; the text follows what the board took.
void OnProfileChosen(PAGE_ITEM* item) {
  gFormPages.focusItem = item;
  const SELECTOR_RECORD* record = ProfileRecord();
  if (record == nullptr) return;
  const bool disabled = record->selectedIndex == gEasy.profileChoices.disabledIndex;
  SelectBoardProfile(disabled ? kNoBoardProfile : static_cast<UINT8>(record->selectedIndex));
  ShowProfileName(disabled);
  MarkProfile();
  if (PAGE_NODE* page = gFormPages.currentFormPage) ApplyNodeUpdates(page);
}

bool MakeProfileRecord() {
  PAGE_NODE* node = Node(n::ProfileSelector);
  if (node == nullptr || !HasItem(node)) return false;
  auto* record = static_cast<SELECTOR_RECORD*>(PoolAllocZero(sizeof(SELECTOR_RECORD)));
  if (record == nullptr) return false;
  IgnoreStatus(FreePoolAndClear(&node->item->record));
  record->changeHandler = OnProfileChosen;
  node->item->record = record;
  node->dataKind = DataKind::OptionList;
  node->bindHandler = 1;
  return true;
}

CRenderNode* RenderOf(UINT32 id) {
  PAGE_NODE* node = Node(id);
  return node != nullptr ? node->RenderNode() : nullptr;
}

// "Switch all": the boot panel takes the tuning panel's place as well, or gives it back. The
// tuning panel is then out of reach of pointer and keys alike.
void ApplyBootLayout(bool enlarged) {
  const EASY_BOOT_LAYOUT place = EasyBootLayout(enlarged);
  CRenderNode* selector = RenderOf(n::Selector);
  CRenderNode* panel = RenderOf(n::BootPanel);
  CRenderNode* list = RenderOf(n::BootList);
  CRenderNode* switchAll = RenderOf(n::BootSwitchAll);
  CRenderNode* rule = RenderOf(n::BootRule);
  if (selector == nullptr || panel == nullptr || list == nullptr || switchAll == nullptr || rule == nullptr) return;
  selector->SetHitTestable(!enlarged);
  selector->SetNoParentArrange(enlarged);
  selector->SetVisible(!enlarged);
  selector->SetHeight(ScaleSigned(place.selectorHeight, gScaleY));
  // Enlarged, the panel covers the frame's gap between the two panels with its own ground.
  panel->SetBackgroundColor(Colour::Panel);
  panel->SetDrawFill(enlarged);
  panel->SetX(ScaleSigned(place.panelX, gScaleX));
  panel->SetY(ScaleSigned(place.panelY, gScaleY));
  panel->SetWidth(ScaleSigned(place.panelWidth, gScaleX));
  panel->SetHeight(ScaleSigned(place.panelHeight, gScaleY));
  list->SetWidth(ScaleSigned(place.listWidth, gScaleX));
  list->SetHeight(ScaleSigned(place.listHeight, gScaleY));
  switchAll->SetX(ScaleSigned(place.panelWidth - kSwitchAllRight, gScaleX));
  rule->SetWidth(ScaleSigned(place.listWidth, gScaleX));
  if (PAGE_NODE* node = Node(n::BootList); node->widget != nullptr) {
    static_cast<CScrollContainer*>(node->widget)->ResetScroll();
  }
  if (CRenderNode* root = gEasy.root->RenderNode()) root->RequestLayout();
}

void OnSwitchAll(PAGE_ITEM* item, void*) {
  gFormPages.focusItem = item;
  gEasy.bootEnlarged = !gEasy.bootEnlarged;
  ApplyBootLayout(gEasy.bootEnlarged);
}

CBusyIndicator* LiveMark(UINT32 id) {
  PAGE_NODE* node = Node(id);
  return node != nullptr && node->widget != nullptr ? static_cast<CBusyIndicator*>(node->widget) : nullptr;
}

// Both marks move with the pulse's frames: one clock, one damage pass for the two.
void AnimateLiveMarks(void*, UINT64 frame) {
  CBusyIndicator* pulse = LiveMark(n::LivePulse);
  CBusyIndicator* trace = LiveMark(n::LiveTrace);
  if (pulse != nullptr) {
    pulse->fixedPicture = static_cast<UINT16>(Picture::EasyLivePulse + frame % Picture::EasyLivePulseFrames);
  }
  if (trace != nullptr) {
    trace->fixedPicture = static_cast<UINT16>(Picture::EasyLiveTrace + frame % Picture::EasyLiveTraceFrames);
    trace->GetNode()->RequestLayout();
  }
}

void RunLiveMarks(bool run) {
  CBusyIndicator* pulse = LiveMark(n::LivePulse);
  CBusyIndicator* trace = LiveMark(n::LiveTrace);
  if (pulse == nullptr || trace == nullptr) return;
  pulse->fixedPicture = Picture::EasyLivePulse;
  trace->fixedPicture = Picture::EasyLiveTrace;
  pulse->frameCallback = run ? AnimateLiveMarks : nullptr;
  if (run) pulse->SetStyle(kLiveMarkStyle);
  pulse->SetRunning(run);
  trace->SetRunning(false);
}

// The fan icons turn while their fans do: slower frames below 1000 RPM, the stopped picture
// at rest.
void UpdateFanIcons(bool run) {
  PAGE_NODE* rows = Node(n::FanRows);
  UINTN k = 0;
  for (PAGE_NODE* row = rows != nullptr ? rows->firstChild : nullptr; row != nullptr && k < 3;
       row = row->nextSibling, ++k) {
    PAGE_NODE* iconNode = row->firstChild;
    if (iconNode == nullptr || iconNode->widget == nullptr) continue;
    auto* icon = static_cast<CBusyIndicator*>(iconNode->widget);
    const UINT64 speed = gEasy.fanSpeeds[k];
    if (speed != 0 && run) {
      icon->turningPicture = Picture::EasyFan;
      icon->SetStyle(speed < kSlowFanRpm ? 1 : 0);
      if (!icon->running) icon->SetRunning(true);
    } else {
      icon->turningPicture = speed == 0 ? Picture::EasyFanStopped : Picture::EasyFan;
      icon->SetRunning(false);
    }
  }
}

void ReadFanSpeeds() {
  for (UINTN k = 0; k < EasyFans().size() && k < 3; ++k) gEasy.fanSpeeds[k] = BoardReading(EasyFans()[k].reading);
}

UINTN CountChildren(const PAGE_NODE* node) {
  UINTN count = 0;
  for (const PAGE_NODE* child = node != nullptr ? node->firstChild : nullptr; child != nullptr;
       child = child->nextSibling)
    ++count;
  return count;
}

// The history starts level at the current temperature, so the graph is never empty.
void FillTemperatureHistory() {
  PAGE_NODE* node = Node(n::CpuTemperatureGraph);
  if (node == nullptr || node->widget == nullptr) return;
  auto* graph = static_cast<CLineGraph*>(node->widget);
  const UINT64 degrees = BoardReading(EasyCpuTemperatureReading());
  for (UINT64 i = 0; graph->Samples() != nullptr && i < graph->SampleCount(); ++i) {
    if (graph->Samples()[i] == 0) graph->Samples()[i] = static_cast<UINT16>(degrees > 100 ? 100 : degrees);
  }
}

void PushTemperatureSample() {
  PAGE_NODE* node = Node(n::CpuTemperatureGraph);
  if (node == nullptr || node->widget == nullptr) return;
  auto* graph = static_cast<CLineGraph*>(node->widget);
  UINT16* samples = graph->Samples();
  const UINT64 count = graph->SampleCount();
  if (samples == nullptr || count == 0) return;
  const UINT64 degrees = BoardReading(EasyCpuTemperatureReading());
  memmove(samples, samples + 1, static_cast<UINTN>(count - 1) * sizeof(UINT16));
  samples[count - 1] = static_cast<UINT16>(degrees > 100 ? 100 : degrees);
  if (CRenderNode* render = node->RenderNode()) render->RequestLayout();
}

void Refresh(UINT32 id) {
  if (PAGE_NODE* node = Node(id)) {
    MarkNodeTreeForRefresh(node);
    node->RaiseLevel(pending::kValue);
    ApplyNodeUpdates(node);
  }
}

void BuildBootPriorityList() {
  PAGE_NODE* list = Node(n::BootList);
  if (list == nullptr || VariableCount() <= slot::kBootOrder) return;
  UINTN size = 0;
  auto* order = static_cast<UINT16*>(GetCachedVariableCopy(slot::kBootOrder, &size));
  if (order == nullptr) return;
  UINT16 shown[kMaxBootEntries] = {};
  const UINTN count = ShownBootEntries(
      {order, size / sizeof(UINT16)},
      [](UINT16 option) {
        const BOOT_OPTION_RECORD* record = FindBootOption(option);
        return record != nullptr && !record->IsHidden();
      },
      shown);
  DebugPrint("setup: the boot priority list shows %u of %u entries\n", static_cast<UINT32>(count),
             static_cast<UINT32>(size / sizeof(UINT16)));
  IgnoreStatus(FreePoolAndClear(&order));
  for (UINTN i = 0; i < count; ++i) {
    UINT32 nodeId = n::BootHardDisk;
    switch (GetBootOptionDeviceClass(shown[i])) {
      case BOOT_DEVICE_CLASS::Floppy:
        nodeId = n::BootFloppy;
        break;
      case BOOT_DEVICE_CLASS::OpticalDisc:
        nodeId = n::BootOptical;
        break;
      case BOOT_DEVICE_CLASS::Usb:
        nodeId = n::BootUsb;
        break;
      case BOOT_DEVICE_CLASS::HardDisk:
        break;
    }
    PAGE_NODE* entry = NewItemNode(NewFrontEndItem(ITEM_BOOT_ORDER_ENTRY), WIDGET_TYPE::Button, nodeId);
    if (entry == nullptr) break;
    entry->item->Cells()->cell0 = shown[i];
    entry->valueType = kText;
    entry->bindHandler = 1;
    AppendChildNode(list, entry);
  }
  AttachNodeAttributes(list, EasyModeAttributes().data());
  list->RaiseLevel(pending::kRebuild);
}

void FreeBootPriorityList() {
  PAGE_NODE* list = Node(n::BootList);
  if (list == nullptr) return;
  while (PAGE_NODE* entry = list->firstChild) {
    RemoveChildNode(list, entry);
    entry->parent = nullptr;
    entry->nextSibling = entry->prevSibling = nullptr;
    DetachNodeWidget(entry);
    FreeNodeTree(&entry);
  }
}

// A drop has put the shown entries in their new order into the pending boot order; the cache
// takes it at once, so that saving writes it and discarding throws it away with the rest.
void OnBootPriorityDropped(PAGE_ITEM*) {
  WriteBootPriorityOrder();
  IgnoreStatus(FreePoolAndClear(&gDraggedOrders.bootOrder));
  gDraggedOrders.bootOrderSize = 0;
}

void BindGraphs() {
  ReferTo(Node(n::CpuTemperatureGraph), kGraphHeaderAttribute, kHistoryHeader);
  PAGE_NODE* chart = Node(n::FanChart);
  ReferTo(chart, kGraphHeaderAttribute, kCurveHeader);
  ReferTo(chart, kCurveDataAttribute, &gEasy.miniChart);
}

bool OnPage(const PAGE_NODE* page) { return page != nullptr && CurrentPage() == page; }

// The row F7 brings the focus back to: where Advanced Mode was left, or else the first row of
// the tab shown. Its own root or a page item is no row: the focus would fall on the first
// tab, the tab bar would follow it, and the first key would act on that tab instead.
PAGE_ITEM* AdvancedModeFocus() {
  PAGE_NODE* page = gFormPages.currentControlList;
  CRenderNode* render = page != nullptr ? page->RenderNode() : nullptr;
  if (render == nullptr) return gEasy.advancedFocus;
  if (gEasy.advancedFocus != nullptr) {
    PAGE_NODE* kept = FindNodeByItem(gEasy.advancedFocus, page);
    if (kept != nullptr && kept != page && kept->widget != nullptr && kept->widget->GetNode()->IsSelectable()) {
      return gEasy.advancedFocus;
    }
  }
  CRenderNode* row = render->FindNextFocusable(render->GetFirstChild());
  auto* control = row != nullptr ? static_cast<CControl*>(row->GetOwner()) : nullptr;
  if (control == nullptr || !IsItemData(control->GetItemData())) return gEasy.advancedFocus;
  return static_cast<PAGE_ITEM*>(control->GetItemData());
}

void OnF7Key() {
  if (OnPage(gFixedPages.easyModePage)) return LeaveEasyMode(nullptr);
  if (OnPage(gFormPages.advancedRoot)) EnterEasyMode(0);
}

void OnF8Key() {
  if (OnPage(gFixedPages.easyModePage)) ShowBootMenuPopup();
}

}  // namespace

void UpdateEasyModeFanChart() {
  PAGE_NODE* chart = Node(n::FanChart);
  if (chart == nullptr) return;
  FillMiniChart();
  if (chart->widget == nullptr) return;
  chart->widget->ApplyAttributes(chart->attributes);
  if (CRenderNode* render = chart->RenderNode()) render->RequestLayout();
}

void InitEasyModePage() {
  if (gEasy.root != nullptr) {
    DetachNodeWidget(gEasy.root);
    FreeNodeTree(&gEasy.root);
  }
  gEasy = EASY_MODE_STATE{};
  gFixedPages.easyModePage = nullptr;
  InstallEasyModeHotKeys();
  FillInformationStrings();
  DetectCustomTuning();
  ReadSelectorRange();
  PAGE_NODE* root = BuildNodeTree(kRows, sizeof(kRows) / sizeof(kRows[0]), RowKind, EasyModeAttributes().data());
  if (root == nullptr) return;
  root->bindHandler = 1;
  gEasy.root = root;
  BindButtonHandlers(root, kButtons);
  if (!MakeProfileRecord()) DebugPrint("setup: the memory profile has no selector\n");
  LeaveOutSataList();
  BuildReadingRows();
  BuildListLines();
  BuildFanRows();
  AttachNodeAttributes(root, EasyModeAttributes().data());
  FillMiniChart();
  BindGraphs();
  UpdateProfileText(false);
  CreateNodeWidgets(root);
  BindNodeWidgets(root, 1);
  for (const UINT32 id : {n::SelectorDial, n::SelectorMark}) {
    if (CAnimatedButton* button = PictureButton(id)) button->transitionMode = static_cast<UINT32>(TransitionMode::Grow);
  }
  gFixedPages.easyModePage = root;
  DebugPrint("setup: dashboard built\n");
}

void EnterEasyMode(UINT32) {
  if (gEasy.root == nullptr) return;
  if (gFormPages.currentFormPage != gEasy.root) gEasy.advancedFocus = gFormPages.focusItem;
  if (gEasy.entered) FreeBootPriorityList();
  BuildBootPriorityList();
  UpdateProfileText(false);
  DetectCustomTuning();
  ReadSelectorRange();
  MarkNodeTreeForRefresh(gEasy.root);
  gEasy.root->RaiseLevel(pending::kValue);
  ShowPage(gEasy.root, nullptr);
  LoadFanCalibration();
  UpdateEasyModeFanChart();
  ReadFanSpeeds();
  UpdateFanIcons(true);
  FillTemperatureHistory();
  UpdateSelector();
  gFormPages.currentFormPage = gEasy.root;
  gFormPages.focusItem = gEasy.root->item;
  gEasy.entered = true;
  RunLiveMarks(true);
  DebugPrint("setup: dashboard shown, %u boot entries\n", static_cast<UINT32>(CountChildren(Node(n::BootList))));
}

void LeaveEasyMode(PAGE_ITEM*) {
  UpdateFanIcons(false);
  RunLiveMarks(false);
  StoreTuningMode(gEasy.selectorValue);
  PAGE_NODE* advanced = gFormPages.advancedRoot;
  if (advanced == nullptr) return;
  PAGE_ITEM* focus = AdvancedModeFocus();
  if (focus == nullptr) focus = advanced->item;
  MarkNodeTreeForRefresh(advanced);
  advanced->RaiseLevel(pending::kValue);
  ShowPage(advanced, focus);
  gFormPages.currentFormPage = advanced;
  gFormPages.focusItem = focus;
}

void ShowEasyModeDefaults() {
  if (gEasy.root == nullptr) return;
  IgnoreStatus(FreePoolAndClear(&gDraggedOrders.bootOrder));
  gDraggedOrders.bootOrderSize = 0;
  UpdateProfileText(true);
  DetectCustomTuning();
  gEasy.chosenMode = kNoMode;
  UpdateSelector();
  FreeBootPriorityList();
  BuildBootPriorityList();
  gEasy.root->RaiseLevel(pending::kValue);
  gFormPages.currentFormPage = gEasy.root;
  gFormPages.focusItem = gEasy.root->item;
  ShowPage(gEasy.root, gEasy.root->item);
}

void RefreshEasyModePanels(PAGE_ITEM* item) {
  if (gEasy.root == nullptr || item != gEasy.root->item) return;
  const CEasyRotation::Step step = gEasy.rotation.Next();
  UINT64 value = 0;
  SetInfoItem(step.entry->valueId, step.entry->item, 0, &value);
  for (UINTN k = 0; k < EasyFans().size() && k < 3; ++k) {
    if (step.entry->valueId == EasyFans()[k].speedId) gEasy.fanSpeeds[k] = value;
  }
  Refresh(n::FanRows);
  Refresh(n::Readings);
  if (!step.lastOfTurn) return;
  UpdateFanIcons(true);
  PushTemperatureSample();
  SetInfoItem(EasyCpuTemperatureLine().stringId, EasyCpuTemperatureLine().item);
  Refresh(n::CpuTemperatureValue);
}

void InstallEasyModeHotKeys() {
  gHotKeyTable[static_cast<UINTN>(SetupHotKey::F7)].Handler = OnF7Key;
  gHotKeyTable[static_cast<UINTN>(SetupHotKey::F8)].Handler = OnF8Key;
}
