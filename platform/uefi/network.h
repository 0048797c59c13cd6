#pragma once
// Types shared by the UEFI network protocols of UEFI 2.10: addresses,
// the service binding that makes children, and the network status codes.

#include "platform/uefi/protocol.h"
#include "platform/uefi/types.h"

struct EFI_IPv4_ADDRESS {
  UINT8 Addr[4];
};
static_assert(sizeof(EFI_IPv4_ADDRESS) == 4);

struct EFI_MAC_ADDRESS {
  UINT8 Addr[32];
};
static_assert(sizeof(EFI_MAC_ADDRESS) == 32);

union EFI_IP_ADDRESS {
  UINT32 Addr[4];
  EFI_IPv4_ADDRESS v4;
  UINT8 v6[16];
};
static_assert(sizeof(EFI_IP_ADDRESS) == 16);

// Each network protocol has a binding of this shape under its own GUID; the wrappers below
// give the type a kGuid each, so look-ups stay typed.
struct EFI_SERVICE_BINDING_PROTOCOL {
  EFI_STATUS(EFIAPI* CreateChild)(EFI_SERVICE_BINDING_PROTOCOL* self, EFI_HANDLE* childHandle);
  EFI_STATUS(EFIAPI* DestroyChild)(EFI_SERVICE_BINDING_PROTOCOL* self, EFI_HANDLE childHandle);
};
static_assert(sizeof(EFI_SERVICE_BINDING_PROTOCOL) == 16);

template <const EFI_GUID& Guid>
struct ServiceBinding : EFI_SERVICE_BINDING_PROTOCOL {
  static constexpr EFI_GUID kGuid = Guid;
};

inline constexpr EFI_STATUS EFI_NETWORK_UNREACHABLE = EfiError(100);
inline constexpr EFI_STATUS EFI_HOST_UNREACHABLE = EfiError(101);
inline constexpr EFI_STATUS EFI_PROTOCOL_UNREACHABLE = EfiError(102);
inline constexpr EFI_STATUS EFI_PORT_UNREACHABLE = EfiError(103);
inline constexpr EFI_STATUS EFI_CONNECTION_FIN = EfiError(104);
inline constexpr EFI_STATUS EFI_CONNECTION_RESET = EfiError(105);
inline constexpr EFI_STATUS EFI_CONNECTION_REFUSED = EfiError(106);
