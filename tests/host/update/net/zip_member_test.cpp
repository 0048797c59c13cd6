#include "update/net/zip_member.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<UINT8>;

Bytes RawDeflate(const Bytes& data) {
  z_stream stream{};
  EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
  Bytes out(deflateBound(&stream, data.size()));
  stream.next_in = const_cast<UINT8*>(data.data());
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

void Put16(Bytes& b, UINT16 v) {
  b.push_back(static_cast<UINT8>(v));
  b.push_back(static_cast<UINT8>(v >> 8));
}
void Put32(Bytes& b, UINT32 v) {
  Put16(b, static_cast<UINT16>(v));
  Put16(b, static_cast<UINT16>(v >> 16));
}

struct Archive {
  std::string name = "Q4100.CAP";
  Bytes content = Bytes(5000, 0x5A);
  UINT32 uncompressedSize = 5000;
  UINT32 extraLength = 3;

  Bytes Build() const {
    const Bytes packed = RawDeflate(content);
    Bytes a;
    Put32(a, 0x04034B50);
    Put16(a, 20);
    Put16(a, 0);
    Put16(a, 8);
    Put32(a, 0);
    Put32(a, static_cast<UINT32>(crc32(0, content.data(), static_cast<uInt>(content.size()))));
    Put32(a, static_cast<UINT32>(packed.size()));
    Put32(a, uncompressedSize);
    Put16(a, static_cast<UINT16>(name.size()));
    Put16(a, static_cast<UINT16>(extraLength));
    a.insert(a.end(), name.begin(), name.end());
    a.insert(a.end(), extraLength, 0xEE);
    a.insert(a.end(), packed.begin(), packed.end());
    return a;
  }
};

TEST(ZipMember, InflatesTheFirstMember) {
  Archive archive;
  for (size_t i = 0; i < archive.content.size(); ++i) archive.content[i] = static_cast<UINT8>(i * 7 / 3);
  const Bytes bytes = archive.Build();
  const auto member = zip::ReadFirstMember(bytes);
  ASSERT_TRUE(member);
  EXPECT_EQ(std::string(member->name.begin(), member->name.end()), "Q4100.CAP");
  Bytes out(member->uncompressedSize);
  ASSERT_TRUE(zip::Inflate(*member, out));
  EXPECT_EQ(out, archive.content);
}

TEST(ZipMember, RefusesHeadersThatDoNotFitTheDownload) {
  const Bytes good = Archive{}.Build();
  struct Case {
    const char* what;
    Bytes bytes;
  };
  Bytes badSignature = good;
  badSignature[0] = 'X';
  Bytes longName = good;
  longName[26] = 0xFF;
  Bytes longExtra = good;
  longExtra[28] = 0xFF;
  longExtra[29] = 0xFF;
  Bytes cut = good;
  cut.resize(cut.size() - 1);
  Archive empty;
  empty.content.clear();
  empty.uncompressedSize = 0;
  Archive huge;
  huge.uncompressedSize = zip::kMaxMemberSize + 1;
  const Case cases[] = {
      {"short header", Bytes(good.begin(), good.begin() + 29)},
      {"signature", badSignature},
      {"name beyond the download", longName},
      {"extra field beyond the download", longExtra},
      {"data cut short", cut},
      {"empty member", empty.Build()},
      {"above the cap", huge.Build()},
  };
  for (const auto& c : cases) EXPECT_FALSE(zip::ReadFirstMember(c.bytes)) << c.what;
}

TEST(ZipMember, InflationMustFillTheAnnouncedSizeExactly) {
  Archive shorter;
  shorter.uncompressedSize = 4999;  // the stream holds more than announced
  Archive longer;
  longer.uncompressedSize = 5001;
  for (const Archive& archive : {shorter, longer}) {
    const Bytes bytes = archive.Build();
    const auto member = zip::ReadFirstMember(bytes);
    ASSERT_TRUE(member);
    Bytes out(member->uncompressedSize);
    EXPECT_FALSE(zip::Inflate(*member, out)) << archive.uncompressedSize;
  }
  // Stored data is not deflate.
  Archive stored;
  Bytes bytes = stored.Build();
  const auto member = zip::ReadFirstMember(bytes);
  ASSERT_TRUE(member);
  Bytes garbage(member->data.size(), 0xFF);
  const zip::Member junk{member->crc32, member->uncompressedSize, member->name, garbage};
  Bytes out(junk.uncompressedSize);
  EXPECT_FALSE(zip::Inflate(junk, out));
}

TEST(ZipMember, FileNamesComeFromTheLastComponentOnly) {
  struct Case {
    std::string member;
    const char16_t* file;  // nullptr: not written
  };
  const Case cases[] = {
      {"Q4100.CAP", u"\\Q4100.CAP"},
      {"EFI/BOOT/BOOTX64.EFI", u"\\BOOTX64.EFI"},
      {"..\\..\\evil.bin", u"\\evil.bin"},
      {"", nullptr},
      {"dir/", nullptr},
      {"..", nullptr},
      {"...", nullptr},
      {"name.", nullptr},
      {"a:b", nullptr},
      {"tab\tname", nullptr},
      {"caf\xC3\xA9", nullptr},
      {std::string(127, 'n'), nullptr},
      {std::string(126, 'n'), u""},
  };
  for (const auto& c : cases) {
    const auto name = zip::SafeFileName({reinterpret_cast<const UINT8*>(c.member.data()), c.member.size()});
    if (c.file == nullptr) {
      EXPECT_FALSE(name) << c.member;
    } else if (c.file[0] == 0) {
      ASSERT_TRUE(name);
      EXPECT_EQ(std::u16string(name->text).size(), 127u);
    } else {
      ASSERT_TRUE(name) << c.member;
      EXPECT_EQ(std::u16string(name->text), std::u16string(c.file));
    }
  }
}

}  // namespace
