#include "update/net/dns_message.h"

#include <string.h>

#include "platform/base/byte_reader.h"
#include "update/net/network_order.h"

namespace dns {
namespace {

constexpr UINT8 kFlagsRecursionDesired = 0x01;
constexpr UINT8 kFlagsResponse = 0x80;
constexpr UINT8 kFlagsRecursionAvailable = 0x80;
constexpr UINT16 kTypeA = 1;
constexpr UINT16 kClassIn = 1;
constexpr UINT8 kPointerMark = 0xC0;

// An owner name is passed over, never followed: a pointer ends it after two bytes, labels run
// to their zero byte. Whatever does not fit in the message ends the walk.
bool SkipName(ByteReader& reader) {
  for (;;) {
    const auto length = reader.Read<UINT8>();
    if (!length) return false;
    if ((*length & kPointerMark) == kPointerMark) return reader.Skip(1);
    if ((*length & kPointerMark) != 0) return false;
    if (*length == 0) return true;
    if (!reader.Skip(*length)) return false;
  }
}

struct RecordHeader {
  UINT8 type[2];
  UINT8 klass[2];
  UINT8 ttl[4];
  UINT8 dataLength[2];
};
static_assert(sizeof(RecordHeader) == 10);

}  // namespace

std::optional<Query> BuildQuery(const CHAR8* hostName, UINT16 transactionId) {
  if (hostName == nullptr || hostName[0] == '\0') return std::nullopt;
  Query query{};
  UINT8* out = query.bytes;
  out[0] = static_cast<UINT8>(transactionId >> 8);
  out[1] = static_cast<UINT8>(transactionId);
  out[2] = kFlagsRecursionDesired;
  out[5] = 1;  // one question
  size_t at = kHeaderSize;
  const CHAR8* label = hostName;
  for (;;) {
    const CHAR8* end = label;
    while (*end != '\0' && *end != '.') ++end;
    const size_t length = static_cast<size_t>(end - label);
    // Room for this label, the final zero, QTYPE and QCLASS.
    if (length == 0 || length > kMaxLabelLength || kQueryCapacity - at < length + 1 + 5) return std::nullopt;
    out[at++] = static_cast<UINT8>(length);
    memcpy(out + at, label, length);
    at += length;
    if (*end == '\0') break;
    label = end + 1;
  }
  query.nameLength = at - kHeaderSize;
  out[at++] = 0;
  out[at++] = 0;
  out[at++] = kTypeA;
  out[at++] = 0;
  out[at++] = kClassIn;
  query.length = at;
  return query;
}

Answer CheckResponse(const Query& query, std::span<const UINT8> response) {
  Answer answer{Verdict::Truncated, {}};
  ByteReader reader(response);
  const auto header = reader.Take(kHeaderSize);
  if (!header) return answer;
  const auto& h = *header;
  if (h[0] != query.bytes[0] || h[1] != query.bytes[1]) return {Verdict::WrongId, {}};
  if ((h[2] & (kFlagsResponse | kFlagsRecursionDesired)) == 0 || (h[3] & kFlagsRecursionAvailable) == 0) {
    return {Verdict::NotStandardResponse, {}};
  }
  if (h[4] != query.bytes[4] || h[5] != query.bytes[5]) return {Verdict::WrongQuestionCount, {}};
  const auto name = reader.Take(query.nameLength + 1);
  if (!name) return answer;
  if (memcmp(name->data(), query.bytes + kHeaderSize, query.nameLength + 1) != 0) return {Verdict::WrongQuestion, {}};
  const auto typeAndClass = reader.Take(4);
  if (!typeAndClass) return answer;
  if (ReadNetwork16(typeAndClass->data()) != kTypeA || ReadNetwork16(typeAndClass->data() + 2) != kClassIn) {
    return {Verdict::NotTypeAClassIn, {}};
  }
  const UINT16 answerCount = ReadNetwork16(h.data() + 6);
  for (UINT16 i = 0; i < answerCount; ++i) {
    if (!SkipName(reader)) return answer;
    const auto record = reader.Read<RecordHeader>();
    if (!record) return answer;
    const UINT16 dataLength = ReadNetwork16(record->dataLength);
    const auto data = reader.Take(dataLength);
    if (!data) return answer;
    const bool isA = ReadNetwork16(record->type) == kTypeA && ReadNetwork16(record->klass) == kClassIn;
    // An A record of any other length is malformed; it is passed over like a CNAME.
    if (isA && dataLength == sizeof(EFI_IPv4_ADDRESS)) {
      answer.verdict = Verdict::Address;
      memcpy(answer.address.Addr, data->data(), sizeof(answer.address.Addr));
      return answer;
    }
  }
  return {Verdict::NoAddress, {}};
}

}  // namespace dns
