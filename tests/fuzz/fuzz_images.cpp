// The decoder factory and every decoder behind it, over hostile bytes: any attached volume can
// feed them a picture.

#include <cstddef>
#include <cstdint>

#include "toolkit/runtime/image_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  auto bitmap = DecodeImage({data, size});
  if (bitmap) {
    // A decoded picture is whole: every pixel can be read.
    volatile std::uint32_t sum = 0;
    const std::uint32_t* pixels = bitmap->Pixels();
    for (int i = 0; i < bitmap->Width() * bitmap->Height(); ++i) sum = sum + pixels[i];
  }
  return 0;
}
