// Update images of any shape: the capsule header, the volume scan, files, sections, LZMA
// and nesting must end without reading outside the bytes, whatever the sizes say.
#include <deque>
#include <vector>

#include "update/image/image_format.h"
#include "update/image/image_search.h"
#include "update/image/lzma_data.h"

namespace {

class FuzzDecoder final : public update_image::SectionDecoder {
 public:
  EFI_STATUS Decompress(UINT8 type, std::span<const UINT8> data, std::span<const UINT8>* out) override {
    if (type == 0) {
      *out = data;
      return EFI_SUCCESS;
    }
    const auto size = update_image::LzmaDecodedSize(data);
    // Keep each run small; the cap itself is checked by the host tests.
    if (!size || *size > (1u << 20) || kept_.size() >= 16) return EFI_INVALID_PARAMETER;
    auto& buffer = kept_.emplace_back(static_cast<size_t>(*size));
    RETURN_IF_ERROR(update_image::DecodeLzma(data, buffer));
    *out = buffer;
    return EFI_SUCCESS;
  }
  EFI_STATUS ExtractGuided(const EFI_GUID&, std::span<const UINT8> section, std::span<const UINT8>* out) override {
    if (section.size() < 24) return EFI_NOT_FOUND;
    *out = section.subspan(24);
    return EFI_SUCCESS;
  }

 private:
  std::deque<std::vector<UINT8>> kept_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const UINT8> image(data, size);
  (void)update_image::IsTruncatedCapsule(image);
  FuzzDecoder decoder;
  update_image::ImageSearch search(decoder);
  std::span<const UINT8> section;
  const auto start = image.subspan(update_image::FirmwareImageOffset(image));
  if (!EFI_ERROR(
          search.FindSection(start, &update_image::kFlashDriverFileGuid, update_image::SectionType::Pe32, &section))) {
    (void)update_image::SectionData(section);
  }
  (void)search.FindSection(image, nullptr, update_image::SectionType::Pe32, &section);
  return 0;
}
