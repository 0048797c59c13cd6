#pragma once
// A screen: the Graphics Output protocol over a frame buffer that the test reads, with its
// modes (1024x768 and 1024x600 unless the test names others) and Blt in the three directions
// that firmware drivers implement. Blt counts its calls and the pixels it sends to the screen,
// which is what a slow frame buffer costs.

#include <functional>
#include <utility>
#include <vector>

#include "platform/uefi/graphics_output.h"
#include "tests/fake/bound_protocol.h"
#include "tests/fake/device_paths.h"

class FakeGraphicsOutput {
 public:
  using Pixel = EFI_GRAPHICS_OUTPUT_BLT_PIXEL;
  using Modes = std::vector<std::pair<UINT32, UINT32>>;

  explicit FakeGraphicsOutput(Modes modes = {{1024, 768}, {1024, 600}}, UINT32 current = 0);
  ~FakeGraphicsOutput();
  FakeGraphicsOutput(const FakeGraphicsOutput&) = delete;
  FakeGraphicsOutput& operator=(const FakeGraphicsOutput&) = delete;

  EFI_GRAPHICS_OUTPUT_PROTOCOL* Protocol() { return &bound_.protocol; }
  // Installs the protocol with a device path of its own on a new handle; removed again when
  // the screen goes.
  EFI_STATUS Install();
  EFI_HANDLE Handle() const { return handle_; }

  EFI_STATUS QueryMode(UINT32 mode, UINTN* size, EFI_GRAPHICS_OUTPUT_MODE_INFORMATION** info) const;
  EFI_STATUS SetMode(UINT32 mode);
  EFI_STATUS Blt(Pixel* buffer, EFI_GRAPHICS_OUTPUT_BLT_OPERATION op, UINTN sx, UINTN sy, UINTN dx, UINTN dy, UINTN w,
                 UINTN h, UINTN delta);

  UINT32 Width() const { return info_.HorizontalResolution; }
  UINT32 Height() const { return info_.VerticalResolution; }
  UINT32 CurrentMode() const { return mode_.Mode; }
  Pixel At(UINT32 x, UINT32 y) const { return frame_[static_cast<size_t>(y) * Width() + x]; }
  const std::vector<Pixel>& Frame() const { return frame_; }
  void Fill(Pixel p);

  // What Blt was asked: calls, and pixels written to the screen (fills, copies to the screen
  // and screen-to-screen moves). Reads from the screen are calls but send nothing.
  UINT64 BltCalls() const { return bltCalls_; }
  UINT64 PixelsSent() const { return pixelsSent_; }
  void ResetCounts() { bltCalls_ = pixelsSent_ = 0; }
  // Called after every Blt that wrote to the screen.
  void OnBlt(std::function<void()> observer) { observer_ = std::move(observer); }

 private:
  void Select(UINT32 mode);

  BoundProtocol<EFI_GRAPHICS_OUTPUT_PROTOCOL, FakeGraphicsOutput> bound_;
  Modes modes_;
  EFI_GRAPHICS_OUTPUT_PROTOCOL_MODE mode_{};
  EFI_GRAPHICS_OUTPUT_MODE_INFORMATION info_{};
  std::vector<Pixel> frame_;
  DevicePathBuilder path_;
  EFI_HANDLE handle_ = nullptr;
  UINT64 bltCalls_ = 0;
  UINT64 pixelsSent_ = 0;
  std::function<void()> observer_;
};
