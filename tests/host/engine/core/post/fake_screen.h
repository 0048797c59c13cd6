#pragma once
// The engine's screen in the power-on tests: the shared fake screen, and an optional EDID on
// the same handle.

#include <string.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/core/post/post_screen.h"
#include "platform/runtime/services.h"
#include "platform/uefi/graphics_output.h"
#include "tests/fake/graphics_output.h"

// The shared fake screen, installed as the engine's screen, with an optional EDID on its handle.
class FakeScreen {
 public:
  using Pixel = EFI_GRAPHICS_OUTPUT_BLT_PIXEL;

  explicit FakeScreen(std::vector<std::pair<UINT32, UINT32>> modes, UINT32 current = 0)
      : output_(std::move(modes), current) {}
  ~FakeScreen() {
    if (edidInstalled_) IgnoreStatus(gBS->UninstallProtocolInterface(output_.Handle(), &kEdidGuid, &edid_));
    gGop = nullptr;
  }

  void Install() {
    ASSERT_EQ(output_.Install(), EFI_SUCCESS);
    gGop = output_.Protocol();
  }
  // An EDID whose preferred timing is width x height.
  void AddEdid(UINT32 width, UINT32 height) {
    edidBytes_.assign(128, 0);
    edidBytes_[24] = 0x02;
    edidBytes_[56] = static_cast<UINT8>(width);
    edidBytes_[58] = static_cast<UINT8>((width >> 8) << 4);
    edidBytes_[59] = static_cast<UINT8>(height);
    edidBytes_[61] = static_cast<UINT8>((height >> 8) << 4);
    edid_ = {128, edidBytes_.data()};
    EFI_HANDLE handle = output_.Handle();
    ASSERT_EQ(gBS->InstallProtocolInterface(&handle, &kEdidGuid, EFI_NATIVE_INTERFACE, &edid_), EFI_SUCCESS);
    edidInstalled_ = true;
  }

  UINT32 Width() const { return output_.Width(); }
  UINT32 Height() const { return output_.Height(); }
  UINT32 CurrentMode() const { return output_.CurrentMode(); }
  Pixel At(UINT32 x, UINT32 y) const { return output_.At(x, y); }
  void Fill(Pixel p) { output_.Fill(p); }
  // The smallest rectangle holding every pixel that is not black: left, top, right, bottom.
  std::vector<UINT32> LitBounds() const {
    UINT32 left = Width(), top = Height(), right = 0, bottom = 0;
    for (UINT32 y = 0; y < Height(); ++y) {
      for (UINT32 x = 0; x < Width(); ++x) {
        const Pixel p = At(x, y);
        if (p.Red == 0 && p.Green == 0 && p.Blue == 0) continue;
        left = std::min(left, x), top = std::min(top, y), right = std::max(right, x + 1),
        bottom = std::max(bottom, y + 1);
      }
    }
    return {left, top, right, bottom};
  }

 private:
  static constexpr EFI_GUID kEdidGuid = {0xBD8C1056, 0x9F36, 0x44EC, {0x92, 0xA8, 0xA6, 0x33, 0x7F, 0x81, 0x79, 0x86}};
  struct Edid {
    UINT32 size;
    UINT8* bytes;
  };

  FakeGraphicsOutput output_;
  std::vector<UINT8> edidBytes_;
  Edid edid_{};
  bool edidInstalled_ = false;
};

// A 24-bit BMP file of w x h whose pixel (x, y) has red x, green y and blue `blue`.
inline std::vector<UINT8> GradientBmp(UINT32 w, UINT32 h, UINT8 blue = 0x80) {
  const UINT32 row = (w * 3 + 3) & ~3u;
  std::vector<UINT8> file(54 + static_cast<size_t>(row) * h, 0);
  const auto put32 = [&file](size_t at, UINT32 v) { memcpy(&file[at], &v, 4); };
  file[0] = 'B', file[1] = 'M';
  put32(2, static_cast<UINT32>(file.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, w);
  put32(22, h);
  file[26] = 1;
  file[28] = 24;
  for (UINT32 y = 0; y < h; ++y) {
    UINT8* out = &file[54 + static_cast<size_t>(h - 1 - y) * row];
    for (UINT32 x = 0; x < w; ++x) {
      out[x * 3] = blue;
      out[x * 3 + 1] = static_cast<UINT8>(y);
      out[x * 3 + 2] = static_cast<UINT8>(x);
    }
  }
  return file;
}
