// The board probe. It registers the board's forms with OVMF's HII database and asks OVMF's
// configuration routing for "Setup", printing what comes back; then it installs the key-code
// and pointer protocols and prints every key and pointer event they hand out, until Escape.
// Lines go to QEMU's debug console, where the test reads them.

#include <stdarg.h>
#include <stdio.h>

#include "board/board_forms.h"
#include "board/drivers/board_forms.h"
#include "board/drivers/config_strings.h"
#include "board/drivers/connect_controllers.h"
#include "board/drivers/key_code.h"
#include "board/drivers/pointer_device.h"
#include "platform/base/owners.h"
#include "platform/hardware/hardware.h"
#include "platform/protocols/pointer_device.h"
#include "platform/runtime/entry.h"
#include "platform/runtime/services.h"
#include "platform/uefi/hii_config_access.h"

namespace {

constexpr UINT16 kDebugConsolePort = 0x402;
constexpr UINT64 kPollMicroseconds = 10000;
constexpr UINTN kMaxPolls = 12000;  // two minutes

__attribute__((format(printf, 1, 2))) void Report(const char* format, ...) {
  char line[256];
  va_list arguments;
  va_start(arguments, format);
  vsnprintf(line, sizeof(line), format, arguments);
  va_end(arguments);
  for (const char* c = line; *c != '\0'; ++c) IoWrite8(kDebugConsolePort, static_cast<UINT8>(*c));
  IoWrite8(kDebugConsolePort, '\n');
}

// A long UCS-2 string, in pieces that fit a line.
void ReportText(const char* label, const CHAR16* text) {
  char piece[201];
  UINTN at = 0, part = 0;
  while (text[at] != 0) {
    UINTN n = 0;
    while (n < 200 && text[at] != 0) piece[n++] = static_cast<char>(text[at++]);
    piece[n] = 0;
    Report("%s %u: %s", label, static_cast<unsigned>(part++), piece);
  }
  Report("%s end", label);
}

void CheckForms() {
  EFI_HII_HANDLE hii = nullptr;
  const EFI_STATUS installed = InstallBoardForms(&hii);
  Report("forms: package list %s (0x%llx)", EFI_ERROR(installed) ? "refused" : "accepted",
         static_cast<unsigned long long>(installed));
  auto* routing = LocateProtocol<EFI_HII_CONFIG_ROUTING_PROTOCOL>();
  if (EFI_ERROR(installed) || routing == nullptr) return;
  // The device path that the board's forms are published under is the access protocol's own
  // handle's; the routing matches it, so the request carries it.
  EFI_HANDLE driver = nullptr;
  auto* database = LocateProtocol<EFI_HII_DATABASE_PROTOCOL>();
  if (database == nullptr || EFI_ERROR(database->GetPackageListHandle(database, hii, &driver))) return;
  auto* path = HandleProtocol<EFI_DEVICE_PATH_PROTOCOL>(driver);
  PoolPtr<CHAR16> request(BuildConfigHeader(board_forms::kSetupGuid, u"Setup", path, u""));
  EFI_STRING progress = nullptr, results = nullptr;
  const EFI_STATUS status = routing->ExtractConfig(routing, request.Get(), &progress, &results);
  Report("forms: routing extract %s (0x%llx)", EFI_ERROR(status) ? "failed" : "done",
         static_cast<unsigned long long>(status));
  if (results != nullptr) {
    PoolPtr<CHAR16> owner(results);
    ReportText("forms: setup", results);
  }
}

void WatchInput() {
  if (EFI_ERROR(InstallKeyCodeProtocol()) || EFI_ERROR(InstallPointerDevice())) {
    Report("input: the protocols could not be installed");
    return;
  }
  auto* keys = HandleProtocol<KEY_CODE_PROTOCOL>(gST->ConsoleInHandle);
  auto* pointer = LocateProtocol<POINTER_DEVICE_PROTOCOL>();
  if (keys == nullptr || pointer == nullptr) return;
  IgnoreStatus(pointer->SetLimits(pointer, 0, 0, 1024, 768));
  IgnoreStatus(pointer->SetReportMode(pointer, pointer_mode::kReportMotion | pointer_mode::kReportButtons));
  IgnoreStatus(pointer->SetInputMode(pointer, pointer_mode::kInputActive));
  Report("input: ready");
  UINT32 lastX = ~0u, lastY = ~0u, lastEvent = ~0u;
  for (UINTN poll = 0; poll < kMaxPolls; ++poll) {
    pointer->Service(nullptr);
    KEY_CODE_DATA key{};
    if (!EFI_ERROR(keys->ReadKeyCode(keys, &key))) {
      Report("input: key scan=%04x char=%04x shift=%08x", key.ScanCode, key.UnicodeChar,
             static_cast<unsigned>(key.ShiftState));
      if (key.ScanCode == 0x17) break;
    }
    if (!EFI_ERROR(pointer->Update(pointer))) {
      UINT32 x = 0, y = 0;
      IgnoreStatus(pointer->GetPosition(pointer, &x, &y));
      const UINT32 event = pointer->GetButtonEvent(pointer);
      if (x != lastX || y != lastY || event != lastEvent) {
        Report("input: pointer x=%u y=%u event=%u busy=%u", static_cast<unsigned>(x), static_cast<unsigned>(y),
               static_cast<unsigned>(event), static_cast<unsigned>(pointer->IsBusy(nullptr)));
        lastX = x, lastY = y, lastEvent = event;
      }
    }
    IgnoreStatus(gBS->Stall(kPollMicroseconds));
  }
  Report("input: done");
}

}  // namespace

EFI_STATUS DriverMain(EFI_HANDLE, EFI_SYSTEM_TABLE*) {
  IgnoreStatus(gBS->SetWatchdogTimer(0, 0, 0, nullptr));
  ConnectAllControllers();
  CheckForms();
  WatchInput();
  return EFI_SUCCESS;
}
