#include <gtest/gtest.h>

#include <vector>

#include "engine/core/ifr/ifr_access.h"
#include "frontend/favourites/favorite_list.h"
#include "frontend/favourites/favorite_tree.h"
#include "tests/host/engine/forms/forms_fixture.h"

// Found by the comparisons of the standard library, so not in the unnamed namespace.
bool operator==(const MY_FAV_ENTRY& a, const MY_FAV_ENTRY& b) { return memcmp(&a, &b, sizeof(a)) == 0; }

namespace {

constexpr EFI_GUID kBoardFormSet = {0x7B59104A, 0xC00D, 0x4158, {0x87, 0xFF, 0xF0, 0x4D, 0x63, 0x96, 0xA9, 0x15}};

std::vector<UINT8> Bytes(std::initializer_list<MY_FAV_ENTRY> entries) {
  std::vector<UINT8> bytes(entries.size() * sizeof(MY_FAV_ENTRY));
  memcpy(bytes.data(), std::data(entries), bytes.size());
  return bytes;
}

std::vector<MY_FAV_ENTRY> Entries(const FavoriteList& list) {
  return std::vector<MY_FAV_ENTRY>(list.Data(), list.Data() + list.Count());
}

TEST(FavoriteListTest, GrowsPastItsHeadroomAndKeepsEntriesUnique) {
  FakeFirmware firmware;
  FavoriteList list;
  ASSERT_TRUE(list.MakeEmpty());
  for (UINT16 i = 0; i < 3 * kFavoriteHeadroom; ++i) ASSERT_TRUE(list.Add({i, 7, 10009})) << i;
  EXPECT_EQ(list.Count(), 3 * kFavoriteHeadroom);
  EXPECT_FALSE(list.Add({5, 7, 10009}));
  EXPECT_EQ(list.At(299).firstId, 299);
  EXPECT_TRUE(list.Remove({0, 7, 10009}));
  EXPECT_FALSE(list.Remove({0, 7, 10009}));
  EXPECT_EQ(list.At(0).firstId, 1);
  EXPECT_EQ(list.Count(), 3 * kFavoriteHeadroom - 1);
}

TEST(FavoriteListTest, StoredBytesAreReadAsWholeEntriesUpToTheBound) {
  FakeFirmware firmware;
  FavoriteList list;
  std::vector<UINT8> stored = Bytes({{1, 2, 10009}, {3, 4, 10010}});
  stored.insert(stored.end(), {0xAA, 0xBB, 0xCC});
  ASSERT_TRUE(list.LoadBytes(stored.data(), stored.size()));
  EXPECT_EQ(Entries(list), (std::vector<MY_FAV_ENTRY>{{1, 2, 10009}, {3, 4, 10010}}));
  EXPECT_TRUE(list.changed);

  std::vector<UINT8> huge((kMaxStoredFavorites + 50) * sizeof(MY_FAV_ENTRY), 0);
  for (size_t i = 0; i < huge.size(); i += 6)
    huge[i] = static_cast<UINT8>(i / 6), huge[i + 1] = static_cast<UINT8>(i / 1536);
  ASSERT_TRUE(list.LoadBytes(huge.data(), huge.size()));
  EXPECT_EQ(list.Count(), kMaxStoredFavorites);
  // Room is left to add after the bound.
  EXPECT_TRUE(list.Add({0xFFFF, 0xFFFF, 1}));
}

// Pages of the board's form set: page 1 (form 10009) and page 2 (form 10010).
class FavoritesFormsTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    PAGE_ID_RECORD board = {kBoardFormSet, 0, 0};
    ASSERT_EQ(AppendPageIdRecord(&board), EFI_SUCCESS);
  }
  void TearDown() override {
    gFavorites.Clear();
    gFavorites.defaults = FavoriteDefaults::Undecided;
    FormsTest::TearDown();
  }
  // A one-of with the prompt, identified by the two favourite identifiers.
  void AddSetting(UINT16 prompt, UINT16 firstId, UINT16 secondId) {
    CONTROL_RECORD control = {};
    control.Type = CONTROL_TYPE_POPUP;
    control.ScopedOpcodeCount = firstId;
    control.Reserved34 = secondId;
    AddControl(control, Op(0x05, Cat({U16(prompt), U16(3), U16(firstId), U16(1), U16(0), {0}, {0, 0, 0xFF, 1}})), 0);
  }
  void AddLink(UINT16 prompt, UINT16 destination) {
    CONTROL_RECORD control = {};
    control.Type = CONTROL_TYPE_SUBMENU;
    control.DestinationPage = destination;
    AddControl(control, Op(0x0F, Cat({U16(prompt), U16(3), U16(0), U16(0), U16(0), {0}, U16(0)})), 0);
  }
  void AddSubtitle(UINT16 prompt) {
    CONTROL_RECORD control = {};
    control.Type = CONTROL_TYPE_SUBTITLE;
    AddControl(control, Op(0x02, Cat({U16(prompt), U16(3), {0}})), 0);
  }
};

TEST_F(FavoritesFormsTest, DefaultsComeFromTheFormsUnlessDeletedBefore) {
  AddSetting(1946, 11, 12);  // a default of form 10009
  AddSetting(500, 13, 14);
  FinishPage(10009);
  AddSetting(502, 21, 22);  // a default of form 10010
  FinishPage(10010);
  JoinTables();

  EnterFavorites();
  EXPECT_EQ(Entries(gFavorites), (std::vector<MY_FAV_ENTRY>{{11, 12, 10009}, {21, 22, 10010}}));
  EXPECT_EQ(gFavorites.defaults, FavoriteDefaults::Built);
  ASSERT_NE(FindFavoriteControl(gFavorites.At(1)), nullptr);
  EXPECT_EQ(FindFavoriteControl(gFavorites.At(1))->ScopedOpcodeCount, 21);
  EXPECT_EQ(FindFavoriteControl({13, 14, 10010}), nullptr);

  // After "Delete All" and a saved review the defaults stay away.
  gFavorites.Clear();
  gFavorites.defaults = FavoriteDefaults::Undecided;
  WriteDeleteAllFlag(1);
  EnterFavorites();
  EXPECT_TRUE(gFavorites.Exists());
  EXPECT_EQ(gFavorites.Count(), 0u);
}

// A no-submit check recorded before a question shares the question's identifiers but has no
// question bytes: the favourite is the question, which its row and list entry show.
TEST_F(FavoritesFormsTest, AFavouriteIsTheQuestionNotACheckWithTheSameIdentifiers) {
  CONTROL_RECORD check = {};
  check.Type = 22;
  check.ScopedOpcodeCount = 49;
  AddControl(check, {}, SIZE_MAX);
  AddSetting(1909, 49, 0);
  FinishPage(10009);
  JoinTables();
  const CONTROL_RECORD* found = FindFavoriteControl({49, 0, 10009});
  ASSERT_NE(found, nullptr);
  ASSERT_NE(found->OpcodeBytes(), nullptr);
  EXPECT_EQ(GetIfrPromptToken(found->OpcodeBytes()), 1909);
}

TEST_F(FavoritesFormsTest, TheReviewStoresTheWholeListAndAnEmptyListDeletesIt) {
  AddSetting(500, 13, 14);
  FinishPage(10009);
  JoinTables();
  const std::vector<UINT8> stored = Bytes({{13, 14, 10009}});
  firmware_.Variables().Write(kFavoritesVariable, kFavoritesVariableGuid, kFavoritesAttributes, stored);

  EnterFavorites();
  EXPECT_EQ(gFavorites.defaults, FavoriteDefaults::Stored);
  ASSERT_TRUE(gFavorites.Add({7, 8, 10010}));
  ASSERT_EQ(WriteFavoritesVariable(), EFI_SUCCESS);
  const auto written = firmware_.Variables().Read(kFavoritesVariable, kFavoritesVariableGuid);
  ASSERT_TRUE(written);
  EXPECT_EQ(written->data, Bytes({{13, 14, 10009}, {7, 8, 10010}}));
  EXPECT_EQ(written->attributes, kFavoritesAttributes);

  ASSERT_TRUE(gFavorites.Remove({13, 14, 10009}));
  ASSERT_TRUE(gFavorites.Remove({7, 8, 10010}));
  ASSERT_EQ(WriteFavoritesVariable(), EFI_SUCCESS);
  EXPECT_FALSE(firmware_.Variables().Read(kFavoritesVariable, kFavoritesVariableGuid));
  EXPECT_EQ(WriteFavoritesVariable(), EFI_SUCCESS);
}

class RecordingBuilder final : public CFavoriteTreeBuilder {
 public:
  struct Entry {
    int parent;
    UINT16 firstId;
    UINT16 destination;
    bool hasChildren;
  };
  void* AppendEntry(void* parent, CONTROL_RECORD* control, bool hasChildren) override {
    entries.push_back({static_cast<int>(reinterpret_cast<intptr_t>(parent)), control->ScopedOpcodeCount,
                       control->Type == CONTROL_TYPE_SUBMENU ? control->DestinationPage : UINT16{0}, hasChildren});
    return reinterpret_cast<void*>(static_cast<intptr_t>(entries.size()));
  }
  std::vector<Entry> entries;
};

TEST_F(FavoritesFormsTest, LinkCyclesEndAtTheFirstPageOpenOnThePath) {
  // Page 1 links to itself and to page 2; page 2 links back to page 1 and on to page 3, which
  // links to page 2 again.
  AddSubtitle(300);
  AddLink(301, 1);
  AddLink(302, 2);
  AddSetting(303, 31, 0);
  FinishPage(10009);
  AddLink(311, 1);
  AddLink(312, 3);
  FinishPage(10010);
  AddLink(321, 2);
  AddSetting(322, 32, 0);
  FinishPage(10011);
  JoinTables();

  RecordingBuilder builder;
  ASSERT_TRUE(WalkFavoriteTree(1, nullptr, builder));
  const auto& e = builder.entries;
  ASSERT_EQ(e.size(), 7u);
  // Self link: an entry without branch. The link to page 2 opens it under its entry (2).
  EXPECT_EQ(e[0].destination, 1);
  EXPECT_FALSE(e[0].hasChildren);
  EXPECT_EQ(e[1].destination, 2);
  EXPECT_TRUE(e[1].hasChildren);
  // Page 2's link back to page 1 is not followed; its link to page 3 is.
  EXPECT_EQ(e[2].parent, 2);
  EXPECT_EQ(e[2].destination, 1);
  EXPECT_FALSE(e[2].hasChildren);
  EXPECT_EQ(e[3].destination, 3);
  EXPECT_TRUE(e[3].hasChildren);
  // Page 3's link to page 2 (an ancestor) is not followed; its setting is listed under it.
  EXPECT_EQ(e[4].parent, 4);
  EXPECT_FALSE(e[4].hasChildren);
  EXPECT_EQ(e[5].parent, 4);
  EXPECT_EQ(e[5].firstId, 32);
  // Back on page 1 after both branches: its setting, under the walk's own parent.
  EXPECT_EQ(e[6].parent, 0);
  EXPECT_EQ(e[6].firstId, 31);
}

}  // namespace
