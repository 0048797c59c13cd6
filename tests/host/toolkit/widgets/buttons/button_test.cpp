/*
 * Builds a CButton under a recording parent, calls its event methods directly and checks the codes
 * that reach the fixture's shared calls list, where 9 is an activation and 28 and 29 are the start
 * and end of a hover. Further tests read the geometry, alpha and colours of the button's nodes
 * after attributes are applied. The button handed out is owned by the tree, since Adopt drops the
 * creating reference. The calls list keeps growing until a test clears it, so a test with several
 * stages empties it between them.
 */
#include "toolkit/widgets/buttons/button.h"

#include <gtest/gtest.h>

#include "tests/host/toolkit/widgets/text/controls_test.h"

namespace {

class ButtonTest : public ControlsTest {
 protected:
  // Gives the node its size before the attributes are applied, and the value its type before the
  // text arrives. The 10 is a size in bytes: four letters and the terminator at two bytes each.
  CButton* Make(const AttributeList& attributes) {
    auto* button = Adopt(new CButton(MakeParent()->GetNode()));
    button->Node()->SetWidth(150);
    button->Node()->SetHeight(40);
    button->SetItemData(&item_);
    button->ApplyAttributes(attributes.First());
    button->SetEventHandler(Record);
    button->SetValueType(VALUE_TYPE::String);
    button->SetValue(PoolText(u"Save"), 10);
    button->SetState(WIDGET_STATE::Active);
    return button;
  }
  // Reduces the recorded calls to their codes, so that one comparison checks the number of reports
  // and their order.
  std::vector<UINT32> Codes() const {
    std::vector<UINT32> codes;
    for (const HandlerCall& call : calls) codes.push_back(call.code);
    return codes;
  }
};

TEST_F(ButtonTest, ActivationFollowsStateSelectabilityAndItemData) {
  AttributeList none;
  CButton* button = Make(none);
  button->OnClick(5, 5, 0, nullptr);
  EXPECT_EQ(Codes(), (std::vector<UINT32>{9}));
  struct Row {
    WIDGET_STATE state;
    void* item;
    bool selectable;
    bool reports;
  } rows[] = {
      {WIDGET_STATE::Greyed, &item_, true, false},
      {WIDGET_STATE::Hidden, &item_, true, false},
      {WIDGET_STATE::Active, nullptr, true, false},
      {WIDGET_STATE::Active, reinterpret_cast<void*>(~UINTN{0}), true, false},
      {WIDGET_STATE::Active, &item_, false, false},
      {WIDGET_STATE::Active, &item_, true, true},
  };
  // One button goes through all the rows, so each row sets state, item and selectability afresh.
  // An item pointer with all bits set silences the button just as a null one does. The last row
  // restores a working combination and must report again, which shows that an earlier refusal
  // leaves nothing behind.
  for (const Row& row : rows) {
    calls.clear();
    button->SetState(row.state);
    button->SetItemData(row.item);
    button->SetSelectable(row.selectable);
    button->OnClick(5, 5, 0, nullptr);
    EXPECT_EQ(!calls.empty(), row.reports) << static_cast<int>(row.state) << " " << row.selectable;
  }
  // Attribute 399 lets a button that takes no focus still activate.
  calls.clear();
  // State and item are still Active and &item_ from the last row, so selectability is the one
  // condition that fails here and the flag alone has to make up for it.
  button->SetSelectable(false);
  button->activateUnselectable = true;
  button->OnKey(ActionSelect);
  EXPECT_EQ(Codes(), (std::vector<UINT32>{9}));
}

TEST_F(ButtonTest, FocusActivationAndHoverReports) {
  AttributeList list;
  list.AppendU8(Attr::ActivateOnFocus, 1);
  list.AppendU8(Attr::ReportHover, 1);
  CButton* button = Make(list);
  MakeInteractive(button);
  // With activation on focus, a click by itself reports nothing; the focus event is what produces
  // code 9.
  button->OnClick(5, 5, 0, nullptr);
  EXPECT_TRUE(calls.empty());
  button->OnFocus();
  // The hover report ends before the activation is reported.
  EXPECT_EQ(Codes(), (std::vector<UINT32>{29, 9}));
  calls.clear();
  button->OnPointerOver(1, 1, 0, nullptr);
  // The second move stays inside the button and must not start another hover, hence a single 28
  // before the 29.
  button->OnPointerOver(2, 2, 0, nullptr);
  button->OnPointerLeave(3, 3, 0, nullptr);
  EXPECT_EQ(Codes(), (std::vector<UINT32>{28, 29}));
}

TEST_F(ButtonTest, AnIconOnTheLeftPlacesTheTextBesideIt) {
  AttributeList list;
  list.AppendU8(Attr::IconLayout, static_cast<UINT8>(IconLayout::IconLeft));
  list.AppendU32(Attr::IconSize, 24);
  list.AppendU8(Attr::TextNodeAutoSize, 1);
  list.AppendU16(AttrAt(Attr::ExtraImageIndex, 0), 7);
  CButton* button = Make(list);
  const INT32 label = button->LabelNode()->GetWidth();
  // Without a measured text the sums below would hold for an empty label too.
  ASSERT_GT(label, 0);
  // Auto-sizing replaces the width of 150 from Make. The 9 spare pixels are 2 before the icon, 3
  // between icon and text, and 4 that remain; the text therefore starts at 2 + 24 + 3 = 29.
  EXPECT_EQ(button->Node()->GetWidth(), 24 + label + 9);
  EXPECT_EQ(button->IconNode()->GetX(), 2);
  EXPECT_EQ(button->TextNode()->GetX(), 29);
}

// An arrow or page key has no text: its icon stands in the middle of the button whatever
// place the layout names, and stays there when the button is resized.
TEST_F(ButtonTest, AnIconWithoutTextStandsInTheMiddle) {
  for (const IconLayout place : {IconLayout::IconLeft, IconLayout::IconRight, IconLayout::IconAbove}) {
    AttributeList list;
    list.AppendU8(Attr::IconLayout, static_cast<UINT8>(place));
    list.AppendU32(Attr::IconSize, 24);
    list.AppendU16(AttrAt(Attr::ExtraImageIndex, 0), 7);
    // Make would set the text "Save", so this button is built by hand and never gets a value.
    auto* button = Adopt(new CButton(MakeParent()->GetNode()));
    button->Node()->SetWidth(40);
    button->Node()->SetHeight(40);
    button->ApplyAttributes(list.First());
    // Centred: (40 - 24) / 2 = 8 on both axes.
    EXPECT_EQ(button->IconNode()->GetX(), 8) << static_cast<UINT32>(place);
    EXPECT_EQ(button->IconNode()->GetY(), 8) << static_cast<UINT32>(place);
    // The new width alone has to move the icon, as the attributes are not applied again: (64 - 24)
    // / 2 = 20.
    button->Node()->SetWidth(64);
    EXPECT_EQ(button->IconNode()->GetX(), 20) << static_cast<UINT32>(place);
  }
}

TEST_F(ButtonTest, AHighlightedButtonShowsItsFocusedBackgroundFaintly) {
  AttributeList list;
  list.AppendU32(Attr::BgColorFocused, 0xFF3366CC);
  CButton* button = Make(list);
  const UINT8 alpha = button->TextNode()->GetAlpha();
  button->Node()->SetHighlighted(true);
  button->UpdateHighlight();
  // The focused colour keeps its RGB part while its alpha drops from 0xFF to 0x14, which is 20 of
  // 255. Only the background fades; the text keeps its alpha, and real focus brings the full
  // colour back.
  EXPECT_EQ(button->Node()->GetBackgroundColor(), 0x143366CCu);
  EXPECT_EQ(button->TextNode()->GetAlpha(), alpha);
  button->OnFocus();
  EXPECT_EQ(button->Node()->GetBackgroundColor(), 0xFF3366CCu);
}

}  // namespace
