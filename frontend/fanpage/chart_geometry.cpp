/*
 * Translates curve blocks between fan units and chart pixels and works out where a dragged point
 * has to go to keep the curve in order. The conversions share one rounding helper, and the
 * constraint functions work on plain copies of the points, so the caller writes the corrected
 * places back to its nodes.
 */
#include "frontend/fanpage/chart_geometry.h"

namespace {

// To the nearest whole number, halves away from zero.
INT32 Round(float value) {
  const float half = value < 0 ? -0.5f : 0.5f;
  return static_cast<INT32>(value + half);  // NOLINT(bugprone-incorrect-roundings): the sign is handled
}

}  // namespace

void FanValueToChart(UINT32 values[kCurveValues], UINT32 width, UINT32 height) {
  const float w = static_cast<float>(width);
  const float h = static_cast<float>(height);
  for (UINTN i = 0; i < kCurvePoints; ++i) {
    values[i] = static_cast<UINT32>(Round(w * static_cast<float>(values[i]) / 100.0f));
  }
  for (UINTN i = kCurvePoints; i < kCurveValues; ++i) {
    // The duty becomes a whole percent before it becomes a height: 128 gives 50 percent and y 123
    // on the 246-high chart. ChartToFanValue turns 123 back into 128, but 100 becomes 39 percent,
    // y 150, and returns as 99.
    const INT32 percent = Round(static_cast<float>(values[i]) * 100.0f / 255.0f);
    values[i] = static_cast<UINT32>(Round(h - static_cast<float>(percent) * h / 100.0f));
  }
}

void ChartToFanValue(UINT32 values[kCurveValues]) {
  for (UINTN i = 0; i < kCurvePoints; ++i) {
    values[i] = static_cast<UINT32>(ChartTemperature(static_cast<INT32>(values[i])));
  }
  for (UINTN i = kCurvePoints; i < kCurveValues; ++i) {
    const INT32 percent = ChartDutyPercent(static_cast<INT32>(values[i]));
    values[i] = static_cast<UINT32>(Round(static_cast<float>(percent) * 255.0f / 100.0f));
  }
}

INT32 ChartTemperature(INT32 x) { return Round(static_cast<float>(x) * 100.0f / kChartWidth); }
INT32 ChartPosition(INT32 temperature) { return Round(static_cast<float>(temperature) * kChartWidth / 100.0f); }
INT32 ChartDutyPercent(INT32 y) {
  return Round(static_cast<float>(static_cast<INT32>(kChartHeight) - y) * 100.0f / kChartHeight);
}

std::optional<INT32> ConstrainedPointX(std::span<const CHART_POINT> points, UINTN index) {
  if (index == 0 || index + 1 >= points.size() || index > 3 || !points[index].visible) return std::nullopt;
  const CHART_POINT& q = points[index];
  const CHART_POINT& left = points[index - 1];
  const CHART_POINT& right = points[index + 1];
  const INT32 t = ChartTemperature(q.x);
  const INT32 tEnd = ChartTemperature(q.x + q.width);
  std::optional<INT32> temperature;
  // The first movable point may reach the fixed first point, the last one the fixed last
  // point; between movable points the spacing holds.
  if (index == 1 && q.x < left.x) {
    temperature = ChartTemperature(left.x);
  } else if (index > 1 && t <= ChartTemperature(left.x + left.width)) {
    // The test measures from the left picture's right edge, the target from its corner. With the
    // left point at x 198 (40 degrees, edge at 44), a point dragged to 215 (43 degrees) is sent to
    // 45 degrees, x 223.
    temperature = ChartTemperature(left.x) + kPointSpacing;
  } else if (index < 3 && ChartTemperature(right.x) <= tEnd) {
    temperature = ChartTemperature(right.x) - kPointSpacing;
  } else if (index == 3 && right.x < q.x) {
    temperature = ChartTemperature(right.x);
  }
  if (!temperature) return std::nullopt;
  return ChartPosition(*temperature);
}

void ConstrainPointY(std::span<CHART_POINT> points, UINTN index, INT32 top, INT32 bottom) {
  if (index >= points.size()) return;
  CHART_POINT& q = points[index];
  if (q.y > bottom - q.height) {
    q.y = bottom - q.height;
  } else if (q.y < top) {
    q.y = top;
  }
  if (index > 0) {
    // A middle point never drops below the fixed first point's duty.
    if (!points[0].visible && points[0].y < q.y) q.y = points[0].y;
    // Stopping at the first point already in order relies on those further out being in order too.
    // With y values 150, 100 and 50 for points 1 to 3, dragging point 2 down to 170 moves point 1
    // to 170 and leaves point 3.
    for (UINTN j = index; j-- > 0 && points[j].visible;) {
      if (points[j].y >= q.y) break;
      points[j].y = q.y;
    }
  }
  if (index + 1 < points.size()) {
    const CHART_POINT& last = points[points.size() - 1];
    // Nor rises above the fixed last point's.
    if (!last.visible && q.y < last.y) q.y = last.y;
    for (UINTN j = index + 1; j < points.size() && points[j].visible; ++j) {
      if (q.y >= points[j].y) break;
      points[j].y = q.y;
    }
  }
}
