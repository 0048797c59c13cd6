/*
 * Exercises the picture-based buttons by calling their pointer, key, focus and animation methods
 * directly, then reading the cursor, the recorded handler calls and the state of their nodes. No
 * test waits for a real animation: progress is passed in as a number from 0 to 1, so positions and
 * alphas can be compared exactly. Each widget hangs under its own parent from MakeParent, and the
 * tree owns it once Adopt has released the creating reference.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/host/toolkit/widgets/text/controls_test.h"
#include "toolkit/widgets/buttons/action_button.h"
#include "toolkit/widgets/buttons/animated_button.h"
#include "toolkit/widgets/buttons/labeled_image.h"
#include "toolkit/widgets/buttons/state_image.h"

namespace {

using PictureButtonTest = ControlsTest;

TEST_F(PictureButtonTest, StateImageSwitchesTheCursorEachTimeThePointerComesBack) {
  auto* image = Adopt(new CStateImage(MakeParent()->GetNode()));
  MakeInteractive(image);
  // A second pass is needed because a switch that works only on the first entry would pass a
  // single round.
  for (int pass = 0; pass < 2; ++pass) {
    image->OnPointerOver(1, 1, 0, nullptr);
    EXPECT_EQ(CursorPicture(), kCursorHandImage) << pass;
    image->OnPointerLeave(1, 1, 0, nullptr);
    EXPECT_EQ(CursorPicture(), kCursorArrowImage) << pass;
  }
}

TEST_F(PictureButtonTest, ALabelledPictureCentresItsTextInWhiteUnlessPlaced) {
  auto* image = Adopt(new CLabeledImage(MakeParent()->GetNode()));
  image->Node()->SetWidth(63);
  image->Node()->SetHeight(41);
  AttributeList none;
  image->ApplyAttributes(none.First());
  image->SetValue(PoolText(u"A"), 2 * sizeof(CHAR16));
  CRenderNode* label = image->Label()->GetNode();
  ASSERT_GT(label->GetWidth(), 0);
  // The halves are taken separately, each rounding down, so the order of the arithmetic matters.
  // For a label 7 wide this gives 60 / 2 - 7 / 2 = 30 - 3 = 27, whereas (60 - 7) / 2 would give
  // 26.
  EXPECT_EQ(label->GetX(), (63 - 3) / 2 - label->GetWidth() / 2);
  EXPECT_EQ(label->GetY(), 41 / 2 - label->GetHeight() / 2);
  EXPECT_EQ(label->GetForegroundColor(), 0xFFFFFFFFu);

  AttributeList placed;
  placed.AppendU32(Attr::LabelX, 4);
  placed.AppendU32(Attr::LabelY, 6);
  image->ApplyAttributes(placed.First());
  // A text that fills its buffer without a terminator is still read within the buffer.
  auto* unterminated = static_cast<CHAR16*>(PoolAlloc(2 * sizeof(CHAR16)));
  unterminated[0] = u'O';
  unterminated[1] = u'K';
  // The size covers just the two letters, so it is the only thing that marks the end of the text.
  image->SetValue(unterminated, 2 * sizeof(CHAR16));
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(image->Label()->Text())), u"OK");
  // The given place holds although the new text was set after the attributes; setting a value must
  // not centre the label again.
  EXPECT_EQ(label->GetX(), 4);
  EXPECT_EQ(label->GetY(), 6);
}

// On a 600-line screen the page has scaled the font size already; only the default is scaled.
TEST_F(PictureButtonTest, ALabelledPictureScalesOnlyItsDefaultTextSize) {
  SetWidgetScale(1.0f, 0.78125f);
  auto* image = Adopt(new CLabeledImage(MakeParent()->GetNode()));
  AttributeList none;
  image->ApplyAttributes(none.First());
  EXPECT_EQ(image->Label()->fontSize, 7);
  AttributeList sized;
  sized.AppendU32(Attr::FontSize, 15);
  image->ApplyAttributes(sized.First());
  // Scaling a given size a second time would turn 15 into about 11.7.
  EXPECT_EQ(image->Label()->fontSize, 15);
  // Puts both factors back to 1. A failed EXPECT does not leave the test, so this line is reached
  // even when a check above fails.
  SetWidgetScale(1.0f, 1.0f);
}

TEST_F(PictureButtonTest, ActionButtonActivatesAndKeepsItsLookWithoutAHoverPicture) {
  auto* button = Adopt(new CActionButton(MakeParent()->GetNode()));
  MakeInteractive(button);
  button->OnKey(ActionSelect);
  button->OnClick(1, 1, 0, nullptr);
  // Key and click each report once. The ASSERT also guards the indexing below, which would read
  // past the vector if nothing had been recorded.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].code, 9u);
  EXPECT_EQ(calls[0].value, nullptr);
  button->on = true;
  button->OnFocus();
  // On and focused: the focus ring shows on the layer above.
  EXPECT_TRUE(button->HoverNode()->IsShowImage());
  button->OnBlur();
  // The button is still on here, so the layer above depends on the focus as well and not on the on
  // state alone.
  EXPECT_FALSE(button->HoverNode()->IsShowImage());
  button->SetState(WIDGET_STATE::Greyed);
  calls.clear();
  button->OnClick(1, 1, 0, nullptr);
  EXPECT_TRUE(calls.empty());
}

TEST_F(PictureButtonTest, ANewTransitionFinishesTheRunningOneFirst) {
  auto* button = Adopt(new CAnimatedButton(MakeParent()->GetNode()));
  button->Node()->SetWidth(80);
  button->Node()->SetHeight(40);
  CRenderNode* picture = button->NewPictureNode();
  picture->SetX(5);
  button->StartTransition();
  button->OnAnimationStep(0, 0.5);
  // The new picture slides in from one button width to the right of its resting place: at progress
  // 0.5, 80 * 0.5 = 40 pixels are left to go. The old picture fades meanwhile, with 255 * 0.5 cut
  // to 127.
  EXPECT_EQ(picture->GetX(), 5 + 40);
  EXPECT_EQ(button->OldPictureNode()->GetAlpha(), 255 - 127);
  button->StartTransition();
  EXPECT_TRUE(button->IsRunning());
  button->OnAnimationStep(0, 0.0);
  // The second start must first put the picture back at 5 and only then take its resting place.
  // Taken from the half-way position 45, the result would be 45 + 80 = 125 instead of 85.
  EXPECT_EQ(picture->GetX(), 5 + 80);
  button->OnAnimationEnd(0);
  EXPECT_EQ(picture->GetX(), 5);
  EXPECT_FALSE(button->OldPictureNode()->IsShowImage());

  button->transitionMode = static_cast<UINT32>(TransitionMode::Grow);
  button->StartTransition();
  button->OnAnimationStep(0, 0.25);
  // Growing scales the width with the progress, 80 * 0.25 = 20, and in this mode the old picture
  // is already fully transparent. The end of the animation has to restore the full 80.
  EXPECT_EQ(picture->GetWidth(), 20);
  EXPECT_EQ(button->OldPictureNode()->GetAlpha(), 0);
  button->OnAnimationEnd(0);
  EXPECT_EQ(picture->GetWidth(), 80);
}

}  // namespace
