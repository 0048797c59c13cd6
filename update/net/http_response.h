#pragma once
// One HTTP/1.1 response, fed segment by segment as TCP hands them over. The header block is
// gathered whole before it is read, so a header split across segments reads the same; the
// body buffer is allocated once, from a Content-Length that has been checked and capped.

#include <span>

#include "platform/base/owners.h"
#include "platform/uefi/types.h"

namespace http {

inline constexpr size_t kMaxHeaderSize = 8192;
inline constexpr UINT32 kStatusOk = 200;

enum class Outcome {
  NeedMore,
  Complete,
  HeaderTooLong,
  Malformed,
  NotOk,  // a status other than 200
  NoContentLength,
  TooLarge,  // Content-Length above the cap, or not a number
  OutOfResources,
};

// The status code of a status line ("HTTP/1.1 200 OK"), or 0 when the text has none.
UINT32 ParseStatusCode(std::span<const CHAR8> header);

// The value of the first Content-Length field (name case-insensitive, value digits only),
// or -1 when there is none, or -2 when it is not a number or above `cap`.
INT64 ParseContentLength(std::span<const CHAR8> header, UINT64 cap);

class ResponseReceiver {
 public:
  explicit ResponseReceiver(UINT64 maxBodySize) : maxBodySize_(maxBodySize) {}

  Outcome Feed(std::span<const UINT8> segment);

  UINT32 StatusCode() const { return statusCode_; }
  // The expected total while the body is known, else 0.
  UINT64 ExpectedSize() const { return expected_; }
  UINT64 ReceivedSize() const { return received_; }
  // Hands the body over; it stays with the receiver until then.
  UINT8* ReleaseBody() { return body_.Release(); }

 private:
  Outcome ReadHeader();
  Outcome AppendBody(std::span<const UINT8> bytes);

  UINT64 maxBodySize_;
  CHAR8 header_[kMaxHeaderSize];
  size_t headerLength_ = 0;
  bool inBody_ = false;
  UINT32 statusCode_ = 0;
  UINT64 expected_ = 0;
  UINT64 received_ = 0;
  PoolPtr<UINT8> body_;
};

}  // namespace http
