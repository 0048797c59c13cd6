#include "update/image/platform_decoder.h"

#include "platform/runtime/services.h"
#include "update/image/lzma_data.h"

namespace update_image {
namespace {

constexpr UINT8 kStored = 0;
constexpr UINT8 kStandardCompression = 1;
constexpr size_t kLzmaMinimum = kLzmaHeaderSize + 1;

}  // namespace

EFI_STATUS PlatformSectionDecoder::Keep(void* buffer, size_t size, std::span<const UINT8>* out) {
  if (count_ == kMaxBuffers) {
    IgnoreStatus(gBS->FreePool(buffer));
    return EFI_OUT_OF_RESOURCES;
  }
  buffers_[count_++].Reset(static_cast<UINT8*>(buffer));
  *out = {static_cast<const UINT8*>(buffer), size};
  return EFI_SUCCESS;
}

EFI_STATUS PlatformSectionDecoder::Decompress(UINT8 type, std::span<const UINT8> data, std::span<const UINT8>* out) {
  auto* decompress = LocateProtocol<EFI_DECOMPRESS_PROTOCOL>();
  if (decompress == nullptr) return EFI_NOT_FOUND;
  if (type == kStored) {
    *out = data;
    return EFI_SUCCESS;
  }
  if (count_ == kMaxBuffers) return EFI_OUT_OF_RESOURCES;
  if (type == kStandardCompression) {
    if (data.size() > 0xFFFFFFFFu) return EFI_INVALID_PARAMETER;
    const auto sourceSize = static_cast<UINT32>(data.size());
    UINT32 destinationSize = 0;
    UINT32 scratchSize = 0;
    RETURN_IF_ERROR(decompress->GetInfo(decompress, data.data(), sourceSize, &destinationSize, &scratchSize));
    if (destinationSize > kMaxDecodedSize || scratchSize > kMaxDecodedSize) return EFI_INVALID_PARAMETER;
    PoolPtr<UINT8> destination;
    PoolPtr<UINT8> scratch;
    RETURN_IF_ERROR(
        gBS->AllocatePool(EfiBootServicesData, destinationSize + 1, reinterpret_cast<void**>(destination.Out())));
    RETURN_IF_ERROR(gBS->AllocatePool(EfiBootServicesData, scratchSize + 1, reinterpret_cast<void**>(scratch.Out())));
    RETURN_IF_ERROR(decompress->Decompress(decompress, data.data(), sourceSize, destination.Get(), destinationSize,
                                           scratch.Get(), scratchSize));
    return Keep(destination.Release(), destinationSize, out);
  }
  if (data.size() < kLzmaMinimum) return EFI_INVALID_PARAMETER;
  // The stream's own header decides the size; the section's recorded length is only a claim.
  const auto decoded = LzmaDecodedSize(data);
  if (!decoded || *decoded > kMaxDecodedSize) return EFI_INVALID_PARAMETER;
  PoolPtr<UINT8> destination;
  RETURN_IF_ERROR(gBS->AllocatePool(EfiBootServicesData, *decoded + 1, reinterpret_cast<void**>(destination.Out())));
  RETURN_IF_ERROR(DecodeLzma(data, {destination.Get(), static_cast<size_t>(*decoded)}));
  return Keep(destination.Release(), static_cast<size_t>(*decoded), out);
}

EFI_STATUS PlatformSectionDecoder::ExtractGuided(const EFI_GUID& guid, std::span<const UINT8> section,
                                                 std::span<const UINT8>* out) {
  if (count_ == kMaxBuffers) return EFI_OUT_OF_RESOURCES;
  EFI_GUIDED_SECTION_EXTRACTION_PROTOCOL* extraction = nullptr;
  RETURN_IF_ERROR(gBS->LocateProtocol(&guid, nullptr, reinterpret_cast<void**>(&extraction)));
  void* output = nullptr;
  UINTN outputSize = 0;
  UINT32 authentication = 0;
  RETURN_IF_ERROR(extraction->ExtractSection(extraction, section.data(), &output, &outputSize, &authentication));
  if (output == nullptr) return EFI_NOT_FOUND;
  if (outputSize > kMaxDecodedSize) {
    IgnoreStatus(gBS->FreePool(output));
    return EFI_NOT_FOUND;
  }
  return Keep(output, outputSize, out);
}

}  // namespace update_image
