// Windows bitmaps as the logo screen decodes them.

#include "tests/fuzz/fuzz_pictures.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzPictureDecoder(DecodeBmpToBlt, data, size);
  return 0;
}
