#include "board/drivers/pointer_device.h"

#include "board/drivers/pointer_tracker.h"
#include "platform/base/owners.h"
#include "platform/hardware/hardware.h"
#include "platform/runtime/debug.h"
#include "platform/runtime/services.h"
#include "platform/uefi/usb_io.h"

namespace {

constexpr UINT8 kHidClass = 0x03;
constexpr UINT8 kBootInterfaceSubClass = 0x01;
constexpr UINT8 kKeyboardProtocol = 0x01;
constexpr UINT8 kHidSetIdle = 0x0A;
constexpr UINT8 kClassInterfaceOut = 0x21;
constexpr UINT32 kControlTimeoutMs = 100;
constexpr UINTN kPollIntervalMs = 8;
constexpr UINTN kMaxReport = 8;
constexpr UINTN kQueueLength = 32;
constexpr UINT64 kRescanMs = 1000;

UINT64 NowMs() { return ReadTimeStamp() / (TimeStampFrequency() / 1000 + 1); }

// Reports arrive from the USB bus's timer at TPL_CALLBACK; the update drains them at the
// caller's level, raised for the moment it takes them.
struct ReportQueue {
  TabletReport reports[kQueueLength];
  UINT64 times[kQueueLength];
  UINTN head = 0, count = 0;

  void Push(const TabletReport& report, UINT64 now) {
    if (count == kQueueLength) {  // The oldest report matters least: drop it.
      head = (head + 1) % kQueueLength;
      --count;
    }
    const UINTN at = (head + count) % kQueueLength;
    reports[at] = report, times[at] = now;
    ++count;
  }
};

struct Tablet {
  EFI_USB_IO_PROTOCOL* usb = nullptr;
  UINT8 endpoint = 0;
  UINT16 packetSize = 0;
  bool polling = false;
  ReportQueue queue;
  PointerTracker tracker;
  UINT64 lastScanMs = 0;
};
Tablet gTablet;

EFI_STATUS EFIAPI OnReport(void* data, UINTN size, void*, UINT32 status) {
  TabletReport report;
  if (status == 0 && ParseTabletReport(static_cast<const UINT8*>(data), size, &report)) {
    gTablet.queue.Push(report, NowMs());
  }
  return EFI_SUCCESS;
}

EFI_STATUS StartPolling() {
  if (gTablet.usb == nullptr || gTablet.polling) return gTablet.usb == nullptr ? EFI_NOT_READY : EFI_SUCCESS;
  const UINTN length = gTablet.packetSize < kMaxReport ? gTablet.packetSize : kMaxReport;
  RETURN_IF_ERROR(gTablet.usb->UsbAsyncInterruptTransfer(gTablet.usb, gTablet.endpoint, TRUE, kPollIntervalMs, length,
                                                         OnReport, nullptr));
  gTablet.polling = true;
  return EFI_SUCCESS;
}

EFI_STATUS StopPolling() {
  if (!gTablet.polling) return EFI_SUCCESS;
  gTablet.polling = false;
  return gTablet.usb->UsbAsyncInterruptTransfer(gTablet.usb, gTablet.endpoint, FALSE, 0, 0, nullptr, nullptr);
}

// A HID interface that is no keyboard, with an interrupt IN endpoint.
bool BindTablet(EFI_USB_IO_PROTOCOL* usb) {
  EFI_USB_INTERFACE_DESCRIPTOR interface {};
  if (EFI_ERROR(usb->UsbGetInterfaceDescriptor(usb, &interface)) || interface.InterfaceClass != kHidClass) return false;
  if (interface.InterfaceSubClass == kBootInterfaceSubClass && interface.InterfaceProtocol == kKeyboardProtocol) {
    return false;
  }
  for (UINT8 index = 0; index < interface.NumEndpoints; ++index) {
    EFI_USB_ENDPOINT_DESCRIPTOR endpoint{};
    if (EFI_ERROR(usb->UsbGetEndpointDescriptor(usb, index, &endpoint))) continue;
    if ((endpoint.EndpointAddress & USB_ENDPOINT_DIRECTION_IN) == 0 ||
        (endpoint.Attributes & USB_ENDPOINT_TYPE_MASK) != USB_ENDPOINT_INTERRUPT) {
      continue;
    }
    // Report only on change: an idle rate of 0.
    EFI_USB_DEVICE_REQUEST idle = {kClassInterfaceOut, kHidSetIdle, 0, interface.InterfaceNumber, 0};
    UINT32 usbStatus = 0;
    IgnoreStatus(usb->UsbControlTransfer(usb, &idle, EfiUsbNoData, kControlTimeoutMs, nullptr, 0, &usbStatus));
    gTablet.usb = usb;
    gTablet.endpoint = endpoint.EndpointAddress;
    gTablet.packetSize = endpoint.MaxPacketSize;
    return true;
  }
  return false;
}

void FindTablet() {
  gTablet.lastScanMs = NowMs();
  EFI_HANDLE* handles = nullptr;
  UINTN count = 0;
  if (EFI_ERROR(gBS->LocateHandleBuffer(ByProtocol, &EFI_USB_IO_PROTOCOL::kGuid, nullptr, &count, &handles))) return;
  PoolPtr<EFI_HANDLE> owner(handles);
  for (UINTN i = 0; i < count && gTablet.usb == nullptr; ++i) {
    if (auto* usb = HandleProtocol<EFI_USB_IO_PROTOCOL>(handles[i]); usb != nullptr && BindTablet(usb)) {
      if (EFI_ERROR(StartPolling())) gTablet.usb = nullptr;
    }
  }
  DebugPrint(gTablet.usb != nullptr ? "board: pointer on the USB tablet\n" : "board: no USB tablet yet\n");
}

EFI_STATUS EFIAPI Update(POINTER_DEVICE_PROTOCOL*) {
  const EFI_TPL old = gBS->RaiseTPL(TPL_NOTIFY);
  ReportQueue pending = gTablet.queue;
  gTablet.queue.count = 0;
  gBS->RestoreTPL(old);
  for (UINTN i = 0; i < pending.count; ++i) {
    const UINTN at = (pending.head + i) % kQueueLength;
    gTablet.tracker.Take(pending.reports[at], pending.times[at]);
  }
  gTablet.tracker.Update();
  return gTablet.usb != nullptr ? EFI_SUCCESS : EFI_NOT_READY;
}

EFI_STATUS EFIAPI SetLimits(POINTER_DEVICE_PROTOCOL*, UINT32 minX, UINT32 minY, UINT32 maxX, UINT32 maxY) {
  if (maxX <= minX || maxY <= minY) return EFI_INVALID_PARAMETER;
  gTablet.tracker.SetLimits(minX, minY, maxX, maxY);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI Resume(POINTER_DEVICE_PROTOCOL*) { return StartPolling(); }

EFI_STATUS EFIAPI Suspend(POINTER_DEVICE_PROTOCOL*) { return StopPolling(); }

EFI_STATUS EFIAPI GetPosition(POINTER_DEVICE_PROTOCOL*, UINT32* x, UINT32* y) {
  if (x == nullptr || y == nullptr) return EFI_INVALID_PARAMETER;
  *x = gTablet.tracker.X();
  *y = gTablet.tracker.Y();
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI SetReportMode(POINTER_DEVICE_PROTOCOL*, UINT32 mode) {
  gTablet.tracker.SetReportMode(mode);
  return EFI_SUCCESS;
}

UINT32 EFIAPI GetButtonEvent(POINTER_DEVICE_PROTOCOL*) { return gTablet.tracker.ButtonEvent(); }

EFI_STATUS EFIAPI Reset(POINTER_DEVICE_PROTOCOL*) {
  gTablet.queue.count = 0;
  gTablet.tracker.Reset();
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI SetInputMode(POINTER_DEVICE_PROTOCOL*, UINT32 mode) {
  if (mode != pointer_mode::kInputIgnored && mode != pointer_mode::kInputActive) return EFI_INVALID_PARAMETER;
  gTablet.tracker.SetInputMode(mode);
  return EFI_SUCCESS;
}

BOOLEAN EFIAPI IsBusy(void*) { return gTablet.tracker.ButtonHeld(); }

void EFIAPI Service(void*) {
  if (gTablet.usb == nullptr && NowMs() - gTablet.lastScanMs >= kRescanMs) FindTablet();
}

POINTER_DEVICE_PROTOCOL gPointerDevice = {1,           Update,  SetLimits,     Resume,         Suspend,      nullptr,
                                          GetPosition, nullptr, SetReportMode, GetButtonEvent, nullptr,      nullptr,
                                          Reset,       nullptr, nullptr,       nullptr,        SetInputMode, nullptr,
                                          nullptr,     IsBusy,  Service};

}  // namespace

EFI_STATUS InstallPointerDevice() {
  // Each install starts afresh: the board installs once, host tests once per fake firmware.
  gTablet = Tablet{};
  FindTablet();
  EFI_HANDLE handle = nullptr;
  return gBS->InstallProtocolInterface(&handle, &POINTER_DEVICE_PROTOCOL::kGuid, EFI_NATIVE_INTERFACE, &gPointerDevice);
}
