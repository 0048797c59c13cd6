#pragma once
// DNS messages of RFC 1035 as this client sends and reads them: one recursive A/IN question,
// and the walk of the answers for the first IPv4 address.

#include <optional>
#include <span>

#include "platform/uefi/network.h"
#include "platform/uefi/types.h"

namespace dns {

inline constexpr size_t kQueryCapacity = 128;
inline constexpr size_t kHeaderSize = 12;
inline constexpr size_t kMaxLabelLength = 63;
inline constexpr UINT16 kServerPort = 53;

struct Query {
  UINT8 bytes[kQueryCapacity];
  size_t length;      // the whole message
  size_t nameLength;  // the labels with their length bytes, without the final zero
};

// Nothing for an empty name, an empty or over-long label, or a name that does not fit.
std::optional<Query> BuildQuery(const CHAR8* hostName, UINT16 transactionId);

// Why a response was not taken; every value but Address is a failure.
enum class Verdict {
  Address,
  WrongId,
  NotStandardResponse,
  WrongQuestionCount,
  WrongQuestion,
  NotTypeAClassIn,
  NoAddress,
  Truncated,
};

struct Answer {
  Verdict verdict;
  EFI_IPv4_ADDRESS address;
};

Answer CheckResponse(const Query& query, std::span<const UINT8> response);

}  // namespace dns
