/*
 * Feeds hand-built key presses and pointer events to the key mapping and compares the action code
 * that comes back. The shift comparison is tested by itself first, then whole presses that carry a
 * character, a scan code and a shift state, then pointer kinds. No firmware fixture is set up, so
 * a case depends on nothing but its own arguments.
 */
#include "engine/core/keys/key_map.h"

#include <gtest/gtest.h>

namespace {

KEY_CODE_DATA Key(CHAR16 character, UINT16 scan = 0, UINT32 shift = 0) {
  KEY_CODE_DATA key = {};
  key.UnicodeChar = character;
  key.ScanCode = scan;
  key.ShiftState = shift;
  return key;
}

ACTION_CODE Map(KEY_CODE_DATA key) { return MapKeyToAction(&key); }

// The first argument is the state of the press, the second the wanted mask. A mask with both Shift
// bits is met by right Shift alone, while a mask with left Shift refuses right Shift.
TEST(MatchShiftState, PairsAcceptEitherKeySingleBitsWantThatKey) {
  const UINT32 bothShifts = shift_state::kLeftShift | shift_state::kRightShift;
  EXPECT_TRUE(MatchShiftState(shift_state::kRightShift, bothShifts));
  EXPECT_TRUE(MatchShiftState(shift_state::kValid | shift_state::kRightShift, bothShifts));
  EXPECT_TRUE(MatchShiftState(shift_state::kRightShift, shift_state::kValid | bothShifts));
  EXPECT_FALSE(MatchShiftState(shift_state::kRightControl, bothShifts));
  EXPECT_TRUE(MatchShiftState(shift_state::kLeftShift, shift_state::kLeftShift));
  EXPECT_FALSE(MatchShiftState(shift_state::kRightShift, shift_state::kLeftShift));
  // A mask of 0 wants no modifier: kValid alone passes, since it is no key, but left Alt does not.
  EXPECT_TRUE(MatchShiftState(shift_state::kValid, 0));
  EXPECT_FALSE(MatchShiftState(shift_state::kLeftAlt, 0));
}

TEST(MapKeyToAction, DefaultRowsAndFallbacks) {
  // Case matters for the help keys: a plain k is ActionHelpUp, K with left Shift is a letter.
  struct Case {
    KEY_CODE_DATA key;
    ACTION_CODE action;
  } cases[] = {
      {Key(u'\t', 0, shift_state::kValid | shift_state::kLeftShift), ActionPreviousField},
      {Key(u'\t', 0, shift_state::kValid | shift_state::kRightShift), ActionPreviousField},
      {Key(u'\t'), ActionNextField},
      {Key(u'\t', 0, shift_state::kValid | shift_state::kLeftControl), ActionNone},
      {Key(u'A', 0, shift_state::kValid | shift_state::kLeftShift), ActionLetter},
      {Key(u'7', 0, shift_state::kValid | shift_state::kLeftShift), ActionDigit},
      {Key(u'k'), ActionHelpUp},
      {Key(u'm'), ActionHelpDown},
      {Key(u'K', 0, shift_state::kValid | shift_state::kLeftShift), ActionLetter},
      {Key(0, scan_code::kEscape), ActionEscape},
      {Key(u'x', scan_code::kEscape), ActionLetter},  // a character beside the scan code misses row 12
      {Key(u'\r'), ActionSelect},
      {Key(u'+'), ActionPlus},
      {Key(u' '), ActionToggle},
      {Key(0, scan_code::kEnd), ActionEnd},
      {Key(u'!'), ActionNone},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Map(c.key), c.action) << "char " << UINT32{c.key.UnicodeChar} << " scan " << c.key.ScanCode;
  }
}

TEST(MapMouseToAction, KnownKindsOnly) {
  EXPECT_EQ(MapMouseToAction(nullptr), ActionNone);
  // Kinds 3, 5, 7 and 8 are gaps between known ones and give ActionNone.
  const std::pair<UINT32, ACTION_CODE> cases[] = {
      {1, ActionEscape},       {2, ActionPointerClick}, {4, ActionSelect}, {6, ActionScrollColumnPress},
      {9, ActionPointerOther}, {3, ActionNone},         {5, ActionNone},   {7, ActionNone},
      {8, ActionNone}};
  for (const auto& [kind, action] : cases) {
    POINTER_ACTION pointer = {0, 0, kind};
    EXPECT_EQ(MapMouseToAction(&pointer), action) << kind;
  }
}

}  // namespace
