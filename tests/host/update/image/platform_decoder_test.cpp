#include "update/image/platform_decoder.h"

#include <gtest/gtest.h>

#include "platform/runtime/services.h"
#include "tests/fake/firmware_test.h"
#include "tests/host/update/image/image_builder.h"

namespace {

using namespace image_builder;
using update_image::EFI_DECOMPRESS_PROTOCOL;
using update_image::EFI_GUIDED_SECTION_EXTRACTION_PROTOCOL;
using update_image::ImageSearch;
using update_image::SectionType;

constexpr EFI_GUID kExtractionGuid = {0x6A1E3C77, 0x1B20, 0x4F55, {0x8C, 0x0D, 0x4E, 0x91, 0x2A, 0x6B, 0x30, 0x01}};

// "Standard compression" of the fake: the data is the output with every byte inverted.
EFI_STATUS EFIAPI GetInfo(EFI_DECOMPRESS_PROTOCOL*, const void*, UINT32 sourceSize, UINT32* destinationSize,
                          UINT32* scratchSize) {
  *destinationSize = sourceSize;
  *scratchSize = 16;
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI Decompress(EFI_DECOMPRESS_PROTOCOL*, const void* source, UINT32 sourceSize, void* destination,
                             UINT32 destinationSize, void*, UINT32) {
  if (destinationSize < sourceSize) return EFI_BUFFER_TOO_SMALL;
  for (UINT32 i = 0; i < sourceSize; ++i) static_cast<UINT8*>(destination)[i] = ~static_cast<const UINT8*>(source)[i];
  return EFI_SUCCESS;
}

// A GUID-defined section whose data is the output as it is, in a pool buffer the caller frees.
EFI_STATUS EFIAPI ExtractSection(EFI_GUIDED_SECTION_EXTRACTION_PROTOCOL*, const void* input, void** output,
                                 UINTN* outputSize, UINT32* authentication) {
  const auto* bytes = static_cast<const UINT8*>(input);
  const UINT32 size = (bytes[0] | bytes[1] << 8 | bytes[2] << 16) - 24;
  RETURN_IF_ERROR(gBS->AllocatePool(EfiBootServicesData, size, output));
  memcpy(*output, bytes + 24, size);
  *outputSize = size;
  *authentication = 0;
  return EFI_SUCCESS;
}

Bytes Inverted(Bytes bytes) {
  for (UINT8& byte : bytes) byte = ~byte;
  return bytes;
}

class PlatformDecoderTest : public FirmwareTest {
 protected:
  void InstallDecompress() {
    decompress_ = {GetInfo, Decompress};
    ASSERT_EQ(
        gBS->InstallProtocolInterface(&handle_, &EFI_DECOMPRESS_PROTOCOL::kGuid, EFI_NATIVE_INTERFACE, &decompress_),
        EFI_SUCCESS);
  }
  EFI_STATUS Search(const Bytes& image) {
    update_image::PlatformSectionDecoder decoder;
    ImageSearch search(decoder);
    std::span<const UINT8> section;
    const EFI_STATUS status =
        search.FindSection(image, &update_image::kFlashDriverFileGuid, SectionType::Pe32, &section);
    if (!EFI_ERROR(status)) EXPECT_EQ(update_image::SectionData(section)->front(), 'M');
    return status;
  }

  EFI_HANDLE handle_ = nullptr;
  EFI_DECOMPRESS_PROTOCOL decompress_{};
  EFI_GUIDED_SECTION_EXTRACTION_PROTOCOL extraction_{};
};

TEST_F(PlatformDecoderTest, StandardCompressionGoesThroughThePlatformAndItsBuffersAreFreed) {
  const Bytes image = Volume({DriverFile(Compression(1, 12, Inverted(PeSection())))});
  EXPECT_EQ(Search(image), EFI_NOT_FOUND);  // without the decompress protocol nothing decodes
  InstallDecompress();
  EXPECT_EQ(Search(image), EFI_SUCCESS);
  // The fake firmware fails the test for any pool buffer left behind.
}

TEST_F(PlatformDecoderTest, GuidDefinedSectionsGoThroughTheNamedProtocolAndTheirOutputIsFreed) {
  const Bytes image = Volume({DriverFile(GuidDefined(kExtractionGuid, PeSection()))});
  EXPECT_EQ(Search(image), EFI_NOT_FOUND);
  extraction_.ExtractSection = ExtractSection;
  EFI_HANDLE handle = nullptr;
  ASSERT_EQ(gBS->InstallProtocolInterface(&handle, &kExtractionGuid, EFI_NATIVE_INTERFACE, &extraction_), EFI_SUCCESS);
  EXPECT_EQ(Search(image), EFI_SUCCESS);
}

TEST_F(PlatformDecoderTest, ManyDecodedSectionsThatLeadNowhereAreCappedAndFreed) {
  InstallDecompress();
  Bytes sections;
  for (size_t i = 0; i < update_image::PlatformSectionDecoder::kMaxBuffers + 4; ++i) {
    Align(sections, 4);
    Append(sections, Compression(1, 8, Inverted(Section(0x15, {'x', 0}))));
  }
  Align(sections, 4);
  Append(sections, PeSection());
  // Each decoded buffer is kept while the search runs; past the cap the rest are not decoded,
  // and the plain section behind them is still found.
  EXPECT_EQ(Search(Volume({DriverFile(sections)})), EFI_SUCCESS);
}

}  // namespace
