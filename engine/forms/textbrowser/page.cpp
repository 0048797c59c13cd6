#include <string.h>

#include "engine/core/hii/hii_strings.h"
#include "engine/core/ifr/ifr.h"
#include "engine/core/keys/key_map.h"
#include "engine/core/setup/setup_data.h"
#include "engine/core/text/control_colors.h"
#include "engine/core/util/memory.h"
#include "engine/core/values/value_cache.h"
#include "engine/forms/loading/notifications.h"
#include "engine/forms/tables/tables.h"
#include "engine/forms/textbrowser/browser.h"
#include "engine/forms/textbrowser/control_class_map.h"
#include "engine/forms/textbrowser/page_history.h"
#include "engine/forms/textbrowser/simple_controls.h"
#include "engine/forms/textui/text_block.h"
#include "engine/forms/values/question_values.h"
#include "string_ids.h"

namespace {

// The SUBTITLE opcodes that the text blocks of the areas show, one per area kind. The page
// about to be drawn writes its strings into them.
UINT8 gAreaTextOpcodes[6][7] = {
    {},
    {ifr::kSubtitle, 7, 0, 0, 0, 0, 0},
    {ifr::kSubtitle, 7, 0, 0, 0, 0, 0},
    {ifr::kSubtitle, 7, 0, 0, 0, 0, 0},
    {ifr::kSubtitle, 7, 0, 0, 0, 0, 0},
    {ifr::kSubtitle, 7, 7, 0, 0, 0, 0},
};
// The bottom line shows the version line formatted at start-up.
UINT8 gVersionLineOpcode[7] = {
    ifr::kSubtitle, 7, static_cast<UINT8>(Str::VersionLine & 0xFF), static_cast<UINT8>(Str::VersionLine >> 8), 0, 0, 0};
// What the tab strip's record points at: no question.
const UINT8 kTabStripOpcode[7] = {ifr::kSubtitle, 7, 0, 0, 0, 0, 0};

constexpr COMMAND_ITEM_RECORD kRootItems[] = {
    {0, Str::LoadFailSafeDefaultsTitle, Str::LoadFailSafeDefaultsHelp, 0},
    {0, Str::LoadOptimizedDefaultsTitle, Str::LoadOptimizedDefaultsHelp, 0},
    {0, Str::SaveAndExitTitle, Str::SaveDataToNvram, 0},
    {0, Str::ExitWithoutSavingTitle, Str::AbandonAllData, 0},
    {0, Str::SaveAndResetTitle, Str::SaveAndResetHelp, 0},
    {0, Str::ResetWithoutSavingTitle, Str::AbandonAllDataReset, 0},
};
// The fourth item's failure does not end the fill.
constexpr UINT32 kUncheckedRootItem = 3;

// Scheme positions (from 1) that carry backgrounds, and the tab strip's own four.
constexpr UINTN kBackgroundPositions[] = {1, 3, 5, 7, 8, 14};

CONTROL_RECORD EngineRecord(UINT16 type, const void* opcode, UINT16 page) {
  CONTROL_RECORD record = {};
  record.Handle = kEngineStrings;
  record.Flags = CONTROL_FLAG_VALID;
  record.Type = type;
  record.PageNumber = page;
  record.Opcode = reinterpret_cast<UINTN>(opcode);
  return record;
}

}  // namespace

PAGE_AREA::~PAGE_AREA() {
  DestroyControls();
  IgnoreStatus(FreePoolAndClear(&blankRow_));
}

void PAGE_AREA::DestroyControls() {
  for (UINT32 i = 0; i < count_; ++i) delete controls_[i];
  IgnoreStatus(FreePoolAndClear(&controls_));
  count_ = 0;
  Current = kNoControl;
}

EFI_STATUS PAGE_AREA::Initialize(const PAGE_AREA_LAYOUT& layout) {
  Layout = layout;
  if (PageNumber != 0) {
    IgnoreStatus(FreePoolAndClear(&blankRow_));
    blankRow_ = PoolAllocZeroArray<CHAR16>(Layout.Width + UINTN{1});
    if (blankRow_ == nullptr) return EFI_OUT_OF_RESOURCES;
    for (UINTN i = 0; i < Layout.Width; ++i) blankRow_[i] = u' ';
  }
  FirstShown = 0;
  return EFI_SUCCESS;
}

UINT16 PAGE_AREA::ControlWidth() const {
  const UINTN less = gTextMargin + 2;
  return static_cast<UINT16>(Layout.Width > less ? Layout.Width - less : 1);
}

EFI_STATUS PAGE_AREA::AddControl(const CONTROL_RECORD& record) {
  auto* grown = static_cast<CONTROL**>(
      ResizePoolBuffer(controls_, sizeof(CONTROL*) * count_, sizeof(CONTROL*) * (count_ + UINTN{1})));
  if (grown == nullptr) return EFI_OUT_OF_RESOURCES;
  controls_ = grown;
  const CONTROL_CLASS_MAP_ENTRY* row = gControlClassMap;
  while (row->Type != 0 && row->Type != record.Type) ++row;
  if (row->Type == 0) return EFI_UNSUPPORTED;
  CONTROL* control = row->Create();
  if (control == nullptr) return EFI_OUT_OF_RESOURCES;
  if (row->Callback != nullptr) IgnoreStatus(control->SetCallback(this, row->Callback, row->Record));
  const EFI_STATUS status = control->Initialize(record);
  if (EFI_ERROR(status)) {
    delete control;
    return status;
  }
  if (Layout.Kind == PageAreaKind::PageTabs) {
    IgnoreStatus(control->SetDimensions(Layout.Width, 1));
  } else {
    IgnoreStatus(control->SetDimensions(ControlWidth(), 1));
  }
  control->AreaKind = static_cast<UINT32>(Layout.Kind);
  const UINT32 index = count_;
  controls_[count_++] = control;
  IgnoreStatus(
      control->SetPosition(static_cast<UINT16>(Layout.Left + gTextMargin), static_cast<UINT16>(Layout.Top + index)));

  ScrollBarShown = 0;
  const UINTN room = Layout.Height > 2 * Inset() ? Layout.Height - 2 * Inset() : 0;
  UINTN used = 0;
  LastShown = count_ - 1;
  for (UINT32 i = 0; i < count_; ++i) {
    used += RowsOf(i);
    if (used > room) {
      LastShown = i == 0 ? 0 : i - 1;
      break;
    }
  }
  return EFI_SUCCESS;
}

bool PAGE_AREA::FocusControl(UINT32 index) {
  if (index >= count_ || controls_[index] == nullptr) return false;
  if (EFI_ERROR(controls_[index]->SetFocus(TRUE))) return false;
  for (UINT32 i = 0; i < count_; ++i) {
    if (i != index && controls_[i] != nullptr) IgnoreStatus(controls_[i]->SetFocus(FALSE));
  }
  Current = index;
  return true;
}

EFI_STATUS PAGE_AREA::AddCommandItem(const void* item, UINT32* position, bool* focusTaken) {
  const EFI_STATUS status = AddControl(EngineRecord(CONTROL_TYPE_COMMAND_ITEM, item, static_cast<UINT16>(PageNumber)));
  if (!*focusTaken && FocusControl(*position)) *focusTaken = true;
  ++*position;
  return status;
}

EFI_STATUS PAGE_AREA::FillControls(const PAGE_RECORD& page) {
  for (UINT32 i = 0; i < page.ControlCount; ++i) {
    CONTROL_RECORD* record = nullptr;
    if (EFI_ERROR(GetPageControl(page.PageNumber, i, &record))) continue;
    // A type without a class is simply absent from the page.
    IgnoreStatus(AddControl(*record));
  }
  for (UINT32 i = 0; i < count_; ++i) {
    if (FocusControl(i)) break;
  }
  if (page.PageNumber != 0) return EFI_SUCCESS;

  // The root page offers the engine's six commands instead of its own controls.
  DestroyControls();
  UINT32 position = 0;
  bool focusTaken = false;
  for (UINT32 i = 0; i < sizeof(kRootItems) / sizeof(kRootItems[0]); ++i) {
    const EFI_STATUS status = AddCommandItem(&kRootItems[i], &position, &focusTaken);
    if (EFI_ERROR(status) && i != kUncheckedRootItem) return status;
  }
  return EFI_SUCCESS;
}

EFI_STATUS PAGE_AREA::CreateTextBlock(PageAreaKind kind) {
  const auto index = static_cast<UINT32>(kind);
  if (kind == PageAreaKind::Controls || index > 5) return EFI_UNSUPPORTED;
  controls_ = PoolAllocZeroArray<CONTROL*>(1);
  if (controls_ == nullptr) return EFI_OUT_OF_RESOURCES;
  auto* block = CreateObject<TEXT_BLOCK>();
  if (block == nullptr) return EFI_OUT_OF_RESOURCES;
  const UINT8* opcode = kind == PageAreaKind::BottomLine ? gVersionLineOpcode : gAreaTextOpcodes[index];
  block->AreaKind = index;
  const EFI_STATUS status =
      block->Initialize(EngineRecord(CONTROL_TYPE_SUBTITLE, opcode, static_cast<UINT16>(PageNumber)));
  if (EFI_ERROR(status)) {
    delete block;
    return status;
  }
  const UINT16 f = static_cast<UINT16>(Inset());
  IgnoreStatus(block->SetPosition(static_cast<UINT16>(Layout.Left + f), static_cast<UINT16>(Layout.Top + f)));
  const UINT16 width = static_cast<UINT16>(Layout.Width - 2 * f - (kind == PageAreaKind::Help ? 1 : 0));
  IgnoreStatus(block->SetDimensions(width, static_cast<UINT16>(Layout.Height - 2 * f)));
  IgnoreStatus(block->SetAttributes(Layout.Foreground, Layout.Background));
  controls_[0] = block;
  count_ = 1;
  return EFI_SUCCESS;
}

EFI_STATUS PAGE_AREA::Fill(const PAGE_RECORD& page) {
  UINT8 saved[kControlColorCount];
  memcpy(saved, gControlColors, sizeof(saved));
  for (UINTN position : kBackgroundPositions) gControlColors[position - 1] = Layout.Background;
  EFI_STATUS status = EFI_SUCCESS;
  switch (Layout.Kind) {
    case PageAreaKind::Controls:
      status = FillControls(page);
      break;
    case PageAreaKind::TitleLine:
    case PageAreaKind::BottomLine:
      status = CreateTextBlock(Layout.Kind);
      if (!EFI_ERROR(status)) IgnoreStatus(static_cast<TEXT_BLOCK*>(controls_[0])->SetJustification(0));
      break;
    case PageAreaKind::Help:
    case PageAreaKind::KeyLegend:
      status = CreateTextBlock(Layout.Kind);
      if (!EFI_ERROR(status)) IgnoreStatus(static_cast<TEXT_BLOCK*>(controls_[0])->SetJustification(1));
      break;
    case PageAreaKind::PageTabs:
      gControlColors[scheme::kSelectedTabForeground - 1] = 0x01;
      gControlColors[scheme::kSelectedTabBackground - 1] = 0x70;
      gControlColors[scheme::kTabForeground - 1] = 0x07;
      gControlColors[scheme::kTabBackground - 1] = 0x10;
      status = AddControl(EngineRecord(CONTROL_TYPE_PAGE_TABS, kTabStripOpcode, page.PageNumber));
      break;
    default:
      status = EFI_INVALID_PARAMETER;
      break;
  }
  memcpy(gControlColors, saved, sizeof(saved));
  return status;
}

PAGE::~PAGE() {
  for (PAGE_AREA*& area : Areas) {
    delete area;
    area = nullptr;
  }
}

EFI_STATUS PAGE::Initialize(const PAGE_RECORD& record) {
  memcpy(&Record, &record, sizeof(Record));
  EFI_STATUS status = EFI_SUCCESS;
  for (UINTN i = 0; i < kPageAreaCount; ++i) {
    auto* area = CreateObject<PAGE_AREA>();
    if (area == nullptr) continue;
    Areas[i] = area;
    area->PageNumber = record.PageNumber;
    status = area->Initialize(gPageAreaLayout[i]);
    if (!EFI_ERROR(status)) status = area->Fill(record);
  }
  return status;
}

PAGE_AREA* PAGE::Area(PageAreaKind kind) const {
  for (UINTN i = 0; i < kPageAreaCount; ++i) {
    if (gPageAreaLayout[i].Kind == kind) return Areas[i];
  }
  return nullptr;
}

void PAGE::SetAreaText(PageAreaKind kind, UINT64 hiiHandle, UINT16 stringId) {
  PAGE_AREA* area = Area(kind);
  if (area == nullptr || stringId == 0 || area->Count() == 0) return;
  CONTROL* control = area->Control(0);
  if (control == nullptr) return;
  control->Record.Handle = hiiHandle;
  auto* opcode = const_cast<UINT8*>(control->Statement());
  if (control->Record.Type == CONTROL_TYPE_SUBTITLE && opcode != nullptr && opcode[0] == ifr::kSubtitle) {
    SetOpcodePrompt(opcode, stringId);
  }
}

void PAGE::UpdateHelpArea() {
  SetAreaText(PageAreaKind::Help, kEngineStrings, Str::EmptyLegend);
  const PAGE_AREA* controls = Area(PageAreaKind::Controls);
  const CONTROL* current = controls != nullptr ? controls->CurrentControl() : nullptr;
  if (current != nullptr && current->Focused) {
    SetAreaText(PageAreaKind::Help, current->Record.Handle, current->Record.HelpStringId);
  }
}

EFI_STATUS PAGE::Draw() {
  UpdateHelpArea();
  const SCREEN_STRINGS_RECORD* screen = gScreenStrings;
  if (Record.FirstTitleStringId != 0) {
    SetAreaText(PageAreaKind::TitleLine, Record.Handle, Record.FirstTitleStringId);
  } else if (screen != nullptr) {
    SetAreaText(PageAreaKind::TitleLine, kEngineStrings, screen->TitleStringId);
  }
  if (Record.TitleStringId != 0) {
    SetAreaText(PageAreaKind::PageTabs, Record.Handle, Record.TitleStringId);
  } else if (screen != nullptr) {
    SetAreaText(PageAreaKind::PageTabs, kEngineStrings, screen->VersionStringId);
  }
  SetAreaText(PageAreaKind::KeyLegend, kEngineStrings, Str::KeyLegend);
  if (gApplication != nullptr && gApplication->Redraw && gApplication->Switch != PageSwitch::None) {
    gApplication->Switch = PageSwitch::None;
  }
  PAGE_AREA* controls = Area(PageAreaKind::Controls);
  const CONTROL* current = controls != nullptr ? controls->CurrentControl() : nullptr;
  if (current != nullptr && current->Editing) return controls->Draw();

  for (UINTN i = 0; i < kPageAreaCount; ++i) {
    if (Areas[i] == nullptr) continue;
    const UINT32 before = Areas[i]->Current;
    IgnoreStatus(Areas[i]->Draw());
    if (Areas[i] != controls || Areas[i]->Current == before) continue;
    // The focus moved while the window was laid out: the help follows it at once.
    UpdateHelpArea();
    for (UINTN j = 1; j < kPageAreaCount; ++j) {
      if (Areas[j] != nullptr) IgnoreStatus(Areas[j]->Draw());
    }
    break;
  }
  return EFI_SUCCESS;
}

EFI_STATUS PAGE::LeaveByEscape() {
  if (Record.ParentPage == 0) {
    if (gApplication->Page(gApplication->CurrentPage) == nullptr) return EFI_ABORTED;
    UINT32 parent = 0;
    UINT32 position = 0;
    RETURN_IF_ERROR(FindPageInHistory(gApplication->CurrentPage, &parent, &position));
    gApplication->CurrentPage = parent;
    return EFI_SUCCESS;
  }
  if (Record.PageNumber == Record.ParentPage) return EFI_UNSUPPORTED;
  LeaveCurrentPageSteps();
  return EFI_SUCCESS;
}

EFI_STATUS PAGE::ApplyPackageNotifications() {
  if (!gPackagesChanged || IsPageControlActive(this)) return EFI_UNSUPPORTED;
  gApplyingPackageNotifications = 1;
  EFI_STATUS result = EFI_SUCCESS;
  if (!gInDriverCallback) {
    if (gPackageNotifyQueue.Count == 0) result = EFI_NOT_FOUND;
    IgnoreStatus(::ApplyPackageNotifications());
    gPackagesChanged = 0;
  }
  gApplyingPackageNotifications = 0;
  return result;
}

EFI_STATUS PAGE::HandleAction(ACTION_EVENT& action) {
  static constexpr PageAreaKind kOrder[] = {PageAreaKind::Controls,  PageAreaKind::TitleLine, PageAreaKind::Help,
                                            PageAreaKind::KeyLegend, PageAreaKind::PageTabs,  PageAreaKind::BottomLine};
  EFI_STATUS result = EFI_UNSUPPORTED;
  for (PageAreaKind kind : kOrder) {
    PAGE_AREA* area = Area(kind);
    if (area != nullptr && area->HandleAction(action) == EFI_SUCCESS) {
      result = EFI_SUCCESS;
      break;
    }
  }
  if (result != EFI_SUCCESS && gApplication != nullptr) {
    if (IsModalPage(Record.PageNumber)) {
      if (action.Kind == ActionKind::Key) action.Kind = ActionKind::None;
    } else if ((action.Kind == ActionKind::Key || action.Kind == ActionKind::Pointer) &&
               action.Code() == ActionEscape) {
      result = LeaveByEscape();
    }
  }
  const EFI_STATUS applied = ApplyPackageNotifications();
  if (applied != EFI_UNSUPPORTED) result = applied;
  if (result == EFI_SUCCESS && gApplication != nullptr) {
    IgnoreStatus(PushPageHistory(Record.PageNumber, gApplication->CurrentPage));
  }
  return result;
}
