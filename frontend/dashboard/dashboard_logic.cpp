/*
 * Holds the tables and the small decisions behind the easy-mode page. The tables pair board data
 * numbers with string ids and are handed out as views of static storage, so callers may keep them.
 * Stepping, profile choice and boot filtering work from their arguments alone; the only state is
 * the position a CEasyRotation object keeps between calls.
 */
#include "frontend/dashboard/dashboard_logic.h"

#include "frontend/board/board_data.h"
#include "string_ids.h"

namespace {

constexpr UINT16 kEmptyBootEntry = 0xFFFF;
constexpr UINT8 kNoProfile = 255;

constexpr EASY_READING kReadings[] = {
    {board_item::kCpuFan, Str::EasyCpuFan, Str::EasyCpuFanValue},
    {board_item::kChassisFan1, Str::EasyChassisFan1, Str::EasyChassisFan1Value},
    {board_item::kChassisFan2, Str::EasyChassisFan2, Str::EasyChassisFan2Value},
    {board_item::kCpuCoreVoltage, Str::EasyCoreVoltage, Str::EasyCoreVoltageValue},
    {board_item::kBoardTemperature, Str::EasyBoardTemperature, Str::EasyBoardTemperatureValue},
};

constexpr EASY_LINE kCpuTemperatureLine = {board_item::kCpuTemperature, Str::EasyCpuTemperatureValue, 0};
constexpr EASY_LINE kLines[] = {
    {board_item::kBoardAndVersion, Str::EasyBoardLine, 0},
    {board_item::kProcessorName, Str::EasyProcessorLine, 0},
    {board_item::kCpuClock, Str::EasySpeedLine, Str::EasySpeedLabel},
    {board_item::kMemorySummary, Str::EasyMemoryLine, Str::EasyMemoryLabel},
    kCpuTemperatureLine,
};

constexpr EASY_FAN kFans[] = {{board_reading::kCpuFan, Str::EasyCpuFan, Str::EasyCpuFanValue},
                              {board_reading::kChassisFan1, Str::EasyChassisFan1, Str::EasyChassisFan1Value},
                              {board_reading::kChassisFan2, Str::EasyChassisFan2, Str::EasyChassisFan2Value}};

}  // namespace

std::span<const EASY_LINE> EasyInformationLines() { return kLines; }
const EASY_LINE& EasyCpuTemperatureLine() { return kCpuTemperatureLine; }
INT32 EasyCpuTemperatureReading() { return board_reading::kCpuTemperature; }
std::span<const EASY_FAN> EasyFans() { return kFans; }
// The range test holds only while the three fans' item numbers form one unbroken run.
bool IsFanReading(const EASY_READING& reading) {
  return reading.item >= board_item::kCpuFan && reading.item <= board_item::kChassisFan2;
}

UINT8 StepEasyMode(UINT8 value, UINT8 count, STEP direction, bool skipFirst) {
  if (count < 2) return 0;
  // The last mode is custom, so the presets end at count - 2. With count 5 they are 0 to 3: Next
  // from 3 or from custom 4 gives the first, Previous from 4 gives 3. With count 2 only mode 0 is
  // left and skipFirst has no effect.
  const UINT8 last = static_cast<UINT8>(count - 2);
  const UINT8 first = (skipFirst && last >= 1) ? 1 : 0;
  if (direction == STEP::Next) return (value >= last || value < first) ? first : static_cast<UINT8>(value + 1);
  return (value <= first || value > last) ? last : static_cast<UINT8>(value - 1);
}

PROFILE_CHOICES ProfileChoices(UINT8 state) {
  switch (state) {
    case 1:
      return {{Str::EasyProfile1, Str::EasyProfileDisabled, 0}, 2, 1};
    case 2:
      return {{Str::EasyProfile2, Str::EasyProfileDisabled, 0}, 2, 1};
    case 3:
      return {{Str::EasyProfile1, Str::EasyProfile2, Str::EasyProfileDisabled}, 3, 2};
    default:
      return {{Str::EasyProfileDisabled, 0, 0}, 1, 0};
  }
}

UINT8 ProfileChoiceIndex(const PROFILE_CHOICES& choices, UINT8 currentProfile) {
  // The profile number is taken as a position in the choices. In state 3, 0 and 1 stand as they
  // are, while 2 and above, 255 included, become 2, so the result stays inside the list.
  if (currentProfile == kNoProfile || currentProfile >= choices.disabledIndex) return choices.disabledIndex;
  return currentProfile;
}

std::span<const EASY_READING> EasyModeReadings() { return kReadings; }

CEasyRotation::Step CEasyRotation::Next() {
  const UINTN position = position_;
  // The position wraps before the flag is read: the fifth call hands out entry 4, moves to 0 and
  // so reports the end of the turn.
  position_ = (position_ + 1) % (sizeof(kReadings) / sizeof(kReadings[0]));
  return {&kReadings[position], position_ == 0};
}

UINTN ShownBootEntries(std::span<const UINT16> order, bool (*listed)(UINT16 option), std::span<UINT16> out) {
  UINTN count = 0;
  for (const UINT16 option : order) {
    if (count == out.size()) break;
    // Skipped options take no room in the output, so the shown ones stay contiguous; a null filter
    // drops only the empty entry.
    if (option == kEmptyBootEntry || (listed != nullptr && !listed(option))) continue;
    out[count++] = option;
  }
  return count;
}
