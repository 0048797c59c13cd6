/*
 * Converts between fan units and chart pixels, and keeps a manual block within its table's limits.
 */
#include "frontend/fanpage/fan_page_logic.h"

#include <string.h>

#include "frontend/fan/fan_data.h"

void ManualPointPlaces(const FAN_CURVE_BLOCK& manual, CHART_PLACE places[kCurvePoints]) {
  for (UINTN k = 0; k < kCurvePoints; ++k) {
    const INT32 percent = static_cast<INT32>(DutyToPercent(manual.Duty[k]));
    places[k].x = static_cast<INT32>(manual.Temperature[k] * kChartWidth / 100);
    // Chart y grows downward, so more duty means a smaller y: 50 percent gives 246 - 123 = 123,
    // and 100 percent gives 0.
    places[k].y = static_cast<INT32>(kChartHeight) - percent * static_cast<INT32>(kChartHeight) / 100;
  }
}

void ConvertFanCurveToChart(FAN_CURVE& curve, UINT32 width, UINT32 height) {
  for (FAN_CURVE_BLOCK* block : {&curve.Standard, &curve.Turbo, &curve.Silent, &curve.FullSpeed, &curve.Manual}) {
    FanValueToChart(reinterpret_cast<UINT32*>(block), width, height);
  }
}

void ClampManualBlockToTable(FAN_CURVE& curve) {
  for (UINTN k = 0; k < kCurvePoints; ++k) {
    if (curve.Manual.Temperature[k] < curve.ManualLowest) curve.Manual.Temperature[k] = curve.ManualLowest;
    if (curve.Manual.Duty[k] < curve.MinimumDuty) curve.Manual.Duty[k] = curve.MinimumDuty;
  }
  // Set after the loop, so the last point ends at full duty whatever it held before.
  curve.Manual.Duty[kCurvePoints - 1] = 255;
}

bool ManualPointsChanged(const FAN_CURVE_BLOCK& saved, const INT32 live[kCurveValues]) {
  UINT32 a[kCurveValues];
  UINT32 b[kCurveValues];
  memcpy(a, &saved, sizeof(a));
  for (UINTN i = 0; i < kCurveValues; ++i) b[i] = static_cast<UINT32>(live[i]);
  // Both sides pass through the same rounding, on copies, so a move of less than one fan unit can
  // compare as unchanged.
  ChartToFanValue(a);
  ChartToFanValue(b);
  return memcmp(a, b, sizeof(a)) != 0;
}
