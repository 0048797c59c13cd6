/*
 * Lays out the structures and function table through which a driver opens, uses and closes TCP
 * connections over IPv4. A caller fills a configuration, passes it to Configure, then starts
 * connects, accepts, transfers and closes with tokens that carry an event and a status. The
 * firmware reads and writes these structures directly, so field order, widths and padding form a
 * binary contract, which the assertions check at compile time.
 */
#pragma once
// The TCP4 protocol of UEFI 2.10.

#include "platform/uefi/ip4.h"
#include "platform/uefi/network.h"
#include "platform/uefi/types.h"

struct EFI_TCP4_ACCESS_POINT {
  BOOLEAN UseDefaultAddress;
  EFI_IPv4_ADDRESS StationAddress;
  EFI_IPv4_ADDRESS SubnetMask;
  UINT16 StationPort;
  EFI_IPv4_ADDRESS RemoteAddress;
  UINT16 RemotePort;
  BOOLEAN ActiveFlag;
};
// The flag and two byte-aligned addresses end at 1 + 4 + 4 = 9, so one byte of padding puts the
// port at 10.
static_assert(offsetof(EFI_TCP4_ACCESS_POINT, StationPort) == 10);
static_assert(offsetof(EFI_TCP4_ACCESS_POINT, RemoteAddress) == 12);
static_assert(offsetof(EFI_TCP4_ACCESS_POINT, ActiveFlag) == 18);
static_assert(sizeof(EFI_TCP4_ACCESS_POINT) == 20);

struct EFI_TCP4_OPTION {
  UINT32 ReceiveBufferSize;
  UINT32 SendBufferSize;
  UINT32 MaxSynBackLog;
  UINT32 ConnectionTimeout;
  UINT32 DataRetries;
  UINT32 FinTimeout;
  UINT32 TimeWaitTimeout;
  UINT32 KeepAliveProbes;
  UINT32 KeepAliveTime;
  UINT32 KeepAliveInterval;
  BOOLEAN EnableNagle;
  BOOLEAN EnableTimeStamp;
  BOOLEAN EnableWindowScaling;
  BOOLEAN EnableSelectiveAck;
  BOOLEAN EnablePathMtuDiscovery;
};
static_assert(offsetof(EFI_TCP4_OPTION, EnableNagle) == 40);
// Ten 32-bit fields take 40 bytes and five flags 5 more; the 4-byte alignment rounds 45 up to 48.
static_assert(sizeof(EFI_TCP4_OPTION) == 48);

struct EFI_TCP4_CONFIG_DATA {
  UINT8 TypeOfService;
  UINT8 TimeToLive;
  EFI_TCP4_ACCESS_POINT AccessPoint;
  EFI_TCP4_OPTION* ControlOption;
};
static_assert(offsetof(EFI_TCP4_CONFIG_DATA, AccessPoint) == 2);
// The access point ends at 2 + 20 = 22, and the pointer needs 8-byte alignment, hence 24.
static_assert(offsetof(EFI_TCP4_CONFIG_DATA, ControlOption) == 24);
static_assert(sizeof(EFI_TCP4_CONFIG_DATA) == 32);

// The values count up from 0, and GetModeData reports them as numbers, so the order must not
// change. The fixed base keeps the size at 4 bytes.
enum EFI_TCP4_CONNECTION_STATE : UINT32 {
  Tcp4StateClosed,
  Tcp4StateListen,
  Tcp4StateSynSent,
  Tcp4StateSynReceived,
  Tcp4StateEstablished,
  Tcp4StateFinWait1,
  Tcp4StateFinWait2,
  Tcp4StateClosing,
  Tcp4StateTimeWait,
  Tcp4StateCloseWait,
  Tcp4StateLastAck
};

// Status holds the result only once Event has been signalled. Until then the firmware still refers
// to the token, so its memory must stay valid.
struct EFI_TCP4_COMPLETION_TOKEN {
  EFI_EVENT Event;
  EFI_STATUS Status;
};
static_assert(sizeof(EFI_TCP4_COMPLETION_TOKEN) == 16);

struct EFI_TCP4_CONNECTION_TOKEN {
  EFI_TCP4_COMPLETION_TOKEN CompletionToken;
};

// NewChildHandle is an output: after a successful accept it names the instance that carries the
// new connection, while the listening instance goes on listening.
struct EFI_TCP4_LISTEN_TOKEN {
  EFI_TCP4_COMPLETION_TOKEN CompletionToken;
  EFI_HANDLE NewChildHandle;
};

struct EFI_TCP4_FRAGMENT_DATA {
  UINT32 FragmentLength;
  void* FragmentBuffer;
};
static_assert(sizeof(EFI_TCP4_FRAGMENT_DATA) == 16);

struct EFI_TCP4_RECEIVE_DATA {
  BOOLEAN UrgentFlag;
  UINT32 DataLength;
  UINT32 FragmentCount;
  // The table really has FragmentCount entries; the declared one only marks its start. Three
  // fragments need 16 + 3 * 16 = 64 bytes, not the 32 that sizeof gives.
  EFI_TCP4_FRAGMENT_DATA FragmentTable[1];
};
static_assert(offsetof(EFI_TCP4_RECEIVE_DATA, DataLength) == 4);
static_assert(offsetof(EFI_TCP4_RECEIVE_DATA, FragmentTable) == 16);
static_assert(sizeof(EFI_TCP4_RECEIVE_DATA) == 32);

struct EFI_TCP4_TRANSMIT_DATA {
  BOOLEAN Push;
  BOOLEAN Urgent;
  UINT32 DataLength;
  UINT32 FragmentCount;
  EFI_TCP4_FRAGMENT_DATA FragmentTable[1];
};
static_assert(offsetof(EFI_TCP4_TRANSMIT_DATA, DataLength) == 4);
static_assert(offsetof(EFI_TCP4_TRANSMIT_DATA, FragmentTable) == 16);
static_assert(sizeof(EFI_TCP4_TRANSMIT_DATA) == 32);

struct EFI_TCP4_IO_TOKEN {
  EFI_TCP4_COMPLETION_TOKEN CompletionToken;
  union {
    EFI_TCP4_RECEIVE_DATA* RxData;
    EFI_TCP4_TRANSMIT_DATA* TxData;
  } Packet;
};
static_assert(sizeof(EFI_TCP4_IO_TOKEN) == 24);

struct EFI_TCP4_CLOSE_TOKEN {
  EFI_TCP4_COMPLETION_TOKEN CompletionToken;
  // TRUE resets the connection instead of closing it in the orderly TCP way.
  BOOLEAN AbortOnClose;
};
static_assert(offsetof(EFI_TCP4_CLOSE_TOKEN, AbortOnClose) == 16);

struct EFI_TCP4_PROTOCOL {
  static constexpr EFI_GUID kGuid = {0x65530BC7, 0xA359, 0x410F, {0xB0, 0x10, 0x5A, 0xAD, 0xC7, 0xEC, 0x2B, 0x62}};
  // The service binding creates a child handle for each user; kGuid is then opened on that child.
  static constexpr EFI_GUID kServiceBindingGuid = {
      0x00720665, 0x67EB, 0x4A99, {0xBA, 0xF7, 0xD3, 0xC3, 0x3A, 0x1C, 0x7C, 0xC9}};

  EFI_STATUS(EFIAPI* GetModeData)
  (EFI_TCP4_PROTOCOL* self, EFI_TCP4_CONNECTION_STATE* tcp4State, EFI_TCP4_CONFIG_DATA* tcp4ConfigData,
   EFI_IP4_MODE_DATA* ip4ModeData, EFI_MANAGED_NETWORK_CONFIG_DATA* mnpConfigData,
   EFI_SIMPLE_NETWORK_MODE* snpModeData);
  EFI_STATUS(EFIAPI* Configure)(EFI_TCP4_PROTOCOL* self, EFI_TCP4_CONFIG_DATA* tcpConfigData);
  EFI_STATUS(EFIAPI* Routes)
  (EFI_TCP4_PROTOCOL* self, BOOLEAN deleteRoute, EFI_IPv4_ADDRESS* subnetAddress, EFI_IPv4_ADDRESS* subnetMask,
   EFI_IPv4_ADDRESS* gatewayAddress);
  EFI_STATUS(EFIAPI* Connect)(EFI_TCP4_PROTOCOL* self, EFI_TCP4_CONNECTION_TOKEN* connectionToken);
  EFI_STATUS(EFIAPI* Accept)(EFI_TCP4_PROTOCOL* self, EFI_TCP4_LISTEN_TOKEN* listenToken);
  EFI_STATUS(EFIAPI* Transmit)(EFI_TCP4_PROTOCOL* self, EFI_TCP4_IO_TOKEN* token);
  EFI_STATUS(EFIAPI* Receive)(EFI_TCP4_PROTOCOL* self, EFI_TCP4_IO_TOKEN* token);
  EFI_STATUS(EFIAPI* Close)(EFI_TCP4_PROTOCOL* self, EFI_TCP4_CLOSE_TOKEN* closeToken);
  // Takes the inner completion token. As this is the first member of every token type here, its
  // address equals that of the whole token.
  EFI_STATUS(EFIAPI* Cancel)(EFI_TCP4_PROTOCOL* self, EFI_TCP4_COMPLETION_TOKEN* token);
  EFI_STATUS(EFIAPI* Poll)(EFI_TCP4_PROTOCOL* self);
};
// Ten slots of 8 bytes; the static GUIDs take no room in the table.
static_assert(sizeof(EFI_TCP4_PROTOCOL) == 80);

using EFI_TCP4_SERVICE_BINDING_PROTOCOL = ServiceBinding<EFI_TCP4_PROTOCOL::kServiceBindingGuid>;
