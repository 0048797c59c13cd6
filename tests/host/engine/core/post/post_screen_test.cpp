// The text POST screen's message window, the console size it adapts to, and the boot
// graphics table that the OS reads.

#include "engine/core/post/post_screen.h"

#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "engine/core/entry/post_status.h"
#include "engine/core/hii/hii_strings.h"
#include "engine/core/post/bgrt.h"
#include "engine/core/post/post_flow.h"
#include "engine/core/post/post_graphics.h"
#include "engine/core/post/screen_buffer.h"
#include "engine/core/util/format.h"
#include "engine/core/util/memory.h"
#include "platform/runtime/services.h"
#include "tests/fake/firmware_test.h"
#include "tests/host/engine/core/hii/language_list.h"
#include "tests/host/engine/core/post/fake_screen.h"
#include "tests/host/engine/core/post/recording_acpi.h"

namespace {

class PostScreenTest : public FirmwareTest {
 protected:
  void SetUp() override {
    gHiiFont = nullptr;
    gTextColumns = 100;
    gTextRows = 31;
    ASSERT_EQ(AllocScreenBuffers(), EFI_SUCCESS);
    ResetMessageWindow();
  }
  void TearDown() override {
    FreeScreenBuffers();
    FreeGlyphWidthCache();
    gHiiFont = nullptr;
    gMessageWindow = {};
    gTextColumns = 100;
    gTextRows = 31;
  }
  std::u16string Row(UINTN row, UINTN count) const {
    return std::u16string(&gScreenBuffer->Characters[row * gTextColumns], count);
  }
};

TEST_F(PostScreenTest, TheWindowScrollsSoTheLastMessageStaysOnTheBottomRow) {
  ASSERT_EQ(gST->ConOut->SetMode(gST->ConOut, 2), EFI_SUCCESS);
  PlaceMessageWindow(5);
  EXPECT_EQ(gMessageWindow.Bottom, 24u);
  for (int i = 0; i < 30; ++i) {
    CHAR16 line[16] = {};
    line[0] = u'M';
    line[1] = static_cast<CHAR16>(u'A' + i);
    ASSERT_EQ(PrintPostTextBody(line, PostTextMode::Window), EFI_SUCCESS);
  }
  EXPECT_EQ(Row(24, 2), std::u16string(u"M") + static_cast<char16_t>(u'A' + 29));
  EXPECT_EQ(Row(23, 2), std::u16string(u"M") + static_cast<char16_t>(u'A' + 28));
  EXPECT_EQ(Row(5, 2), std::u16string(u"M") + static_cast<char16_t>(u'A' + 10)) << "the oldest scrolled away";
  EXPECT_EQ(Row(4, 2), u"  ") << "nothing above the window";
  EXPECT_EQ(firmware_.ConOut().RowText(24), "M^");
}

TEST_F(PostScreenTest, LinesBeforeTheWindowIsPlacedMoveBelowThePicture) {
  ASSERT_EQ(PrintPostTextBody(u"first\r\nsecond", PostTextMode::Window), EFI_SUCCESS);
  EXPECT_EQ(Row(0, 5), u"first");
  EXPECT_EQ(gMessageWindow.CursorRow, 2u);
  // A picture 100 pixels high leaves 6 rows.
  PlaceMessageWindow((100 + 18) / 19);
  EXPECT_EQ(Row(6, 5), u"first");
  EXPECT_EQ(Row(7, 6), u"second");
  EXPECT_EQ(Row(0, 5), u"     ");
  EXPECT_EQ(gMessageWindow.CursorRow, 8u);
}

TEST_F(PostScreenTest, ASmallerConsoleReflowsTheRowsWritten) {
  ASSERT_EQ(PrintPostTextBody(u"one\r\ntwo", PostTextMode::Window), EFI_SUCCESS);
  ReflowScreenBuffer(80);
  gTextColumns = 80;
  gTextRows = 25;
  EXPECT_EQ(Row(0, 3), u"one");
  EXPECT_EQ(Row(1, 3), u"two");
  PlaceMessageWindow(0);
  EXPECT_EQ(gMessageWindow.Bottom, 24u);
  EXPECT_EQ(gMessageWindow.Right, 80u);
}

UINT8 Sum(const std::vector<UINT8>& bytes) {
  UINT8 sum = 0;
  for (UINT8 b : bytes) sum = static_cast<UINT8>(sum + b);
  return sum;
}

TEST_F(PostScreenTest, TheBootLogoTableStaysValidWhenInvalidatedTwiceAndIsForgottenWhenRemoved) {
  RecordingAcpi acpi;
  acpi.protocol.InstallAcpiTable = RecordingAcpi::Install;
  acpi.protocol.UninstallAcpiTable = RecordingAcpi::Uninstall;
  EFI_HANDLE handle = nullptr;
  ASSERT_EQ(
      gBS->InstallProtocolInterface(&handle, &EFI_ACPI_TABLE_PROTOCOL::kGuid, EFI_NATIVE_INTERFACE, &acpi.protocol),
      EFI_SUCCESS);
  void* image = AllocateCaptureBuffer(64);
  ASSERT_EQ(InstallBgrtTable(image, 362, 193), EFI_SUCCESS);
  ASSERT_EQ(acpi.installed.size(), 1u);
  const auto& first = acpi.installed[0];
  ASSERT_EQ(first.size(), 56u);
  EXPECT_EQ(memcmp(first.data(), "BGRT", 4), 0);
  EXPECT_EQ(memcmp(&first[10], "VELDOR", 6), 0);
  EXPECT_EQ(first[38], kBgrtDisplayed);
  EXPECT_EQ(Sum(first), 0);
  UINT32 x = 0;
  memcpy(&x, &first[48], 4);
  EXPECT_EQ(x, 362u);

  ASSERT_EQ(gBootLogoStatus.InvalidateBootLogo(), EFI_SUCCESS);
  ASSERT_EQ(gBootLogoStatus.InvalidateBootLogo(), EFI_SUCCESS);
  ASSERT_EQ(acpi.installed.size(), 3u);
  for (size_t i = 1; i < acpi.installed.size(); ++i) {
    EXPECT_EQ(acpi.installed[i][38], 0);
    EXPECT_EQ(Sum(acpi.installed[i]), 0);
  }

  RemoveBgrtTable();
  EXPECT_EQ(gBgrt, nullptr);
  EXPECT_EQ(acpi.liveKey, 0u);
  ClearBgrtDisplayedStatus();  // writes through nothing
  EXPECT_EQ(acpi.installed.size(), 3u);
  IgnoreStatus(gBS->UninstallProtocolInterface(handle, &EFI_ACPI_TABLE_PROTOCOL::kGuid, &acpi.protocol));
}

// Another driver's console control that counts the switches to text.
struct CountingConsoleControl {
  CONSOLE_CONTROL_PROTOCOL protocol{};
  int textSwitches = 0;
  static EFI_STATUS EFIAPI SetMode(CONSOLE_CONTROL_PROTOCOL* self, CONSOLE_CONTROL_SCREEN_MODE mode) {
    if (mode == ConsoleControlScreenText) ++reinterpret_cast<CountingConsoleControl*>(self)->textSwitches;
    return EFI_SUCCESS;
  }
};

TEST_F(PostScreenTest, ConsolesAreTakenAsTheyArriveUntilSetupOrBootBegins) {
  ASSERT_EQ(RegisterConsoleNotifications(), EFI_SUCCESS);
  CountingConsoleControl control;
  control.protocol.SetMode = CountingConsoleControl::SetMode;
  EFI_HANDLE controlHandle = nullptr;
  EFI_HANDLE console = nullptr;
  ASSERT_EQ(gBS->InstallProtocolInterface(&controlHandle, &CONSOLE_CONTROL_PROTOCOL::kGuid, EFI_NATIVE_INTERFACE,
                                          &control.protocol),
            EFI_SUCCESS);
  ASSERT_EQ(
      gBS->InstallProtocolInterface(&console, &EFI_SIMPLE_TEXT_INPUT_PROTOCOL::kGuid, EFI_NATIVE_INTERFACE, gST->ConIn),
      EFI_SUCCESS);
  ASSERT_EQ(gBS->InstallProtocolInterface(&console, &EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL::kGuid, EFI_NATIVE_INTERFACE,
                                          gST->ConOut),
            EFI_SUCCESS);
  EXPECT_EQ(gConsolePresent, console_bit::kConsoleControl | console_bit::kTextInput | console_bit::kTextOutput);
  EXPECT_FALSE(gPostScreenReady) << "the screen waits for graphics output";

  // The power-on flow sets the screen up itself; the console control that came is used.
  InitPostScreen();
  EXPECT_EQ(gConsoleControl, &control.protocol);
  EXPECT_GE(control.textSwitches, 1) << "the text POST screen switches the console to text";

  // Once setup has begun a new console is not taken.
  gPostStatus = kPostStatusSetup;
  {
    FakeScreen screen({{1024, 768}});
    screen.Install();
    EXPECT_EQ(gConsolePresent & console_bit::kGraphicsOutput, 0u);
  }

  CloseConsoleNotifications();
  IgnoreStatus(gBS->UninstallProtocolInterface(controlHandle, &CONSOLE_CONTROL_PROTOCOL::kGuid, &control.protocol));
  IgnoreStatus(gBS->UninstallProtocolInterface(console, &EFI_SIMPLE_TEXT_INPUT_PROTOCOL::kGuid, gST->ConIn));
  IgnoreStatus(gBS->UninstallProtocolInterface(console, &EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL::kGuid, gST->ConOut));
  FreeLoadedLanguages();
  gPostStatus = kPostStatusStart;
  gPostScreenReady = FALSE;
}

}  // namespace
