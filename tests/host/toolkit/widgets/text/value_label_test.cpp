/*
 * Checks how a value label sizes itself to its text, when a click is reported and which colours it
 * shows. Make applies the attributes before the test sets a value, and routes events to Record,
 * whose entries are read from calls. Sizes are compared between the label's own node and the inner
 * text node.
 */
#include "toolkit/widgets/text/value_label.h"

#include <gtest/gtest.h>

#include "tests/host/toolkit/widgets/text/controls_test.h"

namespace {

class ValueLabelTest : public ControlsTest {
 protected:
  CValueLabel* Make(const AttributeList& attributes) {
    auto* label = Adopt(new CValueLabel(MakeParent()->GetNode()));
    label->Node()->SetWidth(200);
    label->SetItemData(&item_);
    label->ApplyAttributes(attributes.First());
    label->SetEventHandler(Record);
    label->SetValueType(VALUE_TYPE::String);
    return label;
  }
};

TEST_F(ValueLabelTest, AutoSizedLabelsFollowTheirTextAndCollapseWhenEmpty) {
  AttributeList list;
  list.AppendU8(Attr::AutoHeight, 1);
  list.AppendU8(Attr::AutoWidth, 1);
  list.AppendU16(Attr::LabelMinHeight, 40);
  CValueLabel* label = Make(list);
  // The size counts bytes with the terminator: eight characters and one more make 18.
  label->SetValue(PoolText(u"One line"), 18);
  const INT32 oneLine = label->LabelNode()->GetHeight();
  ASSERT_GT(oneLine, 0);
  // One line has to be lower than 40, or the next check could not tell the minimum height from the
  // text's own.
  ASSERT_LT(oneLine, 40);
  EXPECT_EQ(label->Node()->GetHeight(), 40);
  EXPECT_GT(label->Node()->GetWidth(), 0);
  label->SetValue(PoolText(u"One\nTwo\nThree"), 28);
  EXPECT_EQ(label->Node()->GetHeight(), label->LabelNode()->GetHeight());
  EXPECT_GT(label->Node()->GetHeight(), 40);
  // An empty text beats the minimum height: the label goes to 0, not to 40.
  label->SetValue(PoolText(u""), 2);
  EXPECT_EQ(label->Node()->GetHeight(), 0);
  EXPECT_EQ(label->Node()->GetWidth(), 0);
}

TEST_F(ValueLabelTest, ClicksReportOnlyWhileActiveAndLooksFollowPointerAndFocus) {
  AttributeList list;
  list.AppendU32(Attr::FgColor, 0xFF101010);
  list.AppendU32(Attr::FgColorHover, 0xFF202020);
  list.AppendU32(Attr::FgColorFocused, 0xFF303030);
  list.AppendU32(Attr::BgColorFocused, 0xFF404040);
  CValueLabel* label = Make(list);
  label->SetValue(PoolText(u"Text"), 10);
  // Active comes last, so the one report expected must be its own and the label is left active for
  // the colour checks below.
  for (WIDGET_STATE state : {WIDGET_STATE::Greyed, WIDGET_STATE::Hidden, WIDGET_STATE::Active}) {
    label->SetState(state);
    label->OnClick(1, 1, 0, nullptr);
  }
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].code, 32u);
  CRenderNode* text = label->LabelNode();
  EXPECT_EQ(text->GetForegroundColor(), 0xFF101010u);
  label->OnPointerOver(1, 1, 0, nullptr);
  EXPECT_EQ(text->GetForegroundColor(), 0xFF202020u);
  // Ends the hover first, so the focused colours are seen without the pointer's.
  label->OnPointerLeave(1, 1, 0, nullptr);
  label->OnFocus();
  EXPECT_EQ(text->GetForegroundColor(), 0xFF303030u);
  EXPECT_EQ(label->Node()->GetBackgroundColor(), 0xFF404040u);
  label->OnBlur();
  // The normal look clears the background, also to transparent.
  EXPECT_EQ(label->Node()->GetBackgroundColor(), 0u);
}

}  // namespace
