#include "update/image/image_search.h"

#include <optional>

#include "platform/base/byte_reader.h"
#include "update/image/image_format.h"

namespace update_image {
namespace {

constexpr size_t kVolumeStep = 4096;
constexpr size_t kVolumeSignatureOffset = 40;
constexpr size_t kVolumeLengthOffset = 32;
constexpr size_t kVolumeHeaderLengthOffset = 48;
constexpr size_t kVolumeExtHeaderOffset = 52;
constexpr size_t kVolumeHeaderMinimum = 56;
constexpr size_t kExtHeaderSizeOffset = 16;
constexpr UINT32 kVolumeSignature = 0x4856465F;  // "_FVH"

constexpr size_t kFileHeaderSize = 24;
constexpr size_t kLargeFileHeaderSize = 32;
constexpr UINT8 kFileLargeAttribute = 0x01;
constexpr UINT8 kFileStateFree = 0xFF;

constexpr size_t kSectionHeaderSize = 4;
constexpr size_t kExtendedSectionHeaderSize = 8;
constexpr UINT32 kExtendedSizeMarker = 0xFFFFFF;
constexpr UINT32 kErasedSectionHeader = 0xFFFFFFFF;
constexpr size_t kCompressionTypeOffset = 8;
constexpr size_t kCompressionHeaderSize = 9;

constexpr size_t AlignUp(size_t value, size_t alignment) { return value + (alignment - value % alignment) % alignment; }

template <typename T>
std::optional<T> ReadAt(std::span<const UINT8> bytes, size_t offset) {
  ByteReader reader(bytes);
  if (!reader.Seek(offset)) return std::nullopt;
  return reader.Read<T>();
}

UINT32 Read24(UINT32 word) { return word & 0xFFFFFF; }

// A section's total size and header size, or nothing when the header is cut short or the size
// would not even cover the header (a zero size would never advance the walk).
struct SectionHeader {
  UINT8 type;
  size_t headerSize;
  size_t size;
};
std::optional<SectionHeader> ReadSectionHeader(std::span<const UINT8> area, size_t offset) {
  const auto word = ReadAt<UINT32>(area, offset);
  if (!word) return std::nullopt;
  SectionHeader header{static_cast<UINT8>(*word >> 24), kSectionHeaderSize, Read24(*word)};
  if (header.size == kExtendedSizeMarker) {
    const auto extended = ReadAt<UINT32>(area, offset + kSectionHeaderSize);
    if (!extended) return std::nullopt;
    header.headerSize = kExtendedSectionHeaderSize;
    header.size = *extended;
  }
  if (header.size < header.headerSize || header.size > area.size() - offset) return std::nullopt;
  return header;
}

struct FfsFile {
  EFI_GUID name;
  UINT8 type;
  UINT8 state;
  std::span<const UINT8> whole;
  size_t headerSize;
};
std::optional<FfsFile> ReadFfsFile(std::span<const UINT8> volume, size_t offset) {
  ByteReader reader(volume);
  if (!reader.Seek(offset)) return std::nullopt;
  const auto name = reader.Read<EFI_GUID>();
  reader.Skip(2);  // header and data checksums
  const auto type = reader.Read<UINT8>();
  const auto attributes = reader.Read<UINT8>();
  const auto sizeAndState = reader.Read<UINT32>();
  if (!name || !type || !attributes || !sizeAndState) return std::nullopt;
  FfsFile file{*name, *type, static_cast<UINT8>(*sizeAndState >> 24), {}, kFileHeaderSize};
  UINT64 size = Read24(*sizeAndState);
  if (file.state == kFileStateFree) return file;
  if (*attributes & kFileLargeAttribute) {
    const auto large = reader.Read<UINT64>();
    if (!large) return std::nullopt;
    size = *large;
    file.headerSize = kLargeFileHeaderSize;
  }
  if (size < file.headerSize || size > volume.size() - offset) return std::nullopt;
  file.whole = volume.subspan(offset, size);
  return file;
}

// Where a volume's first file lies: behind the extended header when there is one, else behind
// the header itself, 8-aligned as files are.
std::optional<size_t> FirstFileOffset(std::span<const UINT8> volume) {
  const auto headerLength = ReadAt<UINT16>(volume, kVolumeHeaderLengthOffset);
  const auto extOffset = ReadAt<UINT16>(volume, kVolumeExtHeaderOffset);
  if (!headerLength || !extOffset || *headerLength < kVolumeHeaderMinimum) return std::nullopt;
  if (*extOffset == 0) return AlignUp(*headerLength, 8);
  const auto extSize = ReadAt<UINT32>(volume, *extOffset + kExtHeaderSizeOffset);
  if (!extSize || *extSize > volume.size()) return std::nullopt;
  return AlignUp(size_t{*extOffset} + *extSize, 8);
}

}  // namespace

size_t FirmwareImageOffset(std::span<const UINT8> image) {
  if (image.size() <= kCapsuleImageOffsetOffset) return 0;
  const auto guid = ReadAt<EFI_GUID>(image, 0);
  const auto size = ReadAt<UINT32>(image, kCapsuleImageSizeOffset);
  const auto offset = ReadAt<UINT16>(image, kCapsuleImageOffsetOffset);
  if (!guid || !size || !offset || *guid != kUpdateImageCapsuleGuid || *size != image.size()) return 0;
  return *offset < image.size() ? *offset : 0;
}

bool IsTruncatedCapsule(std::span<const UINT8> image) {
  const auto guid = ReadAt<EFI_GUID>(image, 0);
  const auto size = ReadAt<UINT32>(image, kCapsuleImageSizeOffset);
  return guid && *guid == kUpdateImageCapsuleGuid && (!size || *size > image.size());
}

std::optional<std::span<const UINT8>> SectionData(std::span<const UINT8> section) {
  const auto header = ReadSectionHeader(section, 0);
  if (!header) return std::nullopt;
  return section.subspan(header->headerSize, header->size - header->headerSize);
}

EFI_STATUS ImageSearch::FindSection(std::span<const UINT8> image, const EFI_GUID* file, SectionType type,
                                    std::span<const UINT8>* section) {
  if (file == nullptr) return SearchArea(image, type, section, 0);
  std::span<const UINT8> found;
  RETURN_IF_ERROR(FindFile(image, *file, &found));
  const auto header = ReadFfsFile(found, 0);
  if (!header) return EFI_NOT_FOUND;
  const auto fileType = static_cast<FileType>(header->type);
  if (fileType == FileType::Raw || fileType == FileType::Pad) return EFI_NOT_FOUND;
  return SearchArea(found.subspan(header->headerSize), type, section, 1);
}

EFI_STATUS ImageSearch::FindFile(std::span<const UINT8> image, const EFI_GUID& file, std::span<const UINT8>* found) {
  return ScanVolumes(image, file, found, 0);
}

EFI_STATUS ImageSearch::FindSectionInCompressed(std::span<const UINT8> compression, SectionType type,
                                                std::span<const UINT8>* section) {
  return Decompressed(compression, type, section, 0);
}

EFI_STATUS ImageSearch::SearchArea(std::span<const UINT8> area, SectionType type, std::span<const UINT8>* section,
                                   int depth) {
  if (depth > kMaxNesting) return EFI_NOT_FOUND;
  size_t offset = 0;
  while (area.size() - offset >= kSectionHeaderSize) {
    if (ReadAt<UINT32>(area, offset) == kErasedSectionHeader) break;
    const auto header = ReadSectionHeader(area, offset);
    if (!header) break;
    const auto whole = area.subspan(offset, header->size);
    if (header->type == static_cast<UINT8>(type)) {
      *section = whole;
      return EFI_SUCCESS;
    }
    if (!EFI_ERROR(SearchEncapsulated(whole, type, section, depth))) return EFI_SUCCESS;
    const size_t next = AlignUp(offset + header->size, 4);
    if (next >= area.size()) break;
    offset = next;
  }
  return EFI_NOT_FOUND;
}

EFI_STATUS ImageSearch::SearchEncapsulated(std::span<const UINT8> section, SectionType type,
                                           std::span<const UINT8>* found, int depth) {
  const auto header = ReadSectionHeader(section, 0);
  if (!header) return EFI_NOT_FOUND;
  switch (static_cast<SectionType>(header->type)) {
    case SectionType::Compression:
      return Decompressed(section, type, found, depth + 1);
    case SectionType::GuidDefined: {
      const auto guid = ReadAt<EFI_GUID>(section, header->headerSize);
      if (!guid) return EFI_NOT_FOUND;
      std::span<const UINT8> output;
      if (EFI_ERROR(decoder_.ExtractGuided(*guid, section, &output))) return EFI_NOT_FOUND;
      return SearchArea(output, type, found, depth + 1);
    }
    default:
      return EFI_NOT_FOUND;
  }
}

EFI_STATUS ImageSearch::Decompressed(std::span<const UINT8> section, SectionType type, std::span<const UINT8>* found,
                                     int depth) {
  if (depth > kMaxNesting) return EFI_NOT_FOUND;
  const auto header = ReadSectionHeader(section, 0);
  if (!header || header->type != static_cast<UINT8>(SectionType::Compression)) return EFI_NOT_FOUND;
  // The compression fields follow whichever header the section has.
  const size_t base = header->headerSize - kSectionHeaderSize;
  const auto compression = ReadAt<UINT8>(section, base + kCompressionTypeOffset);
  if (!compression || header->size < base + kCompressionHeaderSize) return EFI_NOT_FOUND;
  const auto data = section.subspan(base + kCompressionHeaderSize, header->size - base - kCompressionHeaderSize);
  std::span<const UINT8> output;
  if (EFI_ERROR(decoder_.Decompress(*compression, data, &output))) return EFI_NOT_FOUND;
  return SearchArea(output, type, found, depth + 1);
}

EFI_STATUS ImageSearch::ScanVolumes(std::span<const UINT8> image, const EFI_GUID& file, std::span<const UINT8>* found,
                                    int depth) {
  if (depth > kMaxNesting) return EFI_NOT_FOUND;
  size_t offset = 0;
  while (image.size() - offset >= kVolumeHeaderMinimum) {
    size_t step = kVolumeStep;
    if (ReadAt<UINT32>(image, offset + kVolumeSignatureOffset) == kVolumeSignature) {
      const UINT64 length = *ReadAt<UINT64>(image, offset + kVolumeLengthOffset);
      // A volume said to run past the image is searched as far as the image goes.
      const size_t available = image.size() - offset;
      const size_t usable = length < available ? static_cast<size_t>(length) : available;
      if (!EFI_ERROR(SearchVolume(image.subspan(offset, usable), file, found, depth))) return EFI_SUCCESS;
      if (length >= available) break;
      // The scan goes on right behind the volume, and from there in 4 KiB steps again; a length
      // too short for a volume header says nothing about where the next one lies.
      if (length >= kVolumeHeaderMinimum) step = static_cast<size_t>(length);
    }
    if (step >= image.size() - offset) break;
    offset += step;
  }
  return EFI_NOT_FOUND;
}

EFI_STATUS ImageSearch::SearchVolume(std::span<const UINT8> volume, const EFI_GUID& file, std::span<const UINT8>* found,
                                     int depth) {
  const auto first = FirstFileOffset(volume);
  if (!first) return EFI_NOT_FOUND;
  size_t offset = *first;
  while (offset < volume.size()) {
    const auto ffs = ReadFfsFile(volume, offset);
    if (!ffs || ffs->state == kFileStateFree) break;
    if (ffs->name == file) {
      *found = ffs->whole;
      return EFI_SUCCESS;
    }
    if (static_cast<FileType>(ffs->type) == FileType::FirmwareVolumeImage &&
        !EFI_ERROR(SearchNestedVolume(ffs->whole.subspan(ffs->headerSize), file, found, depth + 1))) {
      return EFI_SUCCESS;
    }
    offset = AlignUp(offset + ffs->whole.size(), 8);
  }
  return EFI_NOT_FOUND;
}

EFI_STATUS ImageSearch::SearchNestedVolume(std::span<const UINT8> sections, const EFI_GUID& file,
                                           std::span<const UINT8>* found, int depth) {
  std::span<const UINT8> volumeSection;
  RETURN_IF_ERROR(SearchArea(sections, SectionType::FirmwareVolumeImage, &volumeSection, depth));
  const auto data = SectionData(volumeSection);
  if (!data) return EFI_NOT_FOUND;
  return ScanVolumes(*data, file, found, depth + 1);
}

}  // namespace update_image
