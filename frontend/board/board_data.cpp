#include "frontend/board/board_data.h"

#include <string.h>

#include "engine/core/post/post_variables.h"
#include "engine/core/setup/setup_services.h"
#include "engine/core/util/format.h"
#include "engine/core/util/memory.h"
#include "engine/core/util/strings.h"
#include "engine/core/values/value_cache.h"
#include "frontend/board/cache_buffer.h"
#include "frontend/board/oc_readouts.h"
#include "frontend/board/storage_lines.h"
#include "frontend/fan/fan_data.h"
#include "platform/hardware/hardware.h"
#include "platform/runtime/services.h"

BOARD_CALLBACK_PROTOCOL* gBoardCallback = nullptr;

namespace {

constexpr char kBoardName[] = "MORVA Q110-K";
constexpr char kVersionMajor[] = "40";
constexpr char kVersionMinor[] = "08";
constexpr UINTN kSetupFlagByte = 440;
// A processor name this long is broken at its last space within this many characters.
constexpr UINTN kProcessorLineChars = 38;
constexpr UINT8 kDimmSlots = 4;
constexpr CHAR16 kDimmSlotNames[kDimmSlots][8] = {u"DIMM_A1", u"DIMM_A2", u"DIMM_B1", u"DIMM_B2"};

SETUP_SERVICES_PROTOCOL* gHeldSetupServices = nullptr;

BOOLEAN NoToolButton() { return FALSE; }
UINT64 NoToolAction() { return 0; }

UINT64 Reading(INT32 index) {
  UINT64 value = 0;
  IgnoreStatus(ReadHardwareMonitorValue(index, &value));
  return value;
}

INT64 SignedReading(INT32 index) { return static_cast<INT64>(Reading(index)); }

UINT64 FromSensor(INT32 (*EFIAPI read)(UINT32), UINT32 sensor) {
  // Sensor answers are signed 32-bit values, widened with their sign.
  return static_cast<UINT64>(static_cast<INT64>(read(sensor)));
}

void Append(CHAR16* text, const CHAR16* format, ...) {
  const UINTN used = StringLength(text);
  if (used + 1 >= kBoardTextChars) return;
  va_list arguments;
  va_start(arguments, format);
  FormatStringV(text + used, kBoardTextChars - used, format, arguments);
  va_end(arguments);
}

void AppendVolts(CHAR16* text, INT64 millivolts) { Append(text, u"%d.%03d V", millivolts / 1000, millivolts % 1000); }

bool Outside(INT64 value, INT64 low, INT64 high) { return value < low || value > high; }

void FormatRatio(CHAR16* text, UINT64 thousandths) {
  UINT64 fraction = thousandths % 1000;
  if (fraction == 0) {
    Append(text, u"%dx", thousandths / 1000);
    return;
  }
  UINT64 digits = 3;
  while (fraction % 10 == 0) {
    fraction /= 10;
    --digits;
  }
  Append(text, u"%d.%0*dx", thousandths / 1000, digits, fraction);
}

void FormatProcessorName(CHAR16* text) {
  auto* info = LocateProtocol<BOARD_INFO_PROTOCOL>();
  BOARD_INFO_RECORD* record = nullptr;
  if (info == nullptr || EFI_ERROR(info->GetRecord(info, 0, &record)) || record == nullptr ||
      record->ProcessorName == nullptr) {
    Append(text, u" ");
    return;
  }
  Append(text, u"%a", record->ProcessorName);
  if (StringLength(text) < kProcessorLineChars) return;
  for (UINTN i = kProcessorLineChars; i-- > 0;) {
    if (text[i] == u' ') {
      text[i] = u'\n';
      return;
    }
  }
}

// (L + 1) x 100 RPM, where L is the fan's low-limit byte of "Aerix"; L = 0 means no limit.
void FormatFanSpeed(CHAR16* text, INT32 reading, UINTN fan, const UINT8* fanSettings, UINT64* value) {
  const UINT64 rpm = Reading(reading);
  if (value != nullptr) *value = rpm;
  if (rpm == 0) {
    Append(text, u"%sN/A", kLabelColour);
    return;
  }
  const UINT8 limit = fanSettings[aerix::kBytesPerFan * fan + aerix::kLowSpeedLimit];
  if (limit != 0 && rpm <= (limit + 1u) * 100u) Append(text, u"%s", kWarningColour);
  Append(text, u"%d RPM", rpm);
}

bool BuildItem(INT32 item, CHAR16* text, const UINT8* fanSettings, UINT64* value) {
  using namespace board_item;
  switch (item) {
    case kBoardAndVersion:
      Append(text, u"%a    BIOS Ver. %a%a", kBoardName, kVersionMajor, kVersionMinor);
      break;
    case kProcessorName:
      FormatProcessorName(text);
      break;
    case kCpuClock:
      Append(text, u"%d MHz", Reading(board_reading::kCpuClock));
      break;
    case kReferenceClock: {
      const UINT64 tenths = Reading(board_reading::kReferenceClock);
      Append(text, u"%d.%d MHz", tenths / 10, tenths % 10);
      break;
    }
    case kCpuRatio:
      FormatRatio(text, Reading(board_reading::kCpuRatio));
      break;
    case kCpuCoreVoltage: {
      const INT64 mv = SignedReading(board_reading::kCpuCoreVoltage);
      if (mv > 1630) Append(text, u"%s", kWarningColour);
      AppendVolts(text, mv);
      break;
    }
    case kCpuTemperature:
    case kBoardTemperature: {
      const bool cpu = item == kCpuTemperature;
      const INT64 degrees = SignedReading(cpu ? board_reading::kCpuTemperature : board_reading::kBoardTemperature);
      if (degrees >= (cpu ? 85 : 60)) Append(text, u"%s", kWarningColour);
      Append(text, u"%d\u00B0C", degrees);
      break;
    }
    case kMemorySummary:
      Append(text, u"%d MB (DDR4 %dMHz)", Reading(board_reading::kMemorySize), Reading(board_reading::kMemoryClock));
      break;
    case kMemoryClock:
      Append(text, u"%d MHz", Reading(board_reading::kMemoryClock));
      break;
    case kMemoryVoltage: {
      const INT64 mv = SignedReading(board_reading::kMemoryVoltage);
      if (mv > 2000) Append(text, u"%s", kWarningColour);
      AppendVolts(text, mv);
      break;
    }
    case kNoVoltage:
      AppendVolts(text, 0);
      break;
    case kMemorySize:
      Append(text, u"%d MB", Reading(board_reading::kMemorySize));
      break;
    case kRail3V3:
    case kRail5V:
    case kRail12V: {
      struct Rail {
        INT32 reading;
        INT64 low, high;
      };
      static constexpr Rail kRails[] = {{board_reading::kRail3V3, 2970, 3630},
                                        {board_reading::kRail5V, 4500, 5500},
                                        {board_reading::kRail12V, 10800, 13200}};
      const Rail& rail = kRails[item - kRail3V3];
      const INT64 mv = SignedReading(rail.reading);
      if (Outside(mv, rail.low, rail.high)) Append(text, u"%s", kWarningColour);
      AppendVolts(text, mv);
      break;
    }
    case kCpuFan:
    case kChassisFan1:
    case kChassisFan2:
      FormatFanSpeed(text, board_reading::kCpuFan + (item - kCpuFan), static_cast<UINTN>(item - kCpuFan), fanSettings,
                     value);
      break;
    case kEmptyFanPosition:
      FormatFanSpeed(text, board_reading::kEmptyFanPosition, 0, fanSettings, value);
      break;
    default:
      return false;
  }
  return true;
}

UINT8* SetupBuffer(UINTN needed) { return GetCacheBuffer(u"Setup", kSetupVariableGuid, needed); }

}  // namespace

BoardDataProvider gBoardDataProvider = {5,
                                        3,
                                        3,
                                        ReadHardwareMonitorValue,
                                        kFanCount,
                                        kDimmSlots,
                                        GetMemorySlotInfo,
                                        FillMainInfoStrings,
                                        3,
                                        GetBoardSetupByte,
                                        SetBoardSetupByte,
                                        kStorageLineCount,
                                        GetPlatformDataRecord,
                                        0,
                                        NoToolButton,
                                        NoToolAction,
                                        GetOcReadoutKind,
                                        GetOcReadoutText};

EFI_STATUS NewBoardText(CHAR16** text) {
  IgnoreStatus(FreePoolAndClear(text));
  *text = PoolAllocZeroArray<CHAR16>(kBoardTextChars);
  return *text != nullptr ? EFI_SUCCESS : EFI_OUT_OF_RESOURCES;
}

EFI_STATUS ReadHardwareMonitorValue(INT32 index, UINT64* value) {
  *value = 0;
  using namespace board_reading;
  if (index == kCpuClock || index == kReferenceClock || index == kCpuRatio || index == kMemoryClock ||
      index == kMemorySize) {
    auto* clocks = LocateProtocol<CPU_CLOCK_INFO_PROTOCOL>();
    if (clocks == nullptr) return EFI_SUCCESS;
    switch (index) {
      case kCpuClock:
        *value = clocks->CpuClockMhz;
        break;
      case kReferenceClock:
        *value = clocks->ReferenceClockTenthsMhz;
        break;
      case kCpuRatio:
        *value = clocks->CpuRatioThousandths;
        break;
      case kMemoryClock:
        *value = clocks->MemoryClockMhz;
        break;
      default:
        *value = clocks->MemorySizeMb;
        break;
    }
    return EFI_SUCCESS;
  }
  if (index == kMemoryVoltage) {
    auto* sensor = LocateProtocol<BOARD_SENSOR_PROTOCOL>();
    if (sensor != nullptr && EFI_ERROR(sensor->GetValue(value))) *value = 0;
    return EFI_SUCCESS;
  }
  auto* hwm = LocateProtocol<HWM_SENSOR_PROTOCOL>();
  if (hwm == nullptr) return EFI_SUCCESS;
  switch (index) {
    case kCpuCoreVoltage:
      *value = FromSensor(hwm->GetVoltage, hwm_sensor::kCpuCoreVoltage);
      break;
    case kCpuTemperature:
      *value = static_cast<UINT64>(static_cast<INT64>(hwm->GetTemperature(hwm_sensor::kCpuTemperature) / 10));
      break;
    case kBoardTemperature:
      *value = static_cast<UINT64>(static_cast<INT64>(hwm->GetTemperature(hwm_sensor::kBoardTemperature) / 10));
      break;
    case kRail12V:
      *value = FromSensor(hwm->GetVoltage, hwm_sensor::kRail12V);
      break;
    case kRail5V:
      *value = FromSensor(hwm->GetVoltage, hwm_sensor::kRail5V);
      break;
    case kRail3V3:
      *value = FromSensor(hwm->GetVoltage, hwm_sensor::kRail3V3);
      break;
    case kCpuFan:
      *value = FromSensor(hwm->GetFanSpeed, hwm_sensor::kCpuFan);
      break;
    case kChassisFan1:
      *value = FromSensor(hwm->GetFanSpeed, hwm_sensor::kChassisFan1);
      break;
    case kChassisFan2:
      *value = FromSensor(hwm->GetFanSpeed, hwm_sensor::kChassisFan2);
      break;
    case kFirstEmptyFanPosition:
    case kFirstEmptyFanPosition + 1:
    case kEmptyFanPosition:
      *value = FromSensor(hwm->GetFanSpeed, hwm_sensor::kNoFan);
      break;
    default:
      break;
  }
  return EFI_SUCCESS;
}

EFI_STATUS GetMemorySlotInfo(UINT8 slot, CHAR16** text) {
  if (*text != nullptr) return EFI_SUCCESS;
  RETURN_IF_ERROR(NewBoardText(text));
  const CHAR16* name = slot < kDimmSlots ? kDimmSlotNames[slot] : u"DIMM";
  Append(*text, u"%s%s: %s", kLabelColour, name, kValueColour);
  auto* slots = LocateProtocol<MEMORY_SLOT_INFO_PROTOCOL>();
  if (slots == nullptr) return EFI_SUCCESS;
  MEMORY_SLOT_INFO info = {};
  if (EFI_ERROR(slots->GetSlot(slot, &info))) {
    Append(*text, u"N/A");
    return EFI_SUCCESS;
  }
  // The outside driver's text need not end inside its field.
  info.Description[sizeof(info.Description) / sizeof(CHAR16) - 1] = 0;
  Append(*text, u"%s %dMB %dMHz", info.Description, info.SizeMb, info.SpeedMhz);
  return EFI_SUCCESS;
}

EFI_STATUS FillMainInfoStrings(INT32 item, CHAR16** text, UINT64* value) {
  const UINT8* setup = SetupBuffer(kSetupFlagByte + 1);
  const UINT8* fans = GetCacheBuffer(u"Aerix", kSetupVariableGuid, kFanCount * aerix::kBytesPerFan);
  if (setup == nullptr || fans == nullptr) return EFI_SUCCESS;
  IgnoreStatus(FreePoolAndClear(text));
  CHAR16 line[kBoardTextChars] = {};
  if (!BuildItem(item, line, fans, value)) return EFI_SUCCESS;
  RETURN_IF_ERROR(NewBoardText(text));
  memcpy(*text, line, sizeof(line));
  return EFI_SUCCESS;
}

EFI_STATUS GetBoardSetupByte(UINT8* mode, UINT8* count) {
  const UINT8* setup = SetupBuffer(kModeSelectorByte + 1);
  if (setup == nullptr) return EFI_NOT_FOUND;
  *mode = setup[kModeSelectorByte];
  *count = kModeCount;
  return EFI_SUCCESS;
}

EFI_STATUS SetBoardSetupByte(UINT8 mode) {
  UINT8* setup = SetupBuffer(kModeSelectorByte + 1);
  if (setup == nullptr) return EFI_NOT_FOUND;
  if (setup[kModeSelectorByte] == mode) return EFI_SUCCESS;
  setup[kModeSelectorByte] = mode;
  UpdateOcSettingsByte(mode);
  gValuesChanged = TRUE;
  return EFI_SUCCESS;
}

EFI_STATUS ReadPlatformRegisterByte(UINT8* low, UINT8* bit7) {
  auto* registers = LocateProtocol<PLATFORM_REGISTER_PROTOCOL>();
  if (registers == nullptr) return EFI_NOT_FOUND;
  UINT8 value = 0;
  const EFI_STATUS status = registers->Read(registers, kPlatformKindRegister, &value);
  if (EFI_ERROR(status)) value = 0;
  if (low != nullptr) *low = value & 0x0F;
  if (bit7 != nullptr) *bit7 = (value >> 7) & 1;
  return status;
}

// The family and model bits without the stepping; family 17h shows as base family 0xF plus 8.
constexpr UINT32 kFamilyModelNoSteppingMask = 0x00FF0FF0;
constexpr UINT32 kFamily17hModel08h = 0x00800F80;

BOOLEAN IsCpuFamily17hModel08h() {
  return (Cpuid(kCpuidExtendedSignature).eax & kFamilyModelNoSteppingMask) == kFamily17hModel08h;
}

BOOLEAN IsSetupFlagClear() {
  const UINT8* setup = SetupBuffer(kSetupFlagByte + 1);
  return setup != nullptr && setup[kSetupFlagByte] == 0;
}

void InitBoardData() {
  if (gHeldSetupServices == nullptr) gHeldSetupServices = LocateProtocol<SETUP_SERVICES_PROTOCOL>();
  if (gHeldSetupServices == nullptr) return;
  gBoardCallback = LocateProtocol<BOARD_CALLBACK_PROTOCOL>();
  LoadFanCalibration();
  BuildStorageDeviceList();
  // The clock driver measures on its first reading.
  Reading(board_reading::kReferenceClock);
  Reading(board_reading::kCpuRatio);
}
