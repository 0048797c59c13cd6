#include "frontend/pages/panel_logic.h"

#include "string_ids.h"

std::optional<UINT16> BootEntryOfLine(std::span<const bool> disabled, UINT16 line) {
  UINTN enabledSeen = 0;
  for (UINTN entry = 0; entry < disabled.size(); ++entry) {
    if (disabled[entry]) continue;
    if (enabledSeen == line) return static_cast<UINT16>(entry);
    ++enabledSeen;
  }
  return std::nullopt;
}

namespace {

// Reading ids of the board data provider, with the label and value strings of each.
constexpr ROTATION_ENTRY kRotation[] = {
    {2, Str::MonitorCpuFrequency, Str::MonitorCpuFrequencyValue},
    {6, Str::MonitorCpuTemperature, Str::MonitorCpuTemperatureValue},
    {3, Str::MonitorApuFrequency, Str::MonitorApuFrequencyValue},
    {5, Str::MonitorCoreVoltage, Str::MonitorCoreVoltageValue},
    {4, Str::MonitorRatio, Str::MonitorRatioValue},
    {9, Str::MonitorMemoryFrequency, Str::MonitorMemoryFrequencyValue},
    {10, Str::MonitorMemoryVoltage, Str::MonitorMemoryVoltageValue},
    {12, Str::MonitorMemoryCapacity, Str::MonitorMemoryCapacityValue},
    {15, Str::MonitorVoltage12, Str::MonitorVoltage12Value},
    {14, Str::MonitorVoltage5, Str::MonitorVoltage5Value},
    {13, Str::MonitorVoltage33, Str::MonitorVoltage33Value},
};
constexpr UINT32 kRotationLength = sizeof(kRotation) / sizeof(kRotation[0]);

}  // namespace

std::span<const ROTATION_ENTRY> MonitorRotation() { return kRotation; }

CInfoRotation::Step CInfoRotation::Next() {
  Step step{false, nullptr};
  if (position_ >= kRotationLength) {
    step.redraw = true;
    position_ = 0;
  }
  step.entry = &kRotation[position_++];
  return step;
}

TOOLTIP_PLACE PlaceTooltip(INT32 x, INT32 y, INT32 screenWidth, INT32 screenHeight, bool hotKeys) {
  // The cursor picture is 32 high: the tip stands under it.
  constexpr INT32 kBelowCursor = 32;
  if (x + kTooltipWidth < screenWidth && y + kTooltipHeight + kBelowCursor < screenHeight) {
    return {true, x, y + kBelowCursor};
  }
  if (hotKeys) return {true, screenWidth - (kTooltipWidth + 10), y + kBelowCursor};
  return {false, x, y};
}
