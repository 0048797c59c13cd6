/*
 * Checks how the tracker turns tablet reports into one button code per update and a position
 * inside the limits. Take feeds in a report with its arrival time, Update picks the next event and
 * ButtonEvent reads it; the position can be read straight after Take. Presses and wheel notches
 * are kept between updates, so a short click survives a late Update. The last test covers the
 * parser that makes such reports from raw bytes.
 */
#include "board/drivers/pointer_tracker.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace pointer_button;

struct Step {
  UINT8 buttons;
  INT8 wheel;
  UINT64 ms;  // when the report arrives; 0 = no report before this update
};

struct Case {
  const char* name;
  std::vector<Step> steps;
  std::vector<UINT32> events;  // one a step, after its update
};

class PointerEvents : public ::testing::TestWithParam<Case> {};

TEST_P(PointerEvents, FollowTheReports) {
  PointerTracker tracker;
  std::vector<UINT32> seen;
  for (const Step& step : GetParam().steps) {
    // A step with ms 0 skips Take but still runs Update, which shows what the tracker reports when
    // nothing new has arrived.
    if (step.ms != 0) tracker.Take({step.buttons, 0x4000, 0x4000, step.wheel}, step.ms);
    tracker.Update();
    seen.push_back(tracker.ButtonEvent());
  }
  EXPECT_EQ(seen, GetParam().events);
}

// Presses at 10 and 200 make a double click, presses at 10 and 900 two plain ones. A double click
// uses up its pair: after presses at 10 and 30, the one at 50 is kLeft again. It is also reported
// for one update even while held, whereas kLeft repeats.
INSTANTIATE_TEST_SUITE_P(
    Reports, PointerEvents,
    ::testing::Values(
        Case{"LeftLastsWhileHeld", {{1, 0, 10}, {1, 0, 0}, {1, 0, 20}, {0, 0, 30}}, {kLeft, kLeft, kLeft, kNone}},
        Case{"RightButton", {{2, 0, 10}, {0, 0, 20}}, {kRight, kNone}},
        Case{"SecondPressSoonIsADoubleClick",
             {{1, 0, 10}, {0, 0, 60}, {1, 0, 200}, {1, 0, 0}, {0, 0, 300}},
             {kLeft, kNone, kDoubleClick, kNone, kNone}},
        Case{"ADoubleClickHeldIsReportedOnce",
             {{1, 0, 10}, {0, 0, 20}, {1, 0, 30}, {1, 0, 0}, {1, 0, 0}, {0, 0, 40}, {1, 0, 900}},
             {kLeft, kNone, kDoubleClick, kNone, kNone, kNone, kLeft}},
        Case{"ThirdPressStartsAgain",
             {{1, 0, 10}, {0, 0, 20}, {1, 0, 30}, {0, 0, 40}, {1, 0, 50}},
             {kLeft, kNone, kDoubleClick, kNone, kLeft}},
        Case{"SlowSecondPressIsNone", {{1, 0, 10}, {0, 0, 20}, {1, 0, 900}}, {kLeft, kNone, kLeft}},
        // Two notches in one report come out as two events with a pause between them.
        Case{"WheelNotchesAreSeparated",
             {{0, 2, 10}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
             {kWheelUp, kNone, kWheelUp, kNone}},
        Case{"WheelDown", {{0, -1, 10}, {0, 0, 0}}, {kWheelDown, kNone}},
        Case{"WheelWhileHeldReturnsToTheButton", {{1, 1, 10}, {1, 0, 0}, {1, 0, 0}}, {kWheelUp, kLeft, kLeft}}),
    [](const auto& info) { return info.param.name; });

TEST(PointerTracker, ScalesTheAbsoluteRangeIntoTheLimits) {
  PointerTracker tracker;
  tracker.SetLimits(0, 0, 1024, 768);
  tracker.Take({0, 0x7FFF, 0, 0}, 1);
  // 0x7FFF * 1024 / 0x8000 is 1023.97, cut to 1023, so the right limit is exclusive.
  EXPECT_EQ(tracker.X(), 1023u);
  EXPECT_EQ(tracker.Y(), 0u);
  tracker.SetLimits(100, 200, 300, 400);
  tracker.Take({0, 0x4000, 0x4000, 0}, 2);
  EXPECT_EQ(tracker.X(), 200u);
  EXPECT_EQ(tracker.Y(), 300u);
  // Limits that hold no point are refused and change nothing.
  tracker.SetLimits(10, 10, 10, 20);
  // x = 0 lands on the left edge, so 100 rather than 10 shows the earlier limits still hold.
  tracker.Take({0, 0, 0, 0}, 3);
  EXPECT_EQ(tracker.X(), 100u);
}

TEST(PointerTracker, IgnoredInputKeepsThePositionAndReportsNoButton) {
  PointerTracker tracker;
  tracker.Take({1, 0x1000, 0x1000, 0}, 1);
  tracker.Update();
  const UINT32 x = tracker.X();
  tracker.SetInputMode(pointer_mode::kInputIgnored);
  // The position and wheel of this report are dropped, but its button state is still followed.
  tracker.Take({1, 0x7000, 0x7000, 3}, 2);
  tracker.Update();
  EXPECT_EQ(tracker.ButtonEvent(), kNone);
  EXPECT_EQ(tracker.X(), x);
  tracker.SetInputMode(pointer_mode::kInputActive);
  tracker.Update();
  EXPECT_EQ(tracker.ButtonEvent(), kLeft);  // the button was held before and no wheel got in
}

// Reports queue up between two updates (a page redraw takes a while): a whole click, or a
// whole second click, still comes out once.
TEST(PointerTracker, AClickBetweenTwoUpdatesIsReportedOnce) {
  PointerTracker tracker;
  tracker.Take({1, 0x4000, 0x4000, 0}, 10);
  tracker.Take({0, 0x4000, 0x4000, 0}, 20);
  tracker.Update();
  EXPECT_EQ(tracker.ButtonEvent(), kLeft);
  tracker.Update();
  EXPECT_EQ(tracker.ButtonEvent(), kNone);
  tracker.Take({1, 0x4000, 0x4000, 0}, 30);
  tracker.Take({0, 0x4000, 0x4000, 0}, 40);
  tracker.Update();
  EXPECT_EQ(tracker.ButtonEvent(), kDoubleClick);
  tracker.Update();
  EXPECT_EQ(tracker.ButtonEvent(), kNone);
}

TEST(PointerTracker, AReleaseWhileIgnoredIsNotHeldAfterwards) {
  PointerTracker tracker;
  tracker.Take({1, 0x1000, 0x1000, 0}, 1);
  tracker.Update();
  tracker.SetInputMode(pointer_mode::kInputIgnored);
  // Ignored input must still record releases; otherwise the button would look held once input is
  // active again.
  tracker.Take({0, 0x1000, 0x1000, 0}, 2);
  tracker.Update();
  EXPECT_FALSE(tracker.ButtonHeld());
  tracker.SetInputMode(pointer_mode::kInputActive);
  tracker.Update();
  EXPECT_EQ(tracker.ButtonEvent(), kNone);
}

TEST(PointerTracker, ResetForgetsButtonsAndCentres) {
  PointerTracker tracker;
  tracker.Take({1, 0, 0, 5}, 1);
  tracker.Reset();
  tracker.Update();
  EXPECT_EQ(tracker.ButtonEvent(), kNone);
  EXPECT_FALSE(tracker.ButtonHeld());
  // No limits were set, so this is the centre under the limits a tracker starts with.
  EXPECT_EQ(tracker.X(), 512u);
  EXPECT_EQ(tracker.Y(), 384u);
}

TEST(TabletReport, ParsesAndRefusesWhatNoTabletSends) {
  // Byte 0 holds the buttons, then come x and y, low byte first (0x34, 0x12 is 0x1234), then a
  // signed wheel: 0xFE is -2.
  const UINT8 full[] = {0x01, 0x34, 0x12, 0xFF, 0x7F, 0xFE};
  TabletReport report;
  ASSERT_TRUE(ParseTabletReport(full, sizeof(full), &report));
  EXPECT_EQ(report.buttons, 1);
  EXPECT_EQ(report.x, 0x1234);
  EXPECT_EQ(report.y, 0x7FFF);
  EXPECT_EQ(report.wheel, -2);
  // The wheel byte is optional: without it the wheel becomes 0, replacing the -2 of the first
  // call.
  ASSERT_TRUE(ParseTabletReport(full, 5, &report));
  EXPECT_EQ(report.wheel, 0);
  EXPECT_FALSE(ParseTabletReport(full, 4, &report));
  const UINT8 outside[] = {0, 0x00, 0x80, 0, 0};
  EXPECT_FALSE(ParseTabletReport(outside, sizeof(outside), &report));
  EXPECT_FALSE(ParseTabletReport(nullptr, 6, &report));
}

}  // namespace
