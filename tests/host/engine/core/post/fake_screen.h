#pragma once
// A graphics output protocol over a frame buffer that the test reads: its modes, Blt in all
// four directions, and an optional EDID on the same handle.

#include <string.h>

#include <utility>
#include <vector>

#include "engine/core/post/post_screen.h"
#include "platform/runtime/services.h"
#include "platform/uefi/device_path.h"
#include "platform/uefi/graphics_output.h"
#include "tests/fake/device_paths.h"

class FakeScreen {
 public:
  using Pixel = EFI_GRAPHICS_OUTPUT_BLT_PIXEL;

  explicit FakeScreen(std::vector<std::pair<UINT32, UINT32>> modes, UINT32 current = 0) : modes_(std::move(modes)) {
    self_.screen = this;
    self_.gop.QueryMode = QueryMode;
    self_.gop.SetMode = SetMode;
    self_.gop.Blt = Blt;
    self_.gop.Mode = &mode_;
    mode_.MaxMode = static_cast<UINT32>(modes_.size());
    mode_.Info = &info_;
    mode_.SizeOfInfo = sizeof(info_);
    Select(current);
    path_.Node(1, 1, "\0\0", 2).End();  // a PCI node: the screen is a device
  }
  ~FakeScreen() {
    if (handle_ != nullptr) {
      IgnoreStatus(gBS->UninstallProtocolInterface(handle_, &EFI_GRAPHICS_OUTPUT_PROTOCOL::kGuid, &self_.gop));
      IgnoreStatus(gBS->UninstallProtocolInterface(handle_, &EFI_DEVICE_PATH_PROTOCOL::kGuid, path_.Data()));
      if (edidInstalled_) IgnoreStatus(gBS->UninstallProtocolInterface(handle_, &kEdidGuid, &edid_));
    }
    gGop = nullptr;
  }

  void Install() {
    ASSERT_EQ(
        gBS->InstallProtocolInterface(&handle_, &EFI_DEVICE_PATH_PROTOCOL::kGuid, EFI_NATIVE_INTERFACE, path_.Data()),
        EFI_SUCCESS);
    ASSERT_EQ(
        gBS->InstallProtocolInterface(&handle_, &EFI_GRAPHICS_OUTPUT_PROTOCOL::kGuid, EFI_NATIVE_INTERFACE, &self_.gop),
        EFI_SUCCESS);
    gGop = &self_.gop;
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
    ASSERT_EQ(gBS->InstallProtocolInterface(&handle_, &kEdidGuid, EFI_NATIVE_INTERFACE, &edid_), EFI_SUCCESS);
    edidInstalled_ = true;
  }

  UINT32 Width() const { return info_.HorizontalResolution; }
  UINT32 Height() const { return info_.VerticalResolution; }
  UINT32 CurrentMode() const { return mode_.Mode; }
  Pixel At(UINT32 x, UINT32 y) const { return frame_[static_cast<size_t>(y) * Width() + x]; }
  void Fill(Pixel p) { std::fill(frame_.begin(), frame_.end(), p); }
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
  struct Bound {
    EFI_GRAPHICS_OUTPUT_PROTOCOL gop{};
    FakeScreen* screen = nullptr;
  };
  static FakeScreen* Of(EFI_GRAPHICS_OUTPUT_PROTOCOL* gop) { return reinterpret_cast<Bound*>(gop)->screen; }

  void Select(UINT32 mode) {
    mode_.Mode = mode;
    info_.HorizontalResolution = modes_[mode].first;
    info_.VerticalResolution = modes_[mode].second;
    info_.PixelsPerScanLine = info_.HorizontalResolution;
    info_.PixelFormat = PixelBlueGreenRedReserved8BitPerColor;
    frame_.assign(static_cast<size_t>(Width()) * Height(), Pixel{});
  }

  static EFI_STATUS EFIAPI QueryMode(EFI_GRAPHICS_OUTPUT_PROTOCOL* gop, UINT32 mode, UINTN* size,
                                     EFI_GRAPHICS_OUTPUT_MODE_INFORMATION** info) {
    FakeScreen* s = Of(gop);
    if (mode >= s->modes_.size()) return EFI_INVALID_PARAMETER;
    RETURN_IF_ERROR(gBS->AllocatePool(EfiBootServicesData, sizeof(**info), reinterpret_cast<void**>(info)));
    **info = s->info_;
    (*info)->HorizontalResolution = s->modes_[mode].first;
    (*info)->VerticalResolution = s->modes_[mode].second;
    *size = sizeof(**info);
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI SetMode(EFI_GRAPHICS_OUTPUT_PROTOCOL* gop, UINT32 mode) {
    FakeScreen* s = Of(gop);
    if (mode >= s->modes_.size()) return EFI_UNSUPPORTED;
    s->Select(mode);
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI Blt(EFI_GRAPHICS_OUTPUT_PROTOCOL* gop, Pixel* buffer, EFI_GRAPHICS_OUTPUT_BLT_OPERATION op,
                               UINTN sx, UINTN sy, UINTN dx, UINTN dy, UINTN w, UINTN h, UINTN delta) {
    FakeScreen* s = Of(gop);
    const UINTN W = s->Width(), H = s->Height();
    if (w == 0 || h == 0) return EFI_INVALID_PARAMETER;
    const UINTN stride = delta == 0 ? w : delta / sizeof(Pixel);
    const bool fromVideo = op == EfiBltVideoToBltBuffer;
    if ((fromVideo ? sx + w > W || sy + h > H : dx + w > W || dy + h > H)) return EFI_INVALID_PARAMETER;
    for (UINTN row = 0; row < h; ++row) {
      for (UINTN column = 0; column < w; ++column) {
        switch (op) {
          case EfiBltVideoFill:
            s->frame_[(dy + row) * W + dx + column] = buffer[0];
            break;
          case EfiBltVideoToBltBuffer:
            buffer[(dy + row) * stride + dx + column] = s->frame_[(sy + row) * W + sx + column];
            break;
          case EfiBltBufferToVideo:
            s->frame_[(dy + row) * W + dx + column] = buffer[(sy + row) * stride + sx + column];
            break;
          default:
            return EFI_UNSUPPORTED;
        }
      }
    }
    return EFI_SUCCESS;
  }

  std::vector<std::pair<UINT32, UINT32>> modes_;
  Bound self_;
  EFI_GRAPHICS_OUTPUT_PROTOCOL_MODE mode_{};
  EFI_GRAPHICS_OUTPUT_MODE_INFORMATION info_{};
  std::vector<Pixel> frame_;
  DevicePathBuilder path_;
  EFI_HANDLE handle_ = nullptr;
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
