#include "board/drivers/capsule_staging.h"

#include <string.h>

#include "board/drivers/flash_disk.h"
#include "platform/base/byte_reader.h"
#include "platform/base/owners.h"
#include "platform/runtime/hob_list.h"
#include "platform/runtime/services.h"
#include "platform/uefi/hob.h"

namespace {

constexpr char kStagingMagic[8] = {'Q', 'I', 'V', 'S', 'T', 'A', 'G', 'E'};
constexpr UINT32 kMaxCapsule = 4u << 20;

// PI 1.8, volume 3, chapter 5.
constexpr UINT16 kHobHandoff = 0x0001;
constexpr UINT16 kHobCapsule = 0x000B;
constexpr UINT16 kHobEnd = 0xFFFF;
constexpr size_t kBootModeOffset = 12;

struct HobHeader {
  UINT16 type;
  UINT16 length;
  UINT32 reserved;
};
struct CapsuleHob {
  HobHeader header;
  UINT64 base;
  UINT64 length;
};
static_assert(sizeof(CapsuleHob) == 24);

EFI_STATUS PublishHobList(UINT32 bootMode, const void* capsule, UINT32 capsuleLength) {
  const std::optional<std::span<const UINT8>> hobs = FirmwareHobList();
  if (!hobs) return EFI_NOT_FOUND;
  // Everything before the end record is kept; the end record is written anew after the capsule's.
  const size_t length = hobs->size() - sizeof(HobHeader);
  const UINT8* old = hobs->data();
  if (length < kBootModeOffset + sizeof(UINT32)) return EFI_VOLUME_CORRUPTED;
  HobHeader first;
  memcpy(&first, old, sizeof(first));
  if (first.type != kHobHandoff) return EFI_VOLUME_CORRUPTED;

  // The copy stays for the life of the boot, as the firmware's own list does.
  UINT8* list = nullptr;
  const size_t total = length + sizeof(CapsuleHob) + sizeof(HobHeader);
  RETURN_IF_ERROR(gBS->AllocatePool(EfiBootServicesData, total, reinterpret_cast<void**>(&list)));
  memcpy(list, old, length);
  memcpy(list + kBootModeOffset, &bootMode, sizeof(bootMode));
  size_t at = length;
  if (capsule != nullptr) {
    const CapsuleHob hob = {{kHobCapsule, sizeof(CapsuleHob), 0}, reinterpret_cast<UINTN>(capsule), capsuleLength};
    memcpy(list + at, &hob, sizeof(hob));
    at += sizeof(hob);
  }
  const HobHeader end = {kHobEnd, sizeof(HobHeader), 0};
  memcpy(list + at, &end, sizeof(end));
  return gBS->InstallConfigurationTable(&EFI_HOB_LIST_GUID, list);
}

}  // namespace

EFI_STATUS TakeStagedCapsule(UINT32* bootMode) {
  FlashDisk disk;
  if (!FindFlashDisk(&disk)) return EFI_NOT_FOUND;
  struct Header {
    char magic[8];
    UINT32 bootMode;
    UINT32 length;
  } header;
  PoolPtr<UINT8> first;
  RETURN_IF_ERROR(ReadFlash(disk, kCapsuleStagingOffset, disk.blockSize, &first));
  memcpy(&header, first.Get(), sizeof(header));
  if (memcmp(header.magic, kStagingMagic, sizeof(kStagingMagic)) != 0) return EFI_NOT_FOUND;
  if (header.length > kMaxCapsule) return EFI_BAD_BUFFER_SIZE;
  PoolPtr<UINT8> staged;
  RETURN_IF_ERROR(ReadFlash(disk, kCapsuleStagingOffset, sizeof(header) + header.length, &staged));
  // Erased first: a capsule that fails to flash must not come back at every reset.
  memset(first.Get(), 0xFF, disk.blockSize);
  RETURN_IF_ERROR(disk.io->WriteBlocks(disk.io, disk.io->Media->MediaId, kCapsuleStagingOffset / disk.blockSize,
                                       disk.blockSize, first.Get()));
  IgnoreStatus(disk.io->FlushBlocks(disk.io));
  *bootMode = header.bootMode;
  if (header.length == 0) return PublishHobList(header.bootMode, nullptr, 0);
  void* capsule = nullptr;
  RETURN_IF_ERROR(gBS->AllocatePool(EfiBootServicesData, header.length, &capsule));
  memcpy(capsule, staged.Get() + sizeof(header), header.length);
  return PublishHobList(header.bootMode, capsule, header.length);
}
