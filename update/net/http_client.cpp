// The HTTP client: the index and the image over one TCP4 connection to port 80.

#include <string.h>

#include <new>

#include "engine/core/util/memory.h"
#include "engine/core/util/strings.h"
#include "platform/hardware/hardware.h"
#include "platform/runtime/debug.h"
#include "update/net/http_response.h"
#include "update/net/http_state.h"
#include "update/net/ip_text.h"
#include "update/net/net_debug.h"
#include "update/net/net_routes.h"
#include "update/net/net_wait.h"
#include "update/net/zip_member.h"

DownloadPollHook gDownloadPollHook = nullptr;

namespace {

constexpr UINT16 kHttpPort = 80;
constexpr UINT64 kConnectMicroseconds = 16 * kMicrosecondsPerSecond;
constexpr UINT64 kTransmitMicroseconds = 15 * kMicrosecondsPerSecond;
// A server that neither sends nor closes for this long is taken for gone.
constexpr UINT64 kSegmentMicroseconds = 20 * kMicrosecondsPerSecond;
constexpr UINT64 kCloseMicroseconds = 5 * kMicrosecondsPerSecond;
constexpr size_t kMaxPathLength = 127;
constexpr size_t kMaxIndexSize = 64 * 1024;

// What GetProgress reports: zero outside a receive.
UINT64 gProgressTotal = 0;
UINT64 gProgressReceived = 0;

EFI_STATUS StatusOf(http::Outcome outcome) {
  switch (outcome) {
    case http::Outcome::Complete:
      return EFI_SUCCESS;
    case http::Outcome::NotOk:
      return EFI_NOT_FOUND;
    case http::Outcome::TooLarge:
      return EFI_BAD_BUFFER_SIZE;
    case http::Outcome::OutOfResources:
      return EFI_OUT_OF_RESOURCES;
    case http::Outcome::NoContentLength:
    case http::Outcome::HeaderTooLong:
    case http::Outcome::Malformed:
    case http::Outcome::NeedMore:
      break;
  }
  return EFI_PROTOCOL_ERROR;
}

// Appends text into the request while it fits.
bool Append(CHAR8* buffer, size_t* length, const CHAR8* text) {
  const size_t add = AsciiStringLength(text);
  if (add >= kRequestCapacity - *length) return false;
  memcpy(buffer + *length, text, add + 1);
  *length += add;
  return true;
}

}  // namespace

EFI_STATUS HttpState::Transmit(size_t length) {
  DebugPrint("TransferData = %s\n", request);
  EFI_TCP4_TRANSMIT_DATA data{};
  data.Push = TRUE;
  data.DataLength = static_cast<UINT32>(length);
  data.FragmentCount = 1;
  data.FragmentTable[0] = {static_cast<UINT32>(length), request};
  EFI_TCP4_IO_TOKEN token{};
  token.CompletionToken = {transmitEvent.Get(), EFI_NOT_READY};
  token.Packet.TxData = &data;
  txFlag = 0;
  EFI_STATUS status = tcp->Transmit(tcp.Get(), &token);
  DebugPrint("HttpTransmit Status = %s\n", StatusName(status));
  if (EFI_ERROR(status)) return status;
  // The request lives on this frame: wait for the driver to be done with it.
  status = PollUntil(
      kTransmitMicroseconds, [&] { return txFlag != 0; }, [&] { IgnoreStatus(tcp->Poll(tcp.Get())); });
  if (EFI_ERROR(status)) {
    IgnoreStatus(tcp->Cancel(tcp.Get(), &token.CompletionToken));
    return status;
  }
  txFlag = 0;
  return token.CompletionToken.Status;
}

EFI_STATUS HttpState::ReceiveResponse(UINT8** body, UINTN* size) {
  responseAwaitedAt = ReadTimeStamp();
  lastByteAt = 0;
  DebugPrint("HTTP response awaited at time stamp %llu\n", static_cast<unsigned long long>(responseAwaitedAt));
  auto* receiver = new (std::nothrow) http::ResponseReceiver(zip::kMaxMemberSize);
  if (receiver == nullptr) return EFI_OUT_OF_RESOURCES;
  EFI_STATUS status = EFI_SUCCESS;
  for (;;) {
    // The driver rewrites the lengths on every receive: set them afresh each time.
    EFI_TCP4_RECEIVE_DATA data{};
    data.DataLength = kReceiveBufferSize;
    data.FragmentCount = 1;
    data.FragmentTable[0] = {kReceiveBufferSize, receiveBuffer};
    EFI_TCP4_IO_TOKEN token{};
    token.CompletionToken = {receiveEvent.Get(), EFI_NOT_READY};
    token.Packet.RxData = &data;
    rxFlag = 0;
    status = tcp->Receive(tcp.Get(), &token);
    if (EFI_ERROR(status)) {
      DebugPrint("HTTP Receive Fail: %s\n", StatusName(status));
      break;
    }
    status = PollUntil(
        kSegmentMicroseconds, [&] { return rxFlag != 0; }, [&] { IgnoreStatus(tcp->Poll(tcp.Get())); });
    if (EFI_ERROR(status)) {
      IgnoreStatus(tcp->Cancel(tcp.Get(), &token.CompletionToken));
      break;
    }
    rxFlag = 0;
    status = token.CompletionToken.Status;
    if (EFI_ERROR(status)) break;
    const size_t received = data.DataLength < kReceiveBufferSize ? data.DataLength : kReceiveBufferSize;
    const http::Outcome outcome = receiver->Feed({receiveBuffer, received});
    gProgressTotal = receiver->ExpectedSize();
    gProgressReceived = receiver->ReceivedSize();
    if (gDownloadPollHook != nullptr) gDownloadPollHook();
    if (outcome == http::Outcome::NeedMore) continue;
    if (outcome == http::Outcome::Complete) {
      lastByteAt = ReadTimeStamp();
      DebugPrint("HTTP body of %llu bytes received at time stamp %llu\n",
                 static_cast<unsigned long long>(receiver->ReceivedSize()),
                 static_cast<unsigned long long>(lastByteAt));
    } else {
      DebugPrint("HTTP response refused, code %d\n", receiver->StatusCode());
    }
    status = StatusOf(outcome);
    break;
  }
  if (!EFI_ERROR(status)) {
    *size = receiver->ReceivedSize();
    *body = receiver->ReleaseBody();
  }
  DebugPrint("ReceiveFile fin, Status = %s\n", StatusName(status));
  gProgressTotal = 0;
  gProgressReceived = 0;
  delete receiver;
  return status;
}

EFI_STATUS HttpState::Get(const CHAR8* host, const CHAR8* path, UINT8** body, UINTN* size) {
  *body = nullptr;
  *size = 0;
  if (host == nullptr || path == nullptr || AsciiStringLength(path) > kMaxPathLength || path[0] != '/') {
    return EFI_INVALID_PARAMETER;
  }
  // Path and host are ours, but a line break in either would start another header.
  for (const CHAR8* text : {host, path}) {
    for (const CHAR8* c = text; *c != '\0'; ++c) {
      if (*c == '\r' || *c == '\n' || *c == ' ') return EFI_INVALID_PARAMETER;
    }
  }
  size_t length = 0;
  request[0] = '\0';
  const bool fits = Append(request, &length, "GET ") && Append(request, &length, path) &&
                    Append(request, &length, " HTTP/1.1\r\nAccept: */*\r\nAccept-Encoding: gzip, deflate\r\nHost: ") &&
                    Append(request, &length, host) && Append(request, &length, "\r\nConnection: Keep-Alive\r\n\r\n");
  if (!fits) return EFI_INVALID_PARAMETER;
  EFI_STATUS status = Transmit(length);
  if (EFI_ERROR(status)) {
    DebugPrint("GET Fail\n");
    return status;
  }
  return ReceiveResponse(body, size);
}

EFI_STATUS EFIAPI HTTP_DeviceHandle(NET_HTTP_PROTOCOL*, UINTN* handleCount, EFI_HANDLE** handleBuffer) {
  const EFI_STATUS status =
      gBS->LocateHandleBuffer(ByProtocol, &EFI_TCP4_PROTOCOL::kServiceBindingGuid, nullptr, handleCount, handleBuffer);
  if (EFI_ERROR(status)) DebugPrint("Locate Handle Buffer = %s\n", StatusName(status));
  return status;
}

// Leaves the address as it was when the text is no dotted quad, and always succeeds.
EFI_STATUS EFIAPI HTTP_StrToIp(const CHAR16* text, EFI_IPv4_ADDRESS* address) {
  const auto parsed = ParseIpv4Text(text);
  if (parsed && address != nullptr) *address = *parsed;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI HTTP_Init(NET_HTTP_PROTOCOL* self, HttpState** state, const EFI_IPv4_ADDRESS* stationAddress,
                            const EFI_IPv4_ADDRESS* subnetMask) {
  DebugPrint("HTTP Init Start\n");
  if (self == nullptr || state == nullptr || stationAddress == nullptr || subnetMask == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  auto* http = new (std::nothrow) HttpState;
  if (http == nullptr) {
    DebugPrint("Allocate memory fail\n");
    return EFI_OUT_OF_RESOURCES;
  }
  http->stationAddress = *stationAddress;
  http->subnetMask = *subnetMask;
  http->imageHandle = self->ImageHandle;
  http->controllerHandle = self->ControllerHandle;
  *state = http;
  return EFI_SUCCESS;
}

namespace {

EFI_STATUS PrepareChild(HttpState* http) {
  const struct {
    EventOwner* event;
    volatile UINT8* flag;
  } tokens[] = {{&http->connectEvent, &http->connectFlag},
                {&http->transmitEvent, &http->txFlag},
                {&http->receiveEvent, &http->rxFlag},
                {&http->closeEvent, &http->closeFlag}};
  for (const auto& token : tokens) {
    RETURN_IF_ERROR(CreateFlagEvent(*token.flag, *token.event));
  }
  return EFI_SUCCESS;
}

EFI_STATUS Configure(HttpState* http) {
  EFI_TCP4_OPTION& option = http->option;
  option = {};
  option.ReceiveBufferSize = 0xFFFF;
  option.SendBufferSize = 0xFFFF;
  option.MaxSynBackLog = 5;
  option.ConnectionTimeout = 15;
  option.DataRetries = 12;
  option.FinTimeout = 2;
  option.TimeWaitTimeout = 1;
  option.KeepAliveProbes = 6;
  option.KeepAliveTime = 7200;
  option.KeepAliveInterval = 30;
  option.EnableNagle = TRUE;
  EFI_TCP4_CONFIG_DATA& config = http->config;
  config = {};
  config.TimeToLive = 128;
  config.AccessPoint.StationAddress = http->stationAddress;
  config.AccessPoint.SubnetMask = http->subnetMask;
  config.AccessPoint.RemoteAddress = gResolvedServerAddress;
  config.AccessPoint.RemotePort = kHttpPort;
  config.AccessPoint.ActiveFlag = TRUE;
  config.ControlOption = &option;
  const EFI_IPv4_ADDRESS& r = gResolvedServerAddress;
  DebugPrint("RemoteAddr = %d.%d.%d.%d \n", r.Addr[0], r.Addr[1], r.Addr[2], r.Addr[3]);
  DebugPrint("RemotePort = %d\n", kHttpPort);
  const EFI_STATUS status = http->tcp->Configure(http->tcp.Get(), &config);
  if (EFI_ERROR(status)) DebugPrint("TCP Configure Fail\n");
  return status;
}

}  // namespace

EFI_STATUS EFIAPI HTTP_Connect(NET_HTTP_PROTOCOL*, EFI_HANDLE deviceHandle, NET_IP_CONFIG* routeInfo, HttpState* http) {
  if (deviceHandle == nullptr || http == nullptr) return EFI_ABORTED;
  DebugPrint("HTTP Connect\n");
  http->route = routeInfo;
  EFI_STATUS status = http->tcp.Create(deviceHandle, http->imageHandle);
  if (EFI_ERROR(status)) {
    DebugPrint("Open Tcp4 Protocol Fail\n");
    return status;
  }
  status = PrepareChild(http);
  if (EFI_ERROR(status)) {
    DebugPrint("Initialize Instance Data Fail\n");
    IgnoreStatus(http->tcp.Destroy());
    return status;
  }
  status = Configure(http);
  if (EFI_ERROR(status)) {
    DebugPrint("Configure Instance Fail\n");
    return status;
  }
  if (routeInfo != nullptr) {
    status = AddRoutes(http->tcp.Get(), *routeInfo, "TCP");
    if (EFI_ERROR(status)) {
      DebugPrint("HTTP add route table fail\n");
      return status;
    }
  }
  DebugPrint("TCP Connect\n");
  EFI_TCP4_CONNECTION_TOKEN token{};
  token.CompletionToken = {http->connectEvent.Get(), EFI_NOT_READY};
  http->connectFlag = 0;
  status = http->tcp->Connect(http->tcp.Get(), &token);
  if (EFI_ERROR(status)) {
    DebugPrint("Connect to Server Fail\n");
    return status;
  }
  status = PollUntil(
      kConnectMicroseconds, [&] { return http->connectFlag != 0; },
      [&] { IgnoreStatus(http->tcp->Poll(http->tcp.Get())); });
  if (EFI_ERROR(status)) {
    IgnoreStatus(http->tcp->Cancel(http->tcp.Get(), &token.CompletionToken));
  } else {
    status = token.CompletionToken.Status;
  }
  http->connectFlag = 0;
  if (EFI_ERROR(status)) {
    DebugPrint("Connect to Flag Fail=%s\n", StatusName(status));
    return status;
  }
  DebugPrint("HTTP Start\n");
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI GET_Idx(NET_HTTP_PROTOCOL*, HttpState* http, const CHAR8* host, const CHAR8* path) {
  if (http == nullptr || http->tcp.Get() == nullptr) return EFI_NOT_STARTED;
  UINT8* text = nullptr;
  UINTN size = 0;
  const EFI_STATUS status = http->Get(host, path, &text, &size);
  DebugPrint("HTTP_RecieveFile end, Status = %s\n", StatusName(status));
  if (EFI_ERROR(status)) return status;
  PoolPtr<UINT8> owner(text);
  DebugPrint("contentBufferSize = %d\n", static_cast<int>(size));
  if (size > kMaxIndexSize) return EFI_BAD_BUFFER_SIZE;
  update_index::Parse({text, size}, &http->index);
  const update_index::Record* newest = update_index::Newest(http->index);
  // An index without a complete record offers nothing to download: that is a failure, not a
  // made-up version without a path.
  if (newest == nullptr) {
    DebugPrint("can't find <version>\n");
    return EFI_NOT_FOUND;
  }
  DebugPrint("Final (HTTPptr->IdexDataptr)->Version = %04d\n", static_cast<int>(newest->version));
  DebugPrint("Rom path is %s\n", newest->folder);
  DebugPrint("Rom name is %s\n", newest->name);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI HTTP_Disconnect(NET_HTTP_PROTOCOL*, HttpState* http) {
  if (http == nullptr || http->tcp.Get() == nullptr) return EFI_NOT_STARTED;
  EFI_TCP4_CLOSE_TOKEN token{};
  token.CompletionToken = {http->closeEvent.Get(), EFI_NOT_READY};
  token.AbortOnClose = FALSE;
  http->closeFlag = 0;
  EFI_STATUS status = http->tcp->Close(http->tcp.Get(), &token);
  if (!EFI_ERROR(status)) {
    status = PollUntil(
        kCloseMicroseconds, [&] { return http->closeFlag != 0; },
        [&] { IgnoreStatus(http->tcp->Poll(http->tcp.Get())); });
    if (EFI_ERROR(status)) {
      IgnoreStatus(http->tcp->Cancel(http->tcp.Get(), &token.CompletionToken));
    } else {
      status = token.CompletionToken.Status;
    }
  }
  // The child goes in every case: a close that timed out leaves nothing worth keeping.
  const EFI_STATUS destroyed = http->tcp.Destroy();
  return EFI_ERROR(status) ? status : destroyed;
}

EFI_STATUS EFIAPI Download_File(NET_DOWNLOAD_PROTOCOL* self, const CHAR8* host, const CHAR8* path, BOOLEAN unzip,
                                BOOLEAN copyToUsb, UINT8** rom, UINTN* romSize) {
  DebugPrint("Download_File\n");
  if (self == nullptr || path == nullptr || self->State == nullptr) return EFI_INVALID_PARAMETER;
  HttpState* http = self->State;
  if (http->tcp.Get() == nullptr) return EFI_NOT_STARTED;
  UINT8* body = nullptr;
  UINTN size = 0;
  EFI_STATUS status = http->Get(host, path, &body, &size);
  if (EFI_ERROR(status)) {
    DebugPrint("HTTP_RecieveFile Fail\n");
    return status;
  }
  http->download.Reset(body);
  http->downloadSize = size;
  DebugPrint("HTTPptr->zipRomSize = %d\n", static_cast<int>(size));
  if (unzip) {
    status = Unzip_File(http);
    if (rom != nullptr) *rom = http->rom.Get();
    if (romSize != nullptr) *romSize = http->romSize;
    if (EFI_ERROR(status)) {
      DebugPrint("File Unzip fail, Status = %s\n", StatusName(status));
      return status;
    }
  }
  if (copyToUsb) IgnoreStatus(CopyFileToUSB(http, unzip));
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI Download_GetProgress(NET_DOWNLOAD_PROTOCOL*, UINT64* total, UINT64* received) {
  if (total != nullptr) *total = gProgressTotal;
  if (received != nullptr) *received = gProgressReceived;
  return EFI_SUCCESS;
}

const update_index::Record* NewestIndexRecord(const HttpState* http) {
  return http == nullptr ? nullptr : update_index::Newest(http->index);
}

void FreeHttpState(HttpState* state) { delete state; }

NET_HTTP_PROTOCOL gNetHttpProtocol = {nullptr,   nullptr,      nullptr, HTTP_DeviceHandle, HTTP_StrToIp,
                                      HTTP_Init, HTTP_Connect, GET_Idx, nullptr,           HTTP_Disconnect};
NET_DOWNLOAD_PROTOCOL gNetDownloadProtocol = {nullptr, Download_File, Download_GetProgress};
