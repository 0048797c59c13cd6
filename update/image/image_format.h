#pragma once
// The shape of an update image as the search reads it: an optional capsule header, then
// firmware volumes, files and sections in the UEFI PI layouts (PI 1.8, volume 3, chapter 3).

#include <optional>
#include <span>

#include "platform/protocols/flash_update.h"
#include "platform/uefi/types.h"

namespace update_image {

// The file in an image that holds its flash driver.
inline constexpr EFI_GUID kFlashDriverFileGuid = {
    0x97AF1D95, 0x203C, 0x42DE, {0x8D, 0x6B, 0xD1, 0x3E, 0xB7, 0xE5, 0xA5, 0x5A}};

// Capsule header fields past the 16-byte GUID.
inline constexpr size_t kCapsuleHeaderSizeOffset = 16;
inline constexpr size_t kCapsuleImageSizeOffset = 24;
inline constexpr size_t kCapsuleImageOffsetOffset = 28;

enum class SectionType : UINT8 {
  Compression = 0x01,
  GuidDefined = 0x02,
  Pe32 = 0x10,
  FirmwareVolumeImage = 0x17,
};

enum class FileType : UINT8 {
  Raw = 0x01,
  FirmwareVolumeImage = 0x0B,
  Pad = 0xF0,
};

// Where the search for volumes starts in an image: past a capsule header whose recorded size
// is the image's own, else at its first byte.
size_t FirmwareImageOffset(std::span<const UINT8> image);

// True when the image starts with a capsule header that claims more bytes than there are: such
// a file is cut short and must never reach a flash driver.
bool IsTruncatedCapsule(std::span<const UINT8> image);

// A section's data: after the 4-byte header, or after 8 bytes when the 24-bit size is the
// 0xFFFFFF marker of an extended size. Nothing when the header does not fit.
std::optional<std::span<const UINT8>> SectionData(std::span<const UINT8> section);

}  // namespace update_image
