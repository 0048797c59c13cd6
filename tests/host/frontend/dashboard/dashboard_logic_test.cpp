/*
 * Checks dashboard logic through calls with plain values and no firmware fixture: stepping the
 * easy mode, offering profiles, rotating the readings and listing or reordering boot entries. Both
 * boot tests filter through ListedOption. The drop test takes what ShownBootEntries wrote,
 * rearranges it and hands it to ApplyDraggedOrder, so the two functions must agree on which
 * entries are shown.
 */
#include "frontend/dashboard/dashboard_logic.h"

#include "frontend/bridge/widget_events.h"

#include <gtest/gtest.h>

#include <vector>

#include "string_ids.h"

namespace {

TEST(EasyModeSelector, StepsWrapWithinThePresets) {
  struct Case {
    UINT8 value;
    STEP direction;
    bool skipFirst;
    UINT8 expected;
  };
  const Case cases[] = {
      {0, STEP::Next, false, 1},
      {1, STEP::Next, false, 2},
      {2, STEP::Next, false, 0},
      {0, STEP::Previous, false, 2},
      {2, STEP::Previous, false, 1},
      {3, STEP::Next, false, 0},
      {255, STEP::Next, false, 0},
      {255, STEP::Previous, false, 2},
      {3, STEP::Previous, false, 2},
      // Boards without the power-saving preset never land on mode 0.
      {2, STEP::Next, true, 1},
      {1, STEP::Previous, true, 2},
      {0, STEP::Next, true, 1},
  };
  for (const Case& c : cases) {
    // The count of 4 includes the entry that stepping leaves out, so the ring is 0 to 2. A value
    // outside it, such as 3 or 255, enters at 0 going forward and at 2 going back. With skipFirst
    // the ring is 1 to 2, so Next from 2 gives 1.
    EXPECT_EQ(StepEasyMode(c.value, 4, c.direction, c.skipFirst), c.expected)
        << int(c.value) << (c.direction == STEP::Next ? " next" : " previous") << (c.skipFirst ? " skipping" : "");
  }
  // "Customized" (3 of 4) is never reached by stepping, from anywhere.
  for (UINT8 value = 0; value < 255; ++value) {
    EXPECT_LT(StepEasyMode(value, 4, STEP::Next, false), 3);
    EXPECT_LT(StepEasyMode(value, 4, STEP::Previous, false), 3);
  }
  EXPECT_EQ(StepEasyMode(5, 1, STEP::Next, false), 0);
}

TEST(EasyModeProfiles, ChoicesFollowTheBoardsState) {
  const PROFILE_CHOICES none = ProfileChoices(0);
  EXPECT_EQ(none.count, 1);
  EXPECT_EQ(none.strings[0], Str::EasyProfileDisabled);
  const PROFILE_CHOICES both = ProfileChoices(3);
  EXPECT_EQ(both.count, 3);
  EXPECT_EQ(both.strings[1], Str::EasyProfile2);
  EXPECT_EQ(both.disabledIndex, 2);
  EXPECT_EQ(ProfileChoiceIndex(both, 1), 1);
  EXPECT_EQ(ProfileChoiceIndex(both, 255), 2);
  const PROFILE_CHOICES second = ProfileChoices(2);
  EXPECT_EQ(second.strings[0], Str::EasyProfile2);
  EXPECT_EQ(ProfileChoiceIndex(second, 7), 1);
  // Lowest bit of 9 is set, yet no profile is offered: a state above 3 counts as none, not as a
  // mask to be trimmed.
  EXPECT_EQ(ProfileChoices(9).count, 1);
}

TEST(EasyModeRotation, FiveReadingsThenTheGraph) {
  CEasyRotation rotation;
  std::vector<bool> last;
  for (int i = 0; i < 10; ++i) last.push_back(rotation.Next().lastOfTurn);
  EXPECT_EQ(last, (std::vector<bool>{false, false, false, false, true, false, false, false, false, true}));
  rotation.Reset();
  EXPECT_EQ(rotation.Next().entry, &EasyModeReadings()[0]);
}

bool ListedOption(UINT16 option) { return option != 2 && option != 9; }  // 2 hidden, 9 gone

TEST(EasyModeBootList, ShowsOnlyListedEntriesInOrder) {
  const UINT16 order[] = {1, 3, 0xFFFF, 4, 2, 9, 5};
  UINT16 shown[8] = {};
  // ListedOption accepts 0xFFFF, so ShownBootEntries itself has to drop that entry.
  EXPECT_EQ(ShownBootEntries(order, ListedOption, shown), 4u);
  EXPECT_EQ(std::vector<UINT16>(shown, shown + 4), (std::vector<UINT16>{1, 3, 4, 5}));
  // More entries than room: the first ones, never past the list.
  UINT16 two[2] = {};
  EXPECT_EQ(ShownBootEntries(order, ListedOption, two), 2u);
  EXPECT_EQ(two[1], 3);
}

TEST(EasyModeBootList, ADropPermutesOnlyTheShownEntries) {
  // Power-on has moved the hidden option 2 last; the list shows 1, 3, 4 and the last one is
  // dropped on top.
  std::vector<UINT16> order = {1, 3, 4, 2};
  UINT16 shown[4] = {};
  ASSERT_EQ(ShownBootEntries(order, ListedOption, shown), 3u);
  // The drop gives 4, 1, 3. These fill the three places the shown entries held, and the hidden 2
  // keeps the fourth.
  const UINT16 dropped[] = {shown[2], shown[0], shown[1]};
  ApplyDraggedOrder(order.data(), order.size(), dropped, 3);
  EXPECT_EQ(order, (std::vector<UINT16>{4, 1, 3, 2}));
}

}  // namespace
