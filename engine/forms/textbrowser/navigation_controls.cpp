#include "engine/forms/textbrowser/navigation_controls.h"

#include "engine/core/hii/hii_strings.h"
#include "engine/core/ifr/ifr_access.h"
#include "engine/core/post/screen_buffer.h"
#include "engine/core/setup/setup_data.h"
#include "engine/core/text/text_strings.h"
#include "engine/core/util/format.h"
#include "engine/core/util/memory.h"
#include "engine/core/util/strings.h"
#include "engine/forms/submenu/submenu_action.h"
#include "engine/forms/tables/tables.h"
#include "engine/forms/textbrowser/browser.h"
#include "engine/forms/textbrowser/page_history.h"
#include "engine/forms/textui/text_block.h"
#include "engine/forms/values/callbacks.h"
#include "platform/base/owners.h"

namespace {

constexpr CHAR16 kLeftArrow = 0x25C4;
constexpr CHAR16 kRightArrow = 0x25BA;
constexpr UINT8 kSubmenuForeground = 0x01;

// The record of page `index`: the page list's, or beyond it the application's copy.
const PAGE_RECORD* ConsideredPage(UINT32 index) {
  if (index < PageCount()) return PageAt(index);
  const PAGE* page = gApplication != nullptr ? gApplication->Page(index) : nullptr;
  return page != nullptr ? reinterpret_cast<const PAGE_RECORD*>(&page->Record) : nullptr;
}

UINT32 ConsideredCount() {
  const UINT32 listed = PageCount();
  const UINT32 made = gApplication != nullptr ? gApplication->PageCount() : 0;
  return listed > made ? listed : made;
}

bool IsTab(const PAGE_RECORD& page) {
  return page.Handle != kNoFormSet && page.Handle != kRemovedFormSet && page.PageNumber != 0 && page.ParentPage == 0 &&
         (page.Flags & PAGE_FLAG_NOT_A_TAB) == 0;
}

// A title cut to `columns` with "..." after it.
PoolPtr<CHAR16> CutTitle(const CHAR16* title, UINTN columns) {
  const UINTN keep = CountCharsThatFit(title, columns);
  PoolPtr<CHAR16> cut(PoolAllocZeroArray<CHAR16>(keep + 4));
  if (!cut) return cut;
  for (UINTN i = 0; i < keep; ++i) cut.Get()[i] = title[i];
  AppendString(cut.Get(), u"...");
  return cut;
}

}  // namespace

PAGE_TABS_CONTROL::~PAGE_TABS_CONTROL() { IgnoreStatus(FreePoolAndClear(&Tabs)); }

EFI_STATUS PAGE_TABS_CONTROL::SetDimensions(UINT16 width, UINT16 height) {
  StripWidth = width > 2 ? static_cast<UINT16>(width - 2) : 0;
  return CONTROL::SetDimensions(StripWidth, height);
}

void PAGE_TABS_CONTROL::AppendTabs() {
  const UINT32 count = ConsideredCount();
  for (UINT32 i = 0; i < count && TabCount < count; ++i) {
    const PAGE_RECORD* page = ConsideredPage(i);
    if (page == nullptr || !IsTab(*page)) continue;
    if (page->PageNumber == Record.PageNumber) CurrentTab = TabCount;
    Tabs[TabCount++] = {page->Handle, page->PageNumber, page->TitleStringId};
  }
}

// A page reached through submenus shows the tab of its top-level ancestor. A chain of parents
// has fewer steps than there are pages, so one that takes more leads round in a circle (or
// through a page that is its own parent): such a page has no ancestor and marks no tab.
void PAGE_TABS_CONTROL::FindTopLevelAncestor() {
  const PAGE_RECORD* page = ConsideredPage(Record.PageNumber);
  if (page == nullptr || page->ParentPage == 0) return;
  SubPage = 1;
  CurrentTab = kNoTab;
  const UINT32 count = ConsideredCount();
  for (UINT32 steps = 0; page != nullptr && page->ParentPage != 0; ++steps) {
    if (steps >= count) return;
    page = ConsideredPage(page->ParentPage);
  }
  if (page == nullptr) return;
  for (UINT16 t = 0; t < TabCount; ++t) {
    if (Tabs[t].PageNumber == page->PageNumber) CurrentTab = t;
  }
}

EFI_STATUS PAGE_TABS_CONTROL::Initialize(const CONTROL_RECORD& record) {
  const EFI_STATUS base = CONTROL::Initialize(record);
  if (EFI_ERROR(base)) Record = record;
  SubPage = 0;
  TabCount = 0;
  CurrentTab = 0;
  IgnoreStatus(FreePoolAndClear(&Tabs));
  const UINT32 count = ConsideredCount();
  Tabs = PoolAllocZeroArray<PAGE_TAB>(count != 0 ? count : 1);
  if (Tabs == nullptr) return EFI_OUT_OF_RESOURCES;
  AppendTabs();
  FindTopLevelAncestor();
  Record.HelpStringId = GetIfrHelpToken(Statement());
  Focused = 0;
  const ControlScheme colors;
  SelectedForeground = colors.At(scheme::kSelectedTabForeground);
  SelectedBackground = colors.At(scheme::kSelectedTabBackground);
  Foreground = colors.At(scheme::kTabForeground);
  Background = colors.At(scheme::kTabBackground);
  return EFI_ERROR(base) ? EFI_UNSUPPORTED : EFI_SUCCESS;
}

UINTN PAGE_TABS_CONTROL::TitleColumns(UINT16 tab) const {
  return GetStringColumns(StringsHandle(Tabs[tab].Handle), Tabs[tab].TitleStringId);
}

// Splits the tabs into screenfuls of the strip and finds the one that holds the current tab.
// A screenful after the first starts with the two columns of its left arrow already taken.
void PAGE_TABS_CONTROL::ComputeScreenfuls() {
  const UINTN usable = StripWidth > 2 ? StripWidth - 2u : 0;
  FirstTabShown = 0;
  ScreenfulsBefore = 0;
  ScreenfulCount = 1;
  TabsInScreenful = 0;
  UINTN running = 0;
  for (UINT16 t = 0; t < TabCount; ++t) {
    UINTN width = TitleColumns(t) + 2;
    if (width > usable) width = usable;
    running += width;
    if (running >= usable) {
      ++ScreenfulCount;
      if (CurrentTab < t) break;
      ++ScreenfulsBefore;
      FirstTabShown = t;
      running = width + 2;
      TabsInScreenful = 0;
    }
    ++TabsInScreenful;
  }
}

EFI_STATUS PAGE_TABS_CONTROL::Draw() {
  const UINT8 normal = Attribute();
  for (UINTN c = 0; c < StripWidth; ++c) WriteScreenString(Column + c, Row, u" ", normal);
  const UINT8 state = State();
  if (state != CONTROL_STATE_SHOWN && state != CONTROL_STATE_GREYED) return EFI_UNSUPPORTED;
  if (TabCount == 0) {
    MarkScreenRowsDirty(Row, Row);
    return state == CONTROL_STATE_GREYED ? kDrawnGreyed : EFI_SUCCESS;
  }
  ComputeScreenfuls();
  CHAR16 arrow[4] = {};
  if (ScreenfulsBefore != 0 && !SubPage) {
    FormatStringN(arrow, 4, u"%c ", kLeftArrow);
    WriteScreenString(Column, Row, arrow, normal);
  }
  UINTN column = Column + 1u;
  for (UINT16 t = FirstTabShown; t < FirstTabShown + TabsInScreenful && t < TabCount; ++t) {
    const bool current = t == CurrentTab;
    if (!current && SubPage) continue;
    PoolPtr<CHAR16> title(GetLocalizedString(StringsHandle(Tabs[t].Handle), Tabs[t].TitleStringId, nullptr));
    if (!title) return EFI_OUT_OF_RESOURCES;
    const UINTN columns = TextColumnsOf(title.Get());
    bool last = false;
    // Past the strip when column - 2 + columns > strip width - 2.
    if (column + columns > StripWidth) {
      const UINTN room = StripWidth > column + 7u ? StripWidth - column - 7u : 0;
      title = CutTitle(title.Get(), room);
      if (!title) return EFI_OUT_OF_RESOURCES;
      last = true;
    }
    PoolPtr<CHAR16> text(PoolAllocZeroArray<CHAR16>(StringLength(title.Get()) + 3));
    if (!text) return EFI_OUT_OF_RESOURCES;
    FormatStringN(text.Get(), StringLength(title.Get()) + 3, u" %s ", title.Get());
    const UINT8 attribute = current ? static_cast<UINT8>(SelectedForeground | SelectedBackground) : normal;
    WriteScreenString(column, Row, text.Get(), attribute);
    column += TextColumnsOf(title.Get()) + 2;
    if (last) break;
  }
  if (ScreenfulsBefore + 1u < ScreenfulCount && !SubPage) {
    FormatStringN(arrow, 4, u"%c", kRightArrow);
    WriteScreenString(gTextColumns - 1, Row, arrow, normal);
  }
  MarkScreenRowsDirty(Row, Row);
  return state == CONTROL_STATE_GREYED ? kDrawnGreyed : EFI_SUCCESS;
}

// The strip keeps marking its own page: the chosen tab's page has a strip of its own.
void PAGE_TABS_CONTROL::Select(UINT16 tab) {
  auto* choice = Owned<PAGE_CHOICE>(kCallbackDataPageTab);
  if (choice == nullptr) return;
  choice->Page = Tabs[tab].PageNumber;
  CallOwner();
}

EFI_STATUS PAGE_TABS_CONTROL::HandleAction(ACTION_EVENT& action) {
  if (action.Kind != ActionKind::Key) return EFI_UNSUPPORTED;
  if (gApplication == nullptr || gApplication->CurrentPageObject() == nullptr) return EFI_UNSUPPORTED;
  if (IsModalPage(gApplication->CurrentPage)) return EFI_UNSUPPORTED;
  const ACTION_CODE code = action.Code();
  if (code != ActionLeft && code != ActionRight) return EFI_UNSUPPORTED;
  if (SubPage || TabCount == 0) return EFI_SUCCESS;
  if (code == ActionLeft) {
    const bool first = CurrentTab == 0 || CurrentTab >= TabCount;
    Select(first ? static_cast<UINT16>(TabCount - 1) : static_cast<UINT16>(CurrentTab - 1));
  } else {
    Select(CurrentTab + 1u >= TabCount ? 0 : static_cast<UINT16>(CurrentTab + 1));
  }
  return EFI_SUCCESS;
}

EFI_STATUS SUBMENU_CONTROL::Initialize(const CONTROL_RECORD& record) {
  RETURN_IF_ERROR(CONTROL::Initialize(record));
  Record.HelpStringId = GetIfrHelpToken(Statement());
  RefreshCountdown = RefreshInterval();
  LabelColumn = static_cast<UINT16>(gLabelColumn);
  Focused = 0;
  const ControlScheme colors;
  FocusedPromptForeground = colors.At(scheme::kFocusedForeground);
  PromptForeground = colors.At(scheme::kNormalForeground);
  FocusedBackground = colors.At(scheme::kFocusedBackground);
  Foreground = PromptForeground;
  Background = colors.At(scheme::kNormalBackground);
  return EFI_SUCCESS;
}

CHAR16* SUBMENU_CONTROL::Line() const {
  PoolPtr<CHAR16> prompt(ReadPrompt());
  if (!prompt) return nullptr;
  const UINTN size = StringLength(prompt.Get()) + 3;
  auto* line = PoolAllocZeroArray<CHAR16>(size);
  if (line != nullptr) FormatStringN(line, size, u"%c %s", kRightArrow, prompt.Get());
  return line;
}

EFI_STATUS SUBMENU_CONTROL::Draw() {
  UINT8 foreground = Focused ? FocusedPromptForeground : PromptForeground;
  const UINT8 state = State();
  if (state != CONTROL_STATE_SHOWN && state != CONTROL_STATE_GREYED) return EFI_UNSUPPORTED;
  const bool greyed = state == CONTROL_STATE_GREYED;
  if (greyed && !Focused) foreground = kGreyForeground;
  PoolPtr<CHAR16> line(Line());
  if (!line) return EFI_OUT_OF_RESOURCES;
  const UINTN column = Column >= 2 ? Column - 2u : 0;
  const UINT8 background = Focused ? FocusedBackground : Background;
  if (Height <= 1) {
    if (!Focused && !greyed) foreground = kSubmenuForeground;
    const UINTN columns = TextColumnsOf(line.Get());
    if (columns >= 2 && Width < columns - 2) line = CutTitle(line.Get(), Width > 2 ? Width - 2u : 0);
    if (!line) return EFI_OUT_OF_RESOURCES;
    WriteScreenString(column, Row, line.Get(), static_cast<UINT8>(foreground | background));
  } else {
    DrawWrappedText(Column, Row, Width, Height, line.Get() + 2, static_cast<UINT8>(foreground | background));
    CHAR16 arrow[3] = {kRightArrow, u' ', 0};
    WriteScreenString(column, Row, arrow, static_cast<UINT8>(foreground | background));
  }
  MarkScreenRowsDirty(Row, Height != 0 ? Row + Height - 1u : Row);
  return greyed ? kDrawnGreyed : EFI_SUCCESS;
}

EFI_STATUS SUBMENU_CONTROL::GetControlHeight(UINT16 areaWidth, UINT16* height) {
  PoolPtr<CHAR16> line(Line());
  *height = WrappedLineCount(line.Get(), areaWidth > gTextMargin ? areaWidth - gTextMargin : 1);
  return EFI_SUCCESS;
}

void SUBMENU_CONTROL::SendDestination(UINT16 page) {
  auto* choice = Owned<PAGE_CHOICE>(kCallbackDataSubmenu);
  if (choice == nullptr) return;
  choice->Page = page;
  SavePreviousValue(nullptr);
  CallOwner();
}

EFI_STATUS SUBMENU_CONTROL::HandleAction(ACTION_EVENT& action) {
  if (action.Kind == ActionKind::Tick) {
    if (RefreshCountdown == 0) return EFI_UNSUPPORTED;
    return CountDown(&RefreshCountdown) ? EFI_SUCCESS : EFI_UNSUPPORTED;
  }
  if (!Focused || !IsSelect(action)) return EFI_UNSUPPORTED;
  static_cast<void>(State());
  SendDestination(Record.DestinationPage);
  CONTROL* self = this;
  if (Interactive()) {
    // The driver may rebuild its form, and this object with it: only the copy is read after.
    const CONTROL_RECORD record = Record;
    const EFI_STATUS status = InvokeQuestionCallback(&Record, record.QuestionId, 0, CALLBACK_KIND_CHANGING);
    if (status != EFI_SUCCESS && status != EFI_UNSUPPORTED) {
      // The driver refused: the browser stays where it is.
      SendDestination(record.PageNumber);
      return EFI_SUCCESS;
    }
    self = FindControlInCurrentPage(0, record.Type, record.Handle, record.QuestionId);
    if (self == nullptr) return EFI_SUCCESS;
  }
  static_cast<void>(RunSubmenuSpecialAction(&self->Record));
  return EFI_SUCCESS;
}
