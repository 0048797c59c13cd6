/*
 * Clicks and keys go straight to a CToggleSwitch, and a handler collects the positions it asks
 * for, 1 for on and 0 for off. The switch only makes requests; what it shows changes when a value
 * is set. The label tests depend on the order of calls, because a value set before the attributes
 * leads to different texts from one set after them. The collected positions are shared by the
 * tests and emptied by each Make.
 */
#include "toolkit/widgets/buttons/toggle_switch.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/host/toolkit/widgets/text/controls_test.h"

namespace {

std::vector<UINT32> gPositions;
void RecordPosition(void* item, const WIDGET_EVENT* event, void* value) {
  // The position is copied out at once, as a 32-bit number even though the value set on the switch
  // is a single byte.
  if (event->Code == 9 && value != nullptr) gPositions.push_back(*static_cast<const UINT32*>(value));
}

std::u16string Text(const CHAR16* text) {
  // A null text becomes a visible word, so that a missing label text cannot be mistaken for an
  // empty one.
  return text != nullptr ? std::u16string(reinterpret_cast<const char16_t*>(text)) : u"(none)";
}

class ToggleTest : public ControlsTest {
 protected:
  CToggleSwitch* Make(UINT8 mode, bool valueFirst, bool on) {
    auto* toggle = Adopt(new CToggleSwitch(MakeParent()->GetNode()));
    toggle->Node()->SetWidth(100);
    toggle->Node()->SetHeight(30);
    AttributeList list;
    list.AppendU8(Attr::ToggleMode, mode);
    // A null item silences a CButton but not this switch, whose requests are still expected.
    toggle->SetItemData(nullptr);
    if (valueFirst) toggle->SetValue(PoolValue<UINT8>(on), 1);
    toggle->ApplyAttributes(list.First());
    toggle->SetEventHandler(RecordPosition);
    toggle->SetValueType(VALUE_TYPE::Boolean);
    if (!valueFirst) toggle->SetValue(PoolValue<UINT8>(on), 1);
    toggle->SetSelectable(true);
    toggle->SetState(WIDGET_STATE::Active);
    // Cleared last, so that only what happens after the set-up counts. A second Make in the same
    // test also drops the first switch's requests.
    gPositions.clear();
    return toggle;
  }
};

TEST_F(ToggleTest, ClicksOnTheOtherHalfAndEnterAskForTheOtherPosition) {
  CToggleSwitch* off = Make(1, false, false);
  // The switch is 100 wide, so 70 lies in the right half, which stands for off and is where this
  // switch already is; 20 lies in the half for on.
  off->OnClick(70, 10, 0, nullptr);
  EXPECT_TRUE(gPositions.empty());
  off->OnClick(20, 10, 0, nullptr);
  EXPECT_EQ(gPositions, (std::vector<UINT32>{1}));
  // The switch shows the page's value, not its own request.
  EXPECT_FALSE(off->on);

  // Enter on a switch that is on asks for off, even with item data 0.
  CToggleSwitch* on = Make(1, false, true);
  on->OnKey(ActionSelect);
  EXPECT_EQ(gPositions, (std::vector<UINT32>{0}));
  on->SetState(WIDGET_STATE::Greyed);
  // 90 is in the off half of a switch that is on, so only the greyed state keeps it quiet. The
  // count of 1 is the earlier request from Enter.
  on->OnClick(90, 10, 0, nullptr);
  EXPECT_EQ(gPositions.size(), 1u);
}

TEST_F(ToggleTest, TextsFollowTheModeAndWhoNeedsThemFirst) {
  struct Row {
    UINT8 mode;
    bool valueFirst;
    std::u16string left, right;
    bool visible;
  } rows[] = {
      {1, false, u"On", u"Off", true},
      {1, true, u"ON", u"OFF", true},
      {2, false, u"PWM", u"DC", true},
      {0, false, u"(none)", u"(none)", false},
  };
  for (const Row& row : rows) {
    CToggleSwitch* toggle = Make(row.mode, row.valueFirst, true);
    EXPECT_EQ(Text(toggle->LeftLabel()->Text()), row.left) << int(row.mode);
    EXPECT_EQ(Text(toggle->RightLabel()->Text()), row.right);
    EXPECT_EQ(toggle->LeftLabel()->GetNode()->IsVisible(), row.visible);
    // Without a colour from the page the texts keep the accent through the style passes.
    EXPECT_EQ(toggle->RightLabel()->GetNode()->GetForegroundColor(), 0xFF1CECFEu);
  }
}

}  // namespace
