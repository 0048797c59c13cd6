#include "toolkit/widgets/display/icon_value_item.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/util/memory.h"
#include "engine/core/util/strings.h"
#include "tests/host/toolkit/widgets/base/widget_test.h"

namespace {

constexpr UINT16 kScanF4 = 0x0E;
constexpr UINT16 kScanDelete = 0x08;

class IconValueItemTest : public WidgetTest {
 protected:
  CIconValueItem* Make(bool interactive = true) {
    auto* item = Adopt(new CIconValueItem(MakeParent()->GetNode()));
    list_.AppendU32(Attr::Width, 120);
    list_.AppendU32(Attr::Height, 30);
    item->ApplyAttributes(list_.First());
    if (interactive) MakeInteractive(item);
    copyBytes = sizeof(UINT32);
    item->SetValueType(VALUE_TYPE::String);
    item->SetValue(DuplicateString(u"Boot"), 10);
    return item;
  }
  std::vector<UINT32> Values() const {
    std::vector<UINT32> values;
    for (const HandlerCall& call : calls) {
      EXPECT_EQ(call.code, 9u);
      values.push_back(static_cast<UINT32>(call.copied));
    }
    return values;
  }
  AttributeList list_;
};

TEST_F(IconValueItemTest, TheMarkerStripIsThePrimaryActionAndDoubleClicksElsewhereTheSecondary) {
  CIconValueItem* item = Make();
  item->OnClick(119, 15, 0, nullptr);  // the rightmost 23 pixels
  item->OnClick(97, 15, 0, nullptr);   // just before them: nothing
  item->OnDoubleClick(110, 15, 0, nullptr);
  item->OnDoubleClick(20, 15, 0, nullptr);
  EXPECT_EQ(Values(), (std::vector<UINT32>{0, 3}));
  calls.clear();
  item->RunAction();
  EXPECT_EQ(Values(), (std::vector<UINT32>{3}));

  calls.clear();
  item->SetState(WIDGET_STATE::Greyed);
  item->OnClick(119, 15, 0, nullptr);
  item->OnDoubleClick(20, 15, 0, nullptr);
  EXPECT_TRUE(calls.empty());
}

TEST_F(IconValueItemTest, F4AndDeleteActAndAreConsumedEvenWithoutAHandler) {
  for (bool interactive : {true, false}) {
    calls.clear();
    CIconValueItem* item = Make(interactive);
    item->SetSelectable(true);
    item->RegisterFocusable();
    CUISystem::Instance()->SetFocus(item->GetNode());
    EXPECT_TRUE(item->OnKey(ActionSelect)) << "Enter is consumed";
    PressKey(0, kScanF4);
    PressKey(0, kScanDelete);
    EXPECT_EQ(Values(), (interactive ? std::vector<UINT32>{3, 0} : std::vector<UINT32>{}));
    router_->Focus()->ClearFocusables();
  }
}

TEST_F(IconValueItemTest, AnIconBesideTheTextWidensTheRow) {
  auto* item = Adopt(new CIconValueItem(MakeParent()->GetNode()));
  AttributeList list;
  list.AppendU32(Attr::Height, 30);
  list.AppendU8(Attr::TextNodeAutoSize, 1);
  list.AppendU32(Attr::IconSize, 24);
  list.AppendU32(Attr::TextWidth, 100);
  list.AppendU8(Attr::IconLayout, 1);
  list.AppendU8(Attr::AutoSize, 0);
  list.AppendU16(Attr::ExtraImageIndex, kCursorArrowImage);
  item->ApplyAttributes(list.First());
  item->LabelNode()->SetAutoWidth(false);
  item->SetValueType(VALUE_TYPE::String);
  item->SetValue(DuplicateString(u"Disk"), 10);
  EXPECT_EQ(item->LabelNode()->GetWidth(), 100);
  EXPECT_EQ(item->GetNode()->GetWidth(), 133);
  EXPECT_EQ(item->IconNode()->GetX(), 2);
  EXPECT_EQ(item->GetContentNode()->GetX(), 29);
  EXPECT_EQ(item->IconNode()->GetY(), 3);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(item->Label()->Text())), u"Disk");
}

TEST_F(IconValueItemTest, TheLookFollowsHoverFocusAndTheMarker) {
  list_.AppendU32(Attr::FgColor, 0xFF101010);
  list_.AppendU32(Attr::FgColorFocused, 0xFF202020);
  list_.AppendU32(Attr::FgColorHover, 0xFF303030);
  list_.AppendU32(Attr::BgColorFocused, 0xFF445566);
  list_.AppendU32(Attr::TextBgColorFocused, 0xFF0000AA);
  list_.AppendU16(static_cast<Attr>(604), kCursorArrowImage);
  list_.AppendU16(static_cast<Attr>(605), kCursorHandImage);
  CIconValueItem* item = Make();
  CRenderNode* label = item->LabelNode();
  item->UpdateStateStyle();
  EXPECT_EQ(label->GetForegroundColor(), 0xFF101010u);
  EXPECT_FALSE(item->MarkerNode()->IsVisible());

  // Over the row, then over the marker (10 x 10 at the right edge, vertically centred).
  item->OnPointerOver(20, 15, 0, nullptr);
  EXPECT_EQ(label->GetForegroundColor(), 0xFF303030u);
  EXPECT_TRUE(item->MarkerNode()->IsVisible());
  EXPECT_EQ(item->MarkerNode()->GetImage()->Width(), 1);
  item->OnPointerOver(110, 15, 0, nullptr);
  EXPECT_TRUE(item->MarkerHot());
  EXPECT_EQ(item->MarkerNode()->GetImage()->Width(), 2);
  item->OnPointerLeave(0, 0, 0, nullptr);
  EXPECT_FALSE(item->MarkerHot());
  EXPECT_FALSE(item->MarkerNode()->IsVisible());

  item->OnFocus();
  EXPECT_EQ(label->GetForegroundColor(), 0xFF202020u);
  EXPECT_EQ(label->GetBackgroundColor(), 0xFF0000AAu);
  EXPECT_EQ(item->GetNode()->GetBackgroundColor(), 0xFF445566u);
  item->OnBlur();
  item->GetNode()->SetHighlighted(true);
  item->UpdateHighlight();
  EXPECT_EQ(item->GetNode()->GetBackgroundColor(), 0x14445566u) << "highlighted: the focused colour, faint";
  EXPECT_EQ(item->GetContentNode()->GetAlpha(), 100);
}

}  // namespace
