/*
 * Feeds keys to a focused COptionList and checks which index it reports, which row it highlights
 * and how its rows and frame are coloured. Make binds the options and a 16-bit start index,
 * installs the handler and focuses the list; keys then move the highlight, and Enter hands the
 * highlighted index to the handler, or to the popup flags inside a nested loop. The reported
 * indices gather in one shared vector that Make empties, so a test may build several lists in
 * turn.
 */
#include "toolkit/widgets/choice/option_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/host/toolkit/widgets/choice/option_records.h"
#include "tests/host/toolkit/widgets/text/controls_test.h"

namespace {

std::vector<INT64> gChosen;
void RecordIndex(void* item, const WIDGET_EVENT* event, void* value) {
  // The index is read during the call and widened to a signed number, which leaves -1 free for a
  // call that is no activation or brings no value.
  gChosen.push_back(event->Code == 9 && value != nullptr ? static_cast<INT64>(*static_cast<const UINT32*>(value)) : -1);
}

class OptionListTest : public ControlsTest {
 protected:
  COptionList* Make(const std::vector<std::u16string>& texts, UINT16 index, const AttributeList* attributes = nullptr) {
    // Emptied before the list exists, so a report sent while the list takes the focus would show
    // up in the expected values.
    gChosen.clear();
    auto* list = Adopt(new COptionList(MakeParent()->GetNode()));
    list->Node()->SetWidth(200);
    list->Node()->SetHeight(100);
    list->SetItemData(&item_);
    list->ApplyAttributes(attributes != nullptr ? attributes->First() : nullptr);
    Bind(list, DataKind::OptionList, MakeOptions(texts), VALUE_TYPE::Text, PoolValue<UINT16>(index), 2);
    // Set after Bind, so this handler sees no call made while the options are being bound.
    list->SetEventHandler(RecordIndex);
    Focus(list);
    return list;
  }
};

TEST_F(OptionListTest, TwelveOptionsShowTenRowsAndScrollTheEleventhIn) {
  COptionList* list = Make(Numbered(12), 0);
  RunPhases();
  INT32 tenRows = 0;
  for (INT32 i = 0; i < 10; ++i) tenRows += list->Row(i)->LabelNode()->GetHeight();
  ASSERT_GT(tenRows, 0);
  // The list sets its own height and drops the 100 from Make: the ten visible rows plus 8 pixels.
  EXPECT_EQ(list->Node()->GetHeight(), tenRows + 8);
  EXPECT_EQ(list->RowsPerPage(), 10);
  for (int i = 0; i < 10; ++i) {
    Press(0, scan_code::kDown);
    RunPhases();
  }
  // Ten steps down from index 0 reach index 10, the first row beyond the page of ten.
  EXPECT_EQ(list->Highlight(), 10);
  // The slide brings the eleventh row's bottom to the frame's bottom.
  list->slide.timing.progress = 1.0;
  // Drives the slide to its end by hand, so the row's final place can be checked without waiting
  // for the animation.
  list->slide.OnProgress(1.0);
  CRenderNode* row = list->Row(10)->LabelNode();
  CRenderNode* frame = list->FrameNode();
  EXPECT_LE(row->GetAbsY() + row->GetHeight(), frame->GetAbsY() + frame->GetHeight());
  Press(u'\r');
  EXPECT_EQ(gChosen, (std::vector<INT64>{10}));
}

TEST_F(OptionListTest, RowsPastThe255thAreReachedAndChosen) {
  COptionList* list = Make(Numbered(300), 0);
  RunPhases();
  EXPECT_EQ(list->OptionCount(), 300);
  Press(0, scan_code::kEnd);
  RunPhases();
  // An index kept in eight bits would wrap here: 299 - 256 = 43.
  EXPECT_EQ(list->Highlight(), 299);
  Press(u'\r');
  EXPECT_EQ(gChosen, (std::vector<INT64>{299}));
}

TEST_F(OptionListTest, PlusAndMinusWrapAndChooseAtOnce) {
  COptionList* list = Make(Numbered(15), 14);
  Press(u'+');
  Press(u'-');
  Press(u'-');
  // From 14, the last of 15, plus wraps to 0, minus wraps back to 14, and the next minus gives 13.
  // No value is set in between, so the list steps on from its own last choice.
  EXPECT_EQ(gChosen, (std::vector<INT64>{0, 14, 13}));
  EXPECT_TRUE(list->Node()->IsSelectable());
}

TEST_F(OptionListTest, InsideADialogsLoopAChoiceEndsTheLoopInsteadOfTheHandler) {
  Make(Numbered(4), 1);
  gPopupFlags.nested = 1;
  ui_->quitModal = false;
  // The highlight starts at the bound index 1, so one step down makes the choice 2.
  Press(0, scan_code::kDown);
  Press(u'\r');
  EXPECT_TRUE(gChosen.empty());
  EXPECT_EQ(gPopupFlags.selection, 2);
  EXPECT_EQ(gPopupFlags.choiceMade, 1);
  EXPECT_TRUE(ui_->quitModal);
  // Clears the request to leave the loop, which the choice has just raised on the shared UI
  // object.
  ui_->quitModal = false;
}

TEST_F(OptionListTest, ColourMarkupColoursItsRow) {
  COptionList* list = Make({u"Plain", u"[:C.05.FF00FF00.FF000000.Green light"}, 0);
  COptionRow* row = list->Row(1);
  // The 05 in the markup is the length of the text to show, so " light" is cut off; the two
  // colours after it go to the text and the background.
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(row->ValueText())), u"Green");
  EXPECT_EQ(row->LabelNode()->GetForegroundColor(), 0xFF00FF00u);
  EXPECT_EQ(row->Node()->GetBackgroundColor(), 0xFF000000u);
}

TEST_F(OptionListTest, OutsideClicksCancelOnlyWhenAsked) {
  COptionList* plain = Make(Numbered(3), 0);
  plain->OnClickOutside(0, 0, 0, nullptr);
  EXPECT_TRUE(gChosen.empty());
  AttributeList list;
  list.AppendU8(Attr::CancelOnOutsideClick, 1);
  COptionList* cancelling = Make(Numbered(3), 0, &list);
  cancelling->OnClickOutside(0, 0, 0, nullptr);
  // The cancel reaches the handler as a call without an index, hence -1. The first list reported
  // nothing at all.
  EXPECT_EQ(gChosen, (std::vector<INT64>{-1}));
}

TEST_F(OptionListTest, TheListAndItsRowsWearThePagesColoursFromTheFirstPaint) {
  AttributeList attributes;
  attributes.AppendU32(Attr::RowFgColor, 0xFFF2F5F7);
  attributes.AppendU32(Attr::RowBgColor, 0xFF232A31);
  attributes.AppendU32(Attr::RowBgColorFocused, 0xFF1B4A52);
  attributes.AppendU32(Attr::FillColor, 0xFF232A31);
  attributes.AppendU32(Attr::BorderColor, 0xFF313B45);
  COptionList* list = Make(Numbered(4), 1, &attributes);
  RunPhases();
  EXPECT_EQ(list->fillColor, 0xFF232A31u);
  // The list has the focus, yet it shows the normal border, because no focused border colour was
  // given.
  EXPECT_EQ(list->borderColor, 0xFF313B45u);
  // No row has changed state yet, apart from the highlighted one taking the focus.
  for (INT32 i = 0; i < 4; ++i) {
    const COptionRow* row = list->Row(i);
    // Row 1 is the bound index and so the highlighted row. Only its background differs: no focused
    // text colour was given, so its text looks like the others.
    EXPECT_EQ(row->Node()->GetBackgroundColor(), i == 1 ? 0xFF1B4A52u : 0xFF232A31u) << "row " << i;
    EXPECT_EQ(row->LabelNode()->GetForegroundColor(), 0xFFF2F5F7u) << "row " << i;
  }
}

// A focused list, even one without rows, wears the focused frame; blurred it has the plain one.
TEST_F(OptionListTest, TheFrameShowsTheFocusWithOrWithoutRows) {
  AttributeList attributes;
  attributes.AppendU32(Attr::BorderColor, 0xFF313B45);
  attributes.AppendU32(Attr::BorderColorFocused, 0xFF1CECFE);
  for (const int count : {0, 3}) {
    COptionList* list = Make(Numbered(count), 0, &attributes);
    // Make has already focused the list, so the focused colour must be there before any explicit
    // focus event. A count of 0 checks that this does not depend on a row taking the focus.
    EXPECT_EQ(list->borderColor, 0xFF1CECFEu) << count << " rows";
    list->OnBlur();
    EXPECT_EQ(list->borderColor, 0xFF313B45u) << count << " rows";
    list->OnFocus();
    EXPECT_EQ(list->borderColor, 0xFF1CECFEu) << count << " rows";
  }
}

}  // namespace
