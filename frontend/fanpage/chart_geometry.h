#pragma once
// The fan page's chart coordinates: x 0 to 495 for 0 to 100 degrees C and y 0 to 246 for 100
// to 0 percent duty (y grows downwards), a point's place being the corner of its 21 x 21
// picture. Curve blocks are five temperatures then five duties (0-255). The conversions round
// as the chart's single-precision arithmetic does, so duties pass through whole percents.

#include <optional>
#include <span>

#include "platform/uefi/types.h"

inline constexpr UINT32 kChartWidth = 495;
inline constexpr UINT32 kChartHeight = 246;
inline constexpr UINTN kCurvePoints = 5;
inline constexpr UINTN kCurveValues = 2 * kCurvePoints;
// The least distance between two neighbouring hand-drawn points, in degrees.
inline constexpr INT32 kPointSpacing = 5;

// One block of fan units into a chart of the size, in place.
void FanValueToChart(UINT32 values[kCurveValues], UINT32 width, UINT32 height);
// One block of the page's chart coordinates back into fan units, in place.
void ChartToFanValue(UINT32 values[kCurveValues]);

INT32 ChartTemperature(INT32 x);
INT32 ChartPosition(INT32 temperature);
// The duty percent shown for a point at y.
INT32 ChartDutyPercent(INT32 y);

// A point of the chart as the constraints see it.
struct CHART_POINT {
  INT32 x;
  INT32 y;
  INT32 width;
  INT32 height;
  bool visible;
};

// Where a dragged middle point (1 to 3 of five) must go so that the temperatures stay in
// order and 5 degrees apart, the outer points bounding it; none when it may stay.
std::optional<INT32> ConstrainedPointX(std::span<const CHART_POINT> points, UINTN index);

// Keeps the dragged point inside the chart's height and the duties rising with the
// temperature: earlier points are pulled down to it, later ones pushed up to it, and the
// fixed (hidden) end points bound it.
void ConstrainPointY(std::span<CHART_POINT> points, UINTN index, INT32 top, INT32 bottom);
