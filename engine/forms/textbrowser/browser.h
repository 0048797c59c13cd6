#pragma once
// The engine's text-mode setup browser: an application with one page object per engine page,
// each page cut into six areas of the character screen (title line, page tabs, controls, help,
// key legend, bottom line), and the controls area holding one question control per control
// record of the page. Nothing in the product creates the application (gApplication stays
// NULL); code that would act on the browser tests gApplication and takes its other path.

#include "engine/core/text/page_area_layout.h"
#include "engine/forms/textui/object_model.h"

class PAGE_AREA;
class PAGE;
class KEY_BINDING;
class CLICK_REGION;

// The records the class map's callbacks receive from the controls.
inline constexpr UINT32 kCallbackDataSubmenu = 1;
inline constexpr UINT32 kCallbackDataPassword = 7;
inline constexpr UINT32 kCallbackDataPageTab = 8;

struct PAGE_CHOICE {
  CALLBACK_DATA Header;
  UINT16 Page = 0;
};

// A new value for the cache: kCallbackDataEdit with a pointer to the bytes.
struct VALUE_CHANGE {
  CALLBACK_DATA Header{kCallbackDataEdit, 32};
  UINT32 VariableSlot = 0;
  UINT32 StorageOffset = 0;
  UINT32 StorageWidth = 0;
  const void* Value = nullptr;
};
static_assert(sizeof(VALUE_CHANGE) == 32);

struct PASSWORD_CHANGE {
  CALLBACK_DATA Header{kCallbackDataPassword, 40};
  UINT32 VariableSlot = 0;
  UINT32 StorageOffset = 0;
  UINT32 StorageWidth = 0;
  // The dialog's text, valid only during the callback.
  const CHAR16* Text = nullptr;
  UINT64 Reserved = 0;
};
static_assert(sizeof(PASSWORD_CHANGE) == 40);

inline constexpr UINT32 kNoControl = ~UINT32{0};

// Why the current page changed.
enum class PageSwitch : UINT32 { None = 0, Tab = 1, Submenu = 2 };

class PAGE_AREA : public OBJECT {
 public:
  ~PAGE_AREA() override;
  EFI_STATUS Initialize(const PAGE_AREA_LAYOUT& layout);
  EFI_STATUS Draw() override;
  EFI_STATUS HandleAction(ACTION_EVENT& action) override;
  EFI_STATUS AddControl(const CONTROL_RECORD& record);
  EFI_STATUS Fill(const PAGE_RECORD& page);

  // FALSE when the control is missing or refuses the focus; otherwise it alone has it.
  bool FocusControl(UINT32 index);
  CONTROL* Control(UINT32 index) const { return index < count_ ? controls_[index] : nullptr; }
  CONTROL* CurrentControl() const { return Control(Current); }
  UINT32 Count() const { return count_; }
  PageAreaKind Kind() const { return Layout.Kind; }
  // The first control after all of them were destroyed (the root page's command items).
  void DestroyControls();

  PAGE_AREA_LAYOUT Layout{};
  UINT32 PageNumber = 0;
  UINT32 Current = kNoControl;
  UINT8 ScrollBarShown = 0;
  UINT32 FirstShown = 0;
  UINT32 LastShown = 0;

  // The window of shown controls. SizeControls answers whether they all fit the area.
  bool SizeControls();
  void ComputeWindow(bool downwards);
  EFI_STATUS MoveFocus(bool up);
  EFI_STATUS ScrollPageUp();
  EFI_STATUS ScrollPageDown();

 private:
  EFI_STATUS FillControls(const PAGE_RECORD& page);
  EFI_STATUS AddCommandItem(const void* item, UINT32* position, bool* focusTaken);
  EFI_STATUS CreateTextBlock(PageAreaKind kind);
  bool TakesRoom(UINT32 index) const;
  // The rows a control takes in the window: its height, and a row for one not measured yet.
  UINTN RowsOf(UINT32 index) const { return controls_[index]->Height != 0 ? controls_[index]->Height : 1; }
  UINT16 MeasureControl(CONTROL& control);
  UINT16 ControlWidth() const;
  void DrawScrollBar();
  UINT32 Inset() const { return Layout.Framed ? 1 : 0; }
  bool FocusFirstIn(UINT32 from, UINT32 to);

  CONTROL** controls_ = nullptr;
  UINT32 count_ = 0;
  CHAR16* blankRow_ = nullptr;
};

// The first bytes of a page's record, kept by its page object.
#pragma pack(push, 4)
struct PAGE_HEADER {
  UINT64 Handle;
  UINT16 PageIdIndex;
  UINT16 FormId;
  UINT16 FirstTitleStringId;
  UINT16 TitleStringId;
  UINT16 PageNumber;
  UINT16 ParentPage;
  UINT32 Flags;
  UINT32 Reserved24;
  UINT32 ControlCount;
};
#pragma pack(pop)
static_assert(sizeof(PAGE_HEADER) == sizeof(PAGE_RECORD));

class PAGE : public OBJECT {
 public:
  ~PAGE() override;
  EFI_STATUS Initialize(const PAGE_RECORD& record);
  EFI_STATUS Draw() override;
  EFI_STATUS HandleAction(ACTION_EVENT& action) override;

  // The area of a kind, through the first row of the layout table with that kind.
  PAGE_AREA* Area(PageAreaKind kind) const;
  void SetAreaText(PageAreaKind kind, UINT64 hiiHandle, UINT16 stringId);
  void UpdateHelpArea();

  PAGE_HEADER Record{};
  PAGE_AREA* Areas[kPageAreaCount] = {};

 private:
  EFI_STATUS LeaveByEscape();
  EFI_STATUS ApplyPackageNotifications();
};

class APPLICATION : public OBJECT {
 public:
  ~APPLICATION() override;
  // Every page of the page list, the key bindings and the click regions.
  EFI_STATUS Initialize();
  EFI_STATUS HandleAction(ACTION_EVENT& action) override;
  EFI_STATUS AddPage(const PAGE_RECORD& record);

  PAGE* Page(UINT32 index) const { return index < pageCount_ ? pages_[index] : nullptr; }
  PAGE* CurrentPageObject() const { return Page(CurrentPage); }
  UINT32 PageCount() const { return pageCount_; }

  ACTION_EVENT* Event = nullptr;
  UINT32 CurrentPage = 0;
  UINT8 Redraw = 1;
  UINT8 Exit = 0;
  PageSwitch Switch = PageSwitch::None;

 private:
  PAGE** pages_ = nullptr;
  UINT32 pageCount_ = 0;
  KEY_BINDING** bindings_ = nullptr;
  CLICK_REGION** regions_ = nullptr;
};

extern APPLICATION* gApplication;

// Values under the browser's page changed behind its controls (the language written through,
// changes discarded, defaults loaded, a drive's state read again): the page is drawn again at
// its next turn. With `endEdit` a control caught in the middle of an edit also leaves it, so
// that it shows the new value rather than the one being typed.
enum class PageEdit : UINT8 { Keep, End };
inline void MarkTextBrowserPageForRedraw(PageEdit edit) {
  if (gApplication == nullptr) return;
  PAGE* page = gApplication->CurrentPageObject();
  if (page == nullptr) return;
  gApplication->Redraw = 1;
  if (edit != PageEdit::End) return;
  for (PAGE_AREA* area : page->Areas) {
    if (area == nullptr || area->Kind() != PageAreaKind::Controls) continue;
    if (CONTROL* control = area->CurrentControl()) control->Editing = 0;
  }
}

// The class map's callbacks: (area, control, record of the row's kind).
void OnSubmenuSelected(OBJECT* container, OBJECT* control, void* cookie);
void OnPageTabSelected(OBJECT* container, OBJECT* control, void* cookie);
void OnControlValueChanged(OBJECT* container, OBJECT* control, void* cookie);
void OnPasswordChanged(OBJECT* container, OBJECT* control, void* cookie);
// The callback of the class map's rows and the click regions that do nothing.
inline void DoNothingOnCallback(OBJECT*, OBJECT*, void*) {}

// Leaves the application's current page for the page it was entered from (Esc).
void LeavePage();
// What leaving does once the exit question is out of the way: the values are checked, the
// controls area's window goes back to its top, and the page it was entered from is current.
void LeaveCurrentPageSteps();
// The exit question: TRUE when the changes were thrown away and setup may end.
BOOLEAN DiscardChangesAndContinue();
