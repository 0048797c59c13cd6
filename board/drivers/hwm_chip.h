#pragma once
// The board's hardware-monitor chip: a register file behind HWM_CHIP_ACCESS_PROTOCOL whose
// fans turn at the duty their programmed curve gives for the temperature, and the fan
// calibration that the setup's "Optimize All" asks for.

#include "platform/uefi/types.h"

EFI_STATUS InstallHwmChip();

// The duty (0-255) that fan n (1-3) runs at for a temperature, as the chip's curve registers
// say: start duty below the first point, rising by the programmed slopes, full at the last.
UINT32 HwmFanDuty(UINT8 fan, INT32 degrees);
