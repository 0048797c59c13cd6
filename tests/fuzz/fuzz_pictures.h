#pragma once
// One power-on picture decode of fuzzer bytes, in a buffer the size of the bytes, into a pixel
// buffer of its own (large pictures then stop at EFI_BUFFER_TOO_SMALL) and once more into a
// buffer the decoder allocates when the picture is small.

#include <stddef.h>
#include <stdint.h>

#include <string.h>

#include <vector>

#include "engine/core/image/decoders.h"
#include "engine/core/util/memory.h"
#include "tests/fake/fake_firmware.h"

using PictureDecoder = EFI_STATUS (*)(const void*, UINTN, EFI_GRAPHICS_OUTPUT_BLT_PIXEL**, UINTN*, UINTN*, UINTN*);

inline void FuzzPictureDecoder(PictureDecoder decode, const uint8_t* data, size_t size) {
  static FakeFirmware* firmware = new FakeFirmware();
  (void)firmware;
  const std::vector<UINT8> bytes(data, data + size);
  constexpr UINTN kRoom = 256 * 256;
  std::vector<EFI_GRAPHICS_OUTPUT_BLT_PIXEL> room(kRoom);
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL* pixels = room.data();
  UINTN pixelsSize = kRoom * sizeof(EFI_GRAPHICS_OUTPUT_BLT_PIXEL);
  UINTN width = 0, height = 0;
  const EFI_STATUS status = decode(bytes.data(), bytes.size(), &pixels, &pixelsSize, &height, &width);
  if (status == EFI_SUCCESS && (pixels != room.data() || width * height > kRoom)) __builtin_trap();
  if (status != EFI_SUCCESS) return;
  pixels = nullptr;
  pixelsSize = 0;
  if (decode(bytes.data(), bytes.size(), &pixels, &pixelsSize, &height, &width) == EFI_SUCCESS) {
    IgnoreStatus(FreePoolAndClear(&pixels));
  }
}
