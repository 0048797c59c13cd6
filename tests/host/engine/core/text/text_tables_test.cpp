// The small tables of the text side that live code reads: weekdays, the setup hot keys, the
// area layouts and the colour scheme.

#include <gtest/gtest.h>

#include "engine/core/text/control_colors.h"
#include "engine/core/text/day_of_week.h"
#include "engine/core/text/page_area_layout.h"
#include "engine/core/text/setup_hot_keys.h"
#include "engine/forms/textui/text_block.h"
#include "platform/protocols/key_code.h"
#include "platform/runtime/services.h"
#include "tests/fake/firmware_test.h"

namespace {

// Weekdays count from Sunday as 0: 1 January 2024 is a Monday and gives 1. The cases include 29
// February in 2000, a leap year, and 1 March in 1900, which is none although it divides by 4.
TEST(DayOfWeekTest, GregorianDates) {
  struct Case {
    UINT16 year;
    UINT8 month, day, weekday;
  } cases[] = {{2024, 1, 1, 1},   {2000, 2, 29, 2}, {1970, 1, 1, 4},
               {2026, 12, 29, 2}, {1900, 3, 1, 4},  {2100, 2, 28, 0}};
  for (const Case& c : cases) {
    EFI_TIME time = {};
    time.Year = c.year;
    time.Month = c.month;
    time.Day = c.day;
    // A late hour must not push the date into the next day.
    time.Hour = 23;
    EXPECT_EQ(CalculateDayOfWeek(time), c.weekday) << c.year << "-" << int(c.month) << "-" << int(c.day);
  }
}

// The handlers below are lambdas without captures, so they count in globals.
int gF10Runs = 0;
int gF1Runs = 0;

TEST(SetupHotKeyTest, AKeyRunsItsRowsHandlerOnlyWithoutModifiers) {
  // These references point into the global table, so the handlers set here stay until the end of
  // the test puts null back.
  HOT_KEY_ENTRY& f10 = gHotKeyTable[static_cast<UINTN>(SetupHotKey::F10)];
  HOT_KEY_ENTRY& f1 = gHotKeyTable[static_cast<UINTN>(SetupHotKey::F1)];
  f10.Handler = [] { ++gF10Runs; };
  f1.Handler = [] { ++gF1Runs; };
  KEY_CODE_DATA key = {};
  key.ScanCode = scan_code::kF10;
  // The dispatcher answers FALSE even when it ran a handler, so the counters tell what happened:
  // of the three F10 presses two run it, and the one with Shift does not.
  EXPECT_FALSE(DispatchSetupHotKey(key));
  key.ShiftState = shift_state::kValid;
  EXPECT_FALSE(DispatchSetupHotKey(key)) << "a valid state with no modifier held";
  key.ShiftState = shift_state::kValid | shift_state::kLeftShift;
  EXPECT_FALSE(DispatchSetupHotKey(key));
  key = {};
  key.ScanCode = scan_code::kF11;  // whose handler does nothing
  EXPECT_FALSE(DispatchSetupHotKey(key));
  EXPECT_EQ(gF10Runs, 2);
  EXPECT_EQ(gF1Runs, 0);
  f10.Handler = nullptr;
  f1.Handler = nullptr;
}

class TextLayoutTest : public FirmwareTest {
 protected:
  // The grid and the layout pointer are globals that the test changes; they go back to the 100 x
  // 31 grid and the 80 x 24 table for the tests that follow.
  void TearDown() override {
    gTextColumns = 100;
    gTextRows = 31;
    gPageAreaLayout = gPageAreaLayout80x24;
  }
};

TEST_F(TextLayoutTest, TheGridChoosesTheLabelColumnAndTheAreaTable) {
  IgnoreStatus(InitTextBrowserLayout());
  EXPECT_EQ(gTextColumns, 100u) << "the fake console offers 100 x 31";
  EXPECT_EQ(gLabelColumn, 37u);
  EXPECT_EQ(FindPageArea(PageAreaKind::Help)->Left, 67);
  EXPECT_EQ(FindPageArea(PageAreaKind::BottomLine)->Top, 30);

  // The grid is set by hand before the second call, which then picks label column 24 and the 80 x
  // 24 table for it.
  gTextColumns = 80;
  gTextRows = 25;
  IgnoreStatus(InitTextBrowserLayout());
  EXPECT_EQ(gLabelColumn, 24u);
  EXPECT_EQ(gPageAreaLayout, gPageAreaLayout80x24);
  EXPECT_EQ(FindPageArea(PageAreaKind::Controls)->Width, 51);
}

TEST(ControlColorsTest, TheHookHandsOutTheWritableSchemeAndSkipsMissingOutputs) {
  UINT8 popupForeground = 0;
  UINT8 popupBackground = 0;
  GetPopupColors(&popupForeground, &popupBackground);
  EXPECT_EQ(popupForeground, 0x0F);
  EXPECT_EQ(popupBackground, 0x10);
  // The scheme is one shared table, so the test keeps the old popup background and writes it back
  // at the end. The changed byte must show up in the next call.
  const UINT8 saved = gControlColors[control_color::kPopupBackground];
  gControlColors[control_color::kPopupBackground] = 0x40;
  GetPopupColors(&popupForeground, &popupBackground);
  EXPECT_EQ(popupBackground, 0x40);
  gControlColors[control_color::kPopupBackground] = saved;
}

}  // namespace
