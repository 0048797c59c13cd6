#include "update/image/lzma_data.h"

#include <stdlib.h>

#include "platform/base/byte_reader.h"

extern "C" {
#include "LzmaDec.h"
}

namespace update_image {
namespace {

void* LzmaAlloc(void*, size_t size) { return malloc(size); }
void LzmaFree(void*, void* address) { free(address); }

}  // namespace

std::optional<UINT64> LzmaDecodedSize(std::span<const UINT8> data) {
  if (data.size() <= kLzmaHeaderSize) return std::nullopt;
  ByteReader reader(data);
  if (!reader.Seek(LZMA_PROPS_SIZE)) return std::nullopt;
  return reader.Read<UINT64>();
}

EFI_STATUS DecodeLzma(std::span<const UINT8> data, std::span<UINT8> output) {
  const auto size = LzmaDecodedSize(data);
  if (!size || *size != output.size()) return EFI_INVALID_PARAMETER;
  ISzAlloc alloc = {LzmaAlloc, LzmaFree};
  SizeT outputSize = output.size();
  SizeT inputSize = data.size() - kLzmaHeaderSize;
  ELzmaStatus status = LZMA_STATUS_NOT_SPECIFIED;
  const SRes result = LzmaDecode(output.data(), &outputSize, data.data() + kLzmaHeaderSize, &inputSize, data.data(),
                                 LZMA_PROPS_SIZE, LZMA_FINISH_END, &status, &alloc);
  if (result != SZ_OK || outputSize != output.size()) return EFI_VOLUME_CORRUPTED;
  if (status != LZMA_STATUS_FINISHED_WITH_MARK && status != LZMA_STATUS_MAYBE_FINISHED_WITHOUT_MARK) {
    return EFI_VOLUME_CORRUPTED;
  }
  return EFI_SUCCESS;
}

}  // namespace update_image
