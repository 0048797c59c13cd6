#pragma once
// The first member of a zip archive (PKWARE's application note): its local header read
// against the bytes that arrived, raw deflate inflated into a buffer of the announced size,
// and the file name that it may be written under.

#include <optional>
#include <span>

#include "platform/uefi/types.h"

namespace zip {

// The largest image this board takes from the network; anything bigger is refused unread.
inline constexpr UINT32 kMaxMemberSize = 64u << 20;
// The name written to a drive: a backslash, the member's last component, and a terminator.
inline constexpr size_t kMaxFileNameLength = 126;

struct Member {
  UINT32 crc32;
  UINT32 uncompressedSize;
  std::span<const UINT8> name;
  std::span<const UINT8> data;
};

// Nothing when the signature is wrong or the header, name, extra field or data does not lie
// within the download, or when the member is empty or above kMaxMemberSize.
std::optional<Member> ReadFirstMember(std::span<const UINT8> archive);

// Inflates the member's raw deflate data into `output` (its uncompressed size); true only when
// the stream ended and filled exactly that many bytes.
bool Inflate(const Member& member, std::span<UINT8> output);

// "\" and the member name's last component as UTF-16; nothing for an empty, dot-only or
// over-long component or one with a character that no file name may hold.
struct FileName {
  CHAR16 text[kMaxFileNameLength + 2];
};
std::optional<FileName> SafeFileName(std::span<const UINT8> memberName);

}  // namespace zip
