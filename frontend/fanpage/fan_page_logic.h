#pragma once
// The fan page's conversions between a fan's curve records and its chart: where the manual
// points stand, the record a chart draws, and the manual block a PWM/DC switch starts from.

#include "frontend/fanpage/chart_geometry.h"
#include "platform/protocols/fan_data.h"

struct CHART_PLACE {
  INT32 x;
  INT32 y;
};

// Where the manual block's five points stand on the chart: x = T * 495 / 100 and
// y = 246 - percent(D) * 246 / 100, in whole pixels.
void ManualPointPlaces(const FAN_CURVE_BLOCK& manual, CHART_PLACE places[kCurvePoints]);

// Every block of the record into chart coordinates, in place: the page's chart, or a chart of
// its own size (the dashboard's).
void ConvertFanCurveToChart(FAN_CURVE& curve, UINT32 width = kChartWidth, UINT32 height = kChartHeight);

// The manual block after a change of table: no temperature below the table's lowest, no duty
// below its minimum, and full duty at the last point.
void ClampManualBlockToTable(FAN_CURVE& curve);

// True when the live points (chart coordinates, x then y) differ in fan units from the saved
// manual block (chart coordinates too).
bool ManualPointsChanged(const FAN_CURVE_BLOCK& saved, const INT32 live[kCurveValues]);
