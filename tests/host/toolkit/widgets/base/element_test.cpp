#include "toolkit/widgets/base/element.h"

#include <gtest/gtest.h>

#include "tests/host/toolkit/widgets/base/widget_test.h"

namespace {

using ElementTest = WidgetTest;

UINT32 Red(UINT32 pixel) { return (pixel >> 16) & 0xFF; }
UINT32 Green(UINT32 pixel) { return (pixel >> 8) & 0xFF; }

TEST_F(ElementTest, TheBackgroundIsShadowThenBorderThenFillInsideTheInset) {
  auto* element = Adopt(new CElement(root_));
  CRenderNode* node = element->GetNode();
  node->SetWidth(60);
  node->SetHeight(40);
  node->SetDrawShadow(true);
  node->SetDrawBorder(true);
  node->SetDrawFill(true);
  element->cornerRadius = 0;
  element->fillColor = 0xFF2040C0;
  element->borderColor = 0xFFFF0000;
  element->shadowColor = 0xFF00FF00;
  node->RequestLayout();
  RunPhases();
  const gfx::Bitmap& screen = *compositor_->ScreenBitmap();
  // The shape runs from the inset (10) to 10 short of the far edges.
  EXPECT_EQ(screen.Row(20)[30], 0xFF2040C0u) << "the glow stays outside the shape";
  EXPECT_EQ(screen.Row(20)[10], 0xFF2040C0u) << "the fill covers the border's inner half";
  EXPECT_GT(Red(screen.Row(20)[9]), 100u) << "the border's outer half shows";
  EXPECT_GT(Green(screen.Row(20)[6]), 0u) << "the glow surrounds the shape";
  EXPECT_EQ(Red(screen.Row(20)[6]), 0u);
}

TEST_F(ElementTest, TheFrameNodeIsInsetAndFollowsTheNodeSize) {
  auto* element = Adopt(new CElement(root_));
  CRenderNode* frame = element->FrameNode();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->GetParent(), element->GetNode());
  EXPECT_TRUE(frame->IsClipChildren());
  EXPECT_EQ(frame->GetX(), 30);
  EXPECT_EQ(frame->GetY(), 30);
  element->GetNode()->SetWidth(100);
  element->GetNode()->SetHeight(90);
  EXPECT_EQ(frame->GetWidth(), 40);
  EXPECT_EQ(frame->GetHeight(), 30);
}

}  // namespace
