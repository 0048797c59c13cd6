#pragma once
// Protocols carry their GUID as `static constexpr EFI_GUID kGuid`, so a look-up names only
// the type: LocateProtocol<EFI_GRAPHICS_OUTPUT_PROTOCOL>().

#include <concepts>

#include "platform/uefi/types.h"

template <typename Protocol>
concept UefiProtocol = requires {
  { Protocol::kGuid } -> std::convertible_to<const EFI_GUID&>;
};

// The GUID of a protocol type, for the tables that still take one by address.
template <UefiProtocol Protocol>
constexpr const EFI_GUID* GuidOf() {
  return &Protocol::kGuid;
}
