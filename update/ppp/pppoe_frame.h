#pragma once
// PPPoE frames of RFC 2516 with their Ethernet header: reading a received frame, walking its
// discovery tags, and building the frames this client sends.

#include <optional>
#include <span>

#include "platform/uefi/types.h"

namespace pppoe {

inline constexpr size_t kMacSize = 6;
inline constexpr size_t kHeaderSize = 20;  // Ethernet header and PPPoE header
inline constexpr size_t kMaxPayload = 1484;
inline constexpr size_t kMaxFrameSize = kHeaderSize + kMaxPayload;
inline constexpr UINT16 kEtherTypeDiscovery = 0x8863;
inline constexpr UINT16 kEtherTypeSession = 0x8864;
inline constexpr UINT8 kVersionType = 0x11;

enum Code : UINT8 {
  kCodeSession = 0x00,
  kCodePado = 0x07,
  kCodePadi = 0x09,
  kCodePadr = 0x19,
  kCodePads = 0x65,
  kCodePadt = 0xA7,
};

enum TagType : UINT16 {
  kTagEndOfList = 0x0000,
  kTagServiceName = 0x0101,
  kTagAcName = 0x0102,
  kTagHostUniq = 0x0103,
  kTagAcCookie = 0x0104,
  kTagServiceNameError = 0x0201,
  kTagAcSystemError = 0x0202,
  kTagGenericError = 0x0203,
};

struct Mac {
  UINT8 bytes[kMacSize];
  friend bool operator==(const Mac&, const Mac&) = default;
};
inline constexpr Mac kBroadcast = {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};

struct Frame {
  Mac destination;
  Mac source;
  UINT16 etherType;
  UINT8 versionType;
  UINT8 code;
  UINT16 sessionId;  // as on the wire (network order), so it is echoed unchanged
  std::span<const UINT8> payload;
};

enum class FrameError { None, TooShort, WrongVersion, WrongLength };

// The payload is exactly LENGTH bytes, which must lie within the received bytes.
std::optional<Frame> ReadFrame(std::span<const UINT8> bytes, FrameError* error);

struct Tag {
  UINT16 type;
  std::span<const UINT8> value;
};

// Tags must tile the payload, and an End-Of-List must have length 0; checked once, so the
// walk that follows never leaves the payload.
bool TagsAreValid(std::span<const UINT8> payload);

class TagWalker {
 public:
  explicit TagWalker(std::span<const UINT8> payload) : rest_(payload) {}
  std::optional<Tag> Next();

 private:
  std::span<const UINT8> rest_;
};

// A frame being built in a fixed buffer of the largest size a discovery frame may have.
class FrameBuilder {
 public:
  FrameBuilder(const Mac& destination, const Mac& source, UINT16 etherType, UINT8 code, UINT16 sessionId);
  // EFI_ABORTED when the tag would make the payload longer than kMaxPayload.
  EFI_STATUS AddTag(UINT16 type, std::span<const UINT8> value);
  // Appends raw payload bytes (a PPP packet) under the same cap.
  EFI_STATUS Append(std::span<const UINT8> bytes);
  std::span<const UINT8> Bytes() const { return {bytes_, kHeaderSize + payloadLength_}; }

 private:
  void SetLength();

  UINT8 bytes_[kMaxFrameSize];
  size_t payloadLength_ = 0;
};

}  // namespace pppoe
