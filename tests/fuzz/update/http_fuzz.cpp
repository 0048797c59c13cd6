// A response cut into segments: the first byte of each chunk gives the next segment's size.
#include "platform/runtime/services.h"
#include "tests/fake/fake_firmware.h"
#include "update/net/http_response.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FakeFirmware* firmware = new FakeFirmware;  // the pool behind the body buffer
  (void)firmware;
  http::ResponseReceiver receiver(1 << 20);
  size_t at = 0;
  while (at < size) {
    const size_t want = 1 + data[at++] * 16;
    const size_t take = want < size - at ? want : size - at;
    const http::Outcome outcome = receiver.Feed({data + at, take});
    at += take;
    if (outcome != http::Outcome::NeedMore) break;
  }
  if (UINT8* body = receiver.ReleaseBody()) IgnoreStatus(gBS->FreePool(body));
  return 0;
}
