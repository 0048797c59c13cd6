// Pixels at power-on: pictures, their placement and scaling, the screen's save and restore,
// the capture for the boot graphics table, the progress bar and the mode choice.

#include "engine/core/post/post_graphics.h"

#include <string.h>

#include "engine/core/hii/hii_strings.h"
#include "engine/core/image/bmp_format.h"
#include "engine/core/image/decoders.h"
#include "engine/core/post/bgrt.h"
#include "engine/core/post/post_screen.h"
#include "engine/core/post/screen_buffer.h"
#include "engine/core/util/memory.h"
#include "engine/core/util/variables.h"
#include "platform/base/owners.h"
#include "platform/runtime/services.h"
#include "platform/uefi/device_path.h"
#include "platform/uefi/firmware_volume.h"

UINT8 gNativeLogoMode = 1;
UINT8 gImageCapture = 0;
DRAWN_BOUNDS gDrawnBounds = {};
UINT64 gLogoResolutionWidth = 0;
UINT64 gLogoResolutionHeight = 0;
POST_PROGRESS_BAR gProgressBar = {};
LOGO_STATE_BLOCK gLogoState = {};

namespace {

// The monitor's EDID as the graphics driver found it active (UEFI 2.10, section 12.9.3).
struct EFI_EDID_ACTIVE_PROTOCOL {
  static constexpr EFI_GUID kGuid = {0xBD8C1056, 0x9F36, 0x44EC, {0x92, 0xA8, 0xA6, 0x33, 0x7F, 0x81, 0x79, 0x86}};
  UINT32 SizeOfEdid;
  UINT8* Edid;
};

constexpr UINTN kBmpHeaderSize = sizeof(BMP_FILE_HEADER);
constexpr UINT16 kCaptureBitsPerPixel = 24;
constexpr UINTN kMinimumCaptureSize = 4 * 1024 * 1024;
constexpr UINTN kEdidBlockSize = 128;
// EDID (VESA E-EDID): feature support bit 1 says the first detailed timing is the preferred
// one; each timing's active sizes are a low byte and the high nibble of a shared byte.
constexpr UINTN kEdidFeatureSupport = 24;
constexpr UINT8 kEdidPreferredTimingFirst = 0x02;
constexpr UINTN kEdidFirstTiming = 54;
constexpr UINTN kTimingWidthLow = 2;
constexpr UINTN kTimingWidthHigh = 4;
constexpr UINTN kTimingHeightLow = 5;
constexpr UINTN kTimingHeightHigh = 7;
constexpr UINT32 kFallbackWidth = 1024;
constexpr UINT32 kFallbackHeight = 768;
constexpr UINTN kHotKeyPlacement = 9;  // any code beyond the named ones draws at x, y

bool HaveMode() { return gGop != nullptr && gGop->Mode != nullptr && gGop->Mode->Info != nullptr; }

void Resolution(INT64* width, INT64* height) {
  *width = HaveMode() ? gGop->Mode->Info->HorizontalResolution : 0;
  *height = HaveMode() ? gGop->Mode->Info->VerticalResolution : 0;
}

EFI_STATUS DecodePicture(const void* image, UINTN size, EFI_GRAPHICS_OUTPUT_BLT_PIXEL** pixels, UINTN* width,
                         UINTN* height) {
  const auto* bytes = static_cast<const UINT8*>(image);
  UINTN pixelsSize = 0;
  if (size >= 2 && bytes[0] == 'B' && bytes[1] == 'M') {
    return DecodeBmpToBlt(image, size, pixels, &pixelsSize, height, width);
  }
  if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8) {
    return DecodeJpegToBlt(image, size, pixels, &pixelsSize, height, width);
  }
  return EFI_UNSUPPORTED;
}

// The left and top of a picture of w x h by placement code on a W x H screen.
void Place(UINTN placement, INT64 W, INT64 H, INT64 w, INT64 h, INT64 x, INT64 y, INT64* left, INT64* top) {
  switch (placement) {
    case kPlaceTopCentre:
      *left = (W - w) / 2, *top = y;
      break;
    case kPlaceTopRight:
      *left = W - w - x, *top = y;
      break;
    case kPlaceRight:
      *left = W - w - x, *top = (H - h) / 2;
      break;
    case kPlaceBottomRight:
      *left = W - w - x, *top = H - h - y;
      break;
    case kPlaceBottomCentre:
      *left = (W - w) / 2, *top = H - h - y;
      break;
    case kPlaceBottomLeft:
      *left = x, *top = H - h - y;
      break;
    case kPlaceLeft:
      *left = x, *top = (H - h) / 2;
      break;
    case kPlaceLogo:
      *left = (W - w) / 2;
      *top = w <= W * 40 / 100 && h <= H * 40 / 100 ? H * 382 / 1000 - h / 2 : (H - h) / 2;
      break;
    default:
      *left = x, *top = y;
      break;
  }
}

// The picture scaled into 40 % of the screen each way, keeping its shape; NULL when that
// leaves nothing to draw or there is no memory (then the picture is drawn as it is).
EFI_GRAPHICS_OUTPUT_BLT_PIXEL* ScaleToLogoBox(const EFI_GRAPHICS_OUTPUT_BLT_PIXEL* pixels, UINTN* width, UINTN* height,
                                              UINT64 W, UINT64 H, bool* empty) {
  const UINT64 boxWidth = W * 4 / 10;
  const UINT64 boxHeight = H * 4 / 10;
  UINT64 w = 0, h = 0;
  if (boxHeight * *width < boxWidth * *height) {
    h = boxHeight;
    w = *width * H * 4 / 10 / *height;
  } else {
    w = boxWidth;
    h = *height * W * 4 / 10 / *width;
  }
  *empty = w == 0 || h == 0;
  if (*empty) return nullptr;
  auto* scaled = PoolAllocZeroArray<EFI_GRAPHICS_OUTPUT_BLT_PIXEL>(static_cast<UINTN>(w * h));
  if (scaled == nullptr) return nullptr;
  ScaleBitmapBilinear(pixels, *width, *height, scaled, w, h);
  *width = w;
  *height = h;
  return scaled;
}

}  // namespace

bool NativeLogoModeSelected() {
  UINT8 setup[kLogoSetupSize] = {};
  UINTN size = sizeof(setup);
  if (EFI_ERROR(gRT->GetVariable(kLogoSetupName, &kLogoSetupGuid, nullptr, &size, setup))) return false;
  return size == kLogoSetupSize && setup[kLogoModeOffset] == kLogoModeNative;
}

EFI_STATUS ReadFirmwarePicture(const EFI_GUID* file, void** picture, UINTN* size) {
  *picture = nullptr;
  *size = 0;
  UINTN count = 0;
  EFI_HANDLE* handles = nullptr;
  RETURN_IF_ERROR(
      gBS->LocateHandleBuffer(ByProtocol, &EFI_FIRMWARE_VOLUME2_PROTOCOL::kGuid, nullptr, &count, &handles));
  return ReadFvRawSection(file, picture, size, count, handles);
}

EFI_STATUS GetGopResolution(UINTN* width, UINTN* height) {
  INT64 w = 0, h = 0;
  Resolution(&w, &h);
  *width = static_cast<UINTN>(w);
  *height = static_cast<UINTN>(h);
  return EFI_SUCCESS;
}

EFI_GRAPHICS_OUTPUT_BLT_PIXEL* SaveGraphicsScreen(UINTN* width, UINTN* height) {
  *width = *height = 0;
  if (gQuietBoot == 0 || !HaveMode()) return nullptr;
  UINTN w = 0, h = 0;
  IgnoreStatus(GetGopResolution(&w, &h));
  if (w == 0 || h == 0) return nullptr;
  auto* copy = PoolAllocZeroArray<EFI_GRAPHICS_OUTPUT_BLT_PIXEL>(w * h);
  if (copy == nullptr) return nullptr;
  if (EFI_ERROR(gGop->Blt(gGop, copy, EfiBltVideoToBltBuffer, 0, 0, 0, 0, w, h, 0))) {
    IgnoreStatus(FreePoolAndClear(&copy));
    return nullptr;
  }
  *width = w;
  *height = h;
  return copy;
}

void RestoreGraphicsScreen(EFI_GRAPHICS_OUTPUT_BLT_PIXEL* buffer, UINTN width, UINTN height) {
  PoolPtr<EFI_GRAPHICS_OUTPUT_BLT_PIXEL> owned(buffer);
  if (buffer != nullptr && HaveMode()) {
    if (gConsoleControl != nullptr)
      IgnoreStatus(gConsoleControl->SetMode(gConsoleControl, ConsoleControlScreenGraphics));
    UINTN w = 0, h = 0;
    IgnoreStatus(GetGopResolution(&w, &h));
    if (w != width || h != height) IgnoreStatus(SetNearestGopMode(width, height));
    IgnoreStatus(gGop->Blt(gGop, buffer, EfiBltBufferToVideo, 0, 0, 0, 0, width, height, 0));
  }
  if (gST->ConOut != nullptr && (gQuietBoot == 0 || gGop == nullptr)) {
    // The text screen is written again in full over the cleared graphics.
    if (gScreenShadow != nullptr) memset(gScreenShadow, 0, sizeof(*gScreenShadow));
    ClearGraphicsScreen();
    ClearBgrtDisplayedStatus();
    RedrawPostScreen();
  }
}

EFI_STATUS SetNearestGopMode(UINTN width, UINTN height) {
  if (gGop == nullptr || gGop->Mode == nullptr) return EFI_SUCCESS;
  UINT32 best = gGop->Mode->MaxMode;
  UINT64 bestDistance = ~UINT64{0};
  for (UINT32 mode = 0; mode < gGop->Mode->MaxMode; ++mode) {
    UINTN infoSize = 0;
    EFI_GRAPHICS_OUTPUT_MODE_INFORMATION* info = nullptr;
    if (EFI_ERROR(gGop->QueryMode(gGop, mode, &infoSize, &info)) || info == nullptr) continue;
    const UINT64 dx =
        info->HorizontalResolution > width ? info->HorizontalResolution - width : width - info->HorizontalResolution;
    const UINT64 dy =
        info->VerticalResolution > height ? info->VerticalResolution - height : height - info->VerticalResolution;
    IgnoreStatus(FreePoolAndClear(&info));
    if (dx + dy <= bestDistance) {
      bestDistance = dx + dy;
      best = mode;
    }
  }
  if (best != gGop->Mode->MaxMode) IgnoreStatus(gGop->SetMode(gGop, best));
  return EFI_SUCCESS;
}

EFI_STATUS DrawPostImage(const void* image, UINTN size, UINTN placement, INT64 x, INT64 y, BOOLEAN switchMode,
                         UINTN* width, UINTN* height) {
  *width = *height = 0;
  RefreshGopInterface();
  if (gGop == nullptr) return EFI_UNSUPPORTED;
  INT64 W = 0, H = 0;
  Resolution(&W, &H);
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL* decoded = nullptr;
  UINTN w = 0, h = 0;
  RETURN_IF_ERROR(DecodePicture(image, size, &decoded, &w, &h));
  PoolPtr<EFI_GRAPHICS_OUTPUT_BLT_PIXEL> picture(decoded);
  *width = w;
  *height = h;
  if (switchMode && (static_cast<INT64>(w) > W || static_cast<INT64>(h) > H) && gNativeLogoMode == 0) {
    IgnoreStatus(SetNearestGopMode(w, h));
    Resolution(&W, &H);
  }
  gLogoResolutionWidth = static_cast<UINT64>(W);
  gLogoResolutionHeight = static_cast<UINT64>(H);
  PoolPtr<EFI_GRAPHICS_OUTPUT_BLT_PIXEL> scaled;
  const EFI_GRAPHICS_OUTPUT_BLT_PIXEL* drawn = picture.Get();
  if (gImageCapture != 0 && gNativeLogoMode != 0) {
    bool empty = false;
    scaled.Reset(ScaleToLogoBox(picture.Get(), &w, &h, static_cast<UINT64>(W), static_cast<UINT64>(H), &empty));
    if (empty) return EFI_SUCCESS;
    if (scaled) drawn = scaled.Get();
    if (placement == kPlaceTopCentre) y = H * 382 / 1000 - static_cast<INT64>(h) / 2;
  } else if (static_cast<INT64>(w) > W || static_cast<INT64>(h) > H) {
    return EFI_SUCCESS;
  }
  DrawImageAtPlacement(drawn, placement, w, h, x, y, w);
  return EFI_SUCCESS;
}

void DrawImageAtPlacement(const EFI_GRAPHICS_OUTPUT_BLT_PIXEL* pixels, UINTN placement, UINTN width, UINTN height,
                          INT64 x, INT64 y, UINTN rowWidth) {
  INT64 W = 0, H = 0;
  Resolution(&W, &H);
  const INT64 w = static_cast<INT64>(width);
  const INT64 h = static_cast<INT64>(height);
  INT64 left = 0, top = 0;
  INT64 sourceX = 0, sourceY = 0, drawWidth = w, drawHeight = h;
  if (gLogoState.PartialDraw != 0) {
    sourceX = gLogoState.PartialX;
    sourceY = gLogoState.PartialY;
    drawWidth = gLogoState.PartialWidth;
    drawHeight = gLogoState.PartialHeight;
    if (placement == kPlaceAt) {
      left = sourceX, top = sourceY;
    } else if (placement == kPlaceLogo) {
      left = (W - w) / 2 + sourceX, top = (H - h) / 2 + sourceY;
    } else {
      Place(placement, W, H, w, h, x, y, &left, &top);
    }
  } else {
    Place(placement, W, H, w, h, x, y, &left, &top);
  }
  if (left < 0) sourceX -= left, drawWidth += left, left = 0;
  if (top < 0) sourceY -= top, drawHeight += top, top = 0;
  if (drawWidth > w - sourceX) drawWidth = w - sourceX;
  if (drawHeight > h - sourceY) drawHeight = h - sourceY;
  if (drawWidth > W - left) drawWidth = W - left;
  if (drawHeight > H - top) drawHeight = H - top;
  if (gGop == nullptr || drawWidth <= 0 || drawHeight <= 0) return;
  IgnoreStatus(gGop->Blt(gGop, const_cast<EFI_GRAPHICS_OUTPUT_BLT_PIXEL*>(pixels), EfiBltBufferToVideo,
                         static_cast<UINTN>(sourceX), static_cast<UINTN>(sourceY), static_cast<UINTN>(left),
                         static_cast<UINTN>(top), static_cast<UINTN>(drawWidth), static_cast<UINTN>(drawHeight),
                         rowWidth * sizeof(EFI_GRAPHICS_OUTPUT_BLT_PIXEL)));
  if (gImageCapture != 0) {
    WidenDrawnImageBounds(static_cast<UINT64>(left), static_cast<UINT64>(top), static_cast<UINT64>(drawWidth),
                          static_cast<UINT64>(drawHeight));
  }
}

void StartImageCapture() { gImageCapture = 1; }
void StopImageCapture() { gImageCapture = 0; }

void WidenDrawnImageBounds(UINT64 left, UINT64 top, UINT64 width, UINT64 height) {
  if (gImageCapture == 0) return;
  const DRAWN_BOUNDS added = {left, top, left + width, top + height};
  if (gImageCapture == 1) {
    gDrawnBounds = added;
  } else {
    if (added.Left < gDrawnBounds.Left) gDrawnBounds.Left = added.Left;
    if (added.Top < gDrawnBounds.Top) gDrawnBounds.Top = added.Top;
    if (added.Right > gDrawnBounds.Right) gDrawnBounds.Right = added.Right;
    if (added.Bottom > gDrawnBounds.Bottom) gDrawnBounds.Bottom = added.Bottom;
  }
  // The count stops short of wrapping, which would end the collecting.
  if (gImageCapture < 0xFF) ++gImageCapture;
}

namespace {

UINTN CaptureBufferSize(UINTN fileSize) { return fileSize > kMinimumCaptureSize ? fileSize : kMinimumCaptureSize; }

void WriteCaptureHeader(UINT8* bmp, UINTN w, UINTN h, UINT32 imageSize) {
  BMP_FILE_HEADER header = {};
  header.Magic = kBmpMagic;
  header.FileSize = static_cast<UINT32>(imageSize + kBmpHeaderSize);
  header.DataOffset = kBmpHeaderSize;
  header.InfoSize = kBmpInfoHeaderSize;
  header.Width = static_cast<UINT32>(w);
  header.Height = static_cast<UINT32>(h);
  header.Planes = 1;
  header.BitsPerPixel = kCaptureBitsPerPixel;
  header.ImageSize = imageSize;
  memcpy(bmp, &header, sizeof(header));
}

// From the bottom screen row up, each pixel as blue, green, red, each row padded to 4 bytes.
void WriteCaptureRows(UINT8* rows, const EFI_GRAPHICS_OUTPUT_BLT_PIXEL* screen, UINTN w, UINTN h) {
  const UINTN rowBytes = (w * 3 + 3) & ~UINTN{3};
  for (UINTN row = 0; row < h; ++row) {
    UINT8* out = rows + row * rowBytes;
    const EFI_GRAPHICS_OUTPUT_BLT_PIXEL* in = screen + (h - 1 - row) * w;
    for (UINTN x = 0; x < w; ++x) {
      out[x * 3] = in[x].Blue;
      out[x * 3 + 1] = in[x].Green;
      out[x * 3 + 2] = in[x].Red;
    }
  }
}

}  // namespace

// Whole pages, not the pool: the firmware hands out and takes back a pool block of megabytes
// many times slower than the same pages, and this one is at least 4 MiB.
void* AllocateCaptureBuffer(UINTN fileSize) {
  const UINTN bytes = CaptureBufferSize(fileSize);
  EFI_PHYSICAL_ADDRESS address = 0;
  if (EFI_ERROR(gBS->AllocatePages(AllocateAnyPages, EfiBootServicesData, EfiPagesFor(bytes), &address)))
    return nullptr;
  void* buffer = reinterpret_cast<void*>(static_cast<UINTN>(address));
  memset(buffer, 0, bytes);
  return buffer;
}

void FreeCaptureBuffer(void* bmp) {
  if (bmp == nullptr) return;
  UINT32 fileSize = 0;
  memcpy(&fileSize, static_cast<const UINT8*>(bmp) + offsetof(BMP_FILE_HEADER, FileSize), sizeof(fileSize));
  IgnoreStatus(gBS->FreePages(reinterpret_cast<UINTN>(bmp), EfiPagesFor(CaptureBufferSize(fileSize))));
}

void* CaptureScreenToBmp(UINTN* size) {
  *size = 0;
  if (!HaveMode() || gDrawnBounds.Right <= gDrawnBounds.Left || gDrawnBounds.Bottom <= gDrawnBounds.Top) {
    return nullptr;
  }
  const UINTN w = static_cast<UINTN>(gDrawnBounds.Right - gDrawnBounds.Left);
  const UINTN h = static_cast<UINTN>(gDrawnBounds.Bottom - gDrawnBounds.Top);
  // The size field has always been counted this way; it is never less than the padded rows.
  const UINT32 imageSize = static_cast<UINT32>((w + (w & 3)) * 3 * h);
  const UINTN fileSize = imageSize + kBmpHeaderSize;
  auto* bmp = static_cast<UINT8*>(AllocateCaptureBuffer(fileSize));
  if (bmp == nullptr) return nullptr;
  WriteCaptureHeader(bmp, w, h, imageSize);
  // The rectangle is read into the buffer's zero-filled end when it fits behind the file,
  // which spares a buffer of its own; that end is zeroed again once the rows are written.
  const UINTN total = CaptureBufferSize(fileSize);
  const UINTN captureBytes = w * h * sizeof(EFI_GRAPHICS_OUTPUT_BLT_PIXEL);
  const UINTN tail = captureBytes <= total ? (total - captureBytes) & ~UINTN{15} : 0;
  PoolPtr<EFI_GRAPHICS_OUTPUT_BLT_PIXEL> own;
  auto* screen = reinterpret_cast<EFI_GRAPHICS_OUTPUT_BLT_PIXEL*>(bmp + tail);
  if (tail < fileSize) {
    own.Reset(PoolAllocZeroArray<EFI_GRAPHICS_OUTPUT_BLT_PIXEL>(w * h));
    screen = own.Get();
  }
  if (screen == nullptr ||
      EFI_ERROR(gGop->Blt(gGop, screen, EfiBltVideoToBltBuffer, static_cast<UINTN>(gDrawnBounds.Left),
                          static_cast<UINTN>(gDrawnBounds.Top), 0, 0, w, h, 0))) {
    FreeCaptureBuffer(bmp);
    return nullptr;
  }
  WriteCaptureRows(bmp + kBmpHeaderSize, screen, w, h);
  if (!own) memset(screen, 0, captureBytes);
  *size = total;
  return bmp;
}

void BltFillRect(UINT64 x, UINT64 y, UINT64 width, UINT64 height, EFI_GRAPHICS_OUTPUT_BLT_PIXEL colour) {
  if (gQuietBoot == 0 || gGop == nullptr) return;
  IgnoreStatus(gGop->Blt(gGop, &colour, EfiBltVideoFill, 0, 0, static_cast<UINTN>(x), static_cast<UINTN>(y),
                         static_cast<UINTN>(width), static_cast<UINTN>(height), 0));
}

void DrawProgressBar() {
  POST_PROGRESS_BAR& bar = gProgressBar;
  bar.Progress += bar.Step;
  if (!bar.Drawable || bar.Progress > bar.Width) return;
  BltFillRect(bar.X, bar.Y, bar.Width, bar.Height, bar.Background);
  BltFillRect(bar.X, bar.Y, bar.Progress, bar.Height, bar.Done);
  BltFillRect(bar.X, bar.Y, bar.Width, 2, bar.Frame);
  BltFillRect(bar.X, bar.Y + bar.Height - 2, bar.Width, 2, bar.Frame);
  BltFillRect(bar.X, bar.Y, 2, bar.Height, bar.Frame);
  BltFillRect(bar.X + bar.Width - 2, bar.Y, 2, bar.Height, bar.Frame);
}

namespace {

// The preferred timing of an EDID block: the first detailed timing descriptor's size.
bool NativeResolution(const EFI_EDID_ACTIVE_PROTOCOL& edid, UINT32* width, UINT32* height) {
  if (edid.Edid == nullptr || edid.SizeOfEdid < kEdidBlockSize) return false;
  UINT8 block[kEdidBlockSize];
  memcpy(block, edid.Edid, sizeof(block));
  if ((block[kEdidFeatureSupport] & kEdidPreferredTimingFirst) == 0) return false;
  const UINT8* timing = block + kEdidFirstTiming;
  *width = timing[kTimingWidthLow] + (timing[kTimingWidthHigh] >> 4) * 256u;
  *height = timing[kTimingHeightLow] + (timing[kTimingHeightHigh] >> 4) * 256u;
  return *width != 0 && *height != 0;
}

EFI_GRAPHICS_OUTPUT_PROTOCOL* FirstScreenWithPath(EFI_HANDLE* handleOut) {
  UINTN count = 0;
  EFI_HANDLE* handles = nullptr;
  if (EFI_ERROR(gBS->LocateHandleBuffer(ByProtocol, &EFI_GRAPHICS_OUTPUT_PROTOCOL::kGuid, nullptr, &count, &handles))) {
    return nullptr;
  }
  PoolPtr<EFI_HANDLE> owned(handles);
  for (UINTN i = 0; i < count; ++i) {
    if (HandleProtocol<EFI_DEVICE_PATH_PROTOCOL>(handles[i]) == nullptr) continue;
    *handleOut = handles[i];
    return HandleProtocol<EFI_GRAPHICS_OUTPUT_PROTOCOL>(handles[i]);
  }
  return nullptr;
}

}  // namespace

void SelectGopModeFromEdid() {
  EFI_HANDLE handle = nullptr;
  EFI_GRAPHICS_OUTPUT_PROTOCOL* gop = FirstScreenWithPath(&handle);
  if (gop == nullptr || gop->Mode == nullptr) return;
  UINT32 nativeWidth = 0, nativeHeight = 0;
  bool native = false;
  if (auto* edid = HandleProtocol<EFI_EDID_ACTIVE_PROTOCOL>(handle)) {
    if (!NativeLogoModeSelected()) {
      ClearGraphicsScreen();
      return;
    }
    native = NativeResolution(*edid, &nativeWidth, &nativeHeight);
  }
  constexpr UINT32 kNone = ~UINT32{0};
  UINT32 exact = kNone, sameRatio = kNone, fallback = kNone;
  for (UINT32 mode = 0; mode < gop->Mode->MaxMode; ++mode) {
    UINTN infoSize = 0;
    EFI_GRAPHICS_OUTPUT_MODE_INFORMATION* info = nullptr;
    if (EFI_ERROR(gop->QueryMode(gop, mode, &infoSize, &info)) || info == nullptr) continue;
    const UINT64 w = info->HorizontalResolution, h = info->VerticalResolution;
    IgnoreStatus(FreePoolAndClear(&info));
    if (native && w == nativeWidth && h == nativeHeight) exact = mode;
    if (native && UINT64{nativeWidth} * h == UINT64{nativeHeight} * w) sameRatio = mode;
    if (w == kFallbackWidth && h == kFallbackHeight) fallback = mode;
  }
  const UINT32 chosen = exact != kNone ? exact : sameRatio != kNone ? sameRatio : fallback;
  if (chosen == kNone) return;
  // A mode set clears the screen, and the clear below does that for the screen in use: setting
  // its mode again would only add a mode set's time to every boot.
  if (chosen != gop->Mode->Mode || gop != gGop) IgnoreStatus(gop->SetMode(gop, chosen));
  ClearGraphicsScreen();
}

void ScaleBitmapBilinear(const EFI_GRAPHICS_OUTPUT_BLT_PIXEL* source, UINTN sourceWidth, UINTN sourceHeight,
                         EFI_GRAPHICS_OUTPUT_BLT_PIXEL* destination, UINTN destinationWidth, UINTN destinationHeight) {
  // A zero size either way has no pixels and no step.
  if (sourceWidth == 0 || sourceHeight == 0 || destinationWidth == 0 || destinationHeight == 0) return;
  const UINT64 xStep = UINT64{sourceWidth} * 256 / destinationWidth;
  const UINT64 yStep = UINT64{sourceHeight} * 256 / destinationHeight;
  for (UINTN j = 0; j < destinationHeight; ++j) {
    const UINT64 sy = j * yStep >> 8;
    const INT32 fy = static_cast<INT32>(j * yStep & 0xFF);
    const UINT64 below = sy + 1 < sourceHeight ? sy + 1 : sy;
    for (UINTN i = 0; i < destinationWidth; ++i) {
      const UINT64 sx = i * xStep >> 8;
      const INT32 fx = static_cast<INT32>(i * xStep & 0xFF);
      const UINT64 right = sx + 1 < sourceWidth ? sx + 1 : sx;
      const EFI_GRAPHICS_OUTPUT_BLT_PIXEL& p00 = source[sy * sourceWidth + sx];
      const EFI_GRAPHICS_OUTPUT_BLT_PIXEL& p10 = source[sy * sourceWidth + right];
      const EFI_GRAPHICS_OUTPUT_BLT_PIXEL& p01 = source[below * sourceWidth + sx];
      const EFI_GRAPHICS_OUTPUT_BLT_PIXEL& p11 = source[below * sourceWidth + right];
      const auto mix = [fx, fy](INT32 a, INT32 b, INT32 c, INT32 d) {
        const INT32 top = a * 256 + fx * (b - a);
        const INT32 bottom = c * 256 + fx * (d - c);
        return static_cast<UINT8>((top * 256 + (bottom - top) * fy) >> 16);
      };
      EFI_GRAPHICS_OUTPUT_BLT_PIXEL& out = destination[j * destinationWidth + i];
      out.Blue = mix(p00.Blue, p10.Blue, p01.Blue, p11.Blue);
      out.Green = mix(p00.Green, p10.Green, p01.Green, p11.Green);
      out.Red = mix(p00.Red, p10.Red, p01.Red, p11.Red);
    }
  }
}

EFI_STATUS RestorePostGraphicsMode() {
  if (!HaveMode() || gLogoResolutionWidth == 0 || gLogoResolutionHeight == 0) return EFI_NOT_STARTED;
  if (gGop->Mode->Info->HorizontalResolution == gLogoResolutionWidth &&
      gGop->Mode->Info->VerticalResolution == gLogoResolutionHeight) {
    return EFI_SUCCESS;
  }
  return SetNearestGopMode(static_cast<UINTN>(gLogoResolutionWidth), static_cast<UINTN>(gLogoResolutionHeight));
}

EFI_STATUS ShowHotKeyImage() {
  auto* hotKey = LocateProtocol<HOTKEY_IMAGE_PROTOCOL>();
  if (hotKey == nullptr) return EFI_NOT_FOUND;
  UINTN x = 0, y = 0;
  void* picture = nullptr;
  if (!EFI_ERROR(hotKey->GetImage(hotKey, &x, &y, &picture)) && picture != nullptr) {
    const auto* bytes = static_cast<const UINT8*>(picture);
    if (bytes[0] == 'B' && bytes[1] == 'M') {
      // The other driver gives no size: the file's own size field bounds the decoder.
      UINT32 fileSize = 0;
      memcpy(&fileSize, bytes + 2, sizeof(fileSize));
      UINTN width = 0, height = 0;
      IgnoreStatus(DrawPostImage(picture, fileSize, kHotKeyPlacement, static_cast<INT64>(x), static_cast<INT64>(y),
                                 FALSE, &width, &height));
    }
  }
  return hotKey->Done(hotKey);
}
