#include "toolkit/widgets/display/separator.h"

#include <gtest/gtest.h>

#include "tests/host/toolkit/widgets/base/widget_test.h"

namespace {

using SeparatorTest = WidgetTest;

TEST_F(SeparatorTest, ATwoPixelLineRunsThroughTheMiddleOfTheFrame) {
  struct Row {
    UINT32 foreground;  // 0: none given
    UINT32 line;
  };
  for (const Row& row : {Row{0, 0xFFFFFFFF}, Row{0xFF1CECFE, 0xFF1CECFE}}) {
    auto* separator = Adopt(new CSeparator(root_));
    AttributeList list;
    list.AppendU32(Attr::X, 10);
    list.AppendU32(Attr::Y, 30);
    list.AppendU32(Attr::Width, 100);
    list.AppendU32(Attr::Height, 40);
    if (row.foreground != 0) list.AppendU32(Attr::FgColor, row.foreground);
    separator->ApplyAttributes(list.First());
    ASSERT_NE(separator->DividerNode(), nullptr);
    EXPECT_EQ(separator->DividerNode()->GetY(), 20);
    EXPECT_EQ(separator->DividerNode()->GetWidth(), 100);
    RunPhases();
    const gfx::Bitmap& screen = *compositor_->ScreenBitmap();
    for (int x : {10, 60, 109}) {
      EXPECT_EQ(screen.Row(50)[x], row.line) << x;
      EXPECT_EQ(screen.Row(51)[x], row.line) << x;
      EXPECT_NE(screen.Row(49)[x], row.line) << x;
      EXPECT_NE(screen.Row(52)[x], row.line) << x;
    }
    EXPECT_NE(screen.Row(50)[110], row.line);
    separator->SetState(WIDGET_STATE::Hidden);
    EXPECT_FALSE(separator->GetNode()->IsVisible());
    root_->RemoveChild(separator->GetNode());
  }
}

}  // namespace
