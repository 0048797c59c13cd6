// The boot order as the setup pages edit and save it: one position at a time in the cached
// order, where the free number means "Disabled", then the active bits and "BootOrder".

#include "engine/core/boot/order_edit.h"

#include "engine/core/util/events.h"
#include "engine/core/values/save.h"
#include "tests/host/engine/core/boot/boot_fixture.h"

namespace {

class OrderEditTest : public BootTest {
 protected:
  // Options A=1, B=2, C=3 visible and H=4 hidden; the free number is 0xFFFF.
  void SetUp() override {
    BootTest::SetUp();
    AddBoot(1);
    AddBoot(2);
    AddBoot(3);
    AddBoot(4, kLoadOptionActive | kLoadOptionHidden);
    ASSERT_EQ(LoadBootAndDriverOptions(), EFI_SUCCESS);
  }
  std::vector<UINT16> Edit(std::vector<UINT16> order, UINTN position, UINT16 value) {
    SetCachedOrder(slot::kBootOrder, order);
    UINTN offset = position * 2, size = 2;
    void* out = nullptr;
    EXPECT_EQ(ApplyBootOrderEdit(&value, &offset, &size, &out), EFI_SUCCESS);
    EXPECT_EQ(offset, 0u);
    std::vector<UINT16> result(size / 2);
    memcpy(result.data(), out, size);
    IgnoreStatus(FreePoolAndClear(&out));
    return result;
  }
  UINT32 AttributesOf(const char16_t* name) {
    UINT32 attributes = 0;
    memcpy(&attributes, Global(name)->data(), 4);
    return attributes;
  }
};

constexpr UINT16 F = 0xFFFF;

void EFIAPI CountSignal(EFI_EVENT, void* context) { ++*static_cast<int*>(context); }

TEST_F(OrderEditTest, OneEditedPositionGivesTheWholeOrder) {
  struct Case {
    std::vector<UINT16> before;
    UINTN position;
    UINT16 value;
    std::vector<UINT16> after;
  };
  const Case cases[] = {
      {{1, 2, 3, 4}, 0, 3, {3, 2, 1, 4}},  // a swap
      {{1, 2, 3, 4}, 1, 2, {1, 2, 3, 4}},  // unchanged
      {{1, 2, 3, 4}, 0, F, {2, 3, F, 4}},  // disabled: the hidden option keeps its place
      {{1, 2, 3, 4}, 2, F, {1, 2, F, 4}},
      {{1, F, F, 4}, 2, 3, {1, 3, F, 4}},  // an option not in the order takes the first free place
      {{1, 2, F, 4}, 2, 1, {2, 1, F, 4}},  // an enabled option moves behind the enabled ones
      {{1, 2, 3, 4}, 9, 2, {1, 2, 3, 4}},  // past the order
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Edit(c.before, c.position, c.value), c.after) << "position " << c.position << " = " << c.value;
  }
}

TEST_F(OrderEditTest, SavingTheOrderSetsActiveBitsAndFillsDisabledPlaces) {
  int changed = 0;
  EFI_EVENT event = nullptr;
  void* registration = nullptr;
  ASSERT_EQ(gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, CountSignal, &changed, &event), EFI_SUCCESS);
  ASSERT_EQ(gBS->RegisterProtocolNotify(&BOOT_ORDER_CHANGED_SIGNAL_GUID, event, &registration), EFI_SUCCESS);

  // The user disabled B and C.
  SetCachedOrder(slot::kBootOrder, {1, F, F, 4});
  ASSERT_EQ(SaveBootOrder(), EFI_SUCCESS);
  EXPECT_EQ(AttributesOf(u"Boot0001"), kLoadOptionActive);
  EXPECT_EQ(AttributesOf(u"Boot0002"), 0u);
  EXPECT_EQ(AttributesOf(u"Boot0003"), 0u);
  EXPECT_EQ(AttributesOf(u"Boot0004"), kLoadOptionActive | kLoadOptionHidden);
  EXPECT_EQ(Order(u"BootOrder"), (std::vector<UINT16>{1, 2, 3, 4}));
  EXPECT_EQ(changed, 0) << "the stored order reads the same";

  SetCachedOrder(slot::kBootOrder, {3, 1, F, 4});
  ASSERT_EQ(SaveBootOrder(), EFI_SUCCESS);
  EXPECT_EQ(Order(u"BootOrder"), (std::vector<UINT16>{3, 1, 2, 4}));
  EXPECT_EQ(AttributesOf(u"Boot0003"), kLoadOptionActive);
  EXPECT_EQ(changed, 1);
  IgnoreStatus(gBS->CloseEvent(event));
}

TEST_F(OrderEditTest, AShortCachedOrderIsSavedAtItsOwnLength) {
  SetCachedOrder(slot::kBootOrder, {2, 1});
  ASSERT_EQ(SaveBootOrder(), EFI_SUCCESS);
  EXPECT_EQ(Order(u"BootOrder"), (std::vector<UINT16>{2, 1}));
  EXPECT_EQ(AttributesOf(u"Boot0003"), 0u);

  firmware_.Variables().FailWrites(EFI_DEVICE_ERROR);
  EXPECT_EQ(SaveBootOrder(), EFI_DEVICE_ERROR);
  firmware_.Variables().FailWrites(EFI_SUCCESS);
}

TEST_F(OrderEditTest, WritingTheCachedOrderGoesThroughTheEdit) {
  const UINT16 disabled = F;
  ASSERT_EQ(WriteCachedValue(slot::kBootOrder, 0, 2, &disabled), EFI_SUCCESS);
  EXPECT_EQ(CachedOrder(slot::kBootOrder), (std::vector<UINT16>{2, 3, F, 4}));
}

// An option that BootOrder lists but that is switched off reads as "Disabled" in the cache, and a
// save without edits puts it back where it stood, still switched off.
TEST_F(OrderEditTest, AnInactiveOptionInTheStoredOrderStaysInactive) {
  AddBoot(2, 0);
  SetGlobal(u"Driver0001", boot_test::LoadOption(kLoadOptionActive, u"On", boot_test::FilePath(u"\\on")));
  SetGlobal(u"Driver0002", boot_test::LoadOption(0, u"Off", boot_test::FilePath(u"\\off")));
  FreeBootAndDriverOptions();
  ASSERT_EQ(LoadBootAndDriverOptions(), EFI_SUCCESS);
  SetOrder(u"BootOrder", {1, 2, 3, 4});
  SetOrder(u"DriverOrder", {2, 1});
  ASSERT_EQ(BuildVariableCache(nullptr), EFI_SUCCESS);
  EXPECT_EQ(CachedOrder(slot::kBootOrder), (std::vector<UINT16>{1, F, 3, 4}));
  EXPECT_EQ(CachedOrder(slot::kDriverOrder), (std::vector<UINT16>{gFreeDriverOptionNumber, 1}));

  ASSERT_EQ(SaveBootOrder(), EFI_SUCCESS);
  EXPECT_EQ(AttributesOf(u"Boot0002"), 0u);
  EXPECT_EQ(AttributesOf(u"Boot0001"), kLoadOptionActive);
  EXPECT_EQ(Order(u"BootOrder"), (std::vector<UINT16>{1, 2, 3, 4}));
  ASSERT_EQ(SaveDriverOrder(), EFI_SUCCESS);
  EXPECT_EQ(AttributesOf(u"Driver0002"), 0u);
  EXPECT_EQ(Order(u"DriverOrder"), (std::vector<UINT16>{2, 1}));
}

// A list dragged into a new order writes the whole order: taken as it is, not as an edit of its
// first place (which would swap the option it names with the old first one).
TEST_F(OrderEditTest, AWholeOrderIsTakenAsItStands) {
  SetCachedOrder(slot::kBootOrder, {1, 2, 3, 4});
  const UINT16 dragged[] = {3, 1, 2, 4};
  ASSERT_EQ(WriteCachedValue(slot::kBootOrder, 0, sizeof(dragged), dragged), EFI_SUCCESS);
  EXPECT_EQ(CachedOrder(slot::kBootOrder), (std::vector<UINT16>{3, 1, 2, 4}));
}

}  // namespace
