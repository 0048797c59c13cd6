#pragma once
// Controls that a driver refreshes by signalling an event group (REFRESH_ID).

#include "engine/forms/tables/records.h"
#include "platform/uefi/types.h"

struct REFRESH_EVENT_ENTRY {
  EFI_EVENT Event;
  CONTROL_RECORD* Control;
};
extern REFRESH_EVENT_ENTRY* gRefreshEvents;
extern UINTN gRefreshEventCount;

// Creates an event in the group gRefreshEventGuid whose signal re-reads a copy of the control.
EFI_STATUS RegisterRefreshEvent(const CONTROL_RECORD* control);
// Closes every refresh event and frees the list.
void FreeRefreshEvents();
