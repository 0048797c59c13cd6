#pragma once
// Finds a section in an update image: through firmware volumes (also volumes nested in files),
// FFS files, and compressed and GUID-defined sections. Every size read from the image is checked
// against the bytes that hold it, each walk advances by at least one header, the nesting is
// bounded and so is every decoded size; whatever does not fit ends the walk with EFI_NOT_FOUND.

#include <span>

#include "platform/uefi/types.h"
#include "update/image/image_format.h"

namespace update_image {

// Volumes, files and encapsulating sections nest at most this deep.
inline constexpr int kMaxNesting = 8;
// The largest buffer a compressed or GUID-defined section may decode into.
inline constexpr UINT64 kMaxDecodedSize = 64ull << 20;

// Turns encapsulated section data into the bytes it stands for. The bytes handed out stay
// valid while the decoder lives.
class SectionDecoder {
 public:
  virtual ~SectionDecoder() = default;
  // A compression section's data: `type` 0 stored, 1 UEFI standard compression, any other
  // LZMA. The size it decodes into is the stream's own, not the section's claim.
  virtual EFI_STATUS Decompress(UINT8 type, std::span<const UINT8> data, std::span<const UINT8>* out) = 0;
  // A GUID-defined section (whole, with its header) through the extraction protocol `guid`.
  virtual EFI_STATUS ExtractGuided(const EFI_GUID& guid, std::span<const UINT8> section,
                                   std::span<const UINT8>* out) = 0;
};

class ImageSearch {
 public:
  explicit ImageSearch(SectionDecoder& decoder) : decoder_(decoder) {}

  // The first section of `type` in the file `file` of the image's volumes, or, without a file,
  // in `image` taken as a section area. `section` is the whole section, header included.
  EFI_STATUS FindSection(std::span<const UINT8> image, const EFI_GUID* file, SectionType type,
                         std::span<const UINT8>* section);
  // The whole FFS file named `file` in the first volume that holds it, looked for at every
  // 4096-byte step of `image`.
  EFI_STATUS FindFile(std::span<const UINT8> image, const EFI_GUID& file, std::span<const UINT8>* found);
  // A section of `type` within the decoded data of a compression section (header included).
  EFI_STATUS FindSectionInCompressed(std::span<const UINT8> compression, SectionType type,
                                     std::span<const UINT8>* section);

 private:
  EFI_STATUS SearchArea(std::span<const UINT8> area, SectionType type, std::span<const UINT8>* section, int depth);
  EFI_STATUS SearchEncapsulated(std::span<const UINT8> section, SectionType type, std::span<const UINT8>* found,
                                int depth);
  EFI_STATUS Decompressed(std::span<const UINT8> section, SectionType type, std::span<const UINT8>* found, int depth);
  EFI_STATUS ScanVolumes(std::span<const UINT8> image, const EFI_GUID& file, std::span<const UINT8>* found, int depth);
  EFI_STATUS SearchVolume(std::span<const UINT8> volume, const EFI_GUID& file, std::span<const UINT8>* found,
                          int depth);
  EFI_STATUS SearchNestedVolume(std::span<const UINT8> ffsFile, const EFI_GUID& file, std::span<const UINT8>* found,
                                int depth);

  SectionDecoder& decoder_;
};

}  // namespace update_image
