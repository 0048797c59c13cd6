/*
 * Connects to the update server by DHCP, PPPoE or a fixed address, finds the newest firmware there
 * and downloads it for the flash utility. StartInternetUpdate builds a page of five panels, one
 * shown at a time; its buttons lead to ConnectToUpdateServer, then CheckLatestFirmware, then
 * DownloadAndFlashFirmware, which hands the image to FlashDownloadedImage. The steps share gNet,
 * whose link can outlast the page, so a later start with the link still up reads the index at
 * once. ShowEnding reports how an attempt ended and drops the link unless the firmware was already
 * up to date.
 */
#include "update/ui/internet_update.h"

#include <stdio.h>
#include <string.h>

#include "build_settings.h"
#include "engine/core/keys/key_records.h"
#include "engine/core/util/events.h"
#include "engine/core/util/format.h"
#include "engine/core/util/memory.h"
#include "engine/core/util/strings.h"
#include "engine/core/util/variables.h"
#include "frontend/bridge/widget_events.h"
#include "frontend/dialogs/message_dialog.h"
#include "frontend/dialogs/progress_dialog.h"
#include "frontend/model/refresh.h"
#include "platform/base/owners.h"
#include "platform/protocols/flash_update.h"
#include "platform/runtime/debug.h"
#include "platform/runtime/services.h"
#include "platform/uefi/ip4.h"
#include "string_ids.h"
#include "toolkit/runtime/ui_system.h"
#include "toolkit/widgets/base/control.h"
#include "update/net/http_state.h"
#include "update/net/ip_text.h"
#include "update/net/net_protocols.h"
#include "update/ppp/pppoe_config.h"
#include "update/ui/flash_utility.h"
#include "update/ui/network_stack.h"
#include "update/ui/page_text.h"
#include "update/ui/utility_layout.h"
#include "update/ui/utility_nodes.h"

namespace {

namespace n = network_node;

constexpr EFI_GUID kFactoryModeGuid = {0x4034591C, 0x48EA, 0x4CDC, {0x86, 0x4F, 0xE7, 0xCB, 0x61, 0xCF, 0xD0, 0xF2}};
constexpr const CHAR16* kFactoryModeName = u"FTMActiveFlag";
constexpr UINTN kPathChars = 128;
// Counted without the terminator, so buffers are declared one longer; kPathChars above is the size
// of a whole buffer.
constexpr UINTN kLatestPathChars = 100;
// One try at the connection's own name server and up to two at the public resolver.
constexpr UINTN kDnsTries = 3;

// The front end gives fields of this data kind their range by item kind: 0 to 223 for the
// first octet of an address, a gateway or a server, 0 to 255 for every other.
constexpr auto kOctetFieldKind = static_cast<DataKind>(111);

// The numbers appear in the debug line of ShowEnding, so changing them changes what a log says.
enum class Ending { Failed = 1, NoIndex = 2, NoDownload = 3, UpToDate = 4 };

// The helper rows carry no handler; BuildConnectionPage attaches the handlers by node id once the
// items exist.
constexpr PAGE_TABLE_ROW Button(UINT32 parent, UINT32 rowId, UINT16 text) {
  return {nullptr, 0, text, VALUE_TYPE::String, WIDGET_TYPE::Button, parent, rowId, rowId};
}
constexpr PAGE_TABLE_ROW Label(UINT32 parent, UINT32 rowId, UINT16 text) {
  return {nullptr, 0, text, VALUE_TYPE::String, WIDGET_TYPE::ValueLabel, parent, rowId, rowId};
}
constexpr PAGE_TABLE_ROW Picture(UINT32 parent, UINT32 rowId) {
  return {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::StateImage, parent, rowId, rowId};
}
constexpr PAGE_TABLE_ROW Panel(UINT32 rowId) {
  return {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::PageContainer, n::Root, rowId, rowId};
}
// Indexed by line number, in the same order in which TakeFixedAddresses reads the lines: address,
// mask, gateway, name server.
constexpr EFI_STRING_ID kLineLabels[] = {Str::NetworkAddress, Str::NetworkMask, Str::NetworkGateway, Str::NetworkDns};
// Row `row` of a fixed-address line: its label, then the octet fields with dots between.
constexpr PAGE_TABLE_ROW FixedRow(UINT32 line, UINT32 row) {
  // A line has eight rows: 0 is the label, odd rows are octet fields and the other even rows are
  // dots. Row 4 is dot 4 / 2 - 1 = 1 and row 5 is octet (5 - 1) / 2 = 2, so the fields and dots
  // alternate up to octet 3 in row 7.
  if (row == 0) return Label(n::FixedPanel, n::FixedLabel(line), kLineLabels[line]);
  if (row % 2 == 0) return Label(n::FixedPanel, n::OctetDot(line, row / 2 - 1), Str::NetworkOctetDot);
  const UINT32 id = n::Octet(line, (row - 1) / 2);
  return {nullptr, 0, 0, VALUE_TYPE::S16, WIDGET_TYPE::EditBox, n::FixedPanel, id, id};
}

constexpr PAGE_TABLE_ROW kRows[] = {
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::PageContainer, 0, n::Root, n::Root},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::StateImage, n::Root, n::Background, n::Background},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::PageContainer, n::Root, n::TypePanel, n::TypePanel},
    {nullptr, 0, Str::NetworkTitle, VALUE_TYPE::String, WIDGET_TYPE::ValueLabel, n::TypePanel, n::TypeTitle,
     n::TypeTitle},
    {nullptr, 0, Str::NetworkTypePrompt, VALUE_TYPE::String, WIDGET_TYPE::ValueLabel, n::TypePanel, n::TypePrompt,
     n::TypePrompt},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::StateImage, n::TypePanel, n::TypeSeparator, n::TypeSeparator},
    Button(n::TypePanel, n::Dhcp, Str::NetworkDhcp),
    Button(n::TypePanel, n::Pppoe, Str::NetworkPppoe),
    Button(n::TypePanel, n::FixedIp, Str::NetworkFixedIp),
    Button(n::TypePanel, n::Next, Str::ButtonNext),
    Button(n::TypePanel, n::Cancel, Str::NetworkCancel),
    Panel(n::PppoePanel),
    Label(n::PppoePanel, n::PppoeTitle, Str::NetworkPppoeTitle),
    Label(n::PppoePanel, n::PppoePrompt, Str::NetworkPppoePrompt),
    Picture(n::PppoePanel, n::PppoeSeparator),
    Label(n::PppoePanel, n::AccountLabel, Str::NetworkAccount),
    {nullptr, 0, 0, VALUE_TYPE::String, WIDGET_TYPE::EditBox, n::PppoePanel, n::Account, n::Account},
    Label(n::PppoePanel, n::PasswordLabel, Str::NetworkPassword),
    {nullptr, 0, 0, VALUE_TYPE::Masked, WIDGET_TYPE::EditBox, n::PppoePanel, n::Password, n::Password},
    Button(n::PppoePanel, n::PppoeBack, Str::NetworkBack),
    Button(n::PppoePanel, n::PppoeOk, Str::ButtonOkCaps),
    Panel(n::FixedPanel),
    Label(n::FixedPanel, n::FixedTitle, Str::NetworkFixedTitle),
    Label(n::FixedPanel, n::FixedPrompt, Str::NetworkFixedPrompt),
    Picture(n::FixedPanel, n::FixedSeparator),
    FixedRow(0, 0),
    FixedRow(0, 1),
    FixedRow(0, 2),
    FixedRow(0, 3),
    FixedRow(0, 4),
    FixedRow(0, 5),
    FixedRow(0, 6),
    FixedRow(0, 7),
    FixedRow(1, 0),
    FixedRow(1, 1),
    FixedRow(1, 2),
    FixedRow(1, 3),
    FixedRow(1, 4),
    FixedRow(1, 5),
    FixedRow(1, 6),
    FixedRow(1, 7),
    FixedRow(2, 0),
    FixedRow(2, 1),
    FixedRow(2, 2),
    FixedRow(2, 3),
    FixedRow(2, 4),
    FixedRow(2, 5),
    FixedRow(2, 6),
    FixedRow(2, 7),
    FixedRow(3, 0),
    FixedRow(3, 1),
    FixedRow(3, 2),
    FixedRow(3, 3),
    FixedRow(3, 4),
    FixedRow(3, 5),
    FixedRow(3, 6),
    FixedRow(3, 7),
    Button(n::FixedPanel, n::FixedBack, Str::NetworkBack),
    Button(n::FixedPanel, n::FixedOk, Str::ButtonOkCaps),
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::PageContainer, n::Root, n::FilePanel, n::FilePanel},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::StateImage, n::FilePanel, n::FileMark, n::FileMark},
    {nullptr, 0, Str::NetworkNote, VALUE_TYPE::String, WIDGET_TYPE::ValueLabel, n::FilePanel, n::FileNote, n::FileNote},
    {nullptr, 0, Str::NetworkLatestFile, VALUE_TYPE::String, WIDGET_TYPE::ValueLabel, n::FilePanel, n::FileHeading,
     n::FileHeading},
    {nullptr, 0, Str::NetworkFileName, VALUE_TYPE::String, WIDGET_TYPE::ValueLabel, n::FilePanel, n::FileName,
     n::FileName},
    {nullptr, 0, Str::NetworkDownloadQuestion, VALUE_TYPE::String, WIDGET_TYPE::ValueLabel, n::FilePanel,
     n::FileQuestion, n::FileQuestion},
    {nullptr, 0, Str::NetworkDownloading, VALUE_TYPE::String, WIDGET_TYPE::ValueLabel, n::FilePanel, n::Downloading,
     n::Downloading},
    {nullptr, 0, Str::NetworkDownloadOk, VALUE_TYPE::String, WIDGET_TYPE::Button, n::FilePanel, n::FileOk, n::FileOk},
    {nullptr, 0, Str::NetworkCancel, VALUE_TYPE::String, WIDGET_TYPE::Button, n::FilePanel, n::FileCancel,
     n::FileCancel},
    {nullptr, 0, 0, VALUE_TYPE::None, WIDGET_TYPE::PageContainer, n::Root, n::MessagePanel, n::MessagePanel},
    {nullptr, 0, Str::NetworkMessageTitle, VALUE_TYPE::String, WIDGET_TYPE::ValueLabel, n::MessagePanel,
     n::MessageTitle, n::MessageTitle},
    {nullptr, 0, Str::NetworkMessageText, VALUE_TYPE::String, WIDGET_TYPE::ValueLabel, n::MessagePanel, n::MessageText,
     n::MessageText},
    {nullptr, 0, Str::ButtonOkCaps, VALUE_TYPE::String, WIDGET_TYPE::Button, n::MessagePanel, n::MessageOk,
     n::MessageOk},
};
constexpr UINTN kRowCount = sizeof(kRows) / sizeof(kRows[0]);
// A table that outgrows the limit stops the build here instead of failing when the page is made.
static_assert(kRowCount <= kMaxPageRows);
// FocusNetworkItem walks this list, so a panel missing from it would be neither brought up nor
// hidden.
constexpr UINT32 kPanels[] = {n::TypePanel, n::PppoePanel, n::FixedPanel, n::FilePanel, n::MessagePanel};

enum class Connection : UINT8 { None = 0, Dhcp = 1, Pppoe = 2, FixedIp = 3 };

// choice, type and cameUp are kept apart because a button press or a new confirmation must not
// change the record of which link is up. The connection part outlives the page: building a new
// root leaves it alone.
struct INTERNET_STATE {
  PAGE_NODE* root = nullptr;
  Connection choice = Connection::None;  // the connection button pressed once
  Connection type = Connection::None;    // the one confirmed
  Connection cameUp = Connection::None;  // the one that is up, while online
  // True from a successful ConnectToUpdateServer until ReleaseConnection.
  bool online = false;
  bool installed = false;
  EFI_HANDLE protocolHandle = nullptr;
  // ip.RouteTable is pool memory owned here. It has to be freed before ip is overwritten, or the
  // pointer is lost.
  NET_IP_CONFIG ip = {};
  EFI_IPv4_ADDRESS dnsServer = {};
  DnsState* dns = nullptr;
  HttpState* http = nullptr;
  PppoeState* pppoe = nullptr;
  PPPOE_CONFIG* account = nullptr;
  UPDATE_SERVER server = {};
  // The newest image's folder and name joined, as CheckLatestFirmware found them;
  // DownloadAndFlashFirmware reads it later, when the user agrees.
  CHAR8 latestPath[kLatestPathChars + 1] = {};
  // What the PPPoE panel's fields committed; wiped when the page goes.
  CHAR16 user[kPppoeCredentialChars + 1] = {};
  CHAR16 password[kPppoeCredentialChars + 1] = {};
};
INTERNET_STATE gNet;

// The volatile pointer keeps the writes from being dropped as having no reader, which matters for
// a buffer that is freed right afterwards.
void Wipe(void* bytes, UINTN size) {
  volatile UINT8* p = static_cast<volatile UINT8*>(bytes);
  for (UINTN i = 0; i < size; ++i) p[i] = 0;
}

// The address octet fields, in the order of gAddressOctets: address, mask, gateway, server.
UINT32 OctetKind(UINT32 rowId) {
  for (UINT32 line = 0; line < 4; ++line) {
    for (UINT32 octet = 0; octet < 4; ++octet) {
      if (n::Octet(line, octet) == rowId) return ITEM_ADDRESS_OCTET_FIRST + line * 4 + octet;
    }
  }
  return ITEM_NONE;
}

// The edit boxes have no string, so they must be matched before the last rule, which would leave
// them with ITEM_NONE.
UINT32 KindOf(const PAGE_TABLE_ROW& row) {
  if (row.rowId == n::Root) return ITEM_DIALOG_ROOT;
  if (row.rowId == n::Account) return ITEM_PPPOE_USER;
  if (row.rowId == n::Password) return ITEM_PPPOE_PASSWORD;
  if (const UINT32 octet = OctetKind(row.rowId); octet != ITEM_NONE) return octet;
  return row.stringId != 0 ? ITEM_STRING_LINE : ITEM_NONE;
}

void SetShown(UINT32 nodeId, bool shown) { ShowNodeInFront(gNet.root, nodeId, shown); }

// Shows one panel with one of its items focused and hides the others.
void FocusNetworkItem(UINT32 panel, UINT32 focus) {
  if (gNet.root == nullptr) return;
  // The page is shown before the panels are switched, because showing it refreshes the widgets'
  // states and would bring hidden panels back.
  ShowPage(gNet.root, NodeItem(gNet.root, focus));
  for (const UINT32 other : kPanels) SetShown(other, other == panel);
  // This label lies inside the file panel and would appear along with it; DownloadAndFlashFirmware
  // turns it on when the transfer starts.
  if (panel == n::FilePanel) SetShown(n::Downloading, false);
  DebugPrint("update: panel %u shown\n", panel);
}

void ShowEnding(Ending ending);

// The body takes effect once. The image handle is filled in before the protocols are published,
// but the controller handle can only follow, since the install call creates it. After a failure
// installed stays false and the next attempt tries again.
EFI_STATUS InstallNetworkProtocols() {
  if (!gNet.installed) {
    gNetDnsProtocol.ImageHandle = gImageHandle;
    gNetHttpProtocol.ImageHandle = gImageHandle;
    gNetPppoeProtocol.ImageHandle = gImageHandle;
    gNetCableProtocol.ImageHandle = gImageHandle;
    RETURN_IF_ERROR(gBS->InstallMultipleProtocolInterfaces(
        &gNet.protocolHandle, &NET_DNS_PROTOCOL::kGuid, &gNetDnsProtocol, &NET_HTTP_PROTOCOL::kGuid, &gNetHttpProtocol,
        &NET_PPPOE_PROTOCOL::kGuid, &gNetPppoeProtocol, &NET_CABLE_PROTOCOL::kGuid, &gNetCableProtocol,
        &NET_DOWNLOAD_PROTOCOL::kGuid, &gNetDownloadProtocol, nullptr));
    gNetDnsProtocol.ControllerHandle = gNet.protocolHandle;
    gNetHttpProtocol.ControllerHandle = gNet.protocolHandle;
    gNetPppoeProtocol.ControllerHandle = gNet.protocolHandle;
    gNet.installed = true;
  }
  return EFI_SUCCESS;
}

// The handle at `index` of a device query, or none.
EFI_HANDLE DeviceAt(EFI_STATUS (*query)(UINTN*, EFI_HANDLE**), UINTN index, UINTN* count) {
  // The query's handle array is freed on each call and only the picked handle is kept. With one
  // device, index 1 gives null while count still says 1; callers use that count to decide whether
  // there is a second card to try.
  EFI_HANDLE* handles = nullptr;
  *count = 0;
  if (EFI_ERROR(query(count, &handles)) || handles == nullptr) return nullptr;
  EFI_HANDLE handle = index < *count ? handles[index] : nullptr;
  IgnoreStatus(FreePoolAndClear(&handles));
  return handle;
}

// These four wrappers give the protocols' device queries the one signature that DeviceAt takes.
EFI_STATUS CableDevices(UINTN* count, EFI_HANDLE** handles) {
  return gNetCableProtocol.DeviceHandle(&gNetCableProtocol, count, handles);
}
EFI_STATUS PppoeDevices(UINTN* count, EFI_HANDLE** handles) {
  return gNetPppoeProtocol.DeviceHandle(&gNetPppoeProtocol, count, handles);
}
EFI_STATUS DnsDevices(UINTN* count, EFI_HANDLE** handles) {
  return gNetDnsProtocol.DNSDeviceHandle(&gNetDnsProtocol, count, handles);
}
EFI_STATUS HttpDevices(UINTN* count, EFI_HANDLE** handles) {
  return gNetHttpProtocol.DeviceHandle(&gNetHttpProtocol, count, handles);
}

// Copes with a session or account that is missing, so it also cleans up after a dial that failed
// halfway. The account goes last, because PPPOEInit was given a pointer to it, and it is wiped
// first because it holds the login.
void StopPppoe() {
  if (gNet.pppoe != nullptr) {
    IgnoreStatus(gNetPppoeProtocol.Stop(&gNetPppoeProtocol, gNet.pppoe));
    FreePppoeState(gNet.pppoe);
    gNet.pppoe = nullptr;
  }
  if (gNet.account != nullptr) {
    Wipe(gNet.account, sizeof(PPPOE_CONFIG));
    IgnoreStatus(FreePoolAndClear(&gNet.account));
  }
}

// ConnectionData and State are borrowed copies of gNet.http, so they are cleared together with it
// and do not point at freed memory. The link itself stays up, which lets ConnectToUpdateServer go
// on to another card.
void DropServerStates() {
  if (gNet.http != nullptr) {
    IgnoreStatus(gNetHttpProtocol.HTTPDisconnect(&gNetHttpProtocol, gNet.http));
    FreeHttpState(gNet.http);
    gNet.http = nullptr;
  }
  gNetHttpProtocol.ConnectionData = nullptr;
  gNetDownloadProtocol.State = nullptr;
  if (gNet.dns != nullptr) {
    FreeDnsState(gNet.dns);
    gNet.dns = nullptr;
  }
}

// The server states go first, while the link below them still exists. online is cleared near the
// end, because it decides both which connection is stopped and whether the button's text changes.
void ReleaseConnection() {
  DropServerStates();
  // The connection that came up is the one to stop; when none did, the one that was tried.
  const Connection started = gNet.online ? gNet.cameUp : gNet.type;
  // A fixed address starts nothing on the card, so for it there is nothing to stop beyond the
  // route table freed below.
  if (started == Connection::Pppoe) StopPppoe();
  if (started == Connection::Dhcp) IgnoreStatus(gNetCableProtocol.Stop(&gNetCableProtocol));
  if (gNet.online) ShowInternetState(false);
  IgnoreStatus(FreePoolAndClear(&gNet.ip.RouteTable));
  gNet.ip = {};
  gNet.online = false;
  gNet.cameUp = Connection::None;
}

// EFI_NOT_FOUND remains the answer when there is no device at all. On success nic names the card,
// and the DNS and HTTP steps then pick their device by that same index.
EFI_STATUS StartCable(UINTN* nic) {
  UINTN count = 0;
  EFI_STATUS status = EFI_NOT_FOUND;
  for (UINTN index = 0; index < 2; ++index) {
    EFI_HANDLE controller = DeviceAt(CableDevices, index, &count);
    if (controller == nullptr) break;
    // Each card starts from an empty configuration. The old route table is freed before the
    // zeroing would lose its pointer.
    IgnoreStatus(FreePoolAndClear(&gNet.ip.RouteTable));
    gNet.ip = {};
    status = gNetCableProtocol.Start(&gNetCableProtocol, controller, &gNet.ip);
    if (!EFI_ERROR(status)) {
      *nic = index;
      // With DHCP the public resolver is the name server from the first try on; none is taken from
      // the configuration that Start filled in.
      const auto resolver = ParseIpv4Text(kPublicDnsResolver);
      if (!resolver) return EFI_INVALID_PARAMETER;
      gNet.dnsServer = *resolver;
      return status;
    }
    // Only a platform with exactly two cards tries the second.
    if (count != 2) break;
  }
  return status;
}

// The account as typed, as 8-bit text: the low byte of each character.
void CopyCredential(const CHAR16* typed, CHAR8* field) {
  // Copies at most kPppoeCredentialChars characters and then the terminator, so field needs room
  // for one more than that. A typed U+00E9 is stored as the byte 0xE9.
  UINTN i = 0;
  for (; i < kPppoeCredentialChars && typed[i] != 0; ++i) field[i] = static_cast<CHAR8>(typed[i]);
  field[i] = 0;
}

// Begins by dropping any earlier session and account. A failure at any step returns at once with
// the state half built, and StartPppoe calls StopPppoe to clear it.
EFI_STATUS DialPppoe(EFI_HANDLE controller) {
  StopPppoe();
  gNet.account = static_cast<PPPOE_CONFIG*>(PoolAllocZero(sizeof(PPPOE_CONFIG)));
  if (gNet.account == nullptr) return EFI_OUT_OF_RESOURCES;
  CopyCredential(gNet.user, gNet.account->Login_Name);
  CopyCredential(gNet.password, gNet.account->Login_Password);
  RETURN_IF_ERROR(gNetPppoeProtocol.PPPOEInit(&gNetPppoeProtocol, controller, &gNet.pppoe, gNet.account));
  RETURN_IF_ERROR(gNetPppoeProtocol.Discovery(&gNetPppoeProtocol, gNet.pppoe));
  EFI_IPv4_ADDRESS station{};
  EFI_IPv4_ADDRESS dns{};
  RETURN_IF_ERROR(gNetPppoeProtocol.Session(&gNetPppoeProtocol, gNet.pppoe, &station, &dns));
  gNet.ip.StationAddress = station;
  // The session is a point-to-point link: the station's own address is all its subnet holds.
  const auto host = ParseIpv4Text(u"255.255.255.255");
  if (!host) return EFI_INVALID_PARAMETER;
  gNet.ip.SubnetMask = *host;
  // The name server is the one the session handed out, unlike with DHCP; Resolve turns to the
  // public one if it stays silent.
  gNet.dnsServer = dns;
  return EFI_SUCCESS;
}

// Goes through the cards as StartCable does, but a failed dial is taken down before the next card,
// since the account and session state are made anew for each one.
EFI_STATUS StartPppoe(UINTN* nic) {
  UINTN count = 0;
  EFI_STATUS status = EFI_NOT_FOUND;
  for (UINTN index = 0; index < 2; ++index) {
    EFI_HANDLE controller = DeviceAt(PppoeDevices, index, &count);
    if (controller == nullptr) break;
    status = DialPppoe(controller);
    DebugPrint("update: PPPoE on card %llu: 0x%llx\n", static_cast<unsigned long long>(index),
               static_cast<unsigned long long>(status));
    if (!EFI_ERROR(status)) {
      *nic = index;
      return status;
    }
    StopPppoe();
    if (count != 2) break;
  }
  return status;
}

// The four entered addresses, each read back from its dotted text.
EFI_STATUS TakeFixedAddresses() {
  // gNet is left alone until all four addresses have parsed and the route is allocated, so a
  // failure keeps the previous configuration whole.
  EFI_IPv4_ADDRESS addresses[4];
  for (UINTN line = 0; line < 4; ++line) {
    const UINT16* o = &gAddressOctets[line * 4];
    CHAR16 text[kIpTextCapacity];
    FormatStringN(text, kIpTextCapacity, u"%d.%d.%d.%d", o[0], o[1], o[2], o[3]);
    RETURN_IF_ERROR(gNetHttpProtocol.StrToIp(text, &addresses[line]));
  }
  auto* route = PoolAllocZeroArray<EFI_IP4_ROUTE_TABLE>(1);
  if (route == nullptr) return EFI_OUT_OF_RESOURCES;
  IgnoreStatus(FreePoolAndClear(&gNet.ip.RouteTable));
  // The subnet and mask of the route stay zero from the allocation, which makes it the default
  // route: whatever is not local goes to the gateway.
  route->GatewayAddress = addresses[2];
  gNet.ip.StationAddress = addresses[0];
  gNet.ip.SubnetMask = addresses[1];
  gNet.ip.RouteTableSize = 1;
  gNet.ip.RouteTable = route;
  gNet.dnsServer = addresses[3];
  return EFI_SUCCESS;
}

// The route the DNS and HTTP children take: the session needs none.
NET_IP_CONFIG* RouteInfo() { return gNet.type == Connection::Pppoe ? nullptr : &gNet.ip; }

EFI_STATUS Resolve(UINTN nic) {
  UINTN count = 0;
  EFI_HANDLE udp = DeviceAt(DnsDevices, nic, &count);
  if (udp == nullptr) return EFI_NOT_FOUND;
  // The station and server addresses reach the DNS client through globals and not as arguments, so
  // they are set before DNSInit.
  gNetStationAddress = gNet.ip.StationAddress;
  gNetDnsServerAddress = gNet.dnsServer;
  // Starting from EFI_TIMEOUT lets the loop in. Only a timeout leads to another try; success or
  // any other error ends the loop with that status.
  EFI_STATUS status = EFI_TIMEOUT;
  for (UINTN attempt = 0; attempt < kDnsTries && status == EFI_TIMEOUT; ++attempt) {
    if (attempt != 0) {
      // A server that stays silent gives way to the public resolver.
      const auto resolver = ParseIpv4Text(kPublicDnsResolver);
      if (!resolver) return EFI_INVALID_PARAMETER;
      gNetDnsServerAddress = *resolver;
    }
    // Every try gets a new DNS state. The last one stays in gNet.dns until DropServerStates or a
    // later lookup frees it.
    if (gNet.dns != nullptr) FreeDnsState(gNet.dns);
    gNet.dns = nullptr;
    RETURN_IF_ERROR(gNetDnsProtocol.DNSInit(&gNetDnsProtocol, &gNet.dns, &gNet.ip.SubnetMask));
    RETURN_IF_ERROR(gNetDnsProtocol.DNSConnect(&gNetDnsProtocol, udp, RouteInfo(), gNet.dns));
    status = gNetDnsProtocol.GetIPbyName(&gNetDnsProtocol, gNet.dns, gNet.server.host);
    DebugPrint("update: resolving %s: 0x%llx\n", gNet.server.host, static_cast<unsigned long long>(status));
  }
  return status;
}

// The state is passed to the HTTP and download protocols only once it is connected. After a
// failure gNet.http may still be set, and DropServerStates takes care of it.
EFI_STATUS ConnectHttp(UINTN nic) {
  UINTN count = 0;
  EFI_HANDLE tcp = DeviceAt(HttpDevices, nic, &count);
  if (tcp == nullptr) return EFI_NOT_FOUND;
  RETURN_IF_ERROR(
      gNetHttpProtocol.HTTPInit(&gNetHttpProtocol, &gNet.http, &gNet.ip.StationAddress, &gNet.ip.SubnetMask));
  RETURN_IF_ERROR(gNetHttpProtocol.HTTPConnect(&gNetHttpProtocol, tcp, RouteInfo(), gNet.http));
  gNetHttpProtocol.ConnectionData = gNet.http;
  gNetDownloadProtocol.State = gNet.http;
  return EFI_SUCCESS;
}

const char* ConnectionName(Connection type) {
  switch (type) {
    case Connection::Dhcp:
      return "DHCP";
    case Connection::Pppoe:
      return "PPPoE";
    case Connection::FixedIp:
      return "fixed address";
    default:
      return "none";
  }
}

// The name lookup and the server's connection over a link that is up on card `nic`.
EFI_STATUS ReachServer(UINTN nic) {
  EFI_STATUS status = Resolve(nic);
  if (!EFI_ERROR(status)) status = ConnectHttp(nic);
  return status;
}

EFI_STATUS ConnectToUpdateServer() {
  RETURN_IF_ERROR(InstallNetworkProtocols());
  UINTN nic = 0;
  // Remains the answer when no connection type has been confirmed.
  EFI_STATUS status = EFI_UNSUPPORTED;
  if (gNet.type == Connection::Dhcp) {
    status = StartCable(&nic);
    if (!EFI_ERROR(status)) status = ReachServer(nic);
  } else if (gNet.type == Connection::Pppoe) {
    // The status is looked at only after the wipes, so the login goes after a failed dial as well.
    // The next attempt gets it again when OnConnectionEntryOk commits the fields.
    status = StartPppoe(&nic);
    // The account was needed only to dial; the page's copy goes now.
    Wipe(gNet.user, sizeof(gNet.user));
    Wipe(gNet.password, sizeof(gNet.password));
    if (!EFI_ERROR(status)) status = ReachServer(nic);
  } else if (gNet.type == Connection::FixedIp) {
    // Cards are counted by their IP4 configuration marker; the second is tried only when
    // there are exactly two.
    UINTN cards = 0;
    PoolPtr<EFI_HANDLE> marked;
    status = gBS->LocateHandleBuffer(ByProtocol, &kIp4ConfigProtocolGuid, nullptr, &cards, marked.Out());
    if (!EFI_ERROR(status)) status = TakeFixedAddresses();
    // With three cards only card 0 is tried, with two both may be. With none LocateHandleBuffer
    // has already answered EFI_NOT_FOUND, and the loop is not entered.
    for (UINTN card = 0; !EFI_ERROR(status) && card < cards && card < 2; ++card) {
      status = ReachServer(card);
      if (!EFI_ERROR(status) || cards != 2) break;
      // Only what belongs to the failed card's server connection is dropped; the entered addresses
      // serve the second card unchanged.
      DropServerStates();
    }
  }
  DebugPrint("update: connection by %s: 0x%llx\n", ConnectionName(gNet.type), static_cast<unsigned long long>(status));
  // ShowEnding also calls ReleaseConnection, so a failed attempt leaves no half-open link. online
  // is still false then for a first connection, and the type that was tried decides what is
  // stopped.
  if (EFI_ERROR(status)) {
    ShowEnding(Ending::Failed);
    return status;
  }
  gNet.online = true;
  gNet.cameUp = gNet.type;
  return EFI_SUCCESS;
}

// Needs a connected gNet.http. It runs right after a connection was made, and again from
// StartInternetUpdate when the link is still up. A path that does not fit, a failed request and an
// index without a record all end as NoIndex.
void CheckLatestFirmware() {
  CHAR8 path[kPathChars];
  if (!BuildIndexPath(gNet.server.folder, kBoardModel, path, sizeof(path))) return ShowEnding(Ending::NoIndex);
  const EFI_STATUS status = gNetHttpProtocol.GetIdx(&gNetHttpProtocol, gNet.http, gNet.server.host, path);
  const update_index::Record* newest = EFI_ERROR(status) ? nullptr : NewestIndexRecord(gNet.http);
  DebugPrint("update: index %s: 0x%llx, newest %llu\n", path, static_cast<unsigned long long>(status),
             newest != nullptr ? static_cast<unsigned long long>(newest->version) : 0ull);
  if (newest == nullptr) return ShowEnding(Ending::NoIndex);
  // The button says online only now that a record has been read, not as soon as the link is up.
  ShowInternetState(true);
  // An equal version counts as up to date: running 1203 against 1203 in the index offers nothing,
  // while 1204 does.
  if (newest->version <= RunningFirmwareVersion()) return ShowEnding(Ending::UpToDate);
  CHAR8 latest[kLatestPathChars + 1];
  const int written = snprintf(latest, sizeof(latest), "%s/%s", newest->folder, newest->name);
  // snprintf answers the length it needed, not what it wrote, so more than 100 means the path was
  // cut. Such a path is refused before it can reach latestPath.
  if (written < 0 || static_cast<UINTN>(written) > kLatestPathChars) return ShowEnding(Ending::NoIndex);
  memcpy(gNet.latestPath, latest, sizeof(latest));
  CHAR16 name[kLatestPathChars + 1];
  FormatStringN(name, kLatestPathChars + 1, u"%a", newest->name);
  SetOwnString(Str::NetworkFileName, name);
  RaiseNodeLevel(gNet.root, n::FileName, pending::kText);
  FocusNetworkItem(n::FilePanel, n::FileOk);
}

// Failed keeps the texts set at the top, NoIndex and NoDownload share theirs, and UpToDate has its
// own. One pair of labels serves all endings, so the chosen texts are copied into the panel's own
// two strings.
void ShowEnding(Ending ending) {
  EFI_STRING_ID title = Str::NetworkFailedTitle;
  const CHAR16* extra = nullptr;
  EFI_STRING_ID text = Str::NetworkFailedText;
  if (ending == Ending::NoIndex || ending == Ending::NoDownload) {
    title = Str::NetworkFileNotFound;
    text = Str::NetworkServerFailed;
    extra = u"\r\nPlease check your connection and try again.";
  } else if (ending == Ending::UpToDate) {
    title = Str::NetworkUpToDateTitle;
    text = Str::NetworkUpToDate;
  }
  PoolPtr<CHAR16> titleText(OwnText(title));
  PoolPtr<CHAR16> bodyText(OwnText(text));
  CHAR16 body[kPageTextChars * 2];
  FormatStringN(body, sizeof(body) / sizeof(body[0]), u"%s%s", bodyText.Get(), extra != nullptr ? extra : u"");
  SetOwnString(Str::NetworkMessageTitle, titleText.Get());
  SetOwnString(Str::NetworkMessageText, body);
  RaiseNodeLevel(gNet.root, n::MessageTitle, pending::kText);
  RaiseNodeLevel(gNet.root, n::MessageText, pending::kText);
  // Being up to date is no failure, so the link is kept and the next start can read the index
  // without connecting again.
  if (ending != Ending::UpToDate) ReleaseConnection();
  DebugPrint("update: internet update ended (%d)\n", static_cast<int>(ending));
  FocusNetworkItem(n::MessagePanel, n::MessageOk);
}

// Leaves the connection page and any link in place; the page is freed when StartInternetUpdate
// builds the next one. The argument is unused, so other code may call this with null.
void BackToUtility(PAGE_ITEM*) {
  gNet.choice = Connection::None;
  if (PAGE_NODE* utility = FlashUtilityRoot()) ShowPage(utility, nullptr);
}

void ConnectAndCheck() {
  if (!EFI_ERROR(ConnectToUpdateServer())) CheckLatestFirmware();
}

// The first press of a connection button chooses it; the second (or Next) confirms it.
void Confirm(Connection type) {
  // Clearing choice means that coming back to the type panel takes a fresh choice. type has to be
  // set before a panel opens, since the OK button shared by both panels reads it to know which
  // fields to commit.
  gNet.choice = Connection::None;
  gNet.type = type;
  if (type == Connection::Dhcp) return ConnectAndCheck();
  if (type == Connection::Pppoe) return FocusNetworkItem(n::PppoePanel, n::Account);
  FocusNetworkItem(n::FixedPanel, n::Octet(0, 0));
}

// Another button merely replaces the choice: DHCP, then PPPoE, then PPPoE again confirms PPPoE.
void Choose(Connection type) {
  if (gNet.choice != type) {
    gNet.choice = type;
    return;
  }
  Confirm(type);
}

void OnConnectionDhcp(PAGE_ITEM*) { Choose(Connection::Dhcp); }
void OnConnectionPppoe(PAGE_ITEM*) { Choose(Connection::Pppoe); }
void OnConnectionFixedIp(PAGE_ITEM*) { Choose(Connection::FixedIp); }

void OnConnectionNext(PAGE_ITEM*) {
  if (gNet.choice != Connection::None) Confirm(gNet.choice);
}

void OnConnectionBack(PAGE_ITEM*) {
  gNet.choice = Connection::None;
  FocusNetworkItem(n::TypePanel, n::Dhcp);
}

// An edit box commits what was typed into it on Enter, as when the user presses it there.
void CommitField(UINT32 nodeId) {
  PAGE_NODE* node = gNet.root != nullptr ? FindNodeById(gNet.root, nodeId) : nullptr;
  // Going through the edit box's own key handling makes its value arrive by the same route as a
  // typed Enter. A field without a widget is skipped.
  if (node != nullptr && node->widget != nullptr) node->widget->OnKey(ActionSelect);
}

// Connecting reads gNet.user, gNet.password and gAddressOctets, not the widgets, so whatever is
// still uncommitted in a field has to be committed before ConnectAndCheck.
void OnConnectionEntryOk(PAGE_ITEM*) {
  if (gNet.type == Connection::Pppoe) {
    CommitField(n::Account);
    CommitField(n::Password);
  } else {
    for (UINT32 line = 0; line < 4; ++line) {
      for (UINT32 octet = 0; octet < 4; ++octet) CommitField(n::Octet(line, octet));
    }
  }
  ConnectAndCheck();
}

// The PPPoE fields hand over their text when committed.
void OnCredentialEntered(PAGE_ITEM* item, void* value) {
  // Serves both fields, told apart by the item kind that KindOf gave them. A null value keeps what
  // was there; longer text is cut at kPppoeCredentialChars, which leaves room for the terminator.
  if (value == nullptr) return;
  CHAR16* field = item->kind == ITEM_PPPOE_USER ? gNet.user : gNet.password;
  const auto* typed = static_cast<const CHAR16*>(value);
  UINTN i = 0;
  for (; i < kPppoeCredentialChars && typed[i] != 0; ++i) field[i] = typed[i];
  field[i] = 0;
}

// The download's progress box: its 0.1-second timer only marks the box as due, and the box
// is drawn between received segments.
constexpr UINT64 kProgressPeriod = 1'000'000;  // 0.1 s in 100 ns units
// The box takes its title and text again with every update: both are given each time.
constexpr const CHAR16* kProgressTitle = u"PEXU Network";
constexpr const CHAR16* kProgressText = u"Downloading file from the internet...";
struct DOWNLOAD_PROGRESS {
  void* box = nullptr;
  EFI_EVENT timer = nullptr;
  // Set in the timer callback and read by the code that receives the file, hence volatile: every
  // check has to read memory again.
  volatile bool due = false;
  // Starts at 0, the value the box is opened with, so the first redraw comes at 1 percent or more.
  UINTN shown = 0;
};
DOWNLOAD_PROGRESS gProgress;

void EFIAPI DownloadProgressNotify(EFI_EVENT, void*) { gProgress.due = true; }

void DrawDownloadProgress() {
  if (!gProgress.due) return;
  // Cleared before the drawing, so a tick that arrives meanwhile stays set for the next call.
  gProgress.due = false;
  UINT64 total = 0;
  UINT64 received = 0;
  if (EFI_ERROR(gNetDownloadProtocol.GetProgress(&gNetDownloadProtocol, &total, &received)) || total == 0) return;
  // A count above the total is held to the total, so 120 of 100 shows 100; 50 of 200 shows 25. A
  // total of 0 was turned away above and cannot divide here.
  const UINTN percent = static_cast<UINTN>((received > total ? total : received) * 100 / total);
  if (percent == gProgress.shown) return;
  gProgress.shown = percent;
  IgnoreStatus(UpdateProgressDialog(static_cast<UINTN>(ProgressAction::Update), kProgressTitle, kProgressText, percent,
                                    &gProgress.box));
}

void ShowDownloadProgress(bool show) {
  if (show) {
    // The reset forgets the old box and timer, so an open box has to be closed before this is
    // called with true again.
    gProgress = {};
    IgnoreStatus(UpdateProgressDialog(static_cast<UINTN>(ProgressAction::Open), kProgressTitle, kProgressText, 0,
                                      &gProgress.box));
    // If the timer cannot be created, due stays false: the box remains at 0 percent and the
    // download itself goes on.
    IgnoreStatus(CreateTimerEvent(&gProgress.timer, DownloadProgressNotify, nullptr, TimerPeriodic, kProgressPeriod,
                                  TPL_CALLBACK));
    gDownloadPollHook = DrawDownloadProgress;
    return;
  }
  // The hook goes first, so that no poll can draw into a box that is being closed.
  gDownloadPollHook = nullptr;
  CloseEventAndClear(&gProgress.timer);
  IgnoreStatus(UpdateProgressDialog(static_cast<UINTN>(ProgressAction::Close), nullptr, nullptr, 0, &gProgress.box));
}

void DownloadAndFlashFirmware(PAGE_ITEM*) {
  SetShown(n::Downloading, true);
  CHAR8 path[kLatestPathChars + 1];
  memcpy(path, gNet.latestPath, sizeof(path));
  // Slashes are made uniform in a local copy, leaving latestPath as the index gave it: a\b/c.cap
  // is requested as a/b/c.cap.
  for (CHAR8* c = path; *c != 0; ++c) {
    if (*c == '\\') *c = '/';
  }
  ShowDownloadProgress(true);
  UINT8* rom = nullptr;
  UINTN size = 0;
  const EFI_STATUS status =
      gNetDownloadProtocol.DownloadFile(&gNetDownloadProtocol, gNet.server.host, path, TRUE, TRUE, &rom, &size);
  // Closed before the status is looked at, so the box and its timer also go after a failed
  // download.
  ShowDownloadProgress(false);
  DebugPrint("update: download of %s: 0x%llx, %llu bytes\n", path, static_cast<unsigned long long>(status),
             static_cast<unsigned long long>(size));
  if (EFI_ERROR(status) || rom == nullptr) return ShowEnding(Ending::NoDownload);
  // The utility's page has to be up first, because the question, the progress bar and the messages
  // of the flash step belong to it.
  if (PAGE_NODE* utility = FlashUtilityRoot()) ShowPage(utility, nullptr);
  // The download's buffer stays the client's.
  FlashDownloadedImage({rom, size});
  BackToUtility(nullptr);
}

PAGE_NODE* BuildConnectionPage() {
  PAGE_NODE* root = BuildUpdatePage(kRows, kRowCount, KindOf, ConnectionPageAttributes().data(), 0, nullptr);
  if (root == nullptr) return nullptr;
  struct Button {
    UINT32 node;
    ItemHandler handler;
  };
  // BackToUtility serves three of these buttons, and OnConnectionBack and OnConnectionEntryOk
  // serve the two entry panels alike. A button whose item was not built is skipped.
  for (const Button& button :
       {Button{n::Dhcp, OnConnectionDhcp}, Button{n::Pppoe, OnConnectionPppoe}, Button{n::FixedIp, OnConnectionFixedIp},
        Button{n::Next, OnConnectionNext}, Button{n::Cancel, BackToUtility}, Button{n::PppoeBack, OnConnectionBack},
        Button{n::PppoeOk, OnConnectionEntryOk}, Button{n::FixedBack, OnConnectionBack},
        Button{n::FixedOk, OnConnectionEntryOk}, Button{n::FileOk, DownloadAndFlashFirmware},
        Button{n::FileCancel, BackToUtility}, Button{n::MessageOk, BackToUtility}}) {
    PAGE_ITEM* item = NodeItem(root, button.node);
    if (item == nullptr) continue;
    item->Cells()->SetActivation(button.handler);
    if (PAGE_NODE* node = FindNodeById(root, button.node)) node->bindHandler = 1;
  }
  for (const UINT32 field : {n::Account, n::Password}) {
    PAGE_NODE* node = FindNodeById(root, field);
    if (node == nullptr || !HasItem(node)) continue;
    node->dataKind = DataKind::TextLimits;
    node->bindHandler = 1;
    node->item->Cells()->valueHandler = OnCredentialEntered;
  }
  // Unlike the login fields, the octets get no valueHandler here; their item kinds tie them to
  // gAddressOctets.
  for (UINT32 line = 0; line < 4; ++line) {
    for (UINT32 octet = 0; octet < 4; ++octet) {
      PAGE_NODE* node = FindNodeById(root, n::Octet(line, octet));
      if (node == nullptr || !HasItem(node)) continue;
      node->dataKind = kOctetFieldKind;
      node->bindHandler = 1;
    }
  }
  return root;
}

bool AskToEnableStack() { return AskYesNo(Str::NetworkEnableTitle, Str::NetworkEnableQuestion); }

}  // namespace

bool NetworkOnline() { return gNet.online; }

bool EnsureInternetReady() { return EnsureNetworkStackEnabled(AskToEnableStack); }

// The folder has to bring its own slashes at both ends: "/Z2/" with the model "AB 12" gives a path
// ending in idx/Z2/AB-12.idx.
bool BuildIndexPath(const CHAR8* folder, const CHAR8* model, CHAR8* path, UINTN size) {
  CHAR8 hyphenated[64];
  UINTN i = 0;
  for (; model[i] != 0 && i + 1 < sizeof(hyphenated); ++i) hyphenated[i] = model[i] == ' ' ? '-' : model[i];
  // At most 63 characters fit with the terminator. A longer model name is refused, since a
  // shortened one would ask for another index.
  if (model[i] != 0) return false;
  hyphenated[i] = 0;
  const int written = snprintf(path, size, "/pub/PEXU/mb/idx%s%s.idx", folder, hyphenated);
  // A result equal to size already lacks its last character, because the terminator takes one
  // place.
  return written > 0 && static_cast<UINTN>(written) < size;
}

UPDATE_SERVER ChooseUpdateServer(std::optional<UINT8> factoryFlag) {
  // Until the factory flag is cleared the board is still being made: it asks the upload server.
  if (!factoryFlag || *factoryFlag == 1) return {kUpdateServer, "/AM4/private/"};
  // Any value other than 1 counts as cleared; a flag that could not be read does not.
  return {kUpdateDownloadServer, "/Z2/"};
}

// Both parts are read as one run of digits, so "12" and "03" give 1203. A null part adds nothing,
// and any other character makes the result 0.
UINT32 VersionNumber(const CHAR8* major, const CHAR8* minor) {
  UINT32 value = 0;
  for (const CHAR8* part : {major, minor}) {
    for (const CHAR8* c = part; c != nullptr && *c != 0; ++c) {
      // The limit is tested before each digit: the largest value let through, 100000000, becomes
      // at most 1000000009, which fits in 32 bits.
      if (*c < '0' || *c > '9' || value > 100000000) return 0;
      value = value * 10 + static_cast<UINT32>(*c - '0');
    }
  }
  return value;
}

// Without a readable version the answer is 0, so any index record above 0 counts as newer.
UINT32 RunningFirmwareVersion() {
  const std::optional<RUNNING_FIRMWARE> running = RunningFirmware(FirmwareSource::ResidentOrBuild);
  return running ? VersionNumber(running->versionMajor, running->versionMinor) : 0;
}

void StartInternetUpdate(PAGE_ITEM*) {
  if (!EnsureInternetReady()) return;
  UINT8 factory = 0;
  UINTN size = sizeof(factory);
  // Only a flag of exactly one byte is accepted; otherwise it counts as absent, and
  // ChooseUpdateServer picks the server for that case.
  const bool factoryRead =
      !EFI_ERROR(gRT->GetVariable(const_cast<CHAR16*>(kFactoryModeName), const_cast<EFI_GUID*>(&kFactoryModeGuid),
                                  nullptr, &size, &factory)) &&
      size == 1;
  gNet.server = ChooseUpdateServer(factoryRead ? std::optional<UINT8>(factory) : std::nullopt);
  // The page of the previous visit goes here, and the login text goes with it, so each visit
  // starts with empty fields.
  if (gNet.root != nullptr) FreeDialogTree(&gNet.root);
  Wipe(gNet.user, sizeof(gNet.user));
  Wipe(gNet.password, sizeof(gNet.password));
  gNet.root = BuildConnectionPage();
  gNet.choice = Connection::None;
  FocusNetworkItem(n::TypePanel, n::Dhcp);
  DebugPrint("update: connection page shown\n");
  // With a link left from an earlier visit no connection has to be chosen: the index is read at
  // once, and its result replaces the panel just shown.
  if (gNet.online) CheckLatestFirmware();
}
