#include "update/image/image_search.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "tests/host/update/image/image_builder.h"
#include "update/image/lzma_data.h"

namespace {

using namespace image_builder;
using update_image::ImageSearch;
using update_image::SectionType;

constexpr EFI_GUID kPlainGuided = {0x1F0D3A55, 0x6E2B, 0x4C11, {0x90, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E, 0x6F, 0x70}};
constexpr EFI_GUID kOtherFile = {0x1F0D3A55, 0x6E2B, 0x4C11, {0x90, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E, 0x6F, 0x71}};

// Made with `xz --format=lzma` over a PE32 section of 126 bytes ("MZ" and 0..39 three times),
// the unknown-size marker replaced by that size, as the capsule tool does.
const Bytes kLzmaPeSection = {0x5D, 0x00, 0x00, 0x80, 0x00, 0x7E, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3F,
                              0x00, 0x2C, 0x20, 0x4D, 0x83, 0x00, 0xC0, 0x1F, 0xF1, 0xA4, 0x2D, 0x6E, 0x93, 0xE7, 0x09,
                              0x32, 0x2D, 0xDF, 0x1E, 0x67, 0x5B, 0x5B, 0x37, 0x67, 0x00, 0x3C, 0x72, 0xA0, 0xF6, 0xFD,
                              0xD2, 0x01, 0x19, 0x02, 0xDD, 0x3E, 0xF9, 0x9D, 0xCB, 0xB2, 0x72, 0x03, 0x28, 0x84, 0xD9,
                              0x8D, 0x49, 0x82, 0x2E, 0xC7, 0xFF, 0xFF, 0x74, 0x90, 0x00, 0x00};

// Stored data as it is, LZMA through the product's decoder, and one GUID-defined kind whose
// output is the section's data unchanged.
class TestDecoder final : public update_image::SectionDecoder {
 public:
  EFI_STATUS Decompress(UINT8 type, std::span<const UINT8> data, std::span<const UINT8>* out) override {
    if (type == 0) {
      *out = data;
      return EFI_SUCCESS;
    }
    if (type == 1) return EFI_UNSUPPORTED;
    const auto size = update_image::LzmaDecodedSize(data);
    if (!size || *size > update_image::kMaxDecodedSize) return EFI_INVALID_PARAMETER;
    Bytes& buffer = kept_.emplace_back(static_cast<size_t>(*size));
    RETURN_IF_ERROR(update_image::DecodeLzma(data, buffer));
    *out = buffer;
    return EFI_SUCCESS;
  }
  EFI_STATUS ExtractGuided(const EFI_GUID& guid, std::span<const UINT8> section, std::span<const UINT8>* out) override {
    if (guid != kPlainGuided) return EFI_NOT_FOUND;
    *out = section.subspan(24);
    return EFI_SUCCESS;
  }

 private:
  std::deque<Bytes> kept_;
};

struct Case {
  const char* name;
  std::function<Bytes()> image;
};

std::string CaseName(const testing::TestParamInfo<Case>& info) { return info.param.name; }

Bytes AtOffset(size_t offset, const Bytes& volume) {
  Bytes out(offset, 0xA5);
  Append(out, volume);
  return out;
}

Bytes NestedVolume(const Bytes& inner) { return Volume({File(kOtherFile, 0x0B, Section(0x17, inner))}); }

// Images that hold the flash driver's PE32 section.
class FindsDriver : public testing::TestWithParam<Case> {};

TEST_P(FindsDriver, ReturnsItsPe32Section) {
  const Bytes image = GetParam().image();
  TestDecoder decoder;
  ImageSearch search(decoder);
  std::span<const UINT8> section;
  const auto start = std::span<const UINT8>(image).subspan(update_image::FirmwareImageOffset(image));
  ASSERT_EQ(search.FindSection(start, &update_image::kFlashDriverFileGuid, SectionType::Pe32, &section), EFI_SUCCESS);
  const auto data = update_image::SectionData(section);
  ASSERT_TRUE(data);
  EXPECT_EQ((*data)[0], 'M');
  EXPECT_EQ((*data)[1], 'Z');
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, FindsDriver,
    testing::Values(
        Case{"PlainVolume",
             [] {
               return Volume({File(kOtherFile, 0x07, PeSection()), DriverFile(PeSection())});
             }},
        Case{"ExtendedVolumeHeader", [] { return Volume({DriverFile(PeSection())}, 0, true); }},
        Case{"LaterFourKiBStep", [] { return AtOffset(3 * 4096, Volume({DriverFile(PeSection())})); }},
        Case{"SecondVolume",
             [] {
               Bytes image = Volume({File(kOtherFile, 0x07, PeSection())}, 4096);
               Append(image, Volume({DriverFile(PeSection())}));
               return image;
             }},
        // The next volume is looked for right behind one, not at the next 4 KiB step.
        Case{"RightBehindAVolumeOfOddLength",
             [] {
               Bytes image = Volume({File(kOtherFile, 0x07, PeSection())}, 4096 + 512);
               Append(image, Volume({DriverFile(PeSection())}));
               return image;
             }},
        Case{"BehindCapsuleHeader", [] { return Capsule(Volume({DriverFile(PeSection())}), 64); }},
        Case{"CapsuleWithWrongSizeSearchedFromStart",
             [] { return Capsule(Volume({DriverFile(PeSection())}), 4096, 100); }},
        Case{"ExtendedSectionHeader",
             [] {
               return Volume({DriverFile(Section(0x10, {'M', 'Z', 9}, true))});
             }},
        Case{"LargeFileHeader",
             [] { return Volume({File(update_image::kFlashDriverFileGuid, 0x07, PeSection(), true)}); }},
        Case{"AfterOtherSections",
             [] {
               return Volume({DriverFile(Sections({Section(0x13, {1}), Section(0x15, {'a', 0}), PeSection()}))});
             }},
        Case{"StoredCompression", [] { return Volume({DriverFile(Compression(0, 12, PeSection()))}); }},
        Case{"LzmaCompression", [] { return Volume({DriverFile(Compression(2, 126, kLzmaPeSection))}); }},
        Case{"GuidDefined", [] { return Volume({DriverFile(GuidDefined(kPlainGuided, PeSection()))}); }},
        Case{"VolumeInLzmaCompressedFile",
             [] {
               // The capsule tool's layout: the driver's volume inside an LZMA-compressed
               // firmware-volume file; the stored form of the same shape stands in here.
               const Bytes inner = Volume({DriverFile(PeSection())});
               return Volume({File(kOtherFile, 0x0B,
                                   Compression(0, static_cast<UINT32>(inner.size() + 4), Section(0x17, inner)))});
             }},
        Case{"TwoLevelsOfNestedVolumes", [] { return NestedVolume(NestedVolume(Volume({DriverFile(PeSection())}))); }}),
    CaseName);

// Images that must give EFI_NOT_FOUND, and give it in bounded time.
class RefusesImage : public testing::TestWithParam<Case> {};

TEST_P(RefusesImage, AnswersNotFound) {
  const Bytes image = GetParam().image();
  TestDecoder decoder;
  ImageSearch search(decoder);
  std::span<const UINT8> section;
  const auto start = std::span<const UINT8>(image).subspan(update_image::FirmwareImageOffset(image));
  EXPECT_EQ(search.FindSection(start, &update_image::kFlashDriverFileGuid, SectionType::Pe32, &section), EFI_NOT_FOUND);
}

Bytes WithZeroSectionSize() {
  Bytes image = Volume({DriverFile(Sections({Section(0x13, {1, 2, 3, 4}), PeSection()}))});
  Put32(image, 72 + 24, 0x13000000);  // first section's size 0
  return image;
}

Bytes WithZeroFileSize() {
  Bytes image = Volume({File(kOtherFile, 0x07, PeSection()), DriverFile(PeSection())});
  image[72 + 20] = image[72 + 21] = image[72 + 22] = 0;
  return image;
}

Bytes WithZeroVolumeLength() {
  Bytes image = AtOffset(0, Volume({File(kOtherFile, 0x07, PeSection())}, 4096));
  Put64(image, 32, 0);
  return image;
}

Bytes NestedTooDeep() {
  Bytes volume = Volume({DriverFile(PeSection())});
  for (int i = 0; i < update_image::kMaxNesting + 2; ++i) volume = NestedVolume(volume);
  return volume;
}

INSTANTIATE_TEST_SUITE_P(
    Malformed, RefusesImage,
    testing::Values(
        Case{"Empty", [] { return Bytes{}; }}, Case{"Random", [] { return Bytes(10000, 0x5A); }},
        Case{"NoDriverFile", [] { return Volume({File(kOtherFile, 0x07, PeSection())}); }},
        Case{"DriverAsRawFile", [] { return Volume({File(update_image::kFlashDriverFileGuid, 0x01, PeSection())}); }},
        Case{"DriverWithoutPe32",
             [] {
               return Volume({DriverFile(Section(0x15, {'x', 0}))});
             }},
        Case{"VolumeOffFourKiBStep", [] { return AtOffset(512, Volume({DriverFile(PeSection())})); }},
        Case{"ZeroSectionSize", WithZeroSectionSize}, Case{"ZeroFileSize", WithZeroFileSize},
        Case{"ZeroVolumeLength", WithZeroVolumeLength},
        Case{"TruncatedFile",
             [] {
               Bytes image = Volume({DriverFile(PeSection())});
               image.resize(72 + 20);
               return image;
             }},
        Case{"SectionLongerThanFile",
             [] {
               Bytes image = Volume({DriverFile(PeSection())});
               Put32(image, 72 + 24, 0x10000400);
               return image;
             }},
        Case{"CorruptLzma",
             [] {
               Bytes lzma = kLzmaPeSection;
               lzma[30] ^= 0xFF;
               return Volume({DriverFile(Compression(2, 126, lzma))});
             }},
        Case{"LzmaClaimingHugeSize",
             [] {
               Bytes lzma = kLzmaPeSection;
               Put64(lzma, 5, 1ull << 40);
               return Volume({DriverFile(Compression(2, 126, lzma))});
             }},
        Case{"UnknownGuidDefined", [] { return Volume({DriverFile(GuidDefined(kOtherFile, PeSection()))}); }},
        Case{"NestedTooDeep", NestedTooDeep}),
    CaseName);

TEST(CapsuleHeader, TruncatedCapsuleIsToldApartFromOneWithoutHeader) {
  const Bytes whole = Capsule(Volume({DriverFile(PeSection())}));
  EXPECT_FALSE(update_image::IsTruncatedCapsule(whole));
  Bytes cut = whole;
  cut.resize(whole.size() - 1);
  EXPECT_TRUE(update_image::IsTruncatedCapsule(cut));
  EXPECT_EQ(update_image::FirmwareImageOffset(cut), 0u);
  EXPECT_FALSE(update_image::IsTruncatedCapsule(Volume({DriverFile(PeSection())})));
}

}  // namespace
