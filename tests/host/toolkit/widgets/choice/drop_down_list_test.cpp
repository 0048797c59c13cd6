#include "toolkit/widgets/choice/drop_down_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/host/toolkit/widgets/choice/option_records.h"
#include "tests/host/toolkit/widgets/text/controls_test.h"
#include "toolkit/widgets/buttons/button.h"
#include "toolkit/widgets/choice/option_list.h"

namespace {

// The index an Activated call carried (its value lives only during the call), or -1.
std::vector<INT64> gChosen;
void RecordIndex(void* item, const WIDGET_EVENT* event, void* value) {
  gChosen.push_back(event->Code == 9 && value != nullptr ? static_cast<INT64>(*static_cast<const UINT32*>(value)) : -1);
}

std::u16string Text(const CHAR16* text) {
  return text != nullptr ? std::u16string(reinterpret_cast<const char16_t*>(text)) : u"(none)";
}

class DropDownTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    gChosen.clear();
    // A page region the size of the screen with a row near its bottom that holds the drop-down.
    region_ = MakeParent();
    row_ = Adopt(new EventRecorder(region_->GetNode()));
    row_->GetNode()->SetY(kHeight - 40);
    row_->GetNode()->SetWidth(kWidth);
    row_->GetNode()->SetHeight(40);
  }
  CDropDownList* Make(const std::vector<std::u16string>& texts, UINT16 index) {
    auto* dropDown = Adopt(new CDropDownList(row_->GetNode()));
    dropDown->Node()->SetX(10);
    dropDown->Node()->SetY(5);
    dropDown->Node()->SetWidth(200);
    dropDown->Node()->SetHeight(30);
    dropDown->SetItemData(&item_);
    dropDown->ApplyAttributes(nullptr);
    Bind(dropDown, DataKind::OptionList, MakeOptions(texts), VALUE_TYPE::Text, PoolValue<UINT16>(index), 2);
    dropDown->SetEventHandler(RecordIndex);
    Focus(dropDown);
    return dropDown;
  }
  void Click(INT32 x, INT32 y) {
    router_->OnLeftDown(x, y, 0);
    router_->OnLeftUp(x, y, 0);
  }

  EventRecorder* region_ = nullptr;
  EventRecorder* row_ = nullptr;
};

TEST_F(DropDownTest, PlusAtIndexTwelveOfFifteenChoosesThirteenWithoutOpening) {
  CDropDownList* dropDown = Make(Numbered(15), 12);
  EXPECT_EQ(Text(dropDown->ShownText()), u"Option 12");
  Press(u'+');
  EXPECT_EQ(gChosen, (std::vector<INT64>{13}));
  EXPECT_FALSE(dropDown->IsOpen());
  // The page writes the choice back; the next '+' and '-' step from there, and wrap.
  dropDown->SetValue(PoolValue<UINT16>(14), 2);
  Press(u'+');
  Press(u'-');
  EXPECT_EQ(gChosen, (std::vector<INT64>{13, 0, 14}));
  // Each choice puts the list's selectability back as it found it, so its rows can still be
  // chosen afterwards.
  EXPECT_TRUE(dropDown->List()->Node()->IsSelectable());
  Press(u'\r');
  Press(u'\r');
  EXPECT_EQ(gChosen.back(), 14);
}

TEST_F(DropDownTest, OpensUpwardsAtTheBottomOfItsRegion) {
  CDropDownList* dropDown = Make(Numbered(15), 12);
  Press(u'\r');
  ASSERT_TRUE(dropDown->IsOpen());
  CRenderNode* list = dropDown->List()->Node();
  EXPECT_TRUE(list->IsVisible());
  EXPECT_LE(list->GetAbsY() + list->GetHeight(), dropDown->Node()->GetAbsY());
  EXPECT_EQ(gScreenSettled, 0);
  EXPECT_EQ(dropDown->List()->Highlight(), 12);

  // Without the upward permission it opens below and may be cut by the region.
  dropDown->CloseList();
  dropDown->mayOpenUpwards = false;
  dropDown->OpenList();
  EXPECT_EQ(list->GetAbsY(), dropDown->Node()->GetAbsY() + dropDown->Node()->GetHeight() + 2);
  dropDown->CloseList();
  EXPECT_EQ(gScreenSettled, 1);
}

TEST_F(DropDownTest, EscapeAndAnOutsideClickCloseWithoutAChoice) {
  CDropDownList* dropDown = Make(Numbered(15), 12);
  Press(u'\r');
  Press(0, scan_code::kDown);
  Press(0, scan_code::kEscape);
  EXPECT_FALSE(dropDown->IsOpen());
  Press(u'\r');
  ASSERT_TRUE(dropDown->IsOpen());
  Press(0, scan_code::kDown);
  Click(kWidth - 5, kHeight - 5);
  EXPECT_FALSE(dropDown->IsOpen());
  for (INT64 chosen : gChosen) EXPECT_EQ(chosen, -1) << "a choice was reported";
  EXPECT_EQ(Text(dropDown->ShownText()), u"Option 12");
  EXPECT_EQ(*static_cast<const UINT16*>(dropDown->List()->value), 12);

  // Enter on the open list chooses the highlighted row.
  Press(u'\r');
  Press(0, scan_code::kUp);
  Press(u'\r');
  EXPECT_FALSE(dropDown->IsOpen());
  EXPECT_EQ(gChosen.back(), 11);
}

TEST_F(DropDownTest, AStatusMarkerShowsAColouredTextWithoutButton) {
  CDropDownList* dropDown = Make({u"Pass", u"Other", u"[:S0040R....]Fail"}, 0);
  EXPECT_TRUE(dropDown->IsStatusMode());
  EXPECT_EQ(Text(dropDown->ShownText()), u"Fail");
  EXPECT_FALSE(dropDown->DropButton()->Node()->IsVisible());
  EXPECT_FALSE(dropDown->Node()->IsDrawBorder());
  dropDown->UpdateStateStyle();
  EXPECT_EQ(dropDown->Label()->GetNode()->GetForegroundColor(), 0xFFFF0037u);

  // A third text that is no marker keeps the normal look; the list shows all three rows.
  CDropDownList* plain = Make({u"Pass", u"Other", u"Third"}, 2);
  EXPECT_FALSE(plain->IsStatusMode());
  EXPECT_TRUE(plain->DropButton()->Node()->IsVisible());
  EXPECT_EQ(plain->List()->OptionCount(), 3);
}

TEST_F(DropDownTest, AHiddenThirdOptionIsNeverReached) {
  CDropDownList* dropDown = Make({u"Off", u"On", u"[:N000000000]"}, 0);
  EXPECT_EQ(dropDown->List()->OptionCount(), 2);
  Press(u'\r');
  for (int i = 0; i < 3; ++i) Press(0, scan_code::kDown);
  EXPECT_EQ(dropDown->List()->Highlight(), 1);
  Press(0, scan_code::kEnd);
  EXPECT_EQ(dropDown->List()->Highlight(), 1);
}

}  // namespace
