#include "board/volume.h"

#include "board/drivers/flash_disk.h"
#include "platform/base/byte_reader.h"

namespace {

// The firmware volume header (PI 1.8, volume 3, section 3.2.1) as far as the board needs it.
constexpr size_t kSignatureOffset = 40;
constexpr size_t kLengthOffset = 32;
constexpr size_t kHeaderSize = 56;
constexpr UINT32 kSignature = 0x4856465F;  // "_FVH"
constexpr UINT64 kMaxVolume = 64ull << 20;

}  // namespace

std::optional<UINT64> VolumeLength(std::span<const UINT8> firstBlock, UINT64 diskSize) {
  ByteReader reader(firstBlock);
  const auto header = reader.Window(0, kHeaderSize);
  if (!header) return std::nullopt;
  ByteReader fields = *header;
  fields.Seek(kSignatureOffset);
  if (fields.Read<UINT32>() != kSignature) return std::nullopt;
  fields.Seek(kLengthOffset);
  const auto length = fields.Read<UINT64>();
  if (!length || *length < kHeaderSize || *length > diskSize || *length > kMaxVolume) return std::nullopt;
  return length;
}

EFI_STATUS LoadSetupVolume(void** volume, UINTN* size) {
  FlashDisk disk;
  if (!FindFlashDisk(&disk)) return EFI_NOT_FOUND;
  RETURN_IF_ERROR(ReadFlashStartToPages(disk, disk.volumeLength, volume));
  *size = disk.volumeLength;
  return EFI_SUCCESS;
}
