#include "board/drivers/board_sensors.h"

#include <string.h>

#include "board/drivers/hwm_chip.h"
#include "board/drivers/test_devices.h"
#include "platform/hardware/hardware.h"
#include "platform/protocols/board_info.h"
#include "platform/runtime/services.h"

namespace {

// A triangle wave of the given period (ms) between -amplitude and +amplitude.
INT32 Wave(UINT64 milliseconds, UINT64 period, INT32 amplitude) {
  const INT64 phase = static_cast<INT64>(milliseconds % period);
  const INT64 half = static_cast<INT64>(period / 2);
  const INT64 rising = phase < half ? phase : static_cast<INT64>(period) - phase;
  return static_cast<INT32>((4 * amplitude * rising) / static_cast<INT64>(period) - amplitude);
}

UINT64 Milliseconds() {
  const UINT64 rate = TimeStampFrequency();
  return rate != 0 ? ReadTimeStamp() / (rate / 1000 != 0 ? rate / 1000 : 1) : 0;
}

// Small noise, so two readings a second apart differ as a sensor's do.
INT32 Jitter(INT32 range) {
  static UINT32 state = 0x2545F491;
  state = state * 1103515245u + 12345u;
  return static_cast<INT32>((state >> 16) % static_cast<UINT32>(2 * range + 1)) - range;
}

struct Voltage {
  UINT32 sensor;
  INT32 millivolts;
};
constexpr Voltage kRails[] = {{hwm_sensor::kCpuCoreVoltage, 1250},
                              {hwm_sensor::kRail3V3, 3328},
                              {hwm_sensor::kRail5V, 5040},
                              {hwm_sensor::kRail12V, 12096}};

struct Fan {
  UINT32 sensor;
  UINT8 chipFan;
  INT32 fullRpm;
};
constexpr Fan kFans[] = {
    {hwm_sensor::kCpuFan, 1, 2400}, {hwm_sensor::kChassisFan1, 2, 1800}, {hwm_sensor::kChassisFan2, 3, 1600}};

INT32 EFIAPI GetTemperature(UINT32 sensor) {
  const UINT64 now = Milliseconds();
  if (sensor == hwm_sensor::kCpuTemperature) return BoardCpuTemperatureTenths(now) + Jitter(3);
  if (sensor == hwm_sensor::kBoardTemperature) return BoardTemperatureTenths(now) + Jitter(2);
  return 0;
}

// A test device: "BoardCoreOvervolt" set to a non-zero byte makes the processor's core
// voltage read 1.70 V, beyond what the board allows, so that setup's warning can be seen.
bool CoreOvervolted() {
  static INT32 known = -1;
  if (known < 0) {
    UINT8 flag = 0;
    UINTN size = sizeof(flag);
    known = !EFI_ERROR(gRT->GetVariable(const_cast<CHAR16*>(u"BoardCoreOvervolt"),
                                        const_cast<EFI_GUID*>(&kBoardTestDevicesGuid), nullptr, &size, &flag)) &&
                    size == 1 && flag != 0
                ? 1
                : 0;
  }
  return known == 1;
}

INT32 EFIAPI GetVoltage(UINT32 sensor) {
  if (sensor == hwm_sensor::kCpuCoreVoltage && CoreOvervolted()) return 1700 + Jitter(4);
  for (const Voltage& rail : kRails) {
    if (rail.sensor == sensor) return rail.millivolts + Jitter(rail.millivolts / 200);
  }
  return 0;
}

INT32 EFIAPI GetFanSpeed(UINT32 sensor) {
  const UINT64 now = Milliseconds();
  for (const Fan& fan : kFans) {
    if (fan.sensor != sensor) continue;
    // The CPU fan follows the processor, the chassis fans the board.
    const INT32 tenths = fan.chipFan == 1 ? BoardCpuTemperatureTenths(now) : BoardTemperatureTenths(now);
    const UINT32 duty = HwmFanDuty(fan.chipFan, tenths / 10);
    if (duty == 0) return 0;
    return static_cast<INT32>(duty) * fan.fullRpm / 255 + Jitter(12);
  }
  return 0;  // a position without a fan
}

HWM_SENSOR_PROTOCOL gHwm = {GetTemperature, GetVoltage, GetFanSpeed};
CPU_CLOCK_INFO_PROTOCOL gClocks = {3600, 1000, 36000, 2400, 0};

// The ten voltage read-outs beside the overclocking questions, one protocol each.
struct Readout {
  EFI_GUID guid;
  UINT64 millivolts;
};
// The third is the memory voltage.
Readout gReadouts[] = {
    {kVoltageReadoutGuids[0], 1250}, {kVoltageReadoutGuids[1], 1100}, {kVoltageReadoutGuids[2], 1200},
    {kVoltageReadoutGuids[3], 1050}, {kVoltageReadoutGuids[4], 950},  {kVoltageReadoutGuids[5], 1800},
    {kVoltageReadoutGuids[6], 1000}, {kVoltageReadoutGuids[7], 2500}, {kVoltageReadoutGuids[8], 1500},
};

template <UINTN N>
EFI_STATUS EFIAPI ReadReadout(UINT64* millivolts) {
  if (millivolts == nullptr) return EFI_INVALID_PARAMETER;
  *millivolts = gReadouts[N].millivolts + static_cast<UINT64>(Jitter(2) + 2);
  return EFI_SUCCESS;
}
VOLTAGE_READOUT_PROTOCOL gReadoutProtocols[] = {{ReadReadout<0>}, {ReadReadout<1>}, {ReadReadout<2>},
                                                {ReadReadout<3>}, {ReadReadout<4>}, {ReadReadout<5>},
                                                {ReadReadout<6>}, {ReadReadout<7>}, {ReadReadout<8>}};
static_assert(sizeof(gReadoutProtocols) / sizeof(gReadoutProtocols[0]) == sizeof(gReadouts) / sizeof(gReadouts[0]));

// The processor's own name, from its brand string.
CHAR8 gProcessorName[49];
BOARD_INFO_RECORD gBoardRecord = {{}, gProcessorName};
EFI_STATUS EFIAPI GetBoardRecord(BOARD_INFO_PROTOCOL*, UINTN, BOARD_INFO_RECORD** record) {
  if (record == nullptr) return EFI_INVALID_PARAMETER;
  *record = &gBoardRecord;
  return EFI_SUCCESS;
}
BOARD_INFO_PROTOCOL gBoardInfo = {GetBoardRecord};

void ReadBrandString() {
  UINTN at = 0;
  if (Cpuid(0x80000000).eax >= 0x80000004) {
    for (UINT32 leaf = 0x80000002; leaf <= 0x80000004; ++leaf) {
      const CpuidResult r = Cpuid(leaf);
      const UINT32 words[4] = {r.eax, r.ebx, r.ecx, r.edx};
      for (UINT32 word : words) {
        for (int i = 0; i < 4; ++i) gProcessorName[at++] = static_cast<CHAR8>(word >> (8 * i));
      }
    }
  }
  gProcessorName[at] = 0;
  // Brand strings are padded at the front on some processors.
  UINTN first = 0;
  while (gProcessorName[first] == ' ') ++first;
  memmove(gProcessorName, gProcessorName + first, sizeof(gProcessorName) - first);
  if (gProcessorName[0] == 0) memcpy(gProcessorName, "Desktop Processor", sizeof("Desktop Processor"));
}

// The whole memory sits in the first slot.
EFI_STATUS EFIAPI GetSlot(UINT8 slot, MEMORY_SLOT_INFO* info) {
  if (info == nullptr) return EFI_INVALID_PARAMETER;
  if (slot != 0 || gClocks.MemorySizeMb == 0) return EFI_NOT_FOUND;
  *info = {};
  const CHAR16 text[] = u"DDR4 UDIMM";
  memcpy(info->Description, text, sizeof(text));
  info->SizeMb = gClocks.MemorySizeMb;
  info->SpeedMhz = gClocks.MemoryClockMhz;
  return EFI_SUCCESS;
}
MEMORY_SLOT_INFO_PROTOCOL gSlots = {GetSlot};

UINT32 MeasureMemoryMb() {
  UINTN size = 0;
  UINTN key = 0;
  UINTN descriptorSize = 0;
  UINT32 version = 0;
  if (gBS->GetMemoryMap(&size, nullptr, &key, &descriptorSize, &version) != EFI_BUFFER_TOO_SMALL) return 0;
  size += 8 * descriptorSize;
  void* map = nullptr;
  if (EFI_ERROR(gBS->AllocatePool(EfiBootServicesData, size, &map))) return 0;
  UINT64 pages = 0;
  if (!EFI_ERROR(gBS->GetMemoryMap(&size, static_cast<EFI_MEMORY_DESCRIPTOR*>(map), &key, &descriptorSize, &version))) {
    for (UINTN at = 0; at + descriptorSize <= size; at += descriptorSize) {
      const auto* d = reinterpret_cast<const EFI_MEMORY_DESCRIPTOR*>(static_cast<UINT8*>(map) + at);
      // RAM of any use; device memory and unusable ranges are not the module's.
      if (d->Type <= EfiACPIMemoryNVS && d->Type != EfiReservedMemoryType) pages += d->NumberOfPages;
    }
  }
  IgnoreStatus(gBS->FreePool(map));
  // Firmware keeps some memory out of the map: round up to whole 128 MB.
  const UINT64 mb = pages * kEfiPageBytes / (1024 * 1024);
  return static_cast<UINT32>((mb + 127) / 128 * 128);
}

EFI_STATUS EFIAPI GetMemoryVoltage(UINT64* millivolts) { return ReadReadout<2>(millivolts); }
BOARD_SENSOR_PROTOCOL gBoardSensor = {GetMemoryVoltage};

// No chipset behind a bridge: the storage lines cover the processor's own controller.
CHIPSET_SATA_RECORD gChipsetRecord = {{}, 0xFF, {}, 0};
CHIPSET_SATA_INFO_PROTOCOL gChipsetSata = {{}, &gChipsetRecord};

// Platform kind 2: memory channels in register blocks, A in the second.
EFI_STATUS EFIAPI PlatformRead(PLATFORM_REGISTER_PROTOCOL*, UINT16 reg, UINT8* value) {
  if (value == nullptr) return EFI_INVALID_PARAMETER;
  *value = reg == kPlatformKindRegister ? 2 : 0;
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI PlatformWrite(PLATFORM_REGISTER_PROTOCOL*, UINT16, UINT8) { return EFI_WRITE_PROTECTED; }
PLATFORM_REGISTER_PROTOCOL gPlatformRegister = {PlatformWrite, PlatformRead};

// Two memory profiles (state 3: both offered); 255 runs the board's own timings, none of them.
constexpr UINT8 kBothProfilesOffered = 3;
constexpr UINT8 kNoProfile = 255;
constexpr const CHAR16* kProfileNames[] = {u"DDR4-3200 16-18-18", u"DDR4-2933 16-17-17"};
constexpr UINT8 kProfileCount = sizeof(kProfileNames) / sizeof(kProfileNames[0]);
UINT8 gCurrentProfile = kNoProfile;

EFI_STATUS EFIAPI GetState(BOARD_CALLBACK_PROTOCOL*, UINT8* state) {
  if (state == nullptr) return EFI_INVALID_PARAMETER;
  *state = kBothProfilesOffered;
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI GetCurrentProfile(BOARD_CALLBACK_PROTOCOL*, UINT8* profile, UINT8* count) {
  if (profile == nullptr || count == nullptr) return EFI_INVALID_PARAMETER;
  *profile = gCurrentProfile;
  *count = kProfileCount;
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI GetProfileName(BOARD_CALLBACK_PROTOCOL*, UINT8 profile, CHAR16** name) {
  if (name == nullptr || profile >= kProfileCount) return EFI_INVALID_PARAMETER;
  UINTN length = 0;
  while (kProfileNames[profile][length] != 0) ++length;
  const UINTN bytes = (length + 1) * sizeof(CHAR16);
  RETURN_IF_ERROR(gBS->AllocatePool(EfiBootServicesData, bytes, reinterpret_cast<void**>(name)));
  memcpy(*name, kProfileNames[profile], bytes);
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI SelectProfile(BOARD_CALLBACK_PROTOCOL*, UINT8 profile) {
  if (profile >= kProfileCount && profile != kNoProfile) return EFI_INVALID_PARAMETER;
  gCurrentProfile = profile;
  return EFI_SUCCESS;
}
BOARD_CALLBACK_PROTOCOL gCallback = {GetState, GetCurrentProfile, GetProfileName, SelectProfile};

EFI_STATUS Install(const EFI_GUID* guid, void* interface) {
  EFI_HANDLE handle = nullptr;
  return gBS->InstallProtocolInterface(&handle, guid, EFI_NATIVE_INTERFACE, interface);
}

}  // namespace

UINT32 BoardMemoryMb() { return gClocks.MemorySizeMb; }
const char* BoardProcessorName() { return gProcessorName; }

INT32 BoardCpuTemperatureTenths(UINT64 ms) { return 440 + Wave(ms, 47000, 40) + Wave(ms, 7000, 8); }
INT32 BoardTemperatureTenths(UINT64 ms) { return 360 + Wave(ms, 90000, 20); }

EFI_STATUS InstallBoardSensors() {
  gClocks.MemorySizeMb = MeasureMemoryMb();
  ReadBrandString();
  RETURN_IF_ERROR(InstallHwmChip());
  RETURN_IF_ERROR(Install(&HWM_SENSOR_PROTOCOL::kGuid, &gHwm));
  RETURN_IF_ERROR(Install(&CPU_CLOCK_INFO_PROTOCOL::kGuid, &gClocks));
  RETURN_IF_ERROR(Install(&BOARD_SENSOR_PROTOCOL::kGuid, &gBoardSensor));
  for (UINTN i = 0; i < sizeof(gReadouts) / sizeof(gReadouts[0]); ++i) {
    // The memory voltage's read-out is the board sensor protocol itself.
    if (gReadouts[i].guid == BOARD_SENSOR_PROTOCOL::kGuid) continue;
    RETURN_IF_ERROR(Install(&gReadouts[i].guid, &gReadoutProtocols[i]));
  }
  RETURN_IF_ERROR(Install(&BOARD_INFO_PROTOCOL::kGuid, &gBoardInfo));
  RETURN_IF_ERROR(Install(&MEMORY_SLOT_INFO_PROTOCOL::kGuid, &gSlots));
  RETURN_IF_ERROR(Install(&CHIPSET_SATA_INFO_PROTOCOL::kGuid, &gChipsetSata));
  RETURN_IF_ERROR(Install(&PLATFORM_REGISTER_PROTOCOL::kGuid, &gPlatformRegister));
  return Install(&BOARD_CALLBACK_PROTOCOL::kGuid, &gCallback);
}
