// Answers of any shape to one fixed query.
#include "update/net/dns_message.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const auto query = dns::BuildQuery("update.qivboards.example", 0x4242);
  if (size >= 2) {
    // Let the input carry the id half the time, so the walk past the header is reached.
    auto matched = *query;
    matched.bytes[0] = data[0];
    matched.bytes[1] = data[1];
    (void)dns::CheckResponse(matched, {data, size});
  }
  (void)dns::CheckResponse(*query, {data, size});
  return 0;
}
