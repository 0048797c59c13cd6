#pragma once
// Events, protocol signals and status codes.

#include "platform/uefi/status_code.h"
#include "platform/uefi/system_table.h"
#include "platform/uefi/types.h"

// Wakes every notification registered for the GUID by installing a NULL interface of it on a
// new handle and removing it at once. Failures are ignored.
EFI_STATUS SignalProtocolEvent(const EFI_GUID* guid);

// A timer event (with EVT_NOTIFY_SIGNAL when a notify function is given), armed with the
// timer type and trigger time (100 ns units). When arming fails the event is closed again.
EFI_STATUS CreateTimerEvent(EFI_EVENT* event, EFI_EVENT_NOTIFY notifyFunction, void* context, EFI_TIMER_DELAY timerType,
                            UINT64 triggerTime, EFI_TPL tpl);
void CloseEventAndClear(EFI_EVENT* event);
// Notify function that sets the byte that context points to to 1.
void EFIAPI SetByteFlagCallback(EFI_EVENT event, void* context);

// The status-code protocol, located once and kept.
extern EFI_STATUS_CODE_PROTOCOL* gStatusCodeProtocol;
EFI_STATUS LocateStatusCodeProtocol();
// Reports (type, value) with instance 0 and no caller id or data.
EFI_STATUS SendStatusCode(EFI_STATUS_CODE_TYPE type, EFI_STATUS_CODE_VALUE value);
