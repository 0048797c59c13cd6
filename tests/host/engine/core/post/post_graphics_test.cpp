// Pixels at power-on over a fake screen: where pictures land, clipping, scaling, the capture
// for the boot graphics table, the screen's save and restore, the mode choice and the
// progress bar.

#include "engine/core/post/post_graphics.h"

#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "engine/core/post/post_screen.h"
#include "engine/core/util/memory.h"
#include "platform/base/owners.h"
#include "tests/fake/firmware_test.h"
#include "tests/host/engine/core/post/fake_screen.h"

namespace {

const std::vector<std::pair<UINT32, UINT32>> k1024x768 = {{1024, 768}};

class PostGraphicsTest : public FirmwareTest {
 protected:
  void TearDown() override {
    gLogoResolutionWidth = gLogoResolutionHeight = 0;
    gImageCapture = 0;
    gNativeLogoMode = 1;
    gQuietBoot = 0;
    gDrawnBounds = {};
    gProgressBar = {};
    gLogoState = {};
  }
  // Draws a w x h gradient picture and answers where its lit pixels landed.
  std::vector<UINT32> DrawGradient(FakeScreen& screen, UINTN placement, UINT32 w, UINT32 h, INT64 x, INT64 y) {
    const auto bmp = GradientBmp(w, h);
    UINTN width = 0, height = 0;
    EXPECT_EQ(DrawPostImage(bmp.data(), bmp.size(), placement, x, y, FALSE, &width, &height), EFI_SUCCESS);
    EXPECT_EQ(width, w);
    EXPECT_EQ(height, h);
    return screen.LitBounds();
  }
};

TEST_F(PostGraphicsTest, PlacementCodesPutPicturesWhereTheyBelong) {
  struct Case {
    UINTN placement;
    UINT32 w, h;
    INT64 x, y;
    UINT32 left, top;
  } cases[] = {
      {kPlaceLogo, 300, 200, 0, 0, 362, 193},          // 768 x 382 / 1000 = 293, less half the height
      {kPlaceLogo, 500, 200, 0, 0, 262, 284},          // wider than 40 %: centred
      {kPlaceAt, 10, 10, 30, 40, 30, 40},              //
      {kPlaceTopCentre, 24, 10, 0, 7, 500, 7},         //
      {kPlaceBottomRight, 10, 10, 4, 6, 1010, 752},    //
      {kPlaceBottomCentre, 100, 19, 0, 60, 462, 689},  // the setup prompt's line
      {kPlaceLeft, 10, 8, 3, 0, 3, 380},               //
      {9, 10, 10, 5, 6, 5, 6},                         // unknown codes draw at x, y
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "placement " << c.placement << ", " << c.w << "x" << c.h);
    FakeScreen screen(k1024x768);
    screen.Install();
    const auto bounds = DrawGradient(screen, c.placement, c.w, c.h, c.x, c.y);
    EXPECT_EQ(bounds, (std::vector<UINT32>{c.left, c.top, c.left + c.w, c.top + c.h}));
  }
}

TEST_F(PostGraphicsTest, APictureOffTheLeftEdgeIsClippedOnItsLeftSide) {
  FakeScreen screen(k1024x768);
  screen.Install();
  // Placement 2 with x beyond the screen puts the left edge at 1024 - 40 - 1004 = -20.
  const auto bounds = DrawGradient(screen, kPlaceTopRight, 40, 5, 1004, 0);
  EXPECT_EQ(bounds, (std::vector<UINT32>{0, 0, 20, 5}));
  EXPECT_EQ(screen.At(0, 0).Red, 20) << "drawn from the picture's column 20";
  // A picture larger than the screen is not drawn at all.
  FakeScreen small({{64, 48}});
  small.Install();
  const auto bmp = GradientBmp(65, 10);
  UINTN w = 0, h = 0;
  EXPECT_EQ(DrawPostImage(bmp.data(), bmp.size(), kPlaceAt, 0, 0, FALSE, &w, &h), EFI_SUCCESS);
  EXPECT_EQ(small.LitBounds()[0], 64u);
}

TEST_F(PostGraphicsTest, TheNativeLogoIsScaledIntoItsBoxAndANullSizeDrawsNothing) {
  FakeScreen screen(k1024x768);
  screen.Install();
  gNativeLogoMode = 1;
  StartImageCapture();
  // 600 x 300 into a 409 x 307 box keeps its shape: 409 x 204, its middle at 38.2 % of 768.
  auto bounds = DrawGradient(screen, kPlaceTopCentre, 600, 300, 0, 0);
  EXPECT_EQ(bounds, (std::vector<UINT32>{307, 191, 716, 395}));
  // One pixel wide and very tall scales to a width of 0: nothing, and no division by it.
  screen.Fill({});
  const auto bmp = GradientBmp(1, 3000);
  UINTN w = 0, h = 0;
  EXPECT_EQ(DrawPostImage(bmp.data(), bmp.size(), kPlaceTopCentre, 0, 0, FALSE, &w, &h), EFI_SUCCESS);
  EXPECT_EQ(screen.LitBounds()[0], 1024u);
  // The scaler itself leaves a zero-sized target alone.
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL one = {1, 2, 3, 0};
  ScaleBitmapBilinear(&one, 1, 1, &one, 0, 5);
  ScaleBitmapBilinear(&one, 0, 1, &one, 1, 1);
  EXPECT_EQ(one.Red, 3);
}

TEST_F(PostGraphicsTest, BilinearScalingKeepsTheCornerAndBlendsBetweenPixels) {
  const EFI_GRAPHICS_OUTPUT_BLT_PIXEL source[4] = {{0, 0, 0, 0}, {200, 100, 40, 0}, {0, 0, 0, 0}, {200, 100, 40, 0}};
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL out[16] = {};
  ScaleBitmapBilinear(source, 2, 2, out, 4, 4);
  EXPECT_EQ(out[0].Blue, 0);
  EXPECT_EQ(out[1].Blue, 100);  // half way between the two columns
  EXPECT_EQ(out[2].Blue, 200);
  EXPECT_EQ(out[3].Blue, 200);  // the last column has no right neighbour
  EXPECT_EQ(out[1].Green, 50);
  EXPECT_EQ(out[1].Red, 20);
}

// A capture the test owns: its pages go back at the end of the scope.
struct Capture {
  UINT8* bytes;
  ~Capture() { FreeCaptureBuffer(bytes); }
  const UINT8* Get() const { return bytes; }
  explicit operator bool() const { return bytes != nullptr; }
};

TEST_F(PostGraphicsTest, TheCaptureIsABottomUpBmpOfTheDrawnRectangle) {
  FakeScreen screen(k1024x768);
  screen.Install();
  StartImageCapture();
  gNativeLogoMode = 0;
  DrawGradient(screen, kPlaceAt, 3, 2, 10, 20);
  DrawGradient(screen, kPlaceAt, 1, 1, 14, 22);  // widens the rectangle to 5 x 3
  StopImageCapture();
  UINTN size = 0;
  Capture bmp{static_cast<UINT8*>(CaptureScreenToBmp(&size))};
  ASSERT_TRUE(bmp);
  EXPECT_GE(size, 4u * 1024 * 1024);
  const UINT8* b = bmp.Get();
  const auto u32 = [b](size_t at) {
    UINT32 v;
    memcpy(&v, b + at, 4);
    return v;
  };
  EXPECT_EQ(memcmp(b, "BM", 2), 0);
  EXPECT_EQ(u32(18), 5u);
  EXPECT_EQ(u32(22), 3u);
  EXPECT_EQ(b[28], 24);
  // The size field counts (w + (w AND 3)) x 3 bytes a row, as it always has.
  EXPECT_EQ(u32(34), (5u + 1) * 3 * 3);
  EXPECT_EQ(u32(2), u32(34) + 54);
  // Rows are 16 bytes (15 and one of padding); the first stored row is the bottom one (y 22),
  // where only the 1 x 1 picture's pixel, at column 4, is lit.
  EXPECT_EQ(b[54 + 4 * 3 + 1], 0);  // green of its (0, 0)
  EXPECT_EQ(b[54 + 4 * 3], 0x80);
  EXPECT_EQ(b[54 + 0], 0);
  // The top stored row is screen row 20: the 3 x 2 picture's first row, red 0, 1, 2.
  EXPECT_EQ(b[54 + 2 * 16 + 3 * 1 + 2], 1);
  // Everything behind the file is zero, the end where the rectangle was read included.
  EXPECT_EQ(std::count(b + u32(2), b + size, 0), static_cast<std::ptrdiff_t>(size - u32(2)));

  // A 1 x 1 capture: three colour bytes and a padding byte at 54.
  gDrawnBounds = {14, 22, 15, 23};
  Capture one{static_cast<UINT8*>(CaptureScreenToBmp(&size))};
  ASSERT_TRUE(one);
  EXPECT_EQ(one.Get()[54], 0x80);
  EXPECT_EQ(one.Get()[57], 0);

  // The whole screen does not fit behind its own file, and is read into a buffer of its own.
  gDrawnBounds = {0, 0, 1024, 768};
  Capture whole{static_cast<UINT8*>(CaptureScreenToBmp(&size))};
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole.Get()[54 + (767 - 22) * 1024 * 3 + 14 * 3], 0x80);
}

TEST_F(PostGraphicsTest, TheSavedScreenComesBackAfterABox) {
  FakeScreen screen(k1024x768);
  screen.Install();
  UINTN w = 0, h = 0;
  EXPECT_EQ(SaveGraphicsScreen(&w, &h), nullptr) << "no copy while the logo screen is not shown";
  gQuietBoot = 1;
  DrawGradient(screen, kPlaceAt, 40, 30, 100, 100);
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL* saved = SaveGraphicsScreen(&w, &h);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(w, 1024u);
  screen.Fill({9, 9, 9, 0});
  RestoreGraphicsScreen(saved, w, h);
  EXPECT_EQ(screen.LitBounds(), (std::vector<UINT32>{100, 100, 140, 130}));
}

TEST_F(PostGraphicsTest, ModesAreChosenByDistanceAndByTheMonitorsNativeSize) {
  {
    // 1000 x 700 is 74 from 1024 x 768 and 74 from 960 x 720... the later of equals wins.
    FakeScreen screen({{1024, 768}, {960, 720}, {800, 600}}, 2);
    screen.Install();
    ASSERT_EQ(SetNearestGopMode(990, 722), EFI_SUCCESS);
    EXPECT_EQ(screen.CurrentMode(), 1u);
  }
  struct Case {
    std::vector<std::pair<UINT32, UINT32>> modes;
    UINT32 expected;
  } cases[] = {
      {{{1024, 768}, {1920, 1080}, {2560, 1440}}, 2},
      {{{1024, 768}, {1920, 1080}}, 1},  // the same 16:9 shape
      {{{800, 600}, {1024, 768}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.modes.size());
    FakeScreen screen(c.modes);
    screen.Install();
    screen.AddEdid(2560, 1440);
    UINT8 native[kLogoSetupSize] = {};
    native[kLogoModeOffset] = kLogoModeNative;
    ASSERT_EQ(gRT->SetVariable(kLogoSetupName, &kLogoSetupGuid, 7, sizeof(native), native), EFI_SUCCESS);
    SelectGopModeFromEdid();
    EXPECT_EQ(screen.CurrentMode(), c.expected);
  }
  {
    // Without a monitor's size the mode in use may be the one chosen: it stays, and the screen
    // is cleared all the same.
    FakeScreen screen(k1024x768);
    screen.Install();
    screen.Fill({9, 9, 9, 0});
    SelectGopModeFromEdid();
    EXPECT_EQ(screen.CurrentMode(), 0u);
    EXPECT_EQ(screen.LitBounds()[0], 1024u) << "the screen is black";
  }
}

TEST_F(PostGraphicsTest, TheProgressBarStepsWithItsFrame) {
  FakeScreen screen(k1024x768);
  screen.Install();
  gQuietBoot = 1;
  gProgressBar = {};
  gProgressBar.X = 100, gProgressBar.Y = 700, gProgressBar.Width = 100, gProgressBar.Height = 10;
  gProgressBar.Frame = {192, 192, 192, 0};
  gProgressBar.Done = {0, 200, 0, 0};
  gProgressBar.Step = 25;
  gProgressBar.SetUp = TRUE;
  DrawProgressBar();
  EXPECT_EQ(screen.LitBounds()[0], 1024u) << "not drawable before the logo screen";
  gProgressBar.Drawable = TRUE;
  DrawProgressBar();
  EXPECT_EQ(screen.At(100, 700).Red, 192);    // frame
  EXPECT_EQ(screen.At(120, 705).Green, 200);  // done: 50 pixels
  EXPECT_EQ(screen.At(160, 705).Green, 0);
  EXPECT_EQ(screen.LitBounds(), (std::vector<UINT32>{100, 700, 200, 710}));
}

// The platform driver that hands out the hot-key line's picture.
struct HotKeyImage {
  HOTKEY_IMAGE_PROTOCOL protocol{DoneCall, Get};
  std::vector<UINT8> picture;
  int done = 0;

  static EFI_STATUS EFIAPI DoneCall(HOTKEY_IMAGE_PROTOCOL* self) {
    ++reinterpret_cast<HotKeyImage*>(self)->done;
    return EFI_WARN_WRITE_FAILURE;
  }
  static EFI_STATUS EFIAPI Get(HOTKEY_IMAGE_PROTOCOL* self, UINTN* x, UINTN* y, void** picture) {
    *x = 40;
    *y = 50;
    *picture = reinterpret_cast<HotKeyImage*>(self)->picture.data();
    return EFI_SUCCESS;
  }
};

TEST_F(PostGraphicsTest, TheHotKeyPictureIsDrawnWhereItsDriverSays) {
  FakeScreen screen(k1024x768);
  screen.Install();
  EXPECT_EQ(ShowHotKeyImage(), EFI_NOT_FOUND);
  HotKeyImage driver;
  driver.picture = GradientBmp(8, 4);
  EFI_HANDLE handle = nullptr;
  ASSERT_EQ(gBS->InstallProtocolInterface(&handle, &HOTKEY_IMAGE_PROTOCOL::kGuid, EFI_NATIVE_INTERFACE, &driver),
            EFI_SUCCESS);
  // The driver's own answer comes back, after its picture is on the screen.
  EXPECT_EQ(ShowHotKeyImage(), EFI_WARN_WRITE_FAILURE);
  EXPECT_EQ(driver.done, 1);
  EXPECT_EQ(screen.LitBounds(), (std::vector<UINT32>{40, 50, 48, 54}));
  IgnoreStatus(gBS->UninstallProtocolInterface(handle, &HOTKEY_IMAGE_PROTOCOL::kGuid, &driver));
}

TEST_F(PostGraphicsTest, ALaunchGetsTheScreenSizeTheLogoWasDrawnAt) {
  FakeScreen screen({{800, 600}, {1024, 768}, {1280, 800}}, 1);
  screen.Install();
  EXPECT_EQ(RestorePostGraphicsMode(), EFI_NOT_STARTED) << "no logo drawn yet";
  DrawGradient(screen, kPlaceAt, 4, 4, 0, 0);
  ASSERT_EQ(screen.CurrentMode(), 1u);
  ASSERT_EQ(gGop->SetMode(gGop, 2), EFI_SUCCESS);  // setup chose another size
  EXPECT_EQ(RestorePostGraphicsMode(), EFI_SUCCESS);
  EXPECT_EQ(screen.CurrentMode(), 1u);
}

}  // namespace
