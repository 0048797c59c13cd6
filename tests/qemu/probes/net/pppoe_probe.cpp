// The PPPoE client inside OVMF against the scripted access concentrator of the test: discovery,
// LCP, authentication and IPCP over the platform's managed network. One line per step goes
// to QEMU's debug console; the last is "pppoe probe: PASS" or "pppoe probe: FAIL".

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "engine/core/util/format.h"
#include "platform/base/owners.h"
#include "platform/hardware/hardware.h"
#include "platform/runtime/entry.h"
#include "platform/runtime/services.h"
#include "update/net/net_debug.h"
#include "update/net/net_protocols.h"
#include "update/ppp/pppoe_config.h"

namespace {

constexpr UINT16 kDebugConsolePort = 0x402;

__attribute__((format(printf, 1, 2))) void Report(const char* format, ...) {
  char line[200];
  va_list arguments;
  va_start(arguments, format);
  vsnprintf(line, sizeof(line), format, arguments);
  va_end(arguments);
  for (const char* c = line; *c != '\0'; ++c) IoWrite8(kDebugConsolePort, static_cast<UINT8>(*c));
  IoWrite8(kDebugConsolePort, '\n');
}

const char* Name(EFI_STATUS status) { return StatusName(status); }

void ConnectEverything() {
  UINTN count = 0;
  PoolPtr<EFI_HANDLE> handles;
  if (EFI_ERROR(gBS->LocateHandleBuffer(AllHandles, nullptr, nullptr, &count, handles.Out()))) return;
  for (UINTN i = 0; i < count; ++i) IgnoreStatus(gBS->ConnectController(handles.Get()[i], nullptr, nullptr, TRUE));
}

bool Run(EFI_HANDLE image) {
  gNetPppoeProtocol.ImageHandle = image;
  UINTN count = 0;
  PoolPtr<EFI_HANDLE> handles;
  EFI_STATUS status = gNetPppoeProtocol.DeviceHandle(&gNetPppoeProtocol, &count, handles.Out());
  if (EFI_ERROR(status) || count == 0) return Report("pppoe probe: no MNP service binding"), false;
  PPPOE_CONFIG config{};
  strcpy(config.Login_Name, "user@isp");
  strcpy(config.Login_Password, "s3cret");
  PppoeState* state = nullptr;
  status = gNetPppoeProtocol.PPPOEInit(&gNetPppoeProtocol, handles.Get()[0], &state, &config);
  Report("pppoe probe: init %s", Name(status));
  if (EFI_ERROR(status)) return false;
  status = gNetPppoeProtocol.Discovery(&gNetPppoeProtocol, state);
  Report("pppoe probe: discovery %s", Name(status));
  EFI_IPv4_ADDRESS station{};
  EFI_IPv4_ADDRESS dns{};
  if (!EFI_ERROR(status)) status = gNetPppoeProtocol.Session(&gNetPppoeProtocol, state, &station, &dns);
  Report("pppoe probe: session %s %d.%d.%d.%d dns %d.%d.%d.%d", Name(status), station.Addr[0], station.Addr[1],
         station.Addr[2], station.Addr[3], dns.Addr[0], dns.Addr[1], dns.Addr[2], dns.Addr[3]);
  const bool passed = !EFI_ERROR(status);
  Report("pppoe probe: stop %s", Name(gNetPppoeProtocol.Stop(&gNetPppoeProtocol, state)));
  FreePppoeState(state);
  memset(&config, 0, sizeof(config));
  return passed;
}

}  // namespace

EFI_STATUS DriverMain(EFI_HANDLE imageHandle, EFI_SYSTEM_TABLE*) {
  ConnectEverything();
  const bool passed = Run(imageHandle);
  Report("pppoe probe: %s", passed ? "PASS" : "FAIL");
  gRT->ResetSystem(EfiResetShutdown, EFI_SUCCESS, 0, nullptr);
  return EFI_SUCCESS;
}
