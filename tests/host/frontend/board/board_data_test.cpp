/*
 * Checks the texts of the board information page, the raw sensor readings, the memory slot lines
 * and the mode selector against fake firmware protocols. SetUp publishes the setup services,
 * creates the zero-filled variables and loads one set of sensor and clock values. The tests then
 * change those values in place, because the fakes read them at call time, and call the board data
 * functions directly or through Item. Texts come back through a pointer that the test frees. Some
 * checks rest on globals, so the order of calls inside a test matters.
 */
#include "frontend/board/board_data.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/util/memory.h"
#include "engine/core/values/value_cache.h"
#include "frontend/board/oc_readouts.h"
#include "tests/host/frontend/board/board_fixture.h"

namespace {

// Sensors that answer the test's values by sensor id.
std::map<UINT32, INT32> gSensors;
// An id missing from the map is inserted with the value 0, so an unset sensor reads as zero and
// does not fail.
INT32 EFIAPI Sensor(UINT32 id) { return gSensors[id]; }

std::u16string Text(const CHAR16* text) { return text != nullptr ? std::u16string(text) : u"(none)"; }
const std::u16string kLabel = kLabelColour;
const std::u16string kWarn = kWarningColour;
const std::u16string kValue = kValueColour;

class BoardDataTest : public BoardFixture {
 protected:
  void SetUp() override {
    InstallServices();
    // The sizes must cover the offsets used below: byte 439 of Setup, and bytes 8 and 13 of the
    // overclocking variable.
    Variable(u"Setup", 441);
    Variable(u"Aerix", 54);
    Variable(u"VARSTORE_OCMR_SETTINGS_NAME", 16);
    // Voltages are in millivolts (1250 gives "1.250 V") and temperatures in tenths of a degree
    // (456 gives 45, the rest is cut off).
    gSensors = {{2359, 1250}, {2349, 456},  {2351, 600}, {2365, 12096}, {2363, 5040},
                {2361, 2960}, {2353, 1500}, {2355, 0},   {2357, 600}};
    hwm_ = {Sensor, Sensor, Sensor};
    // The units differ by field: 1000 is shown as 100.0 MHz, so it counts tenths, while 36250 is a
    // ratio in thousandths, 36.25x.
    clocks_ = {3600, 1000, 36250, 2400, 16384};
    hwmHandle_ = Install(&HWM_SENSOR_PROTOCOL::kGuid, &hwm_);
    Install(&CPU_CLOCK_INFO_PROTOCOL::kGuid, &clocks_);
  }
  // Returns the text as a copy, so the pool string can be freed here. The number behind an item is
  // wanted by few tests, hence the optional pointer.
  std::u16string Item(INT32 item, UINT64* value = nullptr) {
    CHAR16* text = nullptr;
    UINT64 ignored = 0;
    EXPECT_EQ(FillMainInfoStrings(item, &text, value != nullptr ? value : &ignored), EFI_SUCCESS);
    const std::u16string result = Text(text);
    IgnoreStatus(FreePoolAndClear(&text));
    return result;
  }

  HWM_SENSOR_PROTOCOL hwm_{};
  EFI_HANDLE hwmHandle_ = nullptr;
  CPU_CLOCK_INFO_PROTOCOL clocks_{};
};

TEST_F(BoardDataTest, InformationItems) {
  Variable(u"Aerix")[aerix::kBytesPerFan * 2 + aerix::kLowSpeedLimit] = 5;  // third fan: warn at 600 RPM
  struct Case {
    INT32 item;
    std::u16string text;
  };
  // Some rows show a rule: a fan at 0 RPM (item 17) reads N/A, and item 20 succeeds but leaves the
  // text pointer null.
  const Case cases[] = {
      {0, u"MORVA Q110-K    BIOS Ver. 4008"},
      {1, u" "},  // no board information protocol
      {2, u"3600 MHz"},
      {3, u"100.0 MHz"},
      {4, u"36.25x"},
      {5, u"1.250 V"},
      {6, u"45\u00B0C"},
      {7, kWarn + u"60\u00B0C"},
      {8, u"16384 MB (DDR4 2400MHz)"},
      {12, u"16384 MB"},
      {13, kWarn + u"2.960 V"},  // below 2970 mV
      {14, u"5.040 V"},
      {15, u"12.096 V"},
      {16, u"1500 RPM"},
      {17, kLabel + u"N/A"},
      {18, kWarn + u"600 RPM"},
      {20, u"(none)"},
  };
  for (const Case& c : cases) EXPECT_EQ(Item(c.item), c.text) << "item " << c.item;
}

TEST_F(BoardDataTest, CpuRatioDropsTrailingZerosOfItsFraction) {
  // Only trailing zeros go: 36050 is 36 and 050 thousandths, so the inner zero stays and the text
  // is 36.05x. With no fraction left the point goes too.
  const std::pair<UINT32, std::u16string> cases[] = {
      {36000, u"36x"}, {36500, u"36.5x"}, {36050, u"36.05x"}, {36125, u"36.125x"}};
  for (const auto& [ratio, text] : cases) {
    clocks_.CpuRatioThousandths = ratio;
    EXPECT_EQ(Item(board_item::kCpuRatio), text);
  }
}

TEST_F(BoardDataTest, FanItemsGiveTheSpeedAndWarnOnlyWithALimit) {
  UINT64 rpm = 0;
  gSensors[2353] = 200;
  EXPECT_EQ(Item(board_item::kCpuFan, &rpm), u"200 RPM");  // limit byte 0: never coloured
  EXPECT_EQ(rpm, 200u);
}

TEST_F(BoardDataTest, MissingSensorsReadZero) {
  // Removal needs the same handle and interface pointer as the installation, which is why SetUp
  // keeps hwmHandle_.
  ASSERT_EQ(gBS->UninstallProtocolInterface(hwmHandle_, &HWM_SENSOR_PROTOCOL::kGuid, &hwm_), EFI_SUCCESS);
  // Starting from 99 proves that the call stores a zero and does not merely leave the variable
  // alone.
  UINT64 value = 99;
  EXPECT_EQ(ReadHardwareMonitorValue(board_reading::kCpuFan, &value), EFI_SUCCESS);
  EXPECT_EQ(value, 0u);
  value = 99;
  EXPECT_EQ(ReadHardwareMonitorValue(board_reading::kMemoryVoltage, &value), EFI_SUCCESS);
  EXPECT_EQ(value, 0u);
  EXPECT_EQ(ReadHardwareMonitorValue(42, &value), EFI_SUCCESS);
  EXPECT_EQ(value, 0u);
}

TEST_F(BoardDataTest, LongProcessorNameBreaksAtItsLastSpaceWithin38) {
  // Both are static because Get, a member of a local class, cannot reach automatic variables of
  // the test. The test changes the name between calls.
  static const CHAR8* name = nullptr;
  static BOARD_INFO_RECORD record = {};
  struct Info {
    static EFI_STATUS EFIAPI Get(BOARD_INFO_PROTOCOL*, UINTN, BOARD_INFO_RECORD** out) {
      record.ProcessorName = name;
      *out = &record;
      return EFI_SUCCESS;
    }
  };
  BOARD_INFO_PROTOCOL info = {Info::Get};
  Install(&BOARD_INFO_PROTOCOL::kGuid, &info);
  // 42 characters: the last space among the first 38 (before "3.6") becomes a line feed.
  name = "Eight-Core Processor Model 3700 at 3.6 GHz";
  // The space after "3.6" is the 39th character, just outside the limit, so the break falls on the
  // 35th.
  EXPECT_EQ(Item(board_item::kProcessorName), u"Eight-Core Processor Model 3700 at\n3.6 GHz");
  name = "Quad-Core Processor with a 37-char nm";  // 37 characters keep their spaces
  EXPECT_EQ(Item(board_item::kProcessorName), u"Quad-Core Processor with a 37-char nm");
}

TEST_F(BoardDataTest, MemorySlotText) {
  struct Slots {
    static EFI_STATUS EFIAPI Get(UINT8 slot, MEMORY_SLOT_INFO* out) {
      // An unanswered slot is no error for the caller: GetMemorySlotInfo still succeeds and gives
      // the N/A line. Slots count from 0, the labels from 1.
      if (slot != 1) return EFI_NOT_FOUND;
      const std::u16string text = u"Kingston";
      std::copy(text.begin(), text.end(), out->Description);
      out->SizeMb = 8192;
      out->SpeedMhz = 2400;
      return EFI_SUCCESS;
    }
  };
  MEMORY_SLOT_INFO_PROTOCOL slots = {Slots::Get};
  Install(&MEMORY_SLOT_INFO_PROTOCOL::kGuid, &slots);
  CHAR16* empty = nullptr;
  CHAR16* full = nullptr;
  ASSERT_EQ(GetMemorySlotInfo(0, &empty), EFI_SUCCESS);
  ASSERT_EQ(GetMemorySlotInfo(1, &full), EFI_SUCCESS);
  EXPECT_EQ(Text(empty), kLabel + u"DIMM_A1: " + kValue + u"N/A");
  EXPECT_EQ(Text(full), kLabel + u"DIMM_A2: " + kValue + u"Kingston 8192MB 2400MHz");
  // A text already there is the caller's cache and stays.
  CHAR16* kept = full;
  ASSERT_EQ(GetMemorySlotInfo(0, &full), EFI_SUCCESS);
  EXPECT_EQ(full, kept);
  IgnoreStatus(FreePoolAndClear(&empty));
  IgnoreStatus(FreePoolAndClear(&full));
}

TEST_F(BoardDataTest, ModeSelectorDrivesTheOverclockingBytes) {
  // These references point at the same bytes the services hand out, so they show each change
  // without another lookup.
  auto& setup = Variable(u"Setup");
  auto& oc = Variable(u"VARSTORE_OCMR_SETTINGS_NAME");
  gValuesChanged = FALSE;
  ASSERT_EQ(SetBoardSetupByte(0), EFI_SUCCESS);  // already 0
  EXPECT_FALSE(gValuesChanged);
  const struct {
    UINT8 mode, byte13, byte8;
  } cases[] = {{2, 0, 1}, {1, 0, 0}, {0, 1, 0}};
  // Each mode differs from the one before it, starting at 0, so every step is a real change. Mode
  // 2 sets byte 8, mode 0 sets byte 13 and mode 1 clears both. Ending on 0 is what the read below
  // expects.
  for (const auto& c : cases) {
    ASSERT_EQ(SetBoardSetupByte(c.mode), EFI_SUCCESS);
    EXPECT_EQ(setup[439], c.mode);
    EXPECT_EQ(oc[13], c.byte13);
    EXPECT_EQ(oc[8], c.byte8);
  }
  EXPECT_TRUE(gValuesChanged);
  UINT8 mode = 9, count = 0;
  ASSERT_EQ(GetBoardSetupByte(&mode, &count), EFI_SUCCESS);
  EXPECT_EQ(mode, 0);
  EXPECT_EQ(count, 4);
  // A change made on the overclocking page makes the mode custom.
  SnapshotOcSettings();
  oc[8] = 1;
  DetectCustomOcSettings();
  EXPECT_EQ(setup[439], kCustomMode);
  EXPECT_EQ(gModeSnapshot, kCustomMode);
  // The flag is global and outlives the fixture, so it is put back for the tests that follow.
  gValuesChanged = FALSE;
}

}  // namespace
