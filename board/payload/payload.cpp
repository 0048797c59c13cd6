// The board's tiny bootable payload: something for a fresh machine to boot. It says how it was
// started (the boot option, its device and file path, its load options) on the screen and on
// the debug console, waits for a key or half a minute, and returns to the boot manager.

#include <stdarg.h>
#include <stdio.h>

#include "platform/base/owners.h"
#include "platform/hardware/hardware.h"
#include "platform/runtime/entry.h"
#include "platform/runtime/services.h"
#include "platform/uefi/device_path.h"
#include "platform/uefi/device_path_to_text.h"
#include "platform/uefi/loaded_image.h"
#include "platform/uefi/simple_text.h"

namespace {

constexpr UINT16 kDebugConsolePort = 0x402;
constexpr UINT64 kWaitTicks = 30ull * 10000000;  // 100 ns units

// One line, to the debug console and the screen.
__attribute__((format(printf, 1, 2))) void Say(const char* format, ...) {
  char line[240];
  va_list arguments;
  va_start(arguments, format);
  vsnprintf(line, sizeof(line), format, arguments);
  va_end(arguments);
  CHAR16 wide[242];
  UINTN n = 0;
  for (const char* c = line; *c != '\0'; ++c) {
    IoWrite8(kDebugConsolePort, static_cast<UINT8>(*c));
    wide[n++] = static_cast<CHAR16>(static_cast<UINT8>(*c));
  }
  IoWrite8(kDebugConsolePort, '\n');
  wide[n++] = u'\r';
  wide[n++] = u'\n';
  wide[n] = 0;
  if (gST->ConOut != nullptr) IgnoreStatus(gST->ConOut->OutputString(gST->ConOut, wide));
}

// A device path as text, narrowed to 8 bits for the line.
void SayPath(const char* what, const EFI_DEVICE_PATH_PROTOCOL* path) {
  auto* toText = LocateProtocol<EFI_DEVICE_PATH_TO_TEXT_PROTOCOL>();
  if (path == nullptr || toText == nullptr) {
    Say("payload: %s: (none)", what);
    return;
  }
  PoolPtr<CHAR16> text(toText->ConvertDevicePathToText(path, FALSE, FALSE));
  char narrow[200] = {};
  for (UINTN i = 0; text && text.Get()[i] != 0 && i + 1 < sizeof(narrow); ++i) {
    narrow[i] = text.Get()[i] < 0x80 ? static_cast<char>(text.Get()[i]) : '?';
  }
  Say("payload: %s: %s", what, narrow);
}

void WaitForKeyOrTimeout() {
  EventOwner timer;
  if (EFI_ERROR(gBS->CreateEvent(EVT_TIMER, 0, nullptr, nullptr, timer.Out())) ||
      EFI_ERROR(gBS->SetTimer(timer.Get(), TimerRelative, kWaitTicks))) {
    return;
  }
  EFI_EVENT events[] = {gST->ConIn->WaitForKey, timer.Get()};
  UINTN index = 0;
  IgnoreStatus(gBS->WaitForEvent(2, events, &index));
  EFI_INPUT_KEY key;
  if (index == 0) IgnoreStatus(gST->ConIn->ReadKeyStroke(gST->ConIn, &key));
  Say(index == 0 ? "payload: a key; back to the boot manager" : "payload: time is up; back to the boot manager");
}

}  // namespace

EFI_STATUS DriverMain(EFI_HANDLE imageHandle, EFI_SYSTEM_TABLE*) {
  IgnoreStatus(gBS->SetWatchdogTimer(0, 0, 0, nullptr));
  Say("payload: started at time stamp %llu", static_cast<unsigned long long>(ReadTimeStamp()));
  UINT16 current = 0;
  UINTN size = sizeof(current);
  if (!EFI_ERROR(gRT->GetVariable(u"BootCurrent", &EFI_GLOBAL_VARIABLE, nullptr, &size, &current))) {
    Say("payload: BootCurrent Boot%04X", current);
  } else {
    Say("payload: BootCurrent none (started without a boot option)");
  }
  if (auto* image = HandleProtocol<EFI_LOADED_IMAGE_PROTOCOL>(imageHandle)) {
    SayPath("device", HandleProtocol<EFI_DEVICE_PATH_PROTOCOL>(image->DeviceHandle));
    SayPath("file", image->FilePath);
    Say("payload: load options %u bytes", static_cast<unsigned>(image->LoadOptionsSize));
  }
  Say("payload: press a key to go on");
  WaitForKeyOrTimeout();
  return EFI_SUCCESS;
}
