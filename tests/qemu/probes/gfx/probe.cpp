// The firmware half of the graphics proof: an EFI application that fills the screen with
// the ground colour, draws "Setup 123" with Cairo and FreeType from its embedded font into
// a 32-bit surface, decodes an embedded PNG with libpng and zlib and lays it over the
// ground, Blts both to the middle of the screen and tells the outcome on QEMU's debug
// console. It then holds the picture for a while, since the boot manager would
// repaint the screen as soon as we return.

#include <png.h>

#include <cstdio>
#include <memory>
#include <span>

#include "platform/hardware/hardware.h"
#include "platform/runtime/entry.h"
#include "platform/runtime/services.h"
#include "platform/uefi/graphics_output.h"
#include "tests/qemu/probes/gfx/label.h"

extern "C" const std::uint8_t gfx_probe_font[];
extern "C" const std::uint8_t gfx_probe_font_end[];
extern "C" const std::uint8_t gfx_probe_badge[];
extern "C" const std::uint8_t gfx_probe_badge_end[];

namespace {

constexpr UINT16 kDebugConsolePort = 0x402;
constexpr int kLabelWidth = 480;
constexpr int kLabelHeight = 112;
constexpr int kBadgeSize = 64;
constexpr UINTN kHoldMicroseconds = 60'000'000;
constexpr gfxprobe::LabelStyle kStyle = {0xFF101418, 0xFFF2F5F7, 64, 40, 80};

void Tell(const char* line) {
  for (const char* c = line; *c != '\0'; ++c) IoWrite8(kDebugConsolePort, static_cast<UINT8>(*c));
  IoWrite8(kDebugConsolePort, '\n');
}

EFI_GRAPHICS_OUTPUT_BLT_PIXEL Ground() {
  return {static_cast<UINT8>(kStyle.background), static_cast<UINT8>(kStyle.background >> 8),
          static_cast<UINT8>(kStyle.background >> 16), 0};
}

// Decodes the badge into pixels over the ground colour: straight alpha from the file,
// blended here, so the result is opaque and ready for Blt.
bool DecodeBadge(gfxprobe::Pixels pixels) {
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, gfx_probe_badge, gfx_probe_badge_end - gfx_probe_badge)) return false;
  if (static_cast<int>(image.width) != pixels.width || static_cast<int>(image.height) != pixels.height) {
    png_image_free(&image);
    return false;
  }
  image.format = PNG_FORMAT_BGRA;
  if (!png_image_finish_read(&image, nullptr, pixels.data, pixels.strideBytes, nullptr)) return false;
  const EFI_GRAPHICS_OUTPUT_BLT_PIXEL ground = Ground();
  auto* bytes = reinterpret_cast<std::uint8_t*>(pixels.data);
  for (int i = 0; i < pixels.width * pixels.height; ++i, bytes += 4) {
    const unsigned alpha = bytes[3];
    const auto over = [alpha](unsigned colour, unsigned under) {
      return static_cast<std::uint8_t>((colour * alpha + under * (255 - alpha) + 127) / 255);
    };
    bytes[0] = over(bytes[0], ground.Blue);
    bytes[1] = over(bytes[1], ground.Green);
    bytes[2] = over(bytes[2], ground.Red);
    bytes[3] = 0xFF;
  }
  return true;
}

EFI_STATUS Draw(EFI_GRAPHICS_OUTPUT_PROTOCOL* gop) {
  const UINTN screenWidth = gop->Mode->Info->HorizontalResolution;
  const UINTN screenHeight = gop->Mode->Info->VerticalResolution;
  if (screenWidth < kLabelWidth + 2 * kBadgeSize || screenHeight < kLabelHeight) return EFI_UNSUPPORTED;

  EFI_GRAPHICS_OUTPUT_BLT_PIXEL ground = Ground();
  RETURN_IF_ERROR(gop->Blt(gop, &ground, EfiBltVideoFill, 0, 0, 0, 0, screenWidth, screenHeight, 0));

  auto buffer = std::make_unique<std::uint32_t[]>(kLabelWidth * kLabelHeight);
  const gfxprobe::Pixels pixels = {buffer.get(), kLabelWidth, kLabelHeight, kLabelWidth * 4};
  const std::span<const std::uint8_t> font(gfx_probe_font, gfx_probe_font_end);
  const auto label = gfxprobe::DrawLabel(pixels, font, "Setup 123", kStyle);
  if (!label) {
    Tell("gfx probe: the label could not be drawn");
    return EFI_DEVICE_ERROR;
  }
  RETURN_IF_ERROR(gop->Blt(gop, reinterpret_cast<EFI_GRAPHICS_OUTPUT_BLT_PIXEL*>(buffer.get()), EfiBltBufferToVideo, 0,
                           0, (screenWidth - kLabelWidth) / 2, (screenHeight - kLabelHeight) / 2, kLabelWidth,
                           kLabelHeight, kLabelWidth * 4));

  auto badge = std::make_unique<std::uint32_t[]>(kBadgeSize * kBadgeSize);
  if (!DecodeBadge({badge.get(), kBadgeSize, kBadgeSize, kBadgeSize * 4})) {
    Tell("gfx probe: the badge could not be decoded");
    return EFI_DEVICE_ERROR;
  }
  RETURN_IF_ERROR(gop->Blt(gop, reinterpret_cast<EFI_GRAPHICS_OUTPUT_BLT_PIXEL*>(badge.get()), EfiBltBufferToVideo, 0,
                           0, (screenWidth - kLabelWidth) / 2 - kBadgeSize, (screenHeight - kBadgeSize) / 2, kBadgeSize,
                           kBadgeSize, kBadgeSize * 4));

  char line[128];
  std::snprintf(line, sizeof(line), "gfx probe: drew %d pixels (%d anti-aliased) and a %dx%d PNG on %ux%u",
                label->changedPixels, label->partialPixels, kBadgeSize, kBadgeSize, static_cast<unsigned>(screenWidth),
                static_cast<unsigned>(screenHeight));
  Tell(line);
  return EFI_SUCCESS;
}

}  // namespace

EFI_STATUS DriverMain(EFI_HANDLE imageHandle, EFI_SYSTEM_TABLE* systemTable) {
  EFI_GRAPHICS_OUTPUT_PROTOCOL* gop = LocateProtocol<EFI_GRAPHICS_OUTPUT_PROTOCOL>();
  if (gop == nullptr) {
    Tell("gfx probe: no Graphics Output");
    return EFI_UNSUPPORTED;
  }
  const EFI_STATUS status = Draw(gop);
  if (EFI_ERROR(status)) {
    Tell("gfx probe: drawing failed");
    return status;
  }
  IgnoreStatus(gBS->Stall(kHoldMicroseconds));
  return EFI_SUCCESS;
}
