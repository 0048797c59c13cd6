#include "frontend/fan/fan_registers.h"

#include <gtest/gtest.h>

#include "tests/host/frontend/board/board_fixture.h"

namespace {

TEST(FanSlope, EighthsPerDegreeModulo256) {
  struct Case {
    INT32 rise, width;
    UINT8 slope;
  };
  const Case cases[] = {
      {70, 20, 0x1C},   // 3.5 per degree: 3 << 3 | 4
      {105, 20, 0x2A},  // 5.25: 5 << 3 | 2
      {255, 1, 0xF8},   // 255 << 3 kept modulo 256
      {-20, 10, 0xF0},  // a falling segment wraps
      {100, 0, 127},    // no width: the steepest slope, not a division by zero
  };
  for (const Case& c : cases) EXPECT_EQ(FanSlope(c.rise, c.width), c.slope) << c.rise << "/" << c.width;
}

class FanRegisterTest : public BoardFixture {
 protected:
  void SetUp() override {
    InstallChip();
    gHwmChipAccess = LocateProtocol<HWM_CHIP_ACCESS_PROTOCOL>();
    registers_[{0, 0x16}] = 0x05;
    registers_[{0, 0x0A}] = 0x21;
  }
  void TearDown() override { gHwmChipAccess = nullptr; }
};

// Fan 2 latches through its own control register 0x16, then a pulse of the chip's 0x0A.
const std::vector<BoardFixture::Write> kFinishFan2 = {{0, 0x16, 0x85}, {0, 0x0A, 0xA1}, {0, 0x0A, 0x21}};

TEST_F(FanRegisterTest, CurveSlopesOfASteepFirstSegmentBecomeOneLine) {
  // a = (30, 100), b = (40, 200), c = (60, 220): 10/degree then 1/degree; the chip only raises
  // slopes, so one line from a to c: 120 over 30 degrees = 4 per degree.
  WriteFanCurveSlopes(2, 220, 60, 200, 40, 100, 30);
  std::vector<Write> expected = {{2, 0x21, 0},  {0, 0x69, 30}, {0, 0x6A, 60},   {0, 0x6B, 100}, {0, 0x6C, 32},
                                 {2, 0x20, 40}, {2, 0x23, 0},  {2, 0x21, 0x80}, {2, 0x25, 0},   {2, 0x29, 0}};
  expected.insert(expected.end(), kFinishFan2.begin(), kFinishFan2.end());
  EXPECT_EQ(writes_, expected);
}

TEST_F(FanRegisterTest, CurveSlopesKeepTheSlopeRegistersTopBitAndCapAt127) {
  registers_[{0, 0x6C}] = 0x80;
  // 20 duty units a degree on both segments: 160 eighths, more than the chip takes.
  WriteFanCurveSlopes(2, 40, 32, 20, 31, 0, 30);
  EXPECT_EQ(registers_[(std::pair<UINT8, UINT8>{0, 0x6C})], 0x80 | 127);
}

TEST_F(FanRegisterTest, EqualPresetTemperaturesProgramTheSteepestSlope) {
  WriteFanStepRegisters(2, 40, 40, 100);
  EXPECT_EQ(registers_[(std::pair<UINT8, UINT8>{0, 0x6C})], 127);
  WriteFanModeRegisters(2, 40, 40, 40, 100, 150);
  EXPECT_EQ(registers_[(std::pair<UINT8, UINT8>{0, 0x6C})], 127);
  EXPECT_EQ(registers_[(std::pair<UINT8, UINT8>{2, 0x21})], 0x80);
}

TEST_F(FanRegisterTest, NothingIsWrittenWithoutTheChip) {
  gHwmChipAccess = nullptr;
  WriteFanFixedDuty(1);
  WriteFanModeRegisters(3, 30, 50, 70, 80, 150);
  EXPECT_TRUE(writes_.empty());
}

}  // namespace
