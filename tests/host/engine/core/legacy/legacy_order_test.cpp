// The stored legacy device order: where a group is malformed, how disabled devices move behind
// the enabled ones, and how one edited position becomes the whole group.

#include "engine/core/legacy/legacy_order.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr UINT16 kFree = 0xFFF0;

std::vector<UINT8> Group(UINT32 type, std::vector<UINT16> entries) {
  std::vector<UINT8> bytes = {static_cast<UINT8>(type), static_cast<UINT8>(type >> 8), 0, 0};
  const UINT16 length = static_cast<UINT16>(2 + 2 * entries.size());
  bytes.push_back(static_cast<UINT8>(length));
  bytes.push_back(static_cast<UINT8>(length >> 8));
  for (UINT16 entry : entries) {
    bytes.push_back(static_cast<UINT8>(entry));
    bytes.push_back(static_cast<UINT8>(entry >> 8));
  }
  return bytes;
}

TEST(LegacyOrderTest, GroupsAreFoundOnlyWhereTheyLieWhole) {
  auto image = Group(2, {1, 2});
  const auto cd = Group(3, {0xFF04});
  image.insert(image.end(), cd.begin(), cd.end());

  const auto first = LegacyGroupAt(image, 0);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->deviceType, 2u);
  EXPECT_EQ(first->entryCount, 2u);
  const auto second = LegacyGroupAt(image, first->Size());
  ASSERT_TRUE(second);
  EXPECT_EQ(LegacyEntryAt(image, *second, 0), 0xFF04);
  EXPECT_TRUE(IsDisabledLegacyEntry(LegacyEntryAt(image, *second, 0)));

  struct Case {
    const char* what;
    std::vector<UINT8> bytes;
  };
  const Case malformed[] = {
      {"length 0", {2, 0, 0, 0, 0, 0}},
      {"length as large as the image", {2, 0, 0, 0, 8, 0, 1, 0}},
      {"length past the image's end", {2, 0, 0, 0, 10, 0, 1, 0, 2, 0, 3, 0}},
      {"header cut short", {2, 0, 0}},
      {"odd length", {2, 0, 0, 0, 5, 0, 1, 0, 2, 0}},
  };
  for (const Case& c : malformed) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(LegacyGroupAt(c.bytes, 0));
  }
  EXPECT_FALSE(LegacyGroupAt(image, image.size()));

  std::vector<UINT32> types;
  EXPECT_TRUE(WalkLegacyGroups(image, [&](const LegacyGroup& g) {
    types.push_back(g.deviceType);
    return true;
  }));
  EXPECT_EQ(types, (std::vector<UINT32>{2, 3}));
  image.push_back(0);  // a stray byte is a group cut short
  EXPECT_FALSE(WalkLegacyGroups(image, [](const LegacyGroup&) { return true; }));
}

TEST(LegacyOrderTest, DisabledDevicesEndUpBehindTheEnabledOnes) {
  // Device 3 disabled, 1 enabled, 2 disabled; only 3 stays disabled.
  std::vector<UINT16> entries = {0xFF03, 1, 0xFF02};
  NormalizeLegacyEntries(entries, [](UINT16 entry) { return (entry & 0xFF) != 3; });
  EXPECT_EQ(entries, (std::vector<UINT16>{1, 2, 0xFF03}));

  std::vector<UINT16> network = {0xFF05, 0xFF06, 7};
  NormalizeLegacyEntries(network, [](UINT16) { return true; });
  EXPECT_EQ(network, (std::vector<UINT16>{5, 6, 7}));

  std::vector<UINT16> mixed = {0xFF01, 0xFF02, 3, 0xFF04, 5};
  NormalizeLegacyEntries(mixed, [](UINT16) { return false; });
  // The disabled ones need not keep their order among themselves.
  EXPECT_EQ(mixed, (std::vector<UINT16>{3, 5, 0xFF01, 0xFF04, 0xFF02}));
}

TEST(LegacyOrderTest, AnEditedPositionKeepsTheFreeEntriesLast) {
  struct Case {
    const char* what;
    std::vector<UINT16> before;
    UINTN position;
    UINT16 value;
    std::vector<UINT16> after;
  };
  const Case cases[] = {
      {"disabling the first", {5, 7, kFree}, 0, kFree, {7, kFree, kFree}},
      {"a new device in a free place", {5, 7, kFree}, 2, 9, {5, 7, 9}},
      {"a swap", {5, 7, kFree}, 0, 7, {7, 5, kFree}},
      {"the same value", {5, 7, kFree}, 1, 7, {5, 7, kFree}},
      {"a held device into a free place goes last of the enabled",
       {5, 7, 8, kFree, kFree},
       4,
       5,
       {7, 8, 5, kFree, kFree}},
      {"no free place behind the held device", {kFree, 5, 7}, 0, 5, {kFree, 7, 5}},
      {"a position past the group", {5, 7}, 2, 9, {5, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto entries = c.before;
    EditLegacyEntries(entries, c.position, c.value, kFree);
    EXPECT_EQ(entries, c.after);
  }
}

TEST(LegacyOrderTest, AdjacentDevicesForTheOrderedListStep) {
  const std::vector<UINT16> entries = {5, 7, kFree};
  EXPECT_EQ(AdjacentLegacyEntry(entries, 0, true, kFree), 5);
  EXPECT_EQ(AdjacentLegacyEntry(entries, 1, true, kFree), 5);
  EXPECT_EQ(AdjacentLegacyEntry(entries, 0, false, kFree), 7);
  EXPECT_EQ(AdjacentLegacyEntry(entries, 1, false, kFree), 7);  // the free one behind is not offered
  EXPECT_EQ(AdjacentLegacyEntry(entries, 2, true, kFree), kFree);
}

}  // namespace
