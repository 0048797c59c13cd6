#include "update/net/zip_member.h"

#include <string.h>
#include <zlib.h>

#include "platform/base/byte_reader.h"

namespace zip {
namespace {

constexpr UINT32 kLocalHeaderSignature = 0x04034B50;

#pragma pack(push, 1)
struct LocalFileHeader {
  UINT32 signature;
  UINT16 versionNeeded;
  UINT16 flags;
  UINT16 method;
  UINT16 modifiedTime;
  UINT16 modifiedDate;
  UINT32 crc32;
  UINT32 compressedSize;
  UINT32 uncompressedSize;
  UINT16 nameLength;
  UINT16 extraLength;
};
#pragma pack(pop)
static_assert(sizeof(LocalFileHeader) == 30);
static_assert(offsetof(LocalFileHeader, crc32) == 14);
static_assert(offsetof(LocalFileHeader, nameLength) == 26);

bool IsForbidden(UINT8 c) {
  if (c < 0x20 || c >= 0x7F) return true;
  return strchr("\"*/:<>?\\|", c) != nullptr;
}

}  // namespace

std::optional<Member> ReadFirstMember(std::span<const UINT8> archive) {
  ByteReader reader(archive);
  const auto header = reader.Read<LocalFileHeader>();
  if (!header || header->signature != kLocalHeaderSignature) return std::nullopt;
  if (header->uncompressedSize == 0 || header->uncompressedSize > kMaxMemberSize) return std::nullopt;
  const auto name = reader.Take(header->nameLength);
  if (!name || !reader.Skip(header->extraLength)) return std::nullopt;
  const auto data = reader.Take(header->compressedSize);
  if (!data) return std::nullopt;
  return Member{header->crc32, header->uncompressedSize, *name, *data};
}

bool Inflate(const Member& member, std::span<UINT8> output) {
  if (output.size() != member.uncompressedSize) return false;
  z_stream stream{};
  // A negative window size asks for raw deflate, without the zlib wrapper.
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return false;
  stream.next_in = const_cast<UINT8*>(member.data.data());
  stream.avail_in = static_cast<uInt>(member.data.size());
  stream.next_out = output.data();
  stream.avail_out = static_cast<uInt>(output.size());
  const int result = inflate(&stream, Z_FINISH);
  const bool filled = stream.avail_out == 0;
  inflateEnd(&stream);
  return result == Z_STREAM_END && filled;
}

std::optional<FileName> SafeFileName(std::span<const UINT8> memberName) {
  size_t start = memberName.size();
  while (start > 0 && memberName[start - 1] != '/' && memberName[start - 1] != '\\') --start;
  const std::span<const UINT8> component = memberName.subspan(start);
  if (component.empty() || component.size() > kMaxFileNameLength) return std::nullopt;
  bool onlyDots = true;
  for (const UINT8 c : component) {
    if (IsForbidden(c)) return std::nullopt;
    if (c != '.') onlyDots = false;
  }
  // FAT drops trailing dots and spaces, which would make another name of it.
  if (onlyDots || component.back() == '.' || component.back() == ' ') return std::nullopt;
  FileName name{};
  name.text[0] = '\\';
  for (size_t i = 0; i < component.size(); ++i) name.text[i + 1] = component[i];
  return name;
}

}  // namespace zip
