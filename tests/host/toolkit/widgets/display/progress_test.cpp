#include <gtest/gtest.h>

#include "engine/core/util/memory.h"
#include "tests/host/toolkit/widgets/base/widget_test.h"
#include "toolkit/runtime/animation.h"
#include "toolkit/widgets/display/busy_indicator.h"
#include "toolkit/widgets/display/progress_bar.h"

namespace {

using ProgressTest = WidgetTest;

UINT32* PoolLevel(UINT32 level) {
  auto* buffer = static_cast<UINT32*>(PoolAlloc(sizeof(UINT32)));
  *buffer = level;
  return buffer;
}

TEST_F(ProgressTest, TheBarIsTheLevelsShareOfTheFullScale) {
  auto* bar = Adopt(new CProgressBar(MakeParent()->GetNode()));
  AttributeList list;
  list.AppendU32(Attr::Width, 202);
  list.AppendU32(Attr::Height, 12);
  list.AppendU32(Attr::BgColor, 0xFF00FF00);
  bar->ApplyAttributes(list.First());
  EXPECT_EQ(bar->BarNode()->GetBackgroundColor(), 0xFF00FF00u);
  EXPECT_EQ(bar->BarNode()->GetHeight(), 10);
  struct Row {
    UINT32 level;
    UINTN fullScale;
    INT32 width;
  };
  const Row rows[] = {
      {50, 0, 100},                     // no full scale counts as 100
      {1, 3, 66},                       // 33 percent
      {0xC0000000u, 0xFFFFFFFFu, 150},  // bytes of a large image: 75 percent, not an overflow
      {300, 100, 600},                  // past the full scale: longer than the frame, which clips it
  };
  for (const Row& row : rows) {
    // The page code hands over a pool buffer with each level; the bar frees the one before,
    // and the last with itself (the fixture fails a test that ends with a buffer left).
    bar->SetValue(PoolLevel(row.level), row.fullScale);
    EXPECT_EQ(bar->BarNode()->GetWidth(), row.width) << row.level << " of " << row.fullScale;
    EXPECT_EQ(bar->BarNode()->GetBackgroundColor(), CProgressBar::kBarColor);
  }
  EXPECT_TRUE(bar->FrameNode()->IsClipChildren());
  // A foreground in the attributes colours the bar; the trough keeps the background.
  list.AppendU32(Attr::FgColor, 0xFF1CECFE);
  bar->ApplyAttributes(list.First());
  bar->SetValue(PoolLevel(50), 0);
  EXPECT_EQ(bar->BarNode()->GetBackgroundColor(), 0xFF1CECFEu);
  EXPECT_EQ(bar->GetNode()->GetBackgroundColor(), 0xFF00FF00u);
  bar->SetValue(nullptr, 0);
  EXPECT_EQ(bar->BarNode()->GetWidth(), 100) << "no value changes nothing";
  bar->SetState(WIDGET_STATE::Hidden);
  EXPECT_FALSE(bar->GetNode()->IsVisible());
}

TEST_F(ProgressTest, TheBusyIndicatorStepsItsSequenceAndTurnsByFrames) {
  auto* busy = Adopt(new CBusyIndicator(MakeParent()->GetNode()));
  busy->SetStyle(1);
  EXPECT_EQ(busy->animation.timing.duration, 33u);
  std::vector<UINT16> shown;
  for (int i = 0; i < 11; ++i) {
    shown.push_back(busy->CurrentPicture());
    busy->OnFrame();
  }
  EXPECT_EQ(shown, (std::vector<UINT16>{1854, 1853, 1852, 1851, 1850, 1849, 1848, 1847, 1846, 1845, 1854}));
  busy->SetStyle(0);
  busy->sequenceStep = 0;
  shown.clear();
  for (int i = 0; i < 7; ++i) {
    shown.push_back(busy->CurrentPicture());
    busy->OnFrame();
  }
  EXPECT_EQ(shown, (std::vector<UINT16>{1844, 1843, 1842, 1841, 1840, 1839, 1844}));
  busy->SetStyle(4);
  EXPECT_EQ(busy->animation.timing.duration, 500u);
  busy->SetStyle(9);
  EXPECT_EQ(busy->animation.timing.duration, 500u);

  busy->turningPicture = 77;
  EXPECT_EQ(busy->CurrentPicture(), 77);
  busy->SetRunning(false);  // stopping turns the picture back upright
  busy->SetRunning(true);
  static UINT64 sLastFrame;
  busy->frameCallback = [](void*, UINT64 frame) { sLastFrame = frame; };
  for (int i = 0; i < 15; ++i) busy->OnFrame();
  EXPECT_EQ(busy->angle, 0) << "fifteen frames of 24 degrees are one turn";
  EXPECT_EQ(sLastFrame, 15u);
  busy->OnFrame();
  EXPECT_EQ(busy->angle, 24);
  busy->SetRunning(false);
  EXPECT_EQ(busy->angle, 0);
  EXPECT_EQ(busy->frameCount, 0u);
  EXPECT_FALSE(busy->animation.timing.running);
}

TEST_F(ProgressTest, TheAnimationDrivesTheFramesAndLetsGoWithTheWidget) {
  CRenderNode* parent = MakeParent()->GetNode();
  auto* busy = Adopt(new CBusyIndicator(parent));
  busy->SetStyle(5);  // 62 ms
  busy->SetRunning(true);
  CAnimationManager* manager = CAnimationManager::Instance();
  for (int i = 0; i < 10; ++i) {
    firmware_.Advance(31'000);
    manager->Step();
  }
  EXPECT_GE(busy->frameCount, 4u);
  EXPECT_LE(busy->frameCount, 6u);
  // The manager never steps the animation of a destroyed widget.
  root_->RemoveChild(parent);
  firmware_.Advance(100'000);
  manager->Step();
}

}  // namespace
