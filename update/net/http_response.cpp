#include "update/net/http_response.h"

#include <string.h>

#include <string_view>

#include "engine/core/util/memory.h"

namespace http {
namespace {

constexpr std::string_view kBlankLine = "\r\n\r\n";
constexpr std::string_view kContentLength = "content-length";

CHAR8 Lower(CHAR8 c) { return (c >= 'A' && c <= 'Z') ? static_cast<CHAR8>(c - 'A' + 'a') : c; }

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (Lower(text[i]) != prefix[i]) return false;
  }
  return true;
}

}  // namespace

UINT32 ParseStatusCode(std::span<const CHAR8> header) {
  const std::string_view text(header.data(), header.size());
  if (!text.starts_with("HTTP/")) return 0;
  const size_t space = text.find(' ');
  if (space == std::string_view::npos || text.size() - space < 4) return 0;
  UINT32 code = 0;
  for (size_t i = space + 1; i < space + 4; ++i) {
    if (text[i] < '0' || text[i] > '9') return 0;
    code = code * 10 + static_cast<UINT32>(text[i] - '0');
  }
  return code;
}

INT64 ParseContentLength(std::span<const CHAR8> header, UINT64 cap) {
  std::string_view text(header.data(), header.size());
  while (!text.empty()) {
    size_t end = text.find("\r\n");
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == text.size() ? end : end + 2);
    if (!StartsWithNoCase(line, kContentLength)) continue;
    line.remove_prefix(kContentLength.size());
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (line.empty() || line.front() != ':') continue;
    line.remove_prefix(1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    if (line.empty()) return -2;
    UINT64 value = 0;
    for (const CHAR8 c : line) {
      if (c < '0' || c > '9') return -2;
      value = value * 10 + static_cast<UINT64>(c - '0');
      if (value > cap) return -2;
    }
    return static_cast<INT64>(value);
  }
  return -1;
}

Outcome ResponseReceiver::Feed(std::span<const UINT8> segment) {
  if (inBody_) return AppendBody(segment);
  // Gather the header block; only the part up to its blank line stays in it.
  const size_t room = kMaxHeaderSize - headerLength_;
  const size_t taken = segment.size() < room ? segment.size() : room;
  memcpy(header_ + headerLength_, segment.data(), taken);
  const size_t searchFrom = headerLength_ >= 3 ? headerLength_ - 3 : 0;
  headerLength_ += taken;
  const std::string_view gathered(header_, headerLength_);
  const size_t blank = gathered.find(kBlankLine, searchFrom);
  if (blank == std::string_view::npos) {
    return headerLength_ == kMaxHeaderSize ? Outcome::HeaderTooLong : Outcome::NeedMore;
  }
  const size_t headerEnd = blank + kBlankLine.size();
  const size_t bodyInSegment = headerLength_ - headerEnd + (segment.size() - taken);
  headerLength_ = headerEnd;
  const Outcome outcome = ReadHeader();
  if (outcome != Outcome::NeedMore) return outcome;
  inBody_ = true;
  if (expected_ == 0) return Outcome::Complete;
  return AppendBody(segment.subspan(segment.size() - bodyInSegment));
}

Outcome ResponseReceiver::ReadHeader() {
  const std::span<const CHAR8> header(header_, headerLength_);
  statusCode_ = ParseStatusCode(header);
  if (statusCode_ == 0) return Outcome::Malformed;
  if (statusCode_ != kStatusOk) return Outcome::NotOk;
  const INT64 length = ParseContentLength(header, maxBodySize_);
  if (length == -1) return Outcome::NoContentLength;
  if (length < 0) return Outcome::TooLarge;
  expected_ = static_cast<UINT64>(length);
  if (expected_ == 0) return Outcome::NeedMore;
  body_.Reset(static_cast<UINT8*>(PoolAlloc(expected_)));
  return body_ ? Outcome::NeedMore : Outcome::OutOfResources;
}

Outcome ResponseReceiver::AppendBody(std::span<const UINT8> bytes) {
  // Bytes beyond the announced length belong to no body of ours and are dropped.
  const UINT64 room = expected_ - received_;
  const size_t count = bytes.size() < room ? bytes.size() : static_cast<size_t>(room);
  if (count != 0) memcpy(body_.Get() + received_, bytes.data(), count);
  received_ += count;
  return received_ == expected_ ? Outcome::Complete : Outcome::NeedMore;
}

}  // namespace http
