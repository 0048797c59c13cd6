#pragma once
// LZMA data of a compression section: the 13-byte .lzma header (5 property bytes and the
// 64-bit little-endian decoded size), then the stream.

#include <optional>
#include <span>

#include "platform/uefi/types.h"

namespace update_image {

inline constexpr size_t kLzmaHeaderSize = 13;

// The decoded size the header announces, or nothing when there is no stream behind it.
std::optional<UINT64> LzmaDecodedSize(std::span<const UINT8> data);

// Decodes into all of `output`, which must be the announced size: EFI_SUCCESS only when the
// stream gives exactly that many bytes.
EFI_STATUS DecodeLzma(std::span<const UINT8> data, std::span<UINT8> output);

}  // namespace update_image
