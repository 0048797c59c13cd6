#pragma once
// Pixels at power-on: everything the engine draws before setup goes through Blt on the
// graphics output protocol. Pictures (BMP or JPEG) are placed by a placement code, the logo
// may be scaled for the monitor's native resolution, the drawn area is captured as a BMP for
// the boot graphics table, and the screen is saved and restored around text boxes.

#include <stddef.h>

#include "platform/uefi/graphics_output.h"
#include "platform/uefi/types.h"

// Where a picture goes; x and y are offsets from the named edges.
enum PostPlacement : UINTN {
  kPlaceAt = 0,
  kPlaceTopCentre = 1,
  kPlaceTopRight = 2,
  kPlaceRight = 3,
  kPlaceBottomRight = 4,
  kPlaceBottomCentre = 5,
  kPlaceBottomLeft = 6,
  kPlaceLeft = 7,
  // Centred, a small picture a little above the middle (at 38.2 % of the height).
  kPlaceLogo = 8,
};

struct DRAWN_BOUNDS {
  UINT64 Left;
  UINT64 Top;
  UINT64 Right;
  UINT64 Bottom;
};

struct POST_PROGRESS_BAR {
  UINT64 X;
  UINT64 Y;
  UINT64 Width;
  UINT64 Height;
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL Background;
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL Frame;
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL Done;
  UINT64 Step;
  UINT64 Progress;
  BOOLEAN Drawable;
  BOOLEAN SetUp;
};

// What a UI override may read and change of the logo drawing (its SetData id 6): the
// partial-draw switch and rectangle, and copies of the quiet-boot and capture state.
#pragma pack(push, 1)
struct LOGO_STATE_BLOCK {
  UINT8 QuietBoot;
  UINT8 Reserved1;
  UINT8 PartialDraw;
  UINT8 ImageCapture;
  UINT8 Reserved2[12];
  UINT16 PartialX;
  UINT16 Reserved3;
  UINT16 PartialY;
  UINT16 Reserved4;
  UINT16 PartialWidth;
  UINT16 Reserved5;
  UINT16 PartialHeight;
  UINT16 Reserved6;
};
#pragma pack(pop)
static_assert(sizeof(LOGO_STATE_BLOCK) == 32);
static_assert(offsetof(LOGO_STATE_BLOCK, PartialX) == 16);
static_assert(offsetof(LOGO_STATE_BLOCK, PartialHeight) == 28);

extern UINT8 gNativeLogoMode;
// 0: off; otherwise 1 + the number of images drawn since collecting started.
extern UINT8 gImageCapture;
extern DRAWN_BOUNDS gDrawnBounds;
extern UINT64 gLogoResolutionWidth;
extern UINT64 gLogoResolutionHeight;
extern POST_PROGRESS_BAR gProgressBar;
extern LOGO_STATE_BLOCK gLogoState;

// "QONFYKSetup": its last byte chooses the logo screen (0 none, 1 the logo, 2 the logo at the
// monitor's native resolution, scaled, with a boot graphics table).
inline constexpr const CHAR16* kLogoSetupName = u"QONFYKSetup";
inline constexpr EFI_GUID kLogoSetupGuid = {
    0xC811FA38, 0x42C8, 0x4579, {0xA9, 0xBB, 0x60, 0xE9, 0x4E, 0xDD, 0xFB, 0x34}};
inline constexpr UINTN kLogoSetupSize = 81;
inline constexpr UINTN kLogoModeOffset = 80;
inline constexpr UINT8 kLogoModeNative = 2;
bool NativeLogoModeSelected();

// The current mode's resolution; both 0 without GOP or mode.
EFI_STATUS GetGopResolution(UINTN* width, UINTN* height);

// The whole screen in a new pool buffer, or NULL when the logo screen is not shown or there
// is no screen. RestoreGraphicsScreen takes the buffer in every case.
EFI_GRAPHICS_OUTPUT_BLT_PIXEL* SaveGraphicsScreen(UINTN* width, UINTN* height);
void RestoreGraphicsScreen(EFI_GRAPHICS_OUTPUT_BLT_PIXEL* buffer, UINTN width, UINTN height);

// Sets the mode closest to the size (sum of the two differences; the later of equals wins).
EFI_STATUS SetNearestGopMode(UINTN width, UINTN height);

// The raw section of a picture's firmware file, from any volume, as a pool buffer.
EFI_STATUS ReadFirmwarePicture(const EFI_GUID* file, void** picture, UINTN* size);

// Decodes a BMP or JPEG picture and draws it; the outputs get the picture's size.
EFI_STATUS DrawPostImage(const void* image, UINTN size, UINTN placement, INT64 x, INT64 y, BOOLEAN switchMode,
                         UINTN* width, UINTN* height);
void DrawImageAtPlacement(const EFI_GRAPHICS_OUTPUT_BLT_PIXEL* pixels, UINTN placement, UINTN width, UINTN height,
                          INT64 x, INT64 y, UINTN rowWidth);

// Collecting the rectangle that the drawn images cover.
void StartImageCapture();
void StopImageCapture();
void WidenDrawnImageBounds(UINT64 left, UINT64 top, UINT64 width, UINT64 height);

// The drawn-image rectangle as a 24-bit bottom-up BMP file in a new capture buffer of at
// least 4 MiB; NULL without GOP, memory or a rectangle.
void* CaptureScreenToBmp(UINTN* size);
// A capture buffer: max(file size, 4 MiB) zero-filled bytes in whole pages. It is given back
// by FreeCaptureBuffer, which reads the size back from the BMP header at its start.
void* AllocateCaptureBuffer(UINTN fileSize);
void FreeCaptureBuffer(void* bmp);

void BltFillRect(UINT64 x, UINT64 y, UINT64 width, UINT64 height, EFI_GRAPHICS_OUTPUT_BLT_PIXEL colour);
void DrawProgressBar();

void SelectGopModeFromEdid();
void ScaleBitmapBilinear(const EFI_GRAPHICS_OUTPUT_BLT_PIXEL* source, UINTN sourceWidth, UINTN sourceHeight,
                         EFI_GRAPHICS_OUTPUT_BLT_PIXEL* destination, UINTN destinationWidth, UINTN destinationHeight);

// Before an image starts: the screen goes back to the size the logo was drawn at, when it
// changed since. EFI_NOT_STARTED when there is nothing to restore.
EFI_STATUS RestorePostGraphicsMode();

// Another driver's picture for the hot-key line of one boot flow.
struct HOTKEY_IMAGE_PROTOCOL {
  static constexpr EFI_GUID kGuid = {0x8FE545E5, 0xDCA9, 0x4D52, {0xBF, 0xCD, 0x8F, 0x13, 0xE7, 0x17, 0x01, 0x5F}};
  EFI_STATUS(EFIAPI* Done)(HOTKEY_IMAGE_PROTOCOL* self);
  EFI_STATUS(EFIAPI* GetImage)(HOTKEY_IMAGE_PROTOCOL* self, UINTN* x, UINTN* y, void** picture);
};

// The platform's hot-key picture, drawn where its driver says.
EFI_STATUS ShowHotKeyImage();
