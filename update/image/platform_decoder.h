#pragma once
// Section decoding through the platform: the UEFI decompress protocol, the PI GUID-defined
// section extraction protocols, and LZMA of our own. It keeps what it decoded until it goes.

#include <span>

#include "platform/base/owners.h"
#include "update/image/image_search.h"

namespace update_image {

// UEFI 2.10, section 19.5.
struct EFI_DECOMPRESS_PROTOCOL {
  static constexpr EFI_GUID kGuid = {0xD8117CFE, 0x94A6, 0x11D4, {0x9A, 0x3A, 0x00, 0x90, 0x27, 0x3F, 0xC1, 0x4D}};
  EFI_STATUS(EFIAPI* GetInfo)
  (EFI_DECOMPRESS_PROTOCOL* self, const void* source, UINT32 sourceSize, UINT32* destinationSize, UINT32* scratchSize);
  EFI_STATUS(EFIAPI* Decompress)
  (EFI_DECOMPRESS_PROTOCOL* self, const void* source, UINT32 sourceSize, void* destination, UINT32 destinationSize,
   void* scratch, UINT32 scratchSize);
};

// PI 1.8, volume 3, section 4.1: the protocol is installed under the GUID that the sections it
// decodes carry. Its output is pool memory that the caller frees.
struct EFI_GUIDED_SECTION_EXTRACTION_PROTOCOL {
  EFI_STATUS(EFIAPI* ExtractSection)
  (EFI_GUIDED_SECTION_EXTRACTION_PROTOCOL* self, const void* inputSection, void** outputBuffer, UINTN* outputSize,
   UINT32* authenticationStatus);
  EFI_STATUS(EFIAPI* GetInfo)
  (EFI_GUIDED_SECTION_EXTRACTION_PROTOCOL* self, const void* inputSection, UINT32* outputBufferSize,
   UINT32* scratchBufferSize, UINT16* sectionAttribute);
};

class PlatformSectionDecoder final : public SectionDecoder {
 public:
  // At most this many buffers are decoded for one search, whatever the image nests.
  static constexpr size_t kMaxBuffers = 16;

  EFI_STATUS Decompress(UINT8 type, std::span<const UINT8> data, std::span<const UINT8>* out) override;
  EFI_STATUS ExtractGuided(const EFI_GUID& guid, std::span<const UINT8> section, std::span<const UINT8>* out) override;

 private:
  EFI_STATUS Keep(void* buffer, size_t size, std::span<const UINT8>* out);

  PoolPtr<UINT8> buffers_[kMaxBuffers];
  size_t count_ = 0;
};

}  // namespace update_image
