// A boot order dragged in a list while an option is switched off: the list names options, the
// cache keeps "Disabled" places, and BootOrder gets every option back and never the free number.

#include <gtest/gtest.h>

#include "engine/core/boot/order_edit.h"
#include "frontend/bridge/widget_events.h"
#include "frontend/model/page_node.h"
#include "frontend/model/widgets.h"
#include "frontend/save/exit_actions.h"
#include "tests/host/engine/core/boot/boot_fixture.h"
#include "toolkit/widgets/containers/scroll_container.h"

namespace {

constexpr UINT16 F = 0xFFFF;

class DraggedBootOrderTest : public BootTest {
 protected:
  // Options 1 and 3 on, 2 switched off, 4 hidden; BootOrder names all four, 2 among them.
  void SetUp() override {
    BootTest::SetUp();
    AddBoot(1);
    AddBoot(2, 0);
    AddBoot(3);
    AddBoot(4, kLoadOptionActive | kLoadOptionHidden);
    ASSERT_EQ(LoadBootAndDriverOptions(), EFI_SUCCESS);
    // Set after the lists are read, which would move the switched-off option last.
    SetOrder(u"BootOrder", {1, 2, 3, 4});
    ASSERT_EQ(BuildVariableCache(nullptr), EFI_SUCCESS);
    ASSERT_EQ(CachedOrder(slot::kBootOrder), (std::vector<UINT16>{1, F, 3, 4}));
  }
  void TearDown() override {
    IgnoreStatus(FreePoolAndClear(&gDraggedOrders.bootOrder));
    gDraggedOrders.bootOrderSize = 0;
    BootTest::TearDown();
  }
  std::vector<UINT16> Drop(std::vector<UINT16> shown) {
    PAGE_ITEM* item = NewFrontEndItem(ITEM_BOOT_ORDER_LIST);
    EXPECT_NE(item, nullptr);
    ITEM_ORDER order = {static_cast<UINT32>(shown.size()), shown.data()};
    const WIDGET_EVENT event = WIDGET_EVENT::Of(WidgetEventCode::Activated);
    HandleWidgetEvent(item, &event, &order);
    IgnoreStatus(FreePoolAndClear(&item->record));
    FreePageItem(&item);
    ReleaseDeferred();
    if (gDraggedOrders.bootOrder == nullptr) return {};
    return {gDraggedOrders.bootOrder, gDraggedOrders.bootOrder + gDraggedOrders.bootOrderSize / 2};
  }
  UINT32 AttributesOf(const char16_t* name) {
    UINT32 attributes = 0;
    memcpy(&attributes, Global(name)->data(), 4);
    return attributes;
  }
};

TEST_F(DraggedBootOrderTest, ADropKeepsEveryOptionAndTheDisabledPlaceMovesWithItsOption) {
  struct Case {
    std::vector<UINT16> shown;  // in their dropped order
    std::vector<UINT16> pending;
  };
  const Case cases[] = {
      {{2, 1, 3, 4}, {F, 1, 3, 4}},  // the boot page lists the stored order, the switched-off option too
      {{3, 1}, {3, F, 1, 4}},        // the easy-mode list shows neither the disabled nor the hidden one
      {{3, 9, 1}, {3, F, 1, 4}},     // an entry the order does not hold is passed over
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Drop(c.shown), c.pending) << c.shown.size() << " shown";
  }
}

TEST_F(DraggedBootOrderTest, WritingTheDropNamesEveryOptionAndLeavesTheSwitchedOffOneOff) {
  EXPECT_EQ(Drop({2, 3, 1, 4}), (std::vector<UINT16>{F, 3, 1, 4}));
  WritePendingBootOrder();
  EXPECT_EQ(Order(u"BootOrder"), (std::vector<UINT16>{2, 3, 1, 4}));
  EXPECT_EQ(AttributesOf(u"Boot0002"), 0u);
  EXPECT_EQ(CachedOrder(slot::kBootOrder), (std::vector<UINT16>{F, 3, 1, 4}));
  EXPECT_EQ(gDraggedOrders.bootOrder, nullptr);

  // A disabled place with no switched-off option left for it is left out, never written.
  const UINT16 pending[] = {1, F, 3, F};
  gDraggedOrders.bootOrder = static_cast<UINT16*>(PoolAlloc(sizeof(pending)));
  ASSERT_NE(gDraggedOrders.bootOrder, nullptr);
  memcpy(gDraggedOrders.bootOrder, pending, sizeof(pending));
  gDraggedOrders.bootOrderSize = sizeof(pending);
  WritePendingBootOrder();
  EXPECT_EQ(Order(u"BootOrder"), (std::vector<UINT16>{1, 2, 3}));
  EXPECT_EQ(CachedOrder(slot::kBootOrder), (std::vector<UINT16>{1, F, 3}));
}

}  // namespace
