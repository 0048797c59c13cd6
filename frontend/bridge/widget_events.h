#pragma once
// The one handler that every bound widget reports to: it writes new values into the value
// cache, runs the drivers' callbacks, follows links between forms, starts boot options and
// firmware files, asks before destructive actions, refreshes the widgets whose engine state may
// have changed and passes unhandled keys to the setup hot keys.

#include "frontend/model/page_node.h"
#include "platform/uefi/system_table.h"

void HandleWidgetEvent(void* itemData, const WIDGET_EVENT* event, void* value);

// TRUE when the link control's own action was carried out and the link must not be followed.
bool RunEngineActionFromGui(CONTROL_RECORD* control, PAGE_ITEM* item);
// Shows an engine form page with its list controls rebuilt.
void RedrawControlNode(PAGE_NODE* page, PAGE_RECORD* record);
void GoToFormByPageId(UINT16 pageNumber);
// Leaves the form page shown, as Esc does: one link away from the favourites tab back to it, a
// sub-page up to its parent; a tab's own page asks whether to quit without saving, and then
// the answer is true.
bool LeaveFormPage(const PAGE_RECORD* page);

// Whether the once-a-second reload of refreshing controls runs.
extern bool gPerSecondRefresh;
// Set while a value change is handled (the board lines wait for it).
extern bool gHandlingValueChange;

// The date and time being edited, and the sixteen octets of the fixed network addresses
// (address, mask, gateway, name server); their editors keep them here.
extern EFI_TIME gEditedTime;
inline constexpr UINT32 kAddressOctets = 16;
extern UINT16 gAddressOctets[kAddressOctets];
// The edited time's field for a date or time field kind.
UINT16 EditedTimeField(UINT32 kind);
// Stores a field typed into the date and time editor, kept within the calendar.
void StoreEditedTimeField(UINT32 kind, UINT16 value);

// The new boot order of the boot lists, and the front page's block order, when dragged.
struct DRAGGED_ORDERS {
  UINT16* bootOrder = nullptr;
  UINTN bootOrderSize = 0;
  UINT16* blockOrder = nullptr;
  UINTN blockCount = 0;
};
extern DRAGGED_ORDERS gDraggedOrders;
// Puts the shown entries into the dragged order and keeps the others in their places.
void ApplyDraggedOrder(UINT16* order, UINTN count, const UINT16* shown, UINTN shownCount);
