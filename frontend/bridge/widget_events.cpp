#include "frontend/bridge/widget_events.h"

#include <string.h>

#include "engine/core/boot/boot_menu.h"
#include "engine/core/boot/boot_options.h"
#include "engine/core/boot/order_edit.h"
#include "engine/core/hii/hii_strings.h"
#include "engine/core/ifr/ifr.h"
#include "engine/core/ifr/ifr_access.h"
#include "engine/core/text/setup_hot_keys.h"
#include "engine/core/util/memory.h"
#include "engine/core/util/strings.h"
#include "engine/core/values/value_cache.h"
#include "engine/forms/tables/tables.h"
#include "engine/forms/values/callbacks.h"
#include "engine/forms/values/question_values.h"
#include "frontend/model/control_items.h"
#include "frontend/model/form_pages.h"
#include "frontend/model/item_text.h"
#include "frontend/model/refresh.h"
#include "frontend/model/widgets.h"
#include "frontend/session/pointer.h"
#include "frontend/session/session.h"
#include "platform/base/owners.h"
#include "platform/protocols/key_code.h"
#include "platform/runtime/debug.h"
#include "platform/runtime/services.h"
#include "toolkit/runtime/ui_system.h"
#include "toolkit/tree/compositor.h"
#include "toolkit/widgets/base/control.h"
#include "toolkit/widgets/containers/scroll_container.h"

bool gPerSecondRefresh = true;
bool gHandlingValueChange = false;
EFI_TIME gEditedTime;
UINT16 gAddressOctets[kAddressOctets];
DRAGGED_ORDERS gDraggedOrders;

namespace {

constexpr UINT16 kFavoritesRootFormId = 10003;
constexpr CHAR16 kBackspace = 0x08;
constexpr CHAR16 kRejectedCharacter = 0x2000;
// A control's storage bits in a DATE or TIME opcode's flags: 0 keeps the value in a variable.
constexpr UINT8 kDateTimeStorageMask = 0x30;

void Cell1(PAGE_ITEM* item) {
  if (ItemHandler handler = item->Cells()->Activation()) handler(item);
}
void Cell2(PAGE_ITEM* item, void* value) {
  if (ItemValueHandler handler = item->Cells()->valueHandler) handler(item, value);
}
void Cell3(PAGE_ITEM* item, void* value) {
  if (ItemValueHandler handler = item->Cells()->notifyHandler) handler(item, value);
}

// The text that names a focused row: an engine control's prompt, a link's form title.
CHAR16* FocusedRowText(PAGE_ITEM* item) {
  if (item->IsEngine() && item->kind != ITEM_FORM_PAGE && item->Control() != nullptr) {
    const CONTROL_RECORD* control = item->Control();
    const UINT16 prompt = GetIfrPromptToken(control->OpcodeBytes());
    if (prompt == 0) return nullptr;
    return GetLocalizedString(reinterpret_cast<EFI_HII_HANDLE>(static_cast<UINTN>(control->Handle)), prompt, nullptr);
  }
  if (item->IsFrontEnd() && item->kind == ITEM_FORM_LINK) {
    void* text = nullptr;
    UINT32 length = 0;
    BuildItemText(item, &text, &length);
    return static_cast<CHAR16*>(text);
  }
  return nullptr;
}

// One line each time the focus enters a row, so that a reader of the log can follow the keys.
void LogFocus(PAGE_ITEM* item) {
  if (!IsItemData(item)) return;
  CHAR16* text = FocusedRowText(item);
  CHAR8* narrow = text != nullptr ? WideToAsciiStringAlloc(text) : nullptr;
  if (narrow != nullptr) {
    DebugPrint("setup: focus on \"%s\"\n", narrow);
  } else {
    DebugPrint("setup: focus on an item of kind 0x%x\n", static_cast<unsigned>(item->kind));
  }
  IgnoreStatus(FreePoolAndClear(&narrow));
  IgnoreStatus(FreePoolAndClear(&text));
}

void RefreshCurrentPage() {
  PAGE_NODE* page = CurrentPage();
  MarkNodeTreeForRefresh(page);
  ApplyNodeUpdates(page);
}

PAGE_NODE* NodeOf(PAGE_ITEM* item) {
  PAGE_NODE* page = gFormPages.currentFormPage != nullptr ? gFormPages.currentFormPage : CurrentPage();
  return page != nullptr ? FindNodeByItem(item, page) : nullptr;
}

void MarkFailed(PAGE_ITEM* item) {
  if (PAGE_NODE* node = NodeOf(item)) node->RaiseLevel(pending::kText);
}

// The driver's callback for a changed question; false when it refused the change.
bool RunChangingCallback(const CONTROL_RECORD* control, PAGE_ITEM* item) {
  if ((control->Flags & CONTROL_FLAG_INTERACTIVE) == 0) return true;
  const EFI_STATUS status = InvokeQuestionCallback(control, control->QuestionId, 0, CALLBACK_KIND_CHANGING);
  if (!EFI_ERROR(status) || status == EFI_UNSUPPORTED) return true;
  MarkFailed(item);
  return false;
}

void SetResetIfRequired(const CONTROL_RECORD* control) {
  switch (control->Type) {
    case CONTROL_TYPE_POPUP:
    case CONTROL_TYPE_NUMERIC:
    case CONTROL_TYPE_ORDERED_LIST:
    case CONTROL_TYPE_STRING:
    case CONTROL_TYPE_CHECKBOX:
      break;
    default:
      return;
  }
  if ((control->Flags & CONTROL_FLAG_RESET_REQUIRED) != 0) gResetRequired = 1;
}

void ActivateLink(CONTROL_RECORD* control, PAGE_ITEM* item) {
  const bool handled = RunEngineActionFromGui(control, item);
  if (control->DestinationPage == kNoDestinationPage) return;
  SavePreviousValue(nullptr);
  CFrontEndPages& pages = FrontEndPages();
  if ((control->Flags & CONTROL_FLAG_INTERACTIVE) != 0) {
    FrontEndDialogs().RebuildPopupListDialog();
    FrontEndDialogs().SetPopupListItem(item);
    const EFI_STATUS status = InvokeQuestionCallback(control, control->QuestionId, 0, CALLBACK_KIND_CHANGING);
    const UINT16 target =
        !EFI_ERROR(status) || status == EFI_UNSUPPORTED ? control->DestinationPage : control->PageNumber;
    pages.GoToFormPageIndex(target);
    return;
  }
  if (handled) return;
  pages.GoToFormPageIndex(control->DestinationPage);
}

void SetDateOrTime(CONTROL_RECORD* control, PAGE_ITEM* item, const EFI_TIME* value) {
  EFI_TIME now = {};
  if (EFI_ERROR(gRT->GetTime(&now, nullptr))) {
    RefreshAfterEngineCallback();
    return;
  }
  if (control->Type == CONTROL_TYPE_DATE) {
    now.Year = value->Year;
    now.Month = value->Month;
    now.Day = value->Day;
  } else {
    now.Hour = value->Hour;
    now.Minute = value->Minute;
    now.Second = value->Second;
  }
  SavePreviousValue(control);
  IgnoreStatus(gRT->SetTime(&now));
  const UINT8* op = control->OpcodeBytes();
  if ((control->Flags & CONTROL_FLAG_INTERACTIVE) != 0 && (ifr::OpcodeFlags(op) & kDateTimeStorageMask) == 0) {
    IgnoreStatus(RunChangingCallback(control, item) ? EFI_SUCCESS : EFI_ABORTED);
  }
  RefreshAfterEngineCallback();
}

// The page that lists the options shows them again after one was deleted. In Advanced Mode
// the current form page is the root, whose record is no engine page: the form page shown in it
// is visited again, which makes its lists anew in the page's own look and keeps the focus.
void RedrawOptionsPage() {
  PAGE_NODE* page = gFormPages.currentFormPage;
  if (page == nullptr || !HasItem(page)) return;
  if (page == gFormPages.advancedRoot) {
    FrontEndPages().GoToFormPage(gFormPages.currentControlList, nullptr);
  } else if (page->item->IsEngine() && page->item->kind == ITEM_FORM_PAGE) {
    RedrawControlNode(page, page->item->Page());
  }
}

bool WriteOneOf(CONTROL_RECORD* control, PAGE_ITEM* item, const void* value) {
  UINT32 index = 0;
  memcpy(&index, value, sizeof(index));
  FreeOptionPairs(&item->optionPairs);
  if (EFI_ERROR(GetControlOptionPairs(item)) || item->optionPairs == nullptr || index >= item->optionPairs->count) {
    return false;
  }
  const UINT8* op = control->OpcodeBytes();
  const UINT16 width = GetIfrStorageWidth(op);
  const UINT64 chosen = item->optionPairs->pairs[index].value;
  SavePreviousValue(control);
  if (EFI_ERROR(WriteCachedValue(control->VariableSlot, GetIfrVarOffset(op), width, &chosen))) return false;
  if (!RunChangingCallback(control, item)) {
    // The driver refused and the cache holds the old value again: the rows show it, not the
    // option that was chosen.
    MarkNodeTreeForRefresh(gFormPages.currentControlList);
    ApplyNodeUpdates(gFormPages.currentControlList);
    return false;
  }
  if (control->VariableSlot == slot::kPlatformLanguage) {
    const UINT16 languageIndex = static_cast<UINT16>(index);
    IgnoreStatus(WriteCachedValueSilently(slot::kPlatformLanguage, 0, sizeof(languageIndex), &languageIndex));
    if (FrontEndPages().FollowCachedLanguage()) gFormPages.refreshAll = true;
  }
  if (index != 0 &&
      (control->VariableSlot == slot::kDeleteBootOption || control->VariableSlot == slot::kDeleteDriverOption)) {
    if (control->VariableSlot == slot::kDeleteBootOption) {
      IgnoreStatus(DeleteBootOption(static_cast<UINT16>(chosen)));
    } else {
      DeleteDriverOption(static_cast<UINT16>(chosen));
    }
    RedrawOptionsPage();
    // The engine said so in a box of the text console, drawn over the screen where no widget
    // of the page may paint again: the whole page is painted anew.
    if (PAGE_NODE* shown = CurrentPage(); shown != nullptr && shown->RenderNode() != nullptr) {
      shown->RenderNode()->Invalidate();
    }
  }
  if (gFormPages.refreshAll) {
    gFormPages.refreshAll = false;
    RefreshEnginePages();
    ApplyNodeUpdates(gFormPages.currentFormPage);
  } else {
    MarkNodeTreeForRefresh(gFormPages.currentControlList);
    ApplyNodeUpdates(gFormPages.currentControlList);
  }
  return true;
}

bool Holds(const UINT16* list, UINTN count, UINT16 number) {
  for (UINTN i = 0; i < count; ++i) {
    if (list[i] == number) return true;
  }
  return false;
}

// Dropped entries that the order does not hold are passed over, so that a list built from
// another copy of the order can neither drop an option nor name one twice.
void ApplyHeldDrop(UINT16* order, UINTN count, const ITEM_ORDER& dropped) {
  if (dropped.Ids == nullptr || dropped.Count == 0) return;
  PoolPtr<UINT16> held(PoolAllocZeroArray<UINT16>(dropped.Count));
  if (held.Get() == nullptr) return;
  UINTN heldCount = 0;
  for (UINTN i = 0; i < dropped.Count; ++i) {
    if (Holds(order, count, dropped.Ids[i])) held.Get()[heldCount++] = dropped.Ids[i];
  }
  ApplyDraggedOrder(order, count, held.Get(), heldCount);
}

void EngineActivated(PAGE_ITEM* item, void* value) {
  CONTROL_RECORD* control = item->Control();
  if (item->kind == ITEM_NONE || control == nullptr) return;
  bool written = false;
  switch (control->Type) {
    case CONTROL_TYPE_SUBMENU:
      ActivateLink(control, item);
      return;
    case CONTROL_TYPE_DATE:
    case CONTROL_TYPE_TIME:
      if (value != nullptr) {
        SetDateOrTime(control, item, static_cast<const EFI_TIME*>(value));
      } else {
        RefreshAfterEngineCallback();
      }
      return;
    case CONTROL_TYPE_POPUP:
      if (value == nullptr) return;
      written = WriteOneOf(control, item, value);
      break;
    case CONTROL_TYPE_CHECKBOX: {
      if (value == nullptr) return;
      const UINT8* op = control->OpcodeBytes();
      SavePreviousValue(control);
      written =
          !EFI_ERROR(WriteCachedValue(control->VariableSlot, GetIfrVarOffset(op), GetIfrStorageWidth(op), value)) &&
          RunChangingCallback(control, item);
      MarkNodeTreeForRefresh(gFormPages.currentControlList);
      ApplyNodeUpdates(gFormPages.currentControlList);
      break;
    }
    case CONTROL_TYPE_PASSWORD:
      FrontEndDialogs().OpenPasswordDialog(item);
      return;
    case CONTROL_TYPE_ACTION:
      // An action that stands for an entry of an engine list (an exit item, a boot option) does
      // what the list's entries do.
      if (RunEngineActionFromGui(control, item)) return;
      IgnoreStatus(RouteActionConfigString(control));
      if ((control->Flags & CONTROL_FLAG_INTERACTIVE) != 0) {
        SavePreviousValue(nullptr);
        IgnoreStatus(InvokeQuestionCallback(control, control->QuestionId, 0, CALLBACK_KIND_CHANGING));
      }
      return;
    default: {
      if (value == nullptr) return;
      const UINT8* op = control->OpcodeBytes();
      SavePreviousValue(control);
      written = !EFI_ERROR(WriteCachedValue(control->VariableSlot, GetIfrVarOffset(op), GetIfrStorageWidth(op), value));
      if (written && (control->Flags & CONTROL_FLAG_INTERACTIVE) != 0) {
        written = RunChangingCallback(control, item);
        if (PAGE_NODE* node = NodeOf(item)) MarkControlRowsForRefresh(node);
      }
      gHandlingValueChange = true;
      RefreshAfterEngineCallback();
      gHandlingValueChange = false;
      break;
    }
  }
  if (written) SetResetIfRequired(control);
}

void FrontEndActivated(PAGE_ITEM* item, void* value) {
  const UINT32 kind = item->kind;
  switch (kind) {
    case ITEM_FORM_LINK:
    case ITEM_TEXT_LINE:
    case ITEM_FORM_TITLE_PATH:
    case ITEM_EASY_DECORATION:
    case ITEM_FAN_CHART:
    case ITEM_BOOT_ORDER_ENTRY:
      Cell3(item, nullptr);
      return;
    case ITEM_FAVORITE_ENTRY:
    case ITEM_POPUP_OPTIONS:
    case ITEM_HANDLED_OPTIONS:
    case ITEM_LANGUAGE_SELECTOR:
    case ITEM_PPPOE_USER:
    case ITEM_PPPOE_PASSWORD:
      Cell2(item, value);
      return;
    case ITEM_SELECTOR: {
      auto* record = static_cast<SELECTOR_RECORD*>(item->record);
      if (value != nullptr) memcpy(&record->selectedIndex, value, sizeof(record->selectedIndex));
      RefreshCurrentPage();
      if (record->changeHandler != nullptr) record->changeHandler(item);
      return;
    }
    case ITEM_BYTE_SETTING:
    case ITEM_BYTE_SETTING_ARG: {
      auto* record = static_cast<BYTE_SETTING_RECORD*>(item->record);
      if (value != nullptr) record->value = *static_cast<const UINT8*>(value);
      RefreshCurrentPage();
      if (record->handler != nullptr) record->handler(item, nullptr);
      return;
    }
    case ITEM_EDIT_BOX_TEXT: {
      UINT32 maxCharacters = 0;
      CHAR16* buffer = FrontEndDialogs().EditBoxText(&maxCharacters);
      if (buffer != nullptr && value != nullptr && maxCharacters != 0) {
        const auto* text = static_cast<const CHAR16*>(value);
        UINT32 i = 0;
        // The buffer holds maxCharacters before its terminator.
        for (; i < maxCharacters && text[i] != 0; ++i) buffer[i] = text[i];
        buffer[i] = 0;
      }
      Cell3(item, nullptr);
      return;
    }
    case ITEM_FAN_TAB:
    case ITEM_HOVER_BUTTON:
      Cell3(item, value);
      return;
    case ITEM_BOOT_ORDER_LIST: {
      if (value != nullptr) {
        UINTN size = 0;
        auto* order = static_cast<UINT16*>(GetCachedVariableCopy(slot::kBootOrder, &size));
        // The list reports the option numbers of its entries in their dropped order.
        const auto* dropped = static_cast<const ITEM_ORDER*>(value);
        if (order != nullptr) {
          // The list names the options themselves: a disabled place takes back the option it
          // stands for while the drop is applied, and is marked again after it.
          const UINTN count = size / sizeof(UINT16);
          FillDisabledBootPlaces(order, count);
          ApplyHeldDrop(order, count, *dropped);
          MarkDisabledBootPlaces(order, count);
          IgnoreStatus(FreePoolAndClear(&gDraggedOrders.bootOrder));
          gDraggedOrders.bootOrder = order;
          gDraggedOrders.bootOrderSize = size;
        }
      }
      Cell1(item);
      return;
    }
    case ITEM_FRONT_BLOCK_ORDER: {
      // The list reports the blocks' table indexes in their dropped order; the next save
      // stores them.
      const auto* dropped = static_cast<const ITEM_ORDER*>(value);
      if (dropped != nullptr && dropped->Ids != nullptr && dropped->Count != 0) {
        if (gFormPages.blockOrder == nullptr) {
          gFormPages.blockOrder = PoolAllocZeroArray<UINT16>(dropped->Count);
          gFormPages.blockCount = gFormPages.blockOrder != nullptr ? static_cast<UINT16>(dropped->Count) : 0;
        }
        const UINTN count = dropped->Count < gFormPages.blockCount ? dropped->Count : gFormPages.blockCount;
        if (gFormPages.blockOrder != nullptr) memcpy(gFormPages.blockOrder, dropped->Ids, count * sizeof(UINT16));
      }
      Cell1(item);
      return;
    }
    case ITEM_MAIN_BOOT_ENTRY: {
      const UINT32 width = gScreenWidth;
      const UINT32 height = gScreenHeight;
      IgnoreStatus(CScreenBlitter::Instance()->SaveScreen());
      gBootMenuChoice = static_cast<UINT16>(item->Cells()->cell1);
      IgnoreStatus(BootMenuEntryByIndex(gBootMenuChoice));
      SetNearestGraphicsMode(width, height);
      IgnoreStatus(CScreenBlitter::Instance()->RestoreScreen());
      ShowCurrentFormPage();
      Cell1(item);
      return;
    }
    default:
      if (kind >= ITEM_DATE_YEAR && kind <= ITEM_TIME_SECOND) {
        if (value != nullptr) {
          UINT16 field = 0;
          memcpy(&field, value, sizeof(field));
          StoreEditedTimeField(kind, field);
        }
        Cell3(item, nullptr);
        return;
      }
      if (kind >= ITEM_ADDRESS_OCTET_FIRST && kind <= ITEM_ADDRESS_OCTET_LAST) {
        UINT16 octet = 0;
        if (value != nullptr) memcpy(&octet, value, sizeof(octet));
        const UINT16 maximum = AddressOctetMaximum(kind);
        gAddressOctets[kind - ITEM_ADDRESS_OCTET_FIRST] = octet > maximum ? maximum : octet;
        return;
      }
      Cell1(item);
      return;
  }
}

// Esc on a form page. On a tab's own page it also ends a popup list that runs on its own.
void EscapeFormPage() {
  PAGE_NODE* list = gFormPages.currentControlList;
  const PAGE_RECORD* page = list != nullptr && HasItem(list) ? list->item->Page() : nullptr;
  if (page == nullptr || page->ParentPage == 0) {
    FrontEndDialogs().ClearPopupList();
    if (gDialogPages.popupListModal) {
      gDialogPages.popupListResult = 0;
      CUISystem::Instance()->quitModal = true;
    }
    ShowCurrentFormPage();
  }
  static_cast<void>(LeaveFormPage(page));
}

// Esc reaches the Advanced Mode root from the frame itself, or from a row's own button that
// took it: either way it is Esc on the form page shown.
bool IsEscOnFormPage(const PAGE_ITEM* item) {
  return item->kind == ITEM_FORM_PAGE_FRAME || (CurrentPage() != nullptr && CurrentPage() == gFormPages.advancedRoot);
}

void OnCancelled(PAGE_ITEM* item) {
  if (item->IsEngine()) {
    const CONTROL_RECORD* control = item->Control();
    if (control != nullptr && (control->Type == CONTROL_TYPE_DATE || control->Type == CONTROL_TYPE_TIME)) {
      RefreshAfterEngineCallback();
    }
  }
  CUISystem* ui = CUISystem::Instance();
  switch (item->kind) {
    case ITEM_UPDATE_FILE:
    case ITEM_PROFILE_FILE:
    case ITEM_SCREENSHOT:
      if (item->IsFrontEnd()) Cell3(item, nullptr);
      return;
    case ITEM_HANDLED_OPTIONS: {
      UINT32 none = 0xFFFFFFFE;
      if (item->IsFrontEnd()) Cell2(item, &none);
      return;
    }
    case ITEM_BOOT_PAGE_SAVE:
      FrontEndDialogs().Confirm(CONFIRMATION::SaveAndExit, EXIT_ACTION::WriteBootOrder);
      return;
    case ITEM_MAIN_PAGE_SAVE:
      FrontEndDialogs().Confirm(CONFIRMATION::SaveAndExit, EXIT_ACTION::MainPageBootOrder);
      return;
    case ITEM_DIALOG_ROOT:
      // Esc in the edit box is its Cancel: only the box's loop ends, and the box shows the page
      // it came from again (the profile dialog that asked for a name stays open).
      if (FrontEndDialogs().EditBoxText(nullptr) != nullptr) {
        ui->quitModal = true;
        return;
      }
      [[fallthrough]];
    case ITEM_FAN_DIALOG:
    case ITEM_FAVORITES_PAGE:
    case ITEM_POPUP_OPTIONS:
    case ITEM_LANGUAGE_SELECTOR:
    case ITEM_PASSWORD_DIALOG:
      if (gDialogPages.popupListModal) {
        ui->quitModal = true;
      } else {
        ShowCurrentFormPage();
      }
      return;
    default:
      if (CurrentPage() != nullptr && CurrentPage() == gDialogPages.popupListDialog) {
        gDialogPages.popupListResult = 0;
        ui->quitModal = true;
        ShowCurrentFormPage();
      } else if (IsEscOnFormPage(item)) {
        EscapeFormPage();
      }
      return;
  }
}

void OnTick(PAGE_ITEM* item, const void* value) {
  if (value != nullptr) {
    UINT32 code = 0;
    memcpy(&code, value, sizeof(code));
    if (code == kPickerPopupClosed) gPerSecondRefresh = true;
    if (code == kPickerPopupOpened) gPerSecondRefresh = false;
  }
  PAGE_NODE* page = CurrentPage();
  if (page != nullptr && page == gFormPages.advancedRoot) {
    if (item->kind == ITEM_FORM_PAGE_FRAME && gFormPages.currentFormPage != nullptr && gPerSecondRefresh) {
      UINT8 changed = 0;
      StepControlValue(gFormPages.currentControlList, &changed);
      if (changed != 0) ApplyNodeUpdates(gFormPages.currentFormPage);
    } else if (item->kind == ITEM_INFO_PANEL) {
      FrontEndPages().RotateInfoPanel(0);
    }
  } else if (page != nullptr && page == gFixedPages.easyModePage) {
    if (item->kind == ITEM_INFO_PANEL || item->kind == ITEM_EASY_PANEL) FrontEndPages().RefreshEasyModePanels(item);
  } else if (page != nullptr && page == gFixedPages.dateTimePage) {
    Cell3(item, nullptr);
  }
}

void OnKey(PAGE_ITEM* item, UINT32 code, void* value) {
  if (item->IsEngine() && item->Control() != nullptr && item->Control()->Type == CONTROL_TYPE_PASSWORD) {
    auto* character = static_cast<CHAR16*>(value);
    if (character != nullptr) {
      const bool printable = *character >= 32 && *character <= 126;
      if (printable || code == ActionBackspace || *character == kBackspace) {
        FrontEndDialogs().AppendPasswordCharacter(item, *character);
      } else {
        *character = kRejectedCharacter;
      }
    }
  }
  if (item->IsFrontEnd() &&
      (item->kind == ITEM_FAVORITES_PAGE || item->kind == ITEM_UPDATE_FILE || item->kind == ITEM_PROFILE_FILE)) {
    Cell3(item, nullptr);
    return;
  }
  const KEY_CODE_DATA key = CUISystem::Instance()->CurrentKey();
  // F12 reaches the hot keys also in a modal popup, and only once.
  if (!gDialogPages.popupListModal || key.ScanCode == scan_code::kF12) (void)DispatchSetupHotKey(key);
}

void Dispatch(PAGE_ITEM* item, const WIDGET_EVENT* event, void* value) {
  const bool hasItem = IsItemData(item);
  switch (event->Code) {
    case static_cast<UINT32>(WidgetEventCode::PanelFocus):
      if (!hasItem) return;
      if (value == nullptr) LogFocus(item);
      if (item->IsEngine() && item->kind == ITEM_CONTROL_ROW && item->rowHandler != nullptr) {
        item->rowHandler(item, value);
      } else if (item->IsFrontEnd() && item->kind == ITEM_FAVORITE_ENTRY) {
        Cell2(item, value);
      }
      return;
    case static_cast<UINT32>(WidgetEventCode::Activated):
      if (!hasItem) return;
      if (item->IsEngine()) {
        EngineActivated(item, value);
      } else {
        FrontEndActivated(item, value);
      }
      return;
    case static_cast<UINT32>(WidgetEventCode::Cancelled):
      if (hasItem) OnCancelled(item);
      return;
    case static_cast<UINT32>(WidgetEventCode::Tick):
      if (hasItem) OnTick(item, value);
      return;
    case static_cast<UINT32>(WidgetEventCode::FocusGained):
    case static_cast<UINT32>(WidgetEventCode::FocusLost):
      if (hasItem && item->IsFrontEnd() && item->kind == ITEM_FAN_TAB) Cell3(item, value);
      return;
    case static_cast<UINT32>(WidgetEventCode::PointerEntered):
    case static_cast<UINT32>(WidgetEventCode::PointerLeft):
      if (!hasItem || !item->IsFrontEnd()) return;
      if (item->kind == ITEM_HOVER_BUTTON) Cell3(item, value);
      if (item->kind == ITEM_BYTE_SETTING_ARG) {
        auto* record = static_cast<BYTE_SETTING_RECORD*>(item->record);
        if (record->handler != nullptr) record->handler(item, value);
      }
      return;
    case static_cast<UINT32>(WidgetEventCode::FocusMovedToItem):
      // A widget without an item would name every node that has none.
      if (IsItemData(static_cast<PAGE_ITEM*>(value))) gFormPages.focusItem = static_cast<PAGE_ITEM*>(value);
      return;
    case static_cast<UINT32>(WidgetEventCode::EditInput):
      if (hasItem && item->IsFrontEnd() && item->kind >= ITEM_DATE_YEAR && item->kind <= ITEM_TIME_SECOND) {
        UINT8 scratch[16] = {};
        Cell3(item, scratch);
      }
      return;
    case static_cast<UINT32>(WidgetEventCode::ValueLabelClicked): {
      if (!hasItem || !item->IsEngine()) return;
      PAGE_NODE* node = NodeOf(item);
      if (node == nullptr || node->parent == nullptr || !HasItem(node->parent) ||
          node->parent->item->kind != ITEM_CONTROL_ROW || node->widget == nullptr) {
        return;
      }
      CRenderNode* render = node->widget->GetNode();
      if (CRenderNode* next = render->FindNextFocusable(render)) CUISystem::Instance()->SetFocus(next);
      return;
    }
    default:
      if (hasItem) OnKey(item, event->Code, value);
      return;
  }
}

}  // namespace

bool LeaveFormPage(const PAGE_RECORD* page) {
  CFrontEndPages& pages = FrontEndPages();
  const UINT16 parent = page != nullptr ? page->ParentPage : 0;
  PAGE_RECORD* favorites = nullptr;
  const bool toFavorites = gFormPages.fromFavorites && gFormPages.favoritesDepth == 1 &&
                           !EFI_ERROR(FindPageByFormId(kFavoritesRootFormId, &favorites)) && favorites != nullptr;
  // A tab's parent is the menu page, which is no form page.
  const bool toParent = parent > 1 && parent != pages.MenuPageIndex();
  if (!toFavorites && !toParent) {
    // "Quit without saving?" throws the changes away and shows the front page; setup goes on.
    FrontEndDialogs().Confirm(CONFIRMATION::ExitWithoutSaving, EXIT_ACTION::LeaveAdvancedMode);
    return true;
  }
  // Only a step that is taken counts as one back: after a No to the question, the next link
  // must still count as a step on.
  pages.MarkBackNavigation();
  pages.GoToFormPageIndex(toFavorites ? favorites->PageNumber : parent);
  return false;
}

void HandleWidgetEvent(void* itemData, const WIDGET_EVENT* event, void* value) {
  if (event == nullptr) return;
  // Trees freed while this runs wait until the main loop is back.
  EnterWidgetEvent();
  Dispatch(static_cast<PAGE_ITEM*>(itemData), event, value);
  LeaveWidgetEvent();
}

void ApplyDraggedOrder(UINT16* order, UINTN count, const UINT16* shown, UINTN shownCount) {
  UINTN next = 0;
  for (UINTN i = 0; i < count && next < shownCount; ++i) {
    bool isShown = false;
    for (UINTN j = 0; j < shownCount && !isShown; ++j) isShown = shown[j] == order[i];
    if (isShown) order[i] = shown[next++];
  }
}

UINT16 EditedTimeField(UINT32 kind) {
  switch (kind) {
    case ITEM_DATE_YEAR:
      return gEditedTime.Year;
    case ITEM_DATE_MONTH:
      return gEditedTime.Month;
    case ITEM_DATE_DAY:
      return gEditedTime.Day;
    case ITEM_TIME_HOUR:
      return gEditedTime.Hour;
    case ITEM_TIME_MINUTE:
      return gEditedTime.Minute;
    default:
      return gEditedTime.Second;
  }
}

void StoreEditedTimeField(UINT32 kind, UINT16 value) {
  EFI_TIME& time = gEditedTime;
  const auto monthLength = []() -> UINT8 { return DaysInMonth(gEditedTime.Year, gEditedTime.Month); };
  switch (kind) {
    case ITEM_DATE_YEAR:
      time.Year = value < 1998 ? 1998 : value > 2097 ? 2097 : value;
      if (time.Day > monthLength()) time.Day = monthLength();
      return;
    case ITEM_DATE_MONTH:
      time.Month = static_cast<UINT8>(value < 1 ? 1 : value > 12 ? 12 : value);
      if (time.Day > monthLength()) time.Day = monthLength();
      return;
    case ITEM_DATE_DAY:
      time.Day = static_cast<UINT8>(value == 0 ? 1 : value > monthLength() ? monthLength() : value);
      return;
    case ITEM_TIME_HOUR:
      time.Hour = static_cast<UINT8>(value > 23 ? 0 : value);
      return;
    case ITEM_TIME_MINUTE:
      time.Minute = static_cast<UINT8>(value > 59 ? 0 : value);
      return;
    default:
      time.Second = static_cast<UINT8>(value > 59 ? 0 : value);
      return;
  }
}
