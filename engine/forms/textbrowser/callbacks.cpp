// The class map and what the application does when its controls report: page switches, new
// values for the cache and new passwords.

#include "engine/core/post/post_hooks.h"
#include "engine/core/util/memory.h"
#include "engine/core/util/strings.h"
#include "engine/core/values/value_cache.h"
#include "engine/forms/security/hdd_security.h"
#include "engine/forms/tables/tables.h"
#include "engine/forms/textbrowser/browser.h"
#include "engine/forms/textbrowser/choice_controls.h"
#include "engine/forms/textbrowser/control_class_map.h"
#include "engine/forms/textbrowser/date_time_controls.h"
#include "engine/forms/textbrowser/edit_controls.h"
#include "engine/forms/textbrowser/navigation_controls.h"
#include "engine/forms/textbrowser/page_history.h"
#include "engine/forms/textbrowser/password_control.h"
#include "engine/forms/textbrowser/simple_controls.h"
#include "engine/forms/textbrowser/store_values.h"
#include "engine/forms/textui/text_block.h"
#include "engine/forms/values/question_values.h"

namespace {

PAGE_CHOICE gSubmenuChoice{{kCallbackDataSubmenu, 12}};
PAGE_CHOICE gTabChoice{{kCallbackDataPageTab, 12}};
VALUE_CHANGE gValueChange;
PASSWORD_CHANGE gPasswordChange;

template <typename T>
CONTROL* Make() {
  return CreateObject<T>();
}

template <typename T>
T* Record(void* cookie, UINT32 kind) {
  auto* data = static_cast<CALLBACK_DATA*>(cookie);
  return data != nullptr && data->Kind == kind ? static_cast<T*>(cookie) : nullptr;
}

void NoteResetFlag(OBJECT* control) {
  if ((static_cast<CONTROL*>(control)->Record.Flags & CONTROL_FLAG_RESET_REQUIRED) != 0) gResetRequired = 1;
}

}  // namespace

const CONTROL_CLASS_MAP_ENTRY gControlClassMap[] = {
    {CONTROL_TYPE_PAGE_TABS, Make<PAGE_TABS_CONTROL>, OnPageTabSelected, &gTabChoice.Header},
    {CONTROL_TYPE_SUBMENU, Make<SUBMENU_CONTROL>, OnSubmenuSelected, &gSubmenuChoice.Header},
    {CONTROL_TYPE_COMMAND_ITEM, Make<COMMAND_ITEM_CONTROL>, DoNothingOnCallback, nullptr},
    {CONTROL_TYPE_TEXT, Make<TEXT_CONTROL>, nullptr, nullptr},
    {CONTROL_TYPE_STRING, Make<STRING_CONTROL>, OnControlValueChanged, &gValueChange.Header},
    {CONTROL_TYPE_DATE, Make<DATE_CONTROL>, nullptr, nullptr},
    {CONTROL_TYPE_TIME, Make<TIME_CONTROL>, nullptr, nullptr},
    {CONTROL_TYPE_POPUP, Make<POPUP_CONTROL>, OnControlValueChanged, &gValueChange.Header},
    {CONTROL_TYPE_CHECKBOX, Make<POPUP_CONTROL>, OnControlValueChanged, &gValueChange.Header},
    {CONTROL_TYPE_SUBTITLE, Make<TEXT_BLOCK>, nullptr, nullptr},
    {CONTROL_TYPE_NUMERIC, Make<NUMERIC_CONTROL>, OnControlValueChanged, &gValueChange.Header},
    {CONTROL_TYPE_ORDERED_LIST, Make<ORDERED_LIST_CONTROL>, OnControlValueChanged, &gValueChange.Header},
    {CONTROL_TYPE_PASSWORD, Make<PASSWORD_CONTROL>, OnPasswordChanged, &gPasswordChange.Header},
    {CONTROL_TYPE_ACTION, Make<ACTION_CONTROL>, DoNothingOnCallback, nullptr},
    {CONTROL_TYPE_RESET_BUTTON, Make<RESET_BUTTON_CONTROL>, DoNothingOnCallback, nullptr},
    {0, nullptr, nullptr, nullptr},
};

void OnSubmenuSelected(OBJECT* container, OBJECT* control, void* cookie) {
  const auto* choice = Record<PAGE_CHOICE>(cookie, kCallbackDataSubmenu);
  if (choice == nullptr || gApplication == nullptr) return;
  gApplication->CurrentPage = choice->Page;
  const UINT16 question = static_cast<CONTROL*>(control)->Record.RefQuestionId;
  PAGE* page = gApplication->Page(choice->Page);
  if (question != 0 && page != nullptr) {
    UINT32 index = 0;
    PAGE_AREA* area = page->Area(PageAreaKind::Controls);
    if (area != nullptr && !EFI_ERROR(FindControlIndexByQuestionId(choice->Page, question, &index))) {
      static_cast<void>(area->FocusControl(index));
    }
  }
  (void)container;
  gApplication->Redraw = 1;
  gApplication->Switch = PageSwitch::Submenu;
}

void OnPageTabSelected(OBJECT*, OBJECT*, void* cookie) {
  const auto* choice = Record<PAGE_CHOICE>(cookie, kCallbackDataPageTab);
  if (choice == nullptr || gApplication == nullptr) return;
  gApplication->CurrentPage = choice->Page;
  gApplication->Redraw = 1;
  gApplication->Switch = PageSwitch::Tab;
  ClearPageHistory();
}

void OnControlValueChanged(OBJECT*, OBJECT* control, void* cookie) {
  const auto* change = Record<VALUE_CHANGE>(cookie, kCallbackDataEdit);
  if (change == nullptr) return;
  if (change->VariableSlot < VariableCount()) {
    IgnoreStatus(WriteCachedValue(change->VariableSlot, change->StorageOffset, change->StorageWidth, change->Value));
    if (change->VariableSlot == slot::kPlatformLanguage) {
      IgnoreStatus(
          WriteCachedValueSilently(change->VariableSlot, change->StorageOffset, change->StorageWidth, change->Value));
    }
  }
  NoteResetFlag(control);
}

// The drive-security slot takes its password through the drive; any other is stored, encoded
// where the question keeps it so. Only the encoded copy is ours to free, and an empty password
// (clearing it) is stored as it stands.
void OnPasswordChanged(OBJECT*, OBJECT* control, void* cookie) {
  const auto* change = Record<PASSWORD_CHANGE>(cookie, kCallbackDataPassword);
  if (change == nullptr) return;
  auto* owner = static_cast<CONTROL*>(control);
  auto* text = const_cast<CHAR16*>(change->Text);
  if (change->VariableSlot < VariableCount() && SetHddPasswordFromControl(&owner->Record, text) == EFI_UNSUPPORTED) {
    CHAR16* stored = text;
    if (IsEncodedPasswordControl(&owner->Record)) {
      stored = EncodePassword(text, change->StorageWidth);
      // Without its encoded copy the password is not stored at all, never in the clear.
      if (stored == nullptr) return;
    }
    IgnoreStatus(WriteCachedValue(change->VariableSlot, change->StorageOffset, change->StorageWidth, stored));
    // An empty text comes back from the encoding as itself: it is the dialog's, not ours.
    if (stored != text) ZeroAndFreeString(&stored);
  }
  NoteResetFlag(control);
}

void LeaveCurrentPageSteps() {
  PAGE* page = gApplication->CurrentPageObject();
  if (page == nullptr) return;
  const PAGE_RECORD* record = PageAt(page->Record.PageNumber);
  if (record != nullptr && ReportInconsistentControl(record)) return;
  PAGE_AREA* controls = page->Area(PageAreaKind::Controls);
  for (UINT32 i = 0; controls != nullptr && i < controls->Count(); ++i) {
    if (controls->FocusControl(i)) {
      controls->FirstShown = 0;
      break;
    }
  }
  UINT32 parent = 0;
  UINT32 position = 0;
  if (!EFI_ERROR(FindPageInHistory(gApplication->CurrentPage, &parent, &position))) {
    gApplication->CurrentPage = parent;
  } else {
    gApplication->CurrentPage = page->Record.ParentPage;
  }
  gApplication->Redraw = 1;
  gApplication->Switch = PageSwitch::Submenu;
}

void LeavePage() {
  if (gApplication == nullptr) return;
  PAGE* page = gApplication->CurrentPageObject();
  if (page == nullptr) return;
  if (page->Record.ParentPage == 0) {
    gApplication->Exit = DiscardChangesAndContinue();
    return;
  }
  if (page->Record.PageNumber == page->Record.ParentPage) return;
  const UINT32 from = page->Record.PageNumber;
  LeaveCurrentPageSteps();
  IgnoreStatus(PushPageHistory(from, gApplication->CurrentPage));
}
