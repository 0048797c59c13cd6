// The network client against real servers through OVMF's own network stack: DHCP, a DNS
// lookup, the update index and a zip download over HTTP. Each step writes one line to QEMU's
// debug console (port 0x402); the last is "net probe: PASS" or "net probe: FAIL", and then
// the machine powers off. The servers run in the test's private network namespace.

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "engine/core/util/format.h"
#include "platform/base/owners.h"
#include "platform/hardware/hardware.h"
#include "platform/runtime/entry.h"
#include "platform/runtime/services.h"
#include "update/net/http_state.h"
#include "update/net/net_debug.h"
#include "update/net/net_protocols.h"

namespace {

constexpr UINT16 kDebugConsolePort = 0x402;
constexpr char kHost[] = "update.qivboards.example";
constexpr char kIndexPath[] = "/pub/PEXU/mb/idx/Z2/MORVA-Q110-K.idx";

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

// -kernel runs before the firmware connects anything: bring the network stack up.
void ConnectEverything() {
  UINTN count = 0;
  PoolPtr<EFI_HANDLE> handles;
  if (EFI_ERROR(gBS->LocateHandleBuffer(AllHandles, nullptr, nullptr, &count, handles.Out()))) return;
  for (UINTN i = 0; i < count; ++i) IgnoreStatus(gBS->ConnectController(handles.Get()[i], nullptr, nullptr, TRUE));
}

EFI_HANDLE FirstHandle(EFI_STATUS (*locate)(UINTN*, EFI_HANDLE**)) {
  UINTN count = 0;
  EFI_HANDLE* handles = nullptr;
  if (EFI_ERROR(locate(&count, &handles)) || count == 0) return nullptr;
  EFI_HANDLE first = handles[0];
  IgnoreStatus(gBS->FreePool(handles));
  return first;
}

bool Run(EFI_HANDLE image) {
  gNetCableProtocol.ImageHandle = image;
  gNetDnsProtocol.ImageHandle = image;
  gNetHttpProtocol.ImageHandle = image;
  EFI_HANDLE nic =
      FirstHandle([](UINTN* n, EFI_HANDLE** h) { return gNetCableProtocol.DeviceHandle(&gNetCableProtocol, n, h); });
  if (nic == nullptr) return Report("net probe: no DHCP4 service binding"), false;

  NET_IP_CONFIG ip{};
  EFI_STATUS status = gNetCableProtocol.Start(&gNetCableProtocol, nic, &ip);
  Report("net probe: dhcp %s %d.%d.%d.%d", Name(status), ip.StationAddress.Addr[0], ip.StationAddress.Addr[1],
         ip.StationAddress.Addr[2], ip.StationAddress.Addr[3]);
  if (EFI_ERROR(status)) return false;

  gNetStationAddress = ip.StationAddress;
  gNetDnsServerAddress = ip.RouteTable[0].GatewayAddress;  // dnsmasq answers on the router
  DnsState* dns = nullptr;
  status = gNetDnsProtocol.DNSInit(&gNetDnsProtocol, &dns, &ip.SubnetMask);
  if (!EFI_ERROR(status)) {
    EFI_HANDLE udp =
        FirstHandle([](UINTN* n, EFI_HANDLE** h) { return gNetDnsProtocol.DNSDeviceHandle(&gNetDnsProtocol, n, h); });
    status = gNetDnsProtocol.DNSConnect(&gNetDnsProtocol, udp, &ip, dns);
  }
  if (!EFI_ERROR(status)) status = gNetDnsProtocol.GetIPbyName(&gNetDnsProtocol, dns, kHost);
  const EFI_IPv4_ADDRESS& server = gResolvedServerAddress;
  Report("net probe: dns %s %d.%d.%d.%d", Name(status), server.Addr[0], server.Addr[1], server.Addr[2], server.Addr[3]);
  if (dns != nullptr) FreeDnsState(dns);
  if (EFI_ERROR(status)) return false;

  HttpState* http = nullptr;
  status = gNetHttpProtocol.HTTPInit(&gNetHttpProtocol, &http, &ip.StationAddress, &ip.SubnetMask);
  if (!EFI_ERROR(status)) {
    EFI_HANDLE tcp =
        FirstHandle([](UINTN* n, EFI_HANDLE** h) { return gNetHttpProtocol.DeviceHandle(&gNetHttpProtocol, n, h); });
    status = gNetHttpProtocol.HTTPConnect(&gNetHttpProtocol, tcp, &ip, http);
  }
  Report("net probe: connect %s", Name(status));
  if (!EFI_ERROR(status)) status = gNetHttpProtocol.GetIdx(&gNetHttpProtocol, http, kHost, kIndexPath);
  const update_index::Record* newest = NewestIndexRecord(http);
  Report("net probe: index %s %llu %s/%s", Name(status),
         newest ? static_cast<unsigned long long>(newest->version) : 0ull, newest ? newest->folder : "-",
         newest ? newest->name : "-");
  bool passed = !EFI_ERROR(status) && newest != nullptr;
  if (passed) {
    char path[128];
    snprintf(path, sizeof(path), "%s/%s", newest->folder, newest->name);
    gNetDownloadProtocol.State = http;
    UINT8* rom = nullptr;
    UINTN size = 0;
    status = gNetDownloadProtocol.DownloadFile(&gNetDownloadProtocol, kHost, path, TRUE, FALSE, &rom, &size);
    UINT32 crc = 0;
    if (!EFI_ERROR(status)) IgnoreStatus(gBS->CalculateCrc32(rom, size, &crc));
    Report("net probe: download %s %llu bytes crc %08x", Name(status), static_cast<unsigned long long>(size), crc);
    // The bare receive loop's timing: nothing is drawn between its segments.
    Report("net probe: body of %llu bytes from time stamp %llu to %llu",
           static_cast<unsigned long long>(http->downloadSize),
           static_cast<unsigned long long>(http->responseAwaitedAt), static_cast<unsigned long long>(http->lastByteAt));
    passed = !EFI_ERROR(status);
    // Failures on the same connection: each ends with its status, and the next request works.
    status = gNetDownloadProtocol.DownloadFile(&gNetDownloadProtocol, kHost, "/Z2/bios/corrupt.zip", TRUE, FALSE, &rom,
                                               &size);
    Report("net probe: corrupt %s", Name(status));
    passed = passed && status == EFI_CRC_ERROR;
    status = gNetHttpProtocol.GetIdx(&gNetHttpProtocol, http, kHost, "/pub/missing.idx");
    Report("net probe: missing %s", Name(status));
    passed = passed && status == EFI_NOT_FOUND;
    status = gNetHttpProtocol.GetIdx(&gNetHttpProtocol, http, kHost, kIndexPath);
    Report("net probe: again %s", Name(status));
    passed = passed && !EFI_ERROR(status);
  }
  if (http != nullptr) {
    status = gNetHttpProtocol.HTTPDisconnect(&gNetHttpProtocol, http);
    Report("net probe: disconnect %s", Name(status));
    FreeHttpState(http);
  }
  IgnoreStatus(gBS->FreePool(ip.RouteTable));
  return passed;
}

}  // namespace

EFI_STATUS DriverMain(EFI_HANDLE imageHandle, EFI_SYSTEM_TABLE*) {
  ConnectEverything();
  const bool passed = Run(imageHandle);
  Report("net probe: %s", passed ? "PASS" : "FAIL");
  gRT->ResetSystem(EfiResetShutdown, EFI_SUCCESS, 0, nullptr);
  return EFI_SUCCESS;
}
