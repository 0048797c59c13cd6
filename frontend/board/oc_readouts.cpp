/*
 * Turns a question of the overclocking page into the text of a live memory timing or voltage, and
 * keeps the mode selector in step with two overclocking bytes. GetOcReadoutKind says whether a
 * question has a read-out and also records which memory channels are populated; GetOcReadoutText
 * relies on those flags, so the kind should be asked first. Timings come from tables of register
 * fields, one set for each memory controller family, read through select or index registers that
 * must be written before the data is read. The mode functions share a snapshot of the two bytes,
 * and a difference from it means custom.
 */
#include "frontend/board/oc_readouts.h"

#include <string.h>

#include "engine/core/post/post_variables.h"
#include "engine/core/util/format.h"
#include "engine/core/util/memory.h"
#include "engine/core/util/strings.h"
#include "frontend/board/board_data.h"
#include "frontend/board/cache_buffer.h"
#include "platform/hardware/pci_window.h"
#include "platform/protocols/board_info.h"
#include "platform/runtime/services.h"

// Both channels count as populated until GetOcReadoutKind has probed them, so a text requested
// earlier still reads the hardware.
UINT8 gOcChannelAPopulated = 1;
UINT8 gOcChannelBPopulated = 1;
// 0xFF marks a byte not yet captured; DetectCustomOcSettings then takes its baseline from the
// current settings.
UINT8 gOcSnapshot[2] = {0xFF, 0xFF};
UINT8 gModeSnapshot = 0xFF;

namespace {

// The mask applies after the shift, so it is written from bit 0: mask 0x3F with shift 8 picks bits
// 8 to 13, and a register value of 0x0F0B gives 15.
struct TimingField {
  UINT16 questionId;
  UINT32 offset;
  UINT32 mask;
  UINT32 shift;
};

// Family 15h DRAM controller (device 0x18, function 2), by configuration offset.
constexpr TimingField kDctTimingFields[] = {
    {1977, 0xC2200, 0x1F, 0},  {1979, 0xC2200, 0x3F, 8},  {1981, 0xC2200, 0x3F, 16}, {1983, 0xC2200, 0x3F, 24},
    {2023, 0xC2094, 0x1, 20},  {1985, 0xC2204, 0xFF, 0},  {2062, 0xC2204, 0x0F, 8},  {2064, 0xC2204, 0x1F, 16},
    {2070, 0xC2204, 0x0F, 24}, {1987, 0xC2208, 0x3F, 0},  {2072, 0xC2208, 0x0F, 8},  {2060, 0xC2208, 0x1F, 16},
    {2066, 0xC2208, 0x0F, 24}, {2068, 0xC220C, 0x1F, 0},  {1989, 0xC22A0, 0x7FF, 0}, {2082, 0xC220C, 0x0F, 8},
    {2084, 0xC220C, 0x1F, 16}, {2086, 0xC220C, 0x0F, 24}, {2088, 0xC2210, 0x0F, 0},  {2090, 0xC2210, 0x0F, 8},
    {2092, 0xC2210, 0x0F, 16}, {2094, 0xC2210, 0x0F, 24}, {2096, 0xC2214, 0x0F, 0},  {2098, 0xC2214, 0x0F, 8},
    {2125, 0xC2214, 0x0F, 16}, {2127, 0xC2214, 0x0F, 24}, {2129, 0xC2218, 0x0F, 0},  {2131, 0xC2218, 0x0F, 8},
    {2123, 0xC2218, 0x0F, 16}, {2133, 0xC2218, 0x0F, 24}, {2135, 0xC221C, 0x1F, 0},  {2137, 0xC221C, 0x1F, 8},
    {2139, 0xC221C, 0x1F, 16}, {2141, 0xC221C, 0x1F, 24}, {2143, 0xC2220, 0xFF, 0},  {2145, 0xC2220, 0xFF, 8},
    {2147, 0xC2228, 0xFF, 0},  {2151, 0xC2220, 0xFF, 16},
};
// Stops the build when a row is lost or added by accident; change the count together with the
// table.
static_assert(sizeof(kDctTimingFields) / sizeof(kDctTimingFields[0]) == 38);

// Family 15h indirect registers, by index of the controller's port.
constexpr TimingField kDctExtendedFields[] = {
    {2025, 0x3041, 63, 0},   {2026, 0x209041, 63, 0}, {2027, 0x4041, 63, 0},  {2028, 0x102041, 63, 0},
    {2029, 0x10041, 127, 0}, {2030, 0x18041, 127, 0}, {2031, 0x1B04D, 15, 0},
};

// Family 17h memory channels, by offset in a channel's register block.
constexpr TimingField kUmcTimingFields[] = {
    {1977, 0x204, 0x3F, 0},  {1981, 0x204, 0x3F, 16}, {1983, 0x204, 0x7F, 8},   {2100, 0x204, 0x3F, 24},
    {2102, 0x208, 0xFF, 0},  {2070, 0x208, 0x3F, 8},  {2064, 0x208, 0x1F, 16},  {2153, 0x208, 0x1F, 24},
    {2155, 0x20C, 0x1F, 0},  {2157, 0x20C, 0x1F, 8},  {2159, 0x20C, 0x3F, 16},  {2161, 0x20C, 0x1F, 24},
    {2163, 0x210, 0x7F, 0},  {2165, 0x210, 0x1F, 16}, {2167, 0x21C, 0xFFF, 20}, {2169, 0x214, 0x1F, 0},
    {2171, 0x214, 0x1F, 8},  {2173, 0x260, 0x7FF, 0}, {2175, 0x218, 0x0F, 0},   {2177, 0x218, 0x0F, 8},
    {2179, 0x218, 0x0F, 16}, {2181, 0x218, 0x0F, 24}, {2183, 0x220, 0x1F, 0},   {2185, 0x220, 0x1F, 8},
    {2187, 0x224, 0x0F, 0},  {2189, 0x224, 0x0F, 8},  {2191, 0x228, 0x3F, 0},   {2193, 0x228, 0x3F, 8},
    {2195, 0x250, 0x1F, 0},  {2197, 0x250, 0x1F, 8},  {2199, 0x254, 0x1F, 24},
};
static_assert(sizeof(kUmcTimingFields) / sizeof(kUmcTimingFields[0]) == 31);

// Each voltage has a protocol GUID of its own, so the GUID alone selects which one is read.
struct VoltageReadout {
  UINT16 questionId;
  EFI_GUID protocol;
};
constexpr VoltageReadout kVoltageReadouts[] = {
    {1810, kVoltageReadoutGuids[0]}, {1836, kVoltageReadoutGuids[1]}, {1909, kVoltageReadoutGuids[2]},
    {1912, kVoltageReadoutGuids[3]}, {1915, kVoltageReadoutGuids[4]}, {1918, kVoltageReadoutGuids[5]},
    {1918, kVoltageReadoutGuids[5]}, {1922, kVoltageReadoutGuids[6]}, {1930, kVoltageReadoutGuids[7]},
    {1932, kVoltageReadoutGuids[8]},
};

// The texts are padded to five characters to line up with the "%5d" timings in the same columns.
struct ImpedanceText {
  UINT32 code;
  const CHAR16* text;
};
// Each text is 120 divided by the number of set bits in the code: 7 has three bits and shows 40.
// Other codes are not listed and fall back to 0.
constexpr ImpedanceText kImpedanceTextsA[] = {{0, u"    0"},  {1, u"  120"},  {3, u"   60"}, {7, u"   40"},
                                              {15, u"   30"}, {31, u"   24"}, {63, u"   20"}};
constexpr ImpedanceText kImpedanceTextsB[] = {{0, u"    0"},   {1, u"  480"},   {4, u"  240"},   {5, u"  160"},
                                              {12, u"  120"},  {13, u"   96"},  {15, u"   80"},  {21, u"   68"},
                                              {48, u"   60"},  {49, u" 53.3"},  {52, u"   48"},  {53, u" 43.6"},
                                              {112, u"   40"}, {113, u" 36.9"}, {116, u" 34.3"}, {117, u"   32"},
                                              {124, u"   30"}, {125, u" 28.2"}, {127, u" 26.7"}};

// These offsets hold the device from bit 15 and the function from bit 12: 0xC110C is device 0x18,
// function 1, register 0x10C.
constexpr UINT32 kControllerSelect = 0xC110C;
constexpr UINT32 kChipSelectBase0 = 0xC2040;
constexpr UINT32 kChipSelectBase1 = 0xC2048;
constexpr UINT32 kIndirectIndex = 0xC2098;
constexpr UINT32 kIndirectData = 0xC209C;
constexpr UINT32 kIndirectReady = 1u << 31;
// An index and data pair: the address goes into the first register and the value is read from the
// second.
constexpr UINT32 kSmnIndex = 0xB8;
constexpr UINT32 kSmnData = 0xBC;
constexpr UINT32 kChannelBase0 = 0x50000;
constexpr UINT32 kChannelBase1 = 0x150000;
constexpr UINT32 kChannelEnabled = 0x200;
constexpr UINTN kOcModeByte = 13;
constexpr UINTN kOcProfileByte = 8;

UINT32 Window(UINT32 offset) { return PciWindowReadAt(offset); }
void SetWindow(UINT32 offset, UINT32 value) { PciWindowWriteAt(offset, value); }

// Both controllers answer at the same offsets, and this register decides which one. The choice
// persists after the call, so every reader selects its controller again instead of trusting the
// last one. The bits above the low three are written back unchanged.
void SelectController(UINT8 controller) {
  SetWindow(kControllerSelect, (Window(kControllerSelect) & ~0x7u) | (controller & 1u));
}

// Nothing else may use the pair between the two steps, or the data would belong to another
// address.
UINT32 ReadSmn(UINT32 index) {
  SetWindow(kSmnIndex, index);
  return Window(kSmnData);
}

template <size_t N>
const TimingField* FindField(const TimingField (&table)[N], UINT16 questionId) {
  for (const TimingField& row : table) {
    if (row.questionId == questionId) return &row;
  }
  return nullptr;
}

const VoltageReadout* FindVoltage(UINT16 questionId) {
  for (const VoltageReadout& row : kVoltageReadouts) {
    if (row.questionId == questionId) return &row;
  }
  return nullptr;
}

// The read leaves its output alone when the register protocol is missing, so the starting 0
// survives. It equals none of the known kinds, and the memory read-outs are then skipped.
UINT8 PlatformKind() {
  UINT8 kind = 0;
  IgnoreStatus(ReadPlatformRegisterByte(&kind, nullptr));
  return kind;
}

// The target must be a buffer of kBoardTextChars characters, as NewBoardText provides, because
// that is the limit passed on.
void Format(CHAR16* text, const CHAR16* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  FormatStringV(text, kBoardTextChars, format, arguments);
  va_end(arguments);
}

// Question 1983 in the block at 0x150000 reads address 0x150204; a value of 0x1410 there, shifted
// by 8 and masked with 0x7F, gives 20. A question outside the table gives 0.
UINT32 ReadUmcField(UINT16 questionId, UINT32 channelBase) {
  const TimingField* row = FindField(kUmcTimingFields, questionId);
  if (row == nullptr) return 0;
  return (ReadSmn(channelBase + row->offset) >> row->shift) & row->mask;
}

// A missing protocol, a failed read and a reading of 0 all show as 0.000V.
void FormatVoltage(UINT16 questionId, CHAR16* text) {
  const VoltageReadout* row = FindVoltage(questionId);
  void* interface = nullptr;
  UINT64 mv = 0;
  if (row != nullptr && !EFI_ERROR(gBS->LocateProtocol(&row->protocol, nullptr, &interface)) && interface != nullptr) {
    if (EFI_ERROR(static_cast<VOLTAGE_READOUT_PROTOCOL*>(interface)->GetValue(&mv))) mv = 0;
  }
  if (mv == 0) {
    Format(text, u"0.000V");
    return;
  }
  // A plain width would pad the fraction with blanks, so the zeros are written into the formats:
  // 1005 mV gives 1.005V, 1050 gives 1.050V and 1350 gives 1.350V.
  const UINT64 fraction = mv % 1000;
  if (fraction < 10) {
    Format(text, u"%d.00%1dV", mv / 1000, fraction);
  } else if (fraction < 100) {
    Format(text, u"%d.0%2dV", mv / 1000, fraction);
  } else {
    Format(text, u"%d.%3dV", mv / 1000, fraction);
  }
}

void FormatChannel(UINT16 questionId, UINT8 channel, UINT8 kind, CHAR16** text) {
  const bool populated = (channel == 0 ? gOcChannelAPopulated : gOcChannelBPopulated) != 0;
  // An empty channel shows nothing, whatever the question.
  if (!populated) return;
  if (kind == platform_kind::kFamily15h) {
    UINT8 found = 0;
    // The found flag, not the value, decides the fallback to the indirect registers, since 0 is a
    // valid timing. A question in neither table leaves the text blank.
    const UINT32 value = ReadMemoryControllerRegister(questionId, channel, &found);
    if (!found) {
      FormatMemoryTimingField(questionId, channel, text);
      return;
    }
    Format(*text, u"%5d", static_cast<UINT64>(value));
    return;
  }
  if (kind != platform_kind::kFamily17hA && kind != platform_kind::kFamily17hB) return;
  // The two kinds wire the channels to the register blocks the other way round.
  const bool firstBlock = (kind == platform_kind::kFamily17hB) == (channel == 0);
  // Channel 0 reads the block at 0x50000 on kFamily17hB but the one at 0x150000 on kFamily17hA.
  // GetOcReadoutKind assigns its populated flags by the same rule, and the two must change
  // together.
  Format(*text, u"%5d", static_cast<UINT64>(ReadUmcField(questionId, firstBlock ? kChannelBase0 : kChannelBase1)));
}

// Asking for 14 bytes covers both indexes used here, 13 and 8. If the profile byte ever moves
// above the mode byte, the size must follow it.
UINT8* OcSettings() { return GetCacheBuffer(u"VARSTORE_OCMR_SETTINGS_NAME", kOcSettingsGuid, kOcModeByte + 1); }
UINT8* ModeSelector() { return GetCacheBuffer(u"Setup", kSetupVariableGuid, kModeSelectorByte + 1); }

}  // namespace

// Refreshes the channel flags on every call for a known memory controller, even when the question
// turns out to be a voltage or has no read-out. On FALSE the kind is left untouched.
BOOLEAN GetOcReadoutKind(UINT16 questionId, UINT8* kind) {
  const UINT8 platform = PlatformKind();
  if (platform == platform_kind::kFamily15h) {
    gOcChannelAPopulated = gOcChannelBPopulated = 0;
    for (UINT8 controller = 0; controller < 2; ++controller) {
      SelectController(controller);
      // One nonzero base register is enough for the channel to count as populated.
      const bool populated = Window(kChipSelectBase0) != 0 || Window(kChipSelectBase1) != 0;
      (controller == 0 ? gOcChannelAPopulated : gOcChannelBPopulated) = populated ? 1 : 0;
    }
    if (FindField(kDctTimingFields, questionId) != nullptr || FindField(kDctExtendedFields, questionId) != nullptr) {
      *kind = oc_readout::kMemoryTiming;
      return TRUE;
    }
  } else if (platform == platform_kind::kFamily17hA || platform == platform_kind::kFamily17hB) {
    gOcChannelAPopulated = gOcChannelBPopulated = 0;
    // Any of the low seven bits of the register at 0x200 in a block marks its channel as
    // populated.
    const bool first = (ReadSmn(kChannelBase0 + kChannelEnabled) & 0x7F) != 0;
    const bool second = (ReadSmn(kChannelBase1 + kChannelEnabled) & 0x7F) != 0;
    const bool firstIsA = platform == platform_kind::kFamily17hB;
    gOcChannelAPopulated = (firstIsA ? first : second) ? 1 : 0;
    gOcChannelBPopulated = (firstIsA ? second : first) ? 1 : 0;
    if (FindField(kUmcTimingFields, questionId) != nullptr) {
      *kind = oc_readout::kMemoryTiming;
      return TRUE;
    }
  }
  // Voltages do not depend on the memory controller, so they are looked up for an unknown kind
  // too.
  if (FindVoltage(questionId) != nullptr) {
    *kind = oc_readout::kVoltage;
    return TRUE;
  }
  return FALSE;
}

// Success means only that a text was allocated, not that a reading was found: an empty channel
// gives a blank one. The caller owns the text in either case.
EFI_STATUS GetOcReadoutText(UINT16 questionId, UINT8 column, CHAR16** text) {
  const UINT8 kind = PlatformKind();
  RETURN_IF_ERROR(NewBoardText(text));
  if (column <= 1) {
    FormatChannel(questionId, column, kind, text);
  } else if (column == oc_readout::kFixedColumn) {
    Format(*text, u"%3d", UINT64{0});
  } else if (column == oc_readout::kVoltage) {
    FormatVoltage(questionId, *text);
  }
  // Columns 2 and 3 stay empty: this board has no third or fourth channel.
  return EFI_SUCCESS;
}

// The found flag reports that the question is in the table, even if the channel is empty and the
// value stays 0.
UINT32 ReadMemoryControllerRegister(UINT16 questionId, UINT8 channel, UINT8* found) {
  UINT32 value = 0;
  *found = 0;
  for (const TimingField& row : kDctTimingFields) {
    if (row.questionId != questionId) continue;
    *found = 1;
    if (channel == 0 && gOcChannelAPopulated) {
      SelectController(0);
      const UINT32 reg = Window(row.offset);
      value = (questionId == 1989 || questionId == 2147) ? (reg & row.mask) : ((reg >> row.shift) & row.mask);
    } else if (channel == 1 && gOcChannelBPopulated) {
      SelectController(1);
      const UINT32 reg = Window(row.offset);
      // The second channel's copy of these two fields sits in the register's upper bytes.
      const UINT32 shift = questionId == 1989 ? 16 : questionId == 2147 ? 8 : row.shift;
      // For question 1989 a register of 0x02080104 holds 0x104, or 260, for the first channel and
      // 0x208, or 520, for the second.
      value = (reg >> shift) & row.mask;
    }
  }
  // This one-bit field stores the setting less one, so 0 and 1 are shown as 1 and 2.
  if (*found && questionId == 2023) value += 1;
  return value;
}

// Writes the field's label into the text but returns its raw code. An unlisted question returns 0
// and leaves the text as it is.
UINT32 FormatMemoryTimingField(UINT16 questionId, UINT8 channel, CHAR16** text) {
  const TimingField* row = FindField(kDctExtendedFields, questionId);
  if (row == nullptr) return 0;
  UINT32 value = 0;
  const bool populated = (channel == 0 ? gOcChannelAPopulated : gOcChannelBPopulated) != 0;
  if (populated) {
    SelectController(channel);
    // Writing the index starts the access; the data register may be read only once bit 31 of the
    // index register reports ready.
    SetWindow(kIndirectIndex, row->offset);
    // A controller that never raises its ready bit must not hang setup: the field reads 0.
    bool ready = false;
    for (UINT32 poll = 0; poll < kIndirectPortPolls && !ready; ++poll)
      ready = (Window(kIndirectIndex) & kIndirectReady) != 0;
    if (ready) value = (Window(kIndirectData) >> row->shift) & row->mask;
  }
  // Questions 2025 to 2028 use the first table and 2029 to 2031 the second. The choice matters
  // because the same code differs between them: 15 means 30 in the first and 80 in the second.
  const bool groupA = questionId <= 2028;
  const ImpedanceText* table = groupA ? kImpedanceTextsA : kImpedanceTextsB;
  const UINTN count = groupA ? sizeof(kImpedanceTextsA) / sizeof(kImpedanceTextsA[0])
                             : sizeof(kImpedanceTextsB) / sizeof(kImpedanceTextsB[0]);
  // A code missing from the table keeps this text, so the label can read 0 while the returned
  // value is not 0.
  const CHAR16* shown = u"    0";
  for (UINTN i = 0; i < count; ++i) {
    if (table[i].code == value) shown = table[i].text;
  }
  // The slot may hold NULL when only the value is wanted, but the pointer to the slot itself must
  // be valid.
  if (*text != nullptr) Format(*text, u"%s", shown);
  return populated ? value : 0;
}

// Custom mode and anything above it return early, which keeps the user's own settings and the
// table indexes in range. Mode 0 sets bytes 13 and 8 to 1 and 0, mode 1 to 0 and 0, mode 2 to 0
// and 1.
void UpdateOcSettingsByte(UINT8 mode) {
  UINT8* settings = OcSettings();
  if (settings == nullptr || mode >= kCustomMode) return;
  static constexpr UINT8 kModeByte[kCustomMode] = {1, 0, 0};
  static constexpr UINT8 kProfileByte[kCustomMode] = {0, 0, 1};
  settings[kOcModeByte] = kModeByte[mode];
  settings[kOcProfileByte] = kProfileByte[mode];
  // The snapshot follows the preset at once; otherwise DetectCustomOcSettings would take the
  // preset's own change for the user's and switch to custom.
  gOcSnapshot[0] = settings[kOcModeByte];
  gOcSnapshot[1] = settings[kOcProfileByte];
}

// The two buffers are handled separately, so a missing one leaves its old snapshot and does not
// stop the other.
void SnapshotOcSettings() {
  const UINT8* mode = ModeSelector();
  const UINT8* settings = OcSettings();
  if (mode != nullptr) gModeSnapshot = mode[kModeSelectorByte];
  if (settings != nullptr) {
    gOcSnapshot[0] = settings[kOcModeByte];
    gOcSnapshot[1] = settings[kOcProfileByte];
  }
}

// Works in one direction only: a difference makes the mode custom, but putting the bytes back does
// not restore the earlier preset. The snapshot keeps its old values, so the same difference is
// found again on the next call.
void DetectCustomOcSettings() {
  UINT8* mode = ModeSelector();
  const UINT8* settings = OcSettings();
  if (mode == nullptr || settings == nullptr) return;
  // Without a complete baseline the current bytes become it, so the comparison below finds no
  // change on this call.
  if (gOcSnapshot[0] == 0xFF || gOcSnapshot[1] == 0xFF) {
    gOcSnapshot[0] = settings[kOcModeByte];
    gOcSnapshot[1] = settings[kOcProfileByte];
  }
  if (settings[kOcModeByte] != gOcSnapshot[0] || settings[kOcProfileByte] != gOcSnapshot[1]) {
    mode[kModeSelectorByte] = kCustomMode;
    gModeSnapshot = kCustomMode;
  }
}
