#pragma once
// The HTTP client's connection: one TCP4 child toward the resolved server, port 80, and what
// the last index and download left behind.

#include "platform/base/owners.h"
#include "platform/uefi/tcp4.h"
#include "update/net/net_child.h"
#include "update/net/net_protocols.h"
#include "update/net/update_index.h"

inline constexpr size_t kReceiveBufferSize = 4096;
inline constexpr size_t kRequestCapacity = 1024;
inline constexpr size_t kOutFileNameLength = 128;

class HttpState {
 public:
  NET_IP_CONFIG* route = nullptr;
  PoolPtr<UINT8> rom;  // the unzipped member
  UINTN romSize = 0;
  PoolPtr<UINT8> download;  // the body of the last download
  UINTN downloadSize = 0;
  CHAR16 outFileName[kOutFileNameLength] = {};  // empty when the member's name is not written
  EFI_HANDLE imageHandle = nullptr;
  EFI_HANDLE controllerHandle = nullptr;
  EFI_IPv4_ADDRESS stationAddress{};
  EFI_IPv4_ADDRESS subnetMask{};
  update_index::Index index{};
  // When the last response was awaited and when its last byte came, in time-stamp counter
  // ticks: a download is timed by these alone.
  UINT64 responseAwaitedAt = 0;
  UINT64 lastByteAt = 0;

  NetChild<EFI_TCP4_PROTOCOL> tcp;
  EFI_TCP4_CONFIG_DATA config{};
  EFI_TCP4_OPTION option{};
  EventOwner connectEvent;
  EventOwner transmitEvent;
  EventOwner receiveEvent;
  EventOwner closeEvent;
  volatile UINT8 connectFlag = 0;
  volatile UINT8 txFlag = 0;
  volatile UINT8 rxFlag = 0;
  volatile UINT8 closeFlag = 0;
  UINT8 receiveBuffer[kReceiveBufferSize];
  CHAR8 request[kRequestCapacity];

  // One GET, then its response into a new pool buffer that the caller owns.
  EFI_STATUS Get(const CHAR8* host, const CHAR8* path, UINT8** body, UINTN* size);

 private:
  EFI_STATUS Transmit(size_t length);
  EFI_STATUS ReceiveResponse(UINT8** body, UINTN* size);
};

// The newest complete record of the last index, whole (its version with its own path), or
// nothing when the index held none.
const update_index::Record* NewestIndexRecord(const HttpState* http);

// Unzip_File and CopyFileToUSB, the download's last two steps.
EFI_STATUS Unzip_File(HttpState* state);
EFI_STATUS CopyFileToUSB(HttpState* state, BOOLEAN unzipped);
