// The popup list's rows from a caller's menu items, and the caller's index of a chosen row.

#include "frontend/dialogs/popup_items.h"

#include <vector>

#include "tests/fake/firmware_test.h"

namespace {

POPUP_MENU_ITEM Item(UINT16 token, MenuItemKind kind = MenuItemKind::Normal) {
  POPUP_MENU_ITEM item = {};
  item.StringId = token;
  item.Kind = kind;
  return item;
}

using PopupItemsTest = FirmwareTest;

TEST_F(PopupItemsTest, OffersItemsInOrderAndMapsRowsBackByFirstToken) {
  const std::vector<POPUP_MENU_ITEM> items = {Item(10, MenuItemKind::HiddenReported),
                                              Item(kUnnamedItemToken),
                                              Item(20),
                                              Item(30, MenuItemKind::Disabled),
                                              Item(40, MenuItemKind::HiddenOwnerKey),
                                              Item(20),
                                              Item(50)};
  CPopupItemOrder order;
  ASSERT_EQ(order.Build(items.data(), items.size()), EFI_SUCCESS);
  // Disabled items are still offered; hidden and unnamed ones follow the rows.
  EXPECT_EQ(std::vector<UINT16>(order.Tokens(), order.Tokens() + order.Count()),
            (std::vector<UINT16>{20, 30, 20, 50, 10, kUnnamedItemToken, 40}));
  EXPECT_EQ(order.HiddenCount(), 3u);
  struct {
    UINTN row;
    bool shown;
    UINT16 index;
  } cases[] = {{0, true, 2}, {1, true, 3}, {2, true, 2}, {3, true, 6}, {4, false, 0}, {100, false, 0}};
  for (const auto& c : cases) {
    UINT16 index = 0xFFFF;
    EXPECT_EQ(order.CallerIndexOfRow(items.data(), c.row, &index), c.shown) << c.row;
    if (c.shown) EXPECT_EQ(index, c.index) << c.row;
  }
}

TEST_F(PopupItemsTest, NothingOfferedLeavesNoRows) {
  const std::vector<POPUP_MENU_ITEM> items = {Item(10, MenuItemKind::HiddenReported), Item(kUnnamedItemToken)};
  CPopupItemOrder order;
  ASSERT_EQ(order.Build(items.data(), items.size()), EFI_SUCCESS);
  EXPECT_EQ(order.VisibleCount(), 0u);
  UINT16 index = 0;
  EXPECT_FALSE(order.CallerIndexOfRow(items.data(), 0, &index));
  EXPECT_EQ(order.Build(nullptr, 2), EFI_INVALID_PARAMETER);
  EXPECT_EQ(order.Count(), 0u);
}

}  // namespace
