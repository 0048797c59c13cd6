// PPPoE frames of any shape: header, tag tiling, and the walk that follows a valid tiling.
#include "update/ppp/pppoe_frame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pppoe::FrameError error;
  const auto frame = pppoe::ReadFrame({data, size}, &error);
  if (!frame || !pppoe::TagsAreValid(frame->payload)) return 0;
  pppoe::TagWalker walker(frame->payload);
  size_t total = 0;
  while (const auto tag = walker.Next()) total += tag->value.size();
  if (total > frame->payload.size()) __builtin_trap();
  return 0;
}
