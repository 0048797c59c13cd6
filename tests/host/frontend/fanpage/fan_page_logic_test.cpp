// The fan page's conversions between curve records and the chart.
#include "frontend/fanpage/fan_page_logic.h"

#include <gtest/gtest.h>

namespace {

// The manual block 0/51, 30/102, 45/128, 60/204, 75/255: the points stand at T * 4.95 (whole
// pixels) and 246 - percent * 2.46, with 128 shown as 50 percent.
TEST(FanPageLogic, ManualPointsStandAtTheirTemperatureAndDutyPercent) {
  const FAN_CURVE_BLOCK manual = {{0, 30, 45, 60, 75}, {51, 102, 128, 204, 255}};
  CHART_PLACE places[kCurvePoints];
  ManualPointPlaces(manual, places);
  const CHART_PLACE expected[] = {{0, 197}, {148, 148}, {222, 123}, {297, 50}, {371, 0}};
  for (UINTN k = 0; k < kCurvePoints; ++k) {
    EXPECT_EQ(places[k].x, expected[k].x) << k;
    EXPECT_EQ(places[k].y, expected[k].y) << k;
  }
}

// Apply and Undo become active only when the live points differ from the saved ones in fan
// units: a pixel that rounds to the same degree or percent is no change.
TEST(FanPageLogic, ALivePointChangesTheCurveOnlyWhenItsDegreeOrPercentChanges) {
  const FAN_CURVE_BLOCK saved = {{0, 100, 222, 300, 371}, {197, 148, 123, 50, 0}};
  struct Case {
    INT32 x2, y2;
    bool changed;
  };
  const Case cases[] = {
      {222, 123, false},                    // as saved
      {223, 123, false},                    // 222, 223 and 225 are all 45 degrees
      {225, 123, false}, {232, 123, true},  // 47 degrees
      {222, 121, true},                     // 51 percent
  };
  for (const Case& c : cases) {
    INT32 live[kCurveValues] = {0, 100, c.x2, 300, 371, 197, 148, c.y2, 50, 0};
    EXPECT_EQ(ManualPointsChanged(saved, live), c.changed) << c.x2 << "," << c.y2;
  }
}

TEST(FanPageLogic, ATableChangeRaisesTheManualCurveToTheTablesFloor) {
  FAN_CURVE curve = {};
  curve.ManualLowest = 20;
  curve.MinimumDuty = 153;
  curve.Manual = {{0, 25, 40, 60, 75}, {51, 100, 160, 200, 230}};
  ClampManualBlockToTable(curve);
  const FAN_CURVE_BLOCK expected = {{20, 25, 40, 60, 75}, {153, 153, 160, 200, 255}};
  for (UINTN k = 0; k < kCurvePoints; ++k) {
    EXPECT_EQ(curve.Manual.Temperature[k], expected.Temperature[k]) << k;
    EXPECT_EQ(curve.Manual.Duty[k], expected.Duty[k]) << k;
  }
}

// A record drawn on the chart: every block converted, the other fields kept.
TEST(FanPageLogic, TheChartRecordHasEveryBlockInChartCoordinates) {
  FAN_CURVE curve = {};
  curve.ReadingIndex = 15;
  curve.FanType = 1;
  curve.Standard = {{20, 40, 60, 80, 100}, {0, 64, 128, 191, 255}};
  curve.FullSpeed = {{0, 100, 100, 100, 100}, {255, 255, 255, 255, 255}};
  ConvertFanCurveToChart(curve);
  EXPECT_EQ(curve.ReadingIndex, 15u);
  EXPECT_EQ(curve.FanType, 1u);
  const UINT32 standardX[] = {99, 198, 297, 396, 495};
  const UINT32 standardY[] = {246, 185, 123, 62, 0};
  for (UINTN k = 0; k < kCurvePoints; ++k) {
    EXPECT_EQ(curve.Standard.Temperature[k], standardX[k]) << k;
    EXPECT_EQ(curve.Standard.Duty[k], standardY[k]) << k;
    EXPECT_EQ(curve.FullSpeed.Duty[k], 0u) << k;
  }
}

}  // namespace
