// Console arrival: the platform connects its consoles while the engine already runs, so each
// console protocol is watched and the POST screen is set up once the last needed one is in.

#include "engine/core/entry/post_status.h"
#include "engine/core/post/post_flow.h"
#include "engine/core/post/post_screen.h"
#include "platform/protocols/pointer_device.h"
#include "platform/runtime/services.h"
#include "platform/uefi/device_path.h"
#include "platform/uefi/simple_text.h"

UINT32 gConsolePresent = 0;
EFI_GRAPHICS_OUTPUT_PROTOCOL* gGop = nullptr;

namespace {

struct CONSOLE_ARRIVAL {
  EFI_HANDLE Handle;
  EFI_EVENT Event;
  UINT32 Bit;
  const EFI_GUID* Protocol;
  BOOLEAN DevicePathRequired;
  void* Registration;
  void* Interface;
  void** AlsoStoredIn;
};

CONSOLE_ARRIVAL gConsoleArrivals[] = {
    {nullptr, nullptr, console_bit::kGraphicsOutput, &EFI_GRAPHICS_OUTPUT_PROTOCOL::kGuid, TRUE, nullptr, nullptr,
     reinterpret_cast<void**>(&gGop)},
    {nullptr, nullptr, console_bit::kConsoleControl, &CONSOLE_CONTROL_PROTOCOL::kGuid, FALSE, nullptr, nullptr,
     nullptr},
    {nullptr, nullptr, console_bit::kTextInput, &EFI_SIMPLE_TEXT_INPUT_PROTOCOL::kGuid, FALSE, nullptr, nullptr,
     nullptr},
    {nullptr, nullptr, console_bit::kTextOutput, &EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL::kGuid, FALSE, nullptr, nullptr,
     nullptr},
    {nullptr, nullptr, console_bit::kPointer, &POINTER_DEVICE_PROTOCOL::kGuid, FALSE, nullptr, nullptr, nullptr},
};

EFI_EVENT gGopArrivalEvent = nullptr;
void* gGopRegistration = nullptr;

bool HasDevicePath(EFI_HANDLE handle) { return HandleProtocol<EFI_DEVICE_PATH_PROTOCOL>(handle) != nullptr; }

// The keyboard's console-in handle is the console splitter's, which also carries ConOut; a
// platform that set its own keeps it.
void AdoptConsoleInHandle() {
  if (gST->ConsoleInHandle != nullptr) return;
  gST->ConsoleInHandle = gST->ConsoleOutHandle;
  gST->Hdr.CRC32 = 0;
  UINT32 crc = 0;
  if (!EFI_ERROR(gBS->CalculateCrc32(gST, gST->Hdr.HeaderSize, &crc))) gST->Hdr.CRC32 = crc;
}

void EFIAPI ConsoleArrivalCallback(EFI_EVENT, void* context) {
  auto* record = static_cast<CONSOLE_ARRIVAL*>(context);
  if (gPostStatus > kPostStatusReady) return;
  bool taken = false;
  for (;;) {
    EFI_HANDLE handle = nullptr;
    UINTN size = sizeof(handle);
    if (EFI_ERROR(gBS->LocateHandle(ByRegisterNotify, nullptr, record->Registration, &size, &handle))) break;
    if (record->DevicePathRequired && !HasDevicePath(handle)) continue;
    void* interface = nullptr;
    if (EFI_ERROR(gBS->HandleProtocol(handle, record->Protocol, &interface))) continue;
    record->Handle = handle;
    record->Interface = interface;
    if (record->AlsoStoredIn != nullptr) *record->AlsoStoredIn = interface;
    taken = true;
  }
  // A signal that brought no usable handle (the first one, before any console) marks nothing
  // as present: the POST screen must not be set up over a console that is not there.
  if (!taken || (gConsolePresent & record->Bit) != 0) return;
  if (record->Bit == console_bit::kTextInput) {
    if (gST->ConIn == nullptr) return;
    AdoptConsoleInHandle();
  }
  gConsolePresent |= record->Bit;
  if ((gConsolePresent & console_bit::kScreenReady) != console_bit::kScreenReady) return;
  if (!gPostScreenReady) InitPostScreen();
  if (gST->ConIn != nullptr && !gPostPasswordChecked) CheckPostPasswordAndPollKeys();
}

void EFIAPI GopArrivalCallback(EFI_EVENT, void*) { RefreshGopInterface(); }

EFI_STATUS Watch(const EFI_GUID* protocol, EFI_EVENT_NOTIFY notify, void* context, EFI_EVENT* event,
                 void** registration) {
  RETURN_IF_ERROR(gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, notify, context, event));
  const EFI_STATUS status = gBS->RegisterProtocolNotify(protocol, *event, registration);
  if (EFI_ERROR(status)) return status;
  // Consoles that are there already are taken at once.
  IgnoreStatus(gBS->SignalEvent(*event));
  return EFI_SUCCESS;
}

}  // namespace

EFI_STATUS RegisterConsoleNotifications() {
  // Only the last registration decides; a console that cannot be watched stays unused.
  for (CONSOLE_ARRIVAL& record : gConsoleArrivals) {
    IgnoreStatus(Watch(record.Protocol, ConsoleArrivalCallback, &record, &record.Event, &record.Registration));
  }
  return Watch(&EFI_GRAPHICS_OUTPUT_PROTOCOL::kGuid, GopArrivalCallback, nullptr, &gGopArrivalEvent, &gGopRegistration);
}

void CloseConsoleNotifications() {
  for (CONSOLE_ARRIVAL& record : gConsoleArrivals) {
    if (record.Event != nullptr) IgnoreStatus(gBS->CloseEvent(record.Event));
    record = CONSOLE_ARRIVAL{nullptr, nullptr, record.Bit,         record.Protocol, record.DevicePathRequired,
                             nullptr, nullptr, record.AlsoStoredIn};
  }
  if (gGopArrivalEvent != nullptr) IgnoreStatus(gBS->CloseEvent(gGopArrivalEvent));
  gGopArrivalEvent = nullptr;
  gGopRegistration = nullptr;
  gConsolePresent = 0;
  gGop = nullptr;
  gConsoleControl = nullptr;
}

CONSOLE_CONTROL_PROTOCOL* ArrivedConsoleControl() {
  if ((gConsolePresent & console_bit::kConsoleControl) == 0) return nullptr;
  for (const CONSOLE_ARRIVAL& record : gConsoleArrivals) {
    if (record.Bit == console_bit::kConsoleControl) return static_cast<CONSOLE_CONTROL_PROTOCOL*>(record.Interface);
  }
  return nullptr;
}

void RefreshGopInterface() {
  gGop = nullptr;
  UINTN count = 0;
  EFI_HANDLE* handles = nullptr;
  if (EFI_ERROR(gBS->LocateHandleBuffer(ByProtocol, &EFI_GRAPHICS_OUTPUT_PROTOCOL::kGuid, nullptr, &count, &handles))) {
    return;
  }
  bool withPath = false;
  for (UINTN i = 0; i < count && !withPath; ++i) withPath = HasDevicePath(handles[i]);
  IgnoreStatus(gBS->FreePool(handles));
  if (withPath) gGop = LocateProtocol<EFI_GRAPHICS_OUTPUT_PROTOCOL>();
}
