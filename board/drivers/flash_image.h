#pragma once
// The board's update image, as the capsule tool writes it and the flash driver checks it:
//
//   capsule header (kFlashHeaderSize bytes): the UEFI capsule fields, the image offset, and
//     the identity below, which names the flash contents that follow
//   flash contents: the setup volume, then, at the next 4 KiB boundary, the update volume
//     whose first file after the extended header holds the same identity and whose second carries the flash driver
//
// so that the running firmware finds its own identity in flash.

#include <stddef.h>

#include "platform/protocols/flash_update.h"
#include "platform/uefi/types.h"

inline constexpr EFI_GUID kFlashCapsuleGuid = kUpdateImageCapsuleGuid;
inline constexpr size_t kFlashHeaderSize = 4096;
inline constexpr size_t kFlashIdentityOffset = 32;
// Where the identity's bytes lie in the update volume: behind its 72-byte header, the pad file
// that carries its extended header (ending at 120), and the identity file's 24-byte header.
inline constexpr size_t kIdentityInUpdateVolume = 144;
inline constexpr char kFlashIdentityMagic[8] = {'Q', 'I', 'V', 'F', 'W', 'I', 'D', '1'};

#pragma pack(push, 1)
struct FlashCapsuleFields {
  EFI_GUID guid;
  UINT32 headerSize;
  UINT32 flags;
  UINT32 imageSize;
  UINT16 imageOffset;
  UINT16 reserved;
};
struct FlashIdentity {
  char magic[8];
  char model[32];
  char versionMajor[8];
  char versionMinor[8];
  char date[16];
  UINT32 contentsLength;
  UINT32 contentsCrc32;
};
#pragma pack(pop)
static_assert(sizeof(FlashCapsuleFields) == kFlashIdentityOffset);
static_assert(offsetof(FlashIdentity, contentsLength) == 72);
static_assert(sizeof(FlashIdentity) == 80);
