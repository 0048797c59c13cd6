#include "engine/core/util/events.h"

#include "platform/runtime/services.h"

EFI_STATUS_CODE_PROTOCOL* gStatusCodeProtocol = nullptr;

EFI_STATUS SignalProtocolEvent(const EFI_GUID* guid) {
  EFI_HANDLE handle = nullptr;
  if (!EFI_ERROR(gBS->InstallProtocolInterface(&handle, guid, EFI_NATIVE_INTERFACE, nullptr))) {
    IgnoreStatus(gBS->UninstallProtocolInterface(handle, guid, nullptr));
  }
  return EFI_SUCCESS;
}

EFI_STATUS CreateTimerEvent(EFI_EVENT* event, EFI_EVENT_NOTIFY notifyFunction, void* context, EFI_TIMER_DELAY timerType,
                            UINT64 triggerTime, EFI_TPL tpl) {
  const UINT32 type = EVT_TIMER | (notifyFunction != nullptr ? EVT_NOTIFY_SIGNAL : 0);
  RETURN_IF_ERROR(gBS->CreateEvent(type, tpl, notifyFunction, context, event));
  const EFI_STATUS status = gBS->SetTimer(*event, timerType, triggerTime);
  if (EFI_ERROR(status)) CloseEventAndClear(event);
  return status;
}

void CloseEventAndClear(EFI_EVENT* event) {
  if (event == nullptr || *event == nullptr) return;
  IgnoreStatus(gBS->CloseEvent(*event));
  *event = nullptr;
}

void EFIAPI SetByteFlagCallback(EFI_EVENT, void* context) {
  if (context != nullptr) *static_cast<UINT8*>(context) = 1;
}

EFI_STATUS LocateStatusCodeProtocol() {
  if (gStatusCodeProtocol != nullptr) return EFI_SUCCESS;
  return gBS->LocateProtocol(&EFI_STATUS_CODE_PROTOCOL::kGuid, nullptr, reinterpret_cast<void**>(&gStatusCodeProtocol));
}

EFI_STATUS SendStatusCode(EFI_STATUS_CODE_TYPE type, EFI_STATUS_CODE_VALUE value) {
  RETURN_IF_ERROR(LocateStatusCodeProtocol());
  return gStatusCodeProtocol->ReportStatusCode(type, value, 0, nullptr, nullptr);
}
