// Index texts of any shape.
#include "update/net/update_index.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static update_index::Index index;
  update_index::Parse({data, size}, &index);
  if (const auto* newest = update_index::Newest(index)) {
    // The volatile sum makes the compiler keep both strlen calls, which read each string up to its
    // terminator.
    volatile size_t keep = __builtin_strlen(newest->folder) + __builtin_strlen(newest->name);
    (void)keep;
  }
  return 0;
}
