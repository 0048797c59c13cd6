#pragma once
// The board's read-out protocols: clocks, sensors whose readings drift as a running machine's
// do (fans follow the hardware monitor's programmed curves), voltages, memory slots, the
// chipset's SATA record, the platform register and the memory profiles.

#include "platform/uefi/types.h"

EFI_STATUS InstallBoardSensors();

// What the sensors' installation measured: the memory in the map, in MB, and the processor's
// brand string.
UINT32 BoardMemoryMb();
const char* BoardProcessorName();

// The simulated machine at a time, in tenths of a degree and mV; exposed for the tests.
INT32 BoardCpuTemperatureTenths(UINT64 milliseconds);
INT32 BoardTemperatureTenths(UINT64 milliseconds);
