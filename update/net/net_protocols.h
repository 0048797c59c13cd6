#pragma once
// The network client's five interfaces, which the internet update installs on one handle of
// its own and calls in the order DHCP or PPPoE or a fixed address, DNS, HTTP index, download.
// Their tables are other drivers' to see, so the slots are exact; the states they pass
// around (DnsState, HttpState, PppoeState) are ours and opaque to everyone else.

#include "platform/uefi/ip4.h"
#include "platform/uefi/network.h"
#include "platform/uefi/protocol.h"
#include "platform/uefi/types.h"

class DnsState;
class HttpState;
class PppoeState;

// The address record that DHCP fills and that DNS and HTTP take their routes from.
struct NET_IP_CONFIG {
  EFI_IPv4_ADDRESS StationAddress;
  EFI_IPv4_ADDRESS SubnetMask;
  UINT32 RouteTableSize;
  EFI_IP4_ROUTE_TABLE* RouteTable;  // the caller's, freed by it
};
static_assert(offsetof(NET_IP_CONFIG, RouteTableSize) == 8);
static_assert(offsetof(NET_IP_CONFIG, RouteTable) == 16);
static_assert(sizeof(NET_IP_CONFIG) == 24);

struct NET_CABLE_PROTOCOL {
  static constexpr EFI_GUID kGuid = {0xAD5308BB, 0x8507, 0x4A42, {0xA9, 0x17, 0x45, 0x37, 0x0E, 0xDB, 0xCF, 0xFB}};

  EFI_HANDLE ImageHandle;
  EFI_STATUS(EFIAPI* DeviceHandle)(NET_CABLE_PROTOCOL* self, UINTN* handleCount, EFI_HANDLE** handleBuffer);
  EFI_STATUS(EFIAPI* Start)(NET_CABLE_PROTOCOL* self, EFI_HANDLE controllerHandle, NET_IP_CONFIG* ipConfig);
  EFI_STATUS(EFIAPI* Stop)(NET_CABLE_PROTOCOL* self);
};
static_assert(offsetof(NET_CABLE_PROTOCOL, Start) == 16);
static_assert(sizeof(NET_CABLE_PROTOCOL) == 32);

struct NET_DNS_PROTOCOL {
  static constexpr EFI_GUID kGuid = {0x523E5D4F, 0x0EEA, 0x44E3, {0x95, 0x13, 0xD1, 0x5B, 0x92, 0xD2, 0x0F, 0x96}};

  EFI_HANDLE ImageHandle;
  EFI_HANDLE ControllerHandle;
  EFI_STATUS(EFIAPI* DNSDeviceHandle)(NET_DNS_PROTOCOL* self, UINTN* handleCount, EFI_HANDLE** handleBuffer);
  EFI_STATUS(EFIAPI* DNSInit)(NET_DNS_PROTOCOL* self, DnsState** state, const EFI_IPv4_ADDRESS* subnetMask);
  EFI_STATUS(EFIAPI* DNSConnect)
  (NET_DNS_PROTOCOL* self, EFI_HANDLE deviceHandle, NET_IP_CONFIG* routeInfo, DnsState* state);
  EFI_STATUS(EFIAPI* GetIPbyName)(NET_DNS_PROTOCOL* self, DnsState* state, const CHAR8* hostName);
  EFI_STATUS(EFIAPI* GetIdxIPbyName)(NET_DNS_PROTOCOL* self, DnsState* state);
};
static_assert(offsetof(NET_DNS_PROTOCOL, DNSInit) == 24);
static_assert(offsetof(NET_DNS_PROTOCOL, GetIdxIPbyName) == 48);

struct NET_HTTP_PROTOCOL {
  static constexpr EFI_GUID kGuid = {0x91B026B9, 0x6411, 0x4E82, {0x84, 0x26, 0x3A, 0xB1, 0x7C, 0x27, 0xFC, 0x56}};

  EFI_HANDLE ImageHandle;
  EFI_HANDLE ControllerHandle;
  HttpState* ConnectionData;
  EFI_STATUS(EFIAPI* DeviceHandle)(NET_HTTP_PROTOCOL* self, UINTN* handleCount, EFI_HANDLE** handleBuffer);
  EFI_STATUS(EFIAPI* StrToIp)(const CHAR16* text, EFI_IPv4_ADDRESS* address);
  EFI_STATUS(EFIAPI* HTTPInit)
  (NET_HTTP_PROTOCOL* self, HttpState** state, const EFI_IPv4_ADDRESS* stationAddress,
   const EFI_IPv4_ADDRESS* subnetMask);
  EFI_STATUS(EFIAPI* HTTPConnect)
  (NET_HTTP_PROTOCOL* self, EFI_HANDLE deviceHandle, NET_IP_CONFIG* routeInfo, HttpState* state);
  EFI_STATUS(EFIAPI* GetIdx)(NET_HTTP_PROTOCOL* self, HttpState* state, const CHAR8* host, const CHAR8* path);
  void* Data;
  EFI_STATUS(EFIAPI* HTTPDisconnect)(NET_HTTP_PROTOCOL* self, HttpState* state);
};
static_assert(offsetof(NET_HTTP_PROTOCOL, StrToIp) == 32);
static_assert(offsetof(NET_HTTP_PROTOCOL, GetIdx) == 56);
static_assert(offsetof(NET_HTTP_PROTOCOL, HTTPDisconnect) == 72);

struct NET_DOWNLOAD_PROTOCOL {
  static constexpr EFI_GUID kGuid = {0xF43B7AC1, 0xF230, 0x4037, {0xB2, 0x08, 0x09, 0x5D, 0x64, 0x85, 0x8C, 0xB6}};

  HttpState* State;
  EFI_STATUS(EFIAPI* DownloadFile)
  (NET_DOWNLOAD_PROTOCOL* self, const CHAR8* host, const CHAR8* path, BOOLEAN unzip, BOOLEAN copyToUsb, UINT8** rom,
   UINTN* romSize);
  EFI_STATUS(EFIAPI* GetProgress)(NET_DOWNLOAD_PROTOCOL* self, UINT64* total, UINT64* received);
};
static_assert(offsetof(NET_DOWNLOAD_PROTOCOL, GetProgress) == 16);

struct PPPOE_CONFIG;

struct NET_PPPOE_PROTOCOL {
  static constexpr EFI_GUID kGuid = {0x22F737C9, 0xF55B, 0x4DAF, {0xAC, 0x4E, 0xD7, 0x5E, 0xB6, 0x0F, 0xE6, 0x5A}};

  EFI_HANDLE ImageHandle;
  EFI_HANDLE ControllerHandle;
  EFI_STATUS(EFIAPI* DeviceHandle)(NET_PPPOE_PROTOCOL* self, UINTN* handleCount, EFI_HANDLE** handleBuffer);
  EFI_STATUS(EFIAPI* PPPOEInit)
  (NET_PPPOE_PROTOCOL* self, EFI_HANDLE controllerHandle, PppoeState** state, PPPOE_CONFIG* config);
  EFI_STATUS(EFIAPI* Discovery)(NET_PPPOE_PROTOCOL* self, PppoeState* state);
  EFI_STATUS(EFIAPI* Session)
  (NET_PPPOE_PROTOCOL* self, PppoeState* state, EFI_IPv4_ADDRESS* stationAddress, EFI_IPv4_ADDRESS* dnsServer);
  EFI_STATUS(EFIAPI* Stop)(NET_PPPOE_PROTOCOL* self, PppoeState* state);
};
static_assert(offsetof(NET_PPPOE_PROTOCOL, PPPOEInit) == 24);
static_assert(offsetof(NET_PPPOE_PROTOCOL, Stop) == 48);

// The interfaces with their operations filled in; the internet update stores its image and
// controller handles in them and installs them.
extern NET_CABLE_PROTOCOL gNetCableProtocol;
extern NET_DNS_PROTOCOL gNetDnsProtocol;
extern NET_HTTP_PROTOCOL gNetHttpProtocol;
extern NET_DOWNLOAD_PROTOCOL gNetDownloadProtocol;
extern NET_PPPOE_PROTOCOL gNetPppoeProtocol;

// The states that DNSInit, HTTPInit and PPPOEInit hand out stay for the rest of the update;
// these release them with their children.
void FreeDnsState(DnsState* state);
void FreeHttpState(HttpState* state);
// The account record's Service-Name, AC-Name and AC-Cookie point into the PPPoE state: the
// record is not read after its state is freed.
void FreePppoeState(PppoeState* state);

// Set by the internet update before DNSInit: the station's own address and the DNS server.
extern EFI_IPv4_ADDRESS gNetStationAddress;
extern EFI_IPv4_ADDRESS gNetDnsServerAddress;
// Written by a successful name lookup; the HTTP client connects to it.
extern EFI_IPv4_ADDRESS gResolvedServerAddress;

// Runs between two received segments of a download, at the downloader's TPL: where a progress
// box draws, since drawing from a timer's notify would hold off the TCP receive for as long.
using DownloadPollHook = void (*)();
extern DownloadPollHook gDownloadPollHook;
