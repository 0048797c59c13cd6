/*
 * Implements the Graphics Output protocol over a plain vector of pixels, `frame_`. Static
 * functions forward the protocol calls to the object, and Select keeps the mode data, the
 * resolution and the frame in step for the constructor and SetMode. Blt checks the rectangle on
 * the screen side, copies row by row, then updates the counters and calls the observer. Install
 * puts the protocol and a device path on a handle through the boot services, and the destructor
 * removes them.
 */
#include "tests/fake/graphics_output.h"

#include <algorithm>

#include "platform/runtime/services.h"
#include "platform/uefi/device_path.h"

namespace {

using Self = BoundProtocol<EFI_GRAPHICS_OUTPUT_PROTOCOL, FakeGraphicsOutput>;

EFI_STATUS EFIAPI QueryModeCall(EFI_GRAPHICS_OUTPUT_PROTOCOL* self, UINT32 mode, UINTN* size,
                                EFI_GRAPHICS_OUTPUT_MODE_INFORMATION** info) {
  return Self::From(self).QueryMode(mode, size, info);
}
EFI_STATUS EFIAPI SetModeCall(EFI_GRAPHICS_OUTPUT_PROTOCOL* self, UINT32 mode) {
  return Self::From(self).SetMode(mode);
}
EFI_STATUS EFIAPI BltCall(EFI_GRAPHICS_OUTPUT_PROTOCOL* self, EFI_GRAPHICS_OUTPUT_BLT_PIXEL* buffer,
                          EFI_GRAPHICS_OUTPUT_BLT_OPERATION op, UINTN sx, UINTN sy, UINTN dx, UINTN dy, UINTN w,
                          UINTN h, UINTN delta) {
  return Self::From(self).Blt(buffer, op, sx, sy, dx, dy, w, h, delta);
}

}  // namespace

// `current` must be an index into `modes`, as Select does not check it. The protocol points at
// mode_, and mode_ at info_, so both must stay at their address for the life of the object.
FakeGraphicsOutput::FakeGraphicsOutput(Modes modes, UINT32 current) : modes_(std::move(modes)) {
  bound_.owner = this;
  bound_.protocol.QueryMode = QueryModeCall;
  bound_.protocol.SetMode = SetModeCall;
  bound_.protocol.Blt = BltCall;
  bound_.protocol.Mode = &mode_;
  mode_.MaxMode = static_cast<UINT32>(modes_.size());
  mode_.Info = &info_;
  mode_.SizeOfInfo = sizeof(info_);
  Select(current);
  // A PCI node: the screen is a device. Each screen is its own device, so that a test can
  // install two of them.
  static UINT8 nextDevice = 2;
  // A PCI node holds the function and then the device number: the first screen becomes device 2,
  // the next device 3, which keeps their paths distinct.
  const char node[2] = {0, static_cast<char>(nextDevice++)};
  path_.Node(1, 1, node, 2).End();
}

FakeGraphicsOutput::~FakeGraphicsOutput() {
  // There is nothing to remove from a screen that was not installed, and no way to remove it once
  // the boot services are gone.
  if (handle_ == nullptr || gBS == nullptr) return;
  IgnoreStatus(gBS->UninstallMultipleProtocolInterfaces(handle_, &EFI_GRAPHICS_OUTPUT_PROTOCOL::kGuid, Protocol(),
                                                        &EFI_DEVICE_PATH_PROTOCOL::kGuid, path_.Data(), nullptr));
}

EFI_STATUS FakeGraphicsOutput::Install() {
  return gBS->InstallMultipleProtocolInterfaces(&handle_, &EFI_DEVICE_PATH_PROTOCOL::kGuid, path_.Data(),
                                                &EFI_GRAPHICS_OUTPUT_PROTOCOL::kGuid, Protocol(), nullptr);
}

// Callers ensure that `mode` is in range. Selecting a mode clears the frame, even if it is the
// current one.
void FakeGraphicsOutput::Select(UINT32 mode) {
  mode_.Mode = mode;
  info_.HorizontalResolution = modes_[mode].first;
  info_.VerticalResolution = modes_[mode].second;
  // Scan lines have no padding, so pixel (x, y) is at y * Width() + x in the frame.
  info_.PixelsPerScanLine = info_.HorizontalResolution;
  info_.PixelFormat = PixelBlueGreenRedReserved8BitPerColor;
  // Must follow the resolution fields, since Width and Height read them.
  frame_.assign(static_cast<size_t>(Width()) * Height(), Pixel{});
}

void FakeGraphicsOutput::Fill(Pixel p) { std::fill(frame_.begin(), frame_.end(), p); }

// Describes a mode without switching to it: the current information is copied for its pixel format
// and the three size fields are then replaced. The caller frees the pool buffer.
EFI_STATUS FakeGraphicsOutput::QueryMode(UINT32 mode, UINTN* size, EFI_GRAPHICS_OUTPUT_MODE_INFORMATION** info) const {
  if (size == nullptr || info == nullptr || mode >= modes_.size()) return EFI_INVALID_PARAMETER;
  RETURN_IF_ERROR(gBS->AllocatePool(EfiBootServicesData, sizeof(**info), reinterpret_cast<void**>(info)));
  **info = info_;
  (*info)->HorizontalResolution = modes_[mode].first;
  (*info)->VerticalResolution = modes_[mode].second;
  (*info)->PixelsPerScanLine = modes_[mode].first;
  *size = sizeof(**info);
  return EFI_SUCCESS;
}

EFI_STATUS FakeGraphicsOutput::SetMode(UINT32 mode) {
  if (mode >= modes_.size()) return EFI_UNSUPPORTED;
  Select(mode);
  return EFI_SUCCESS;
}

// Checks cover the screen rectangle but not the buffer, whose size is unknown here; the caller
// must make it large enough. Rejected calls still count in bltCalls_.
EFI_STATUS FakeGraphicsOutput::Blt(Pixel* buffer, EFI_GRAPHICS_OUTPUT_BLT_OPERATION op, UINTN sx, UINTN sy, UINTN dx,
                                   UINTN dy, UINTN w, UINTN h, UINTN delta) {
  ++bltCalls_;
  const UINTN width = Width(), height = Height();
  if (w == 0 || h == 0) return EFI_INVALID_PARAMETER;
  if (op != EfiBltVideoToVideo && buffer == nullptr) return EFI_INVALID_PARAMETER;
  // Delta is the length of a buffer row in bytes: 400 with 4-byte pixels gives a stride of 100.
  // Zero means that the rows are exactly w pixels wide.
  const UINTN stride = delta == 0 ? w : delta / sizeof(Pixel);
  const bool readsScreen = op == EfiBltVideoToBltBuffer || op == EfiBltVideoToVideo;
  const bool writesScreen = op != EfiBltVideoToBltBuffer;
  // A rectangle may touch the edge: on a screen 1024 wide, sx 1000 with w 24 passes and w 25
  // fails.
  if (readsScreen && (sx + w > width || sy + h > height)) return EFI_INVALID_PARAMETER;
  if (writesScreen && (dx + w > width || dy + h > height)) return EFI_INVALID_PARAMETER;
  switch (op) {
    case EfiBltVideoFill:
      for (UINTN row = 0; row < h; ++row) std::fill_n(&frame_[(dy + row) * width + dx], w, buffer[0]);
      break;
    case EfiBltVideoToBltBuffer:
      // Screen rows step by `width` and buffer rows by `stride`; sx and sy apply to the screen
      // here, dx and dy to the buffer.
      for (UINTN row = 0; row < h; ++row)
        std::copy_n(&frame_[(sy + row) * width + sx], w, &buffer[(dy + row) * stride + dx]);
      break;
    case EfiBltBufferToVideo:
      for (UINTN row = 0; row < h; ++row)
        std::copy_n(&buffer[(sy + row) * stride + sx], w, &frame_[(dy + row) * width + dx]);
      break;
    case EfiBltVideoToVideo: {
      // The source is copied out whole first, so overlapping rectangles do not overwrite pixels
      // that are still to be read.
      std::vector<Pixel> moved(w * h);
      for (UINTN row = 0; row < h; ++row) std::copy_n(&frame_[(sy + row) * width + sx], w, &moved[row * w]);
      for (UINTN row = 0; row < h; ++row) std::copy_n(&moved[row * w], w, &frame_[(dy + row) * width + dx]);
      break;
    }
    default:
      return EFI_INVALID_PARAMETER;
  }
  // Reached after a successful copy, so the observer sees the finished frame and rejected calls
  // send no pixels.
  if (writesScreen) {
    pixelsSent_ += static_cast<UINT64>(w) * h;
    if (observer_) observer_();
  }
  return EFI_SUCCESS;
}
