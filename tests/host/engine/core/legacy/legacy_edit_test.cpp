// The setup pages' side of a legacy group, over the value caches: an edited position becomes
// the whole cached order, the option's name follows the cached order, and a discard finds the
// edited option again.

#include "engine/core/legacy/legacy_groups.h"
#include "engine/core/values/save.h"
#include "tests/host/engine/core/legacy/legacy_fixture.h"
#include "tests/host/engine/forms/forms_fixture.h"

namespace {

// Also put into gFreeBootOptionNumber by SetUp; in a group it marks a position without a device.
constexpr UINT16 kFree = 0xFFF0;

class LegacyEditTest : public LegacyFixture<FormsTest> {
 protected:
  // One variable is added per slot, in slot order, up to kLegacyDeviceCount. Slots these tests do
  // not use get an internal variable without data, so that the ones behind them keep their places.
  void SetUp() override {
    LegacyFixture<FormsTest>::SetUp();
    gFreeBootOptionNumber = kFree;
    for (UINT32 slot = 0; slot <= slot::kLegacyDeviceCount; ++slot) {
      if (slot == 0) {
        AddVariable(u"Setup", 1, {0});
      } else if (slot == slot::kLegacyDevOrder) {
        AddVariable(u"LegacyDevOrder", 9, LegacyGroupBytes(bbs::kTypeHardDisk, {5, 7, 0xFF09}));
      } else if (slot == slot::kLegacyDeviceCount) {
        AddVariable(u"LegacyCount", 16, {0, 0});
      } else {
        AddVariable(u"Internal", static_cast<UINT16>(slot + 1), {}, VARIABLE_FLAG_INTERNAL);
      }
    }
    JoinTables();
    AddUefiOption(1);
    AddLegacyOption(2, bbs::kTypeHardDisk, {5, 7, 9}, 0);
    BOOT_OPTION_RECORD& record = *FindBootOption(2);
    memcpy(record.LegacyDevices[0].Name, u"Disk five", sizeof(u"Disk five"));
    memcpy(record.LegacyDevices[1].Name, u"Disk seven", sizeof(u"Disk seven"));
  }
  void TearDown() override {
    gFreeBootOptionNumber = 0;
    LegacyFixture<FormsTest>::TearDown();
  }
  std::vector<UINT16> Edit(UINTN position, UINT16 value) {
    // Entries follow the 6 header bytes, two bytes each, so position 2 is at offset 10. The
    // conversion must turn this offset into 0, because the buffer it returns holds the whole
    // order.
    UINTN offset = 6 + 2 * position;
    UINTN size = 0;
    void* buffer = nullptr;
    EXPECT_EQ(ConvertValueForStore(slot::kLegacyDevOrder, &offset, &size, &value, &buffer), EFI_SUCCESS);
    EXPECT_EQ(offset, 0u);
    std::vector<UINT16> entries;
    if (buffer == nullptr || size < 6) return entries;
    for (UINTN i = 6; i + 1 < size; i += 2)
      entries.push_back(static_cast<UINT16>(static_cast<UINT8*>(buffer)[i] | static_cast<UINT8*>(buffer)[i + 1] << 8));
    IgnoreStatus(FreePoolAndClear(&buffer));
    return entries;
  }
};

// Each edit starts from the cached 5, 7, 0xFF09, as the conversion returns a buffer and leaves the
// cache alone. Freeing position 0 moves 7 up; writing 9 to position 2 brings the disabled device
// back; writing 7 to position 0 puts 5 behind it. An entry left disabled comes back as kFree.
TEST_F(LegacyEditTest, AnEditedPositionBecomesTheWholeCachedOrder) {
  UINTN offset = 6;
  UINTN size = 0;
  void* buffer = nullptr;
  const UINT16 value = kFree;
  EXPECT_EQ(SetLegacyDevOrderEntry(&value, &offset, &size, &buffer), EFI_NOT_READY);  // nothing selected
  SelectLegacyOptionByIndex(0);
  ASSERT_EQ(gEditedLegacyOption, FindBootOption(2));
  EXPECT_EQ(Edit(0, kFree), (std::vector<UINT16>{7, kFree, kFree}));
  EXPECT_EQ(Edit(2, 9), (std::vector<UINT16>{5, 7, 9}));
  EXPECT_EQ(Edit(0, 7), (std::vector<UINT16>{7, 5, kFree}));
}

TEST_F(LegacyEditTest, TheOptionIsNamedByTheFirstDeviceOfItsCachedGroup) {
  const BOOT_OPTION_RECORD& record = *FindBootOption(2);
  EXPECT_EQ(std::u16string(GetLegacyDeviceOrderName(record)), u"Disk five");
  const auto disabled = LegacyGroupBytes(bbs::kTypeHardDisk, {kFree, kFree, kFree});
  // Only the cache is changed: the record still has Disk five first, so the new name shows that
  // the cached order decides.
  ASSERT_EQ(WriteCachedValueSilently(slot::kLegacyDevOrder, 0, disabled.size(), disabled.data()), EFI_SUCCESS);
  EXPECT_EQ(std::u16string(GetLegacyDeviceOrderName(record)), u"Disabled in BBS Order");
}

TEST_F(LegacyEditTest, ADiscardKeepsTheEditedOptionAndItsDeviceCount) {
  SelectLegacyOptionByIndex(0);
  EXPECT_EQ(DiscardChanges(FALSE), 0u);
  EXPECT_EQ(gEditedLegacyOption, FindBootOption(2));
  UINT16 count = 0;
  ASSERT_EQ(ReadCachedValue(slot::kLegacyDeviceCount, 0, sizeof(count), &count, FALSE), EFI_SUCCESS);
  // The variable was set up as 0, so the 3 comes from the option's three devices and not from the
  // stored bytes.
  EXPECT_EQ(count, 3);
}

}  // namespace
