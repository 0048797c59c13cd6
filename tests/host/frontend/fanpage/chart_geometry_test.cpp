#include "frontend/fanpage/chart_geometry.h"

#include <gtest/gtest.h>

#include <array>

namespace {

TEST(ChartGeometry, CurveBlocksRoundTripThroughWholePercents) {
  // 45 degrees lands at x 223 (222.75 rounded); a duty of 128 is 50 % and y 123.
  UINT32 values[kCurveValues] = {0, 45, 60, 75, 100, 51, 128, 200, 255, 0};
  FanValueToChart(values, kChartWidth, kChartHeight);
  const UINT32 chart[kCurveValues] = {0, 223, 297, 371, 495, 197, 123, 54, 0, 246};
  for (UINTN i = 0; i < kCurveValues; ++i) EXPECT_EQ(values[i], chart[i]) << i;
  ChartToFanValue(values);
  // Duties come back through whole percents: 51 is 20 %, 200 is 78 % (199).
  const UINT32 back[kCurveValues] = {0, 45, 60, 75, 100, 51, 128, 199, 255, 0};
  for (UINTN i = 0; i < kCurveValues; ++i) EXPECT_EQ(values[i], back[i]) << i;
}

TEST(ChartGeometry, MiniChartScalesToItsOwnSize) {
  UINT32 values[kCurveValues] = {0, 50, 100, 100, 100, 0, 128, 255, 255, 255};
  FanValueToChart(values, 236, 143);
  EXPECT_EQ(values[1], 118u);
  EXPECT_EQ(values[2], 236u);
  EXPECT_EQ(values[5], 143u);
  EXPECT_EQ(values[6], 72u);  // 50 %: 143 - 71.5 rounds up
  EXPECT_EQ(values[7], 0u);
}

TEST(ChartGeometry, TooltipFiguresOfAPoint) {
  EXPECT_EQ(ChartTemperature(222), 45);
  EXPECT_EQ(ChartTemperature(223), 45);
  EXPECT_EQ(ChartDutyPercent(123), 50);
  EXPECT_EQ(ChartPosition(35), 173);
}

std::array<CHART_POINT, 5> Points(std::array<INT32, 5> x, std::array<INT32, 5> y = {246, 200, 150, 100, 0}) {
  std::array<CHART_POINT, 5> points{};
  for (UINTN i = 0; i < 5; ++i) points[i] = {x[i], y[i], 21, 21, i >= 1 && i <= 3};
  return points;
}

TEST(ChartGeometry, DraggedPointKeepsItsTemperatureBetweenItsNeighbours) {
  struct Case {
    UINTN index;
    INT32 x;
    std::optional<INT32> expected;
  };
  const Case cases[] = {
      {1, 290, 173},           // past point 2: 5 degrees before it (temp(200) = 40)
      {1, 170, std::nullopt},  // temp(191) = 39 is below 40: it stays
      {1, -10, 0},             // left of the fixed first point: at it
      {2, 90, 124},            // onto point 1 (temp 20): 5 degrees after it
      {2, 290, 277},           // onto point 3 (temp 61): 5 degrees before it
      {3, 520, 495},           // right of the fixed last point: at it
      {3, 210, 223},           // onto point 2 (temp 40): 5 degrees after it
      {3, 400, std::nullopt},
      {0, 50, std::nullopt},  // the end points are never dragged
  };
  for (const Case& c : cases) {
    auto points = Points({0, 100, 200, 300, 495});
    points[c.index].x = c.x;
    EXPECT_EQ(ConstrainedPointX(points, c.index), c.expected) << c.index << " at " << c.x;
  }
}

TEST(ChartGeometry, DutiesNeverFallAsTheTemperatureRises) {
  // Point 2 dragged up above point 3 pushes point 3 up with it.
  auto up = Points({0, 100, 200, 300, 495});
  up[2].y = 60;
  ConstrainPointY(up, 2, 0, 266);
  EXPECT_EQ(up[2].y, 60);
  EXPECT_EQ(up[3].y, 60);
  EXPECT_EQ(up[1].y, 200);
  // Dragged down below point 1, it pulls point 1 down.
  auto down = Points({0, 100, 200, 300, 495});
  down[2].y = 220;
  ConstrainPointY(down, 2, 0, 266);
  EXPECT_EQ(down[1].y, 220);
  EXPECT_EQ(down[3].y, 100);
  // Never below the fixed first point's duty nor above the last one's.
  auto low = Points({0, 100, 200, 300, 495}, {230, 200, 150, 100, 20});
  low[1].y = 240;
  ConstrainPointY(low, 1, 0, 266);
  EXPECT_EQ(low[1].y, 230);
  auto high = Points({0, 100, 200, 300, 495}, {230, 200, 150, 100, 20});
  high[3].y = 5;
  ConstrainPointY(high, 3, 0, 266);
  EXPECT_EQ(high[3].y, 20);
  // The chart's bottom: a 21-pixel point stops at 245 of 266.
  auto bottom = Points({0, 100, 200, 300, 495}, {266, 200, 150, 100, 0});
  bottom[1].y = 300;
  ConstrainPointY(bottom, 1, 0, 266);
  EXPECT_EQ(bottom[1].y, 245);
}

}  // namespace
