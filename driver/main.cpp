// The setup driver's image entry: everything else starts from the engine's entry point.

#include "engine/core/entry/entry.h"
#include "engine/core/post/post_flow.h"
#include "platform/runtime/debug.h"
#include "platform/runtime/entry.h"
#include "platform/runtime/services.h"
#include "platform/runtime/stack_gauge.h"
#include "platform/uefi/loaded_image.h"

namespace {

void EFIAPI OnSetupEnded(EFI_EVENT, void*) { ReportStackUse(); }

void ReportWhenSetupEnds() {
  EFI_EVENT event = nullptr;
  void* registration = nullptr;
  if (EFI_ERROR(gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, OnSetupEnded, nullptr, &event))) return;
  if (EFI_ERROR(gBS->RegisterProtocolNotify(&kSetupEndedSignal, event, &registration))) {
    IgnoreStatus(gBS->CloseEvent(event));
  }
}

}  // namespace

EFI_STATUS DriverMain(EFI_HANDLE imageHandle, EFI_SYSTEM_TABLE* systemTable) {
  // For turning a fault address into a source line.
  if (auto* image = HandleProtocol<EFI_LOADED_IMAGE_PROTOCOL>(imageHandle)) {
    DebugPrint("image setup loaded at 0x%llx\n",
               static_cast<unsigned long long>(reinterpret_cast<UINTN>(image->ImageBase)));
  }
  // The deepest stack use from here on, the power-on flow and setup included, goes to the
  // debug log. The setup screen is built before setup's own signals, so the gauge starts here.
  const bool gauged = StartStackGauge();
  const EFI_STATUS status = SetupEngineEntryPoint(imageHandle, systemTable);
  // A driver that fails is unloaded, and leaves neither a timer nor a notification behind.
  if (EFI_ERROR(status)) {
    StopStackGauge();
  } else if (gauged) {
    ReportWhenSetupEnds();
  }
  return status;
}
