#pragma once
// Live read-outs beside the overclocking questions: memory timings read from the memory
// controller (two columns, channel A then B) and voltages from the platform's sensors.

#include "platform/uefi/types.h"

// Channel flags, recomputed by every GetOcReadoutKind.
extern UINT8 gOcChannelAPopulated;
extern UINT8 gOcChannelBPopulated;
// Last known bytes 13 and 8 of "VARSTORE_OCMR_SETTINGS_NAME" (0xFF: unset) and of the mode.
extern UINT8 gOcSnapshot[2];
extern UINT8 gModeSnapshot;

inline constexpr EFI_GUID kOcSettingsGuid = {
    0xC05FBA7D, 0x7A92, 0x49E0, {0xBC, 0xEE, 0x23, 0x3B, 0x14, 0xDC, 0xA8, 0x03}};

namespace oc_readout {
inline constexpr UINT8 kMemoryTiming = 1;
inline constexpr UINT8 kVoltage = 0xFF;
inline constexpr UINT8 kFixedColumn = 4;
}  // namespace oc_readout

BOOLEAN GetOcReadoutKind(UINT16 questionId, UINT8* kind);
EFI_STATUS GetOcReadoutText(UINT16 questionId, UINT8 column, CHAR16** text);
// The field of a Family 15h timing question; *found tells whether the question has one.
UINT32 ReadMemoryControllerRegister(UINT16 questionId, UINT8 channel, UINT8* found);
// The code of an indirect (impedance) question, and its text.
UINT32 FormatMemoryTimingField(UINT16 questionId, UINT8 channel, CHAR16** text);

// The indirect port's wait for data is bounded: after this many polls the field reads 0.
inline constexpr UINT32 kIndirectPortPolls = 10000;
