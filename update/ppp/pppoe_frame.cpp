#include "update/ppp/pppoe_frame.h"

#include <string.h>

#include "platform/base/byte_reader.h"
#include "update/net/network_order.h"

namespace pppoe {
std::optional<Frame> ReadFrame(std::span<const UINT8> bytes, FrameError* error) {
  *error = FrameError::TooShort;
  if (bytes.size() < kHeaderSize) return std::nullopt;
  Frame frame{};
  memcpy(frame.destination.bytes, bytes.data(), kMacSize);
  memcpy(frame.source.bytes, bytes.data() + 6, kMacSize);
  frame.etherType = ReadNetwork16(bytes.data() + 12);
  frame.versionType = bytes[14];
  frame.code = bytes[15];
  memcpy(&frame.sessionId, bytes.data() + 16, sizeof(frame.sessionId));
  const UINT16 length = ReadNetwork16(bytes.data() + 18);
  if (frame.versionType != kVersionType) {
    *error = FrameError::WrongVersion;
    return std::nullopt;
  }
  if (length > bytes.size() - kHeaderSize) {
    *error = FrameError::WrongLength;
    return std::nullopt;
  }
  frame.payload = bytes.subspan(kHeaderSize, length);
  *error = FrameError::None;
  return frame;
}

bool TagsAreValid(std::span<const UINT8> payload) {
  ByteReader reader(payload);
  while (!reader.AtEnd()) {
    const auto header = reader.Take(4);
    if (!header) return false;
    const UINT16 type = ReadNetwork16(header->data());
    const UINT16 length = ReadNetwork16(header->data() + 2);
    if (type == kTagEndOfList) return length == 0;
    if (!reader.Skip(length)) return false;
  }
  return true;
}

std::optional<Tag> TagWalker::Next() {
  ByteReader reader(rest_);
  const auto header = reader.Take(4);
  if (!header) return std::nullopt;
  const UINT16 type = ReadNetwork16(header->data());
  const auto value = reader.Take(ReadNetwork16(header->data() + 2));
  if (!value || type == kTagEndOfList) return std::nullopt;
  rest_ = reader.Rest();
  return Tag{type, *value};
}

FrameBuilder::FrameBuilder(const Mac& destination, const Mac& source, UINT16 etherType, UINT8 code, UINT16 sessionId) {
  memset(bytes_, 0, kHeaderSize);
  memcpy(bytes_, destination.bytes, kMacSize);
  memcpy(bytes_ + 6, source.bytes, kMacSize);
  WriteNetwork16(bytes_ + 12, etherType);
  bytes_[14] = kVersionType;
  bytes_[15] = code;
  memcpy(bytes_ + 16, &sessionId, sizeof(sessionId));
  SetLength();
}

EFI_STATUS FrameBuilder::AddTag(UINT16 type, std::span<const UINT8> value) {
  if (value.size() > kMaxPayload || kMaxPayload - payloadLength_ < 4 + value.size()) return EFI_ABORTED;
  UINT8* at = bytes_ + kHeaderSize + payloadLength_;
  WriteNetwork16(at, type);
  WriteNetwork16(at + 2, static_cast<UINT16>(value.size()));
  if (!value.empty()) memcpy(at + 4, value.data(), value.size());
  payloadLength_ += 4 + value.size();
  SetLength();
  return EFI_SUCCESS;
}

EFI_STATUS FrameBuilder::Append(std::span<const UINT8> bytes) {
  if (bytes.size() > kMaxPayload - payloadLength_) return EFI_ABORTED;
  if (!bytes.empty()) memcpy(bytes_ + kHeaderSize + payloadLength_, bytes.data(), bytes.size());
  payloadLength_ += bytes.size();
  SetLength();
  return EFI_SUCCESS;
}

void FrameBuilder::SetLength() { WriteNetwork16(bytes_ + 18, static_cast<UINT16>(payloadLength_)); }

}  // namespace pppoe
