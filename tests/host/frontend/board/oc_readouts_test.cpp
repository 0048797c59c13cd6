/*
 * Checks which overclocking questions have a live readout and how voltages and memory timings are
 * written. The platform register protocol, when installed, selects the processor family, and the
 * timings come from registers in the simulated PCI window. The timing tests set these up first,
 * then ask for the readout kind, then read the texts.
 */
#include "frontend/board/oc_readouts.h"

#include <gtest/gtest.h>

#include <string>

#include "build_settings.h"
#include "engine/core/util/memory.h"
#include "frontend/board/board_data.h"
#include "tests/host/frontend/board/board_fixture.h"

namespace {

UINT8 gPlatformKind = 0;
// Registers other than the platform kind read as 0 and still succeed.
EFI_STATUS EFIAPI ReadKind(PLATFORM_REGISTER_PROTOCOL*, UINT16 reg, UINT8* value) {
  *value = reg == kPlatformKindRegister ? gPlatformKind : 0;
  return EFI_SUCCESS;
}

UINT64 gMillivolts = 0;
EFI_STATUS EFIAPI Volts(UINT64* value) {
  *value = gMillivolts;
  return EFI_SUCCESS;
}

class OcReadoutTest : public BoardFixture {
 protected:
  void InstallKind(UINT8 kind) {
    gPlatformKind = kind;
    registers_protocol_.Read = ReadKind;
    Install(&PLATFORM_REGISTER_PROTOCOL::kGuid, &registers_protocol_);
  }
  std::u16string Readout(UINT16 question, UINT8 column) {
    CHAR16* text = nullptr;
    EXPECT_EQ(GetOcReadoutText(question, column, &text), EFI_SUCCESS);
    // Keeps a null pointer distinct from an empty string, which is the answer for a cell without a
    // readout.
    std::u16string result = text != nullptr ? text : u"(none)";
    IgnoreStatus(FreePoolAndClear(&text));
    return result;
  }
  PLATFORM_REGISTER_PROTOCOL registers_protocol_{};
};

TEST_F(OcReadoutTest, WithoutThePlatformRegisterOnlyVoltagesHaveReadouts) {
  // A failed read must leave the output alone, so the 7 has to survive.
  UINT8 low = 7;
  EXPECT_EQ(ReadPlatformRegisterByte(&low, nullptr), EFI_NOT_FOUND);
  EXPECT_EQ(low, 7);
  UINT8 kind = 0;
  EXPECT_FALSE(GetOcReadoutKind(1977, &kind));
  EXPECT_TRUE(GetOcReadoutKind(1909, &kind));
  EXPECT_EQ(kind, oc_readout::kVoltage);
  EXPECT_EQ(Readout(1977, 0), u"");
}

TEST_F(OcReadoutTest, VoltageTexts) {
  VOLTAGE_READOUT_PROTOCOL sensor = {Volts};
  Install(&BOARD_SENSOR_PROTOCOL::kGuid, &sensor);  // row 1909 is the memory voltage
  // The remainder is padded to three digits: 1050 mV is 1 and 50, written 1.050V and not 1.50V.
  const std::pair<UINT64, std::u16string> cases[] = {
      {0, u"0.000V"}, {1205, u"1.205V"}, {1050, u"1.050V"}, {1350, u"1.350V"}};
  for (const auto& [mv, text] : cases) {
    gMillivolts = mv;
    EXPECT_EQ(Readout(1909, oc_readout::kVoltage), text);
  }
  // A missing voltage source gives zero volts, not an error or an empty text.
  EXPECT_EQ(Readout(1810, oc_readout::kVoltage), u"0.000V");  // its protocol is missing
}

TEST_F(OcReadoutTest, Family15hTimingsPerChannel) {
  InstallKind(platform_kind::kFamily15h);
  auto& hw = firmware_.Hardware();
  hw.SetMmio(kPciWindowBase + 0xC110C, 0);
  hw.SetMmio(kPciWindowBase + 0xC2040, 1);  // channel A has memory
  hw.SetMmio(kPciWindowBase + 0xC2048, 0);
  // One register feeds two questions: the low bits 0x0B give 11 for 1977, and the top byte 0x2A
  // gives 42 for 1983.
  hw.SetMmio(kPciWindowBase + 0xC2200, 0x2A00000Bu);  // Tcl 11, field at 24: 0x2A
  UINT8 kind = 0;
  ASSERT_TRUE(GetOcReadoutKind(1983, &kind));
  EXPECT_EQ(kind, oc_readout::kMemoryTiming);
  EXPECT_EQ(gOcChannelAPopulated, 1);
  EXPECT_EQ(gOcChannelBPopulated, 1);  // the window answers the same registers for both controllers
  // Timing columns are padded to five characters, while the fixed column below is three wide.
  EXPECT_EQ(Readout(1977, 0), u"   11");
  EXPECT_EQ(Readout(1983, 0), u"   42");
  EXPECT_EQ(Readout(1977, 2), u"");
  EXPECT_EQ(Readout(1977, oc_readout::kFixedColumn), u"  0");
}

TEST_F(OcReadoutTest, IndirectRegisterThatNeverBecomesReadyReadsZero) {
  InstallKind(platform_kind::kFamily15h);
  auto& hw = firmware_.Hardware();
  hw.SetMmio(kPciWindowBase + 0xC110C, 0);
  hw.SetMmio(kPciWindowBase + 0xC2040, 1);
  hw.SetMmio(kPciWindowBase + 0xC2098, 0);  // the ready bit never comes
  // The data port holds 3, so a text of 0 proves that data is not taken before the ready bit is
  // seen.
  hw.SetMmio(kPciWindowBase + 0xC209C, 3);
  UINT8 kind = 0;
  ASSERT_TRUE(GetOcReadoutKind(2025, &kind));
  EXPECT_EQ(Readout(2025, 0), u"    0");
  // The index went to the port before the wait.
  EXPECT_EQ(hw.Mmio(kPciWindowBase + 0xC2098, 4), 0x3041u);
}

}  // namespace
