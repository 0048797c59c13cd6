// The fan curve chart: its points dragged by the pointer stay a valid curve, a release tells
// the page, and the saved manual curve comes back on Undo.
#include "frontend/fanpage/fan_curve_chart.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/host/toolkit/widgets/containers/containers_test.h"
#include "toolkit/text/text_label.h"
#include "toolkit/tree/component.h"
#include "toolkit/tree/compositor.h"

namespace {

constexpr INT32 kPointSize = 21;

struct Place {
  INT32 x, y;
  bool operator==(const Place&) const = default;
};

class FanCurveChartTest : public ContainerTest {
 protected:
  void SetUp() override {
    ContainerTest::SetUp();
    parent_ = MakeParent();
    chart_ = Adopt(new CFanCurveChart(parent_->GetNode()));
    chart_->GetNode()->SetWidth(515);
    chart_->GetNode()->SetHeight(266);
    chart_->OnWidthChanged();
    chart_->OnHeightChanged();
    MakeInteractive(chart_);
    // Five points; the page's point buttons are plain controls here.
    const Place start[] = {{0, 200}, {100, 150}, {200, 100}, {300, 50}, {400, 0}};
    for (const Place& p : start) {
      CControl* point = Row(chart_->GetContentNode(), kPointSize, kPointSize);
      point->GetNode()->SetX(p.x);
      point->GetNode()->SetY(p.y);
    }
    chart_->SetMode(fan_profile::kManual);
    chart_->SavePoints();
    Settle();
  }

  std::vector<Place> Points() const {
    INT32 v[10];
    chart_->GetPoints(v);
    std::vector<Place> out;
    for (int i = 0; i < 5; ++i) out.push_back({v[i], v[i + 5]});
    return out;
  }

  // Presses inside the point, moves in small steps by (dx, dy) and releases.
  void DragPoint(UINTN index, INT32 dx, INT32 dy) {
    const CRenderNode* point = chart_->Layout()->Point(index);
    const INT32 x0 = point->GetAbsX() + 10;
    const INT32 y0 = point->GetAbsY() + 10;
    Press(x0, y0);
    constexpr int kSteps = 10;
    for (int s = 1; s <= kSteps; ++s) {
      Drag(x0 + dx * s / kSteps, y0 + dy * s / kSteps);
      Flush();
    }
    Release(x0 + dx, y0 + dy);
    Settle();
  }

  EventRecorder* parent_ = nullptr;
  CFanCurveChart* chart_ = nullptr;
};

TEST_F(FanCurveChartTest, OnlyTheMiddlePointsShowAndOnlyInTheManualProfile) {
  const auto visible = [&] {
    std::vector<bool> v;
    for (UINTN i = 0; i < 5; ++i) v.push_back(chart_->Layout()->Point(i)->IsVisible());
    return v;
  };
  EXPECT_EQ(visible(), (std::vector<bool>{false, true, true, true, false}));
  EXPECT_TRUE(chart_->Layout()->editable);
  chart_->SetMode(fan_profile::kTurbo);
  EXPECT_EQ(visible(), (std::vector<bool>(5, false)));
  EXPECT_FALSE(chart_->Layout()->editable);
}

TEST_F(FanCurveChartTest, ADraggedPointKeepsFiveDegreesFromItsNeighbour) {
  // Dragged to x 290 the first middle point stops at pos(temp(200) - 5) = 173.
  DragPoint(1, 190, 0);
  EXPECT_EQ(Points()[1], (Place{173, 150}));
  EXPECT_EQ(Points()[2], (Place{200, 100}));
}

TEST_F(FanCurveChartTest, RaisingAPointPushesLaterPointsUpAndTheLastPointBoundsIt) {
  // Point 2 dragged far above the chart: the top stops it and point 3 follows it up.
  DragPoint(2, 0, -140);
  EXPECT_EQ(Points()[2].y, 0);
  EXPECT_EQ(Points()[3].y, 0);
  // Lowered below point 1 it pulls point 1 down, and never below the fixed first point.
  DragPoint(2, 0, 400);
  EXPECT_EQ(Points()[2].y, 200);
  EXPECT_EQ(Points()[1].y, 200);
}

TEST_F(FanCurveChartTest, AReleaseReportsOnceAndUndoPutsTheSavedCurveBack) {
  const auto saved = Points();
  calls.clear();
  DragPoint(3, 0, 40);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].code, static_cast<UINT32>(WidgetEventCode::Activated));
  EXPECT_TRUE(chart_->edited);
  EXPECT_NE(Points(), saved);
  chart_->RestorePoints();
  EXPECT_EQ(Points(), saved);
  EXPECT_FALSE(chart_->edited);
  // Saved after a drag, the new places are what Undo keeps.
  DragPoint(3, 0, 40);
  const auto moved = Points();
  chart_->SavePoints();
  chart_->RestorePoints();
  EXPECT_EQ(Points(), moved);
  EXPECT_EQ(chart_->curve.Manual.Duty[3], static_cast<UINT32>(moved[3].y));
}

TEST_F(FanCurveChartTest, WhileAPointIsDraggedTheTooltipTellsItsTemperatureAndDuty) {
  // The front end's screen brings the shared tooltip; the chart's tree stays where the
  // pointer goes, with its cursor.
  CRootComponent* screen = CRootComponent::Instance();
  screen->Build(1024, 768);
  router_->PopRoot();
  compositor_->SetCursorNode(cursor_);
  CRenderNode* tip = compositor_->TooltipNode();
  CLabelPanel* panel = screen->Tooltip();
  ASSERT_NE(tip, nullptr);
  ASSERT_NE(panel, nullptr);
  // Point 1 at x 100 (20 degrees) raised from y 150 to 123 (50 percent).
  const CRenderNode* point = chart_->Layout()->Point(1);
  const INT32 x0 = point->GetAbsX() + 10;
  const INT32 y0 = point->GetAbsY() + 10;
  Press(x0, y0);
  for (int s = 1; s <= 9; ++s) {
    Drag(x0, y0 - 3 * s);
    Flush();
  }
  EXPECT_TRUE(tip->IsVisible());
  ASSERT_NE(panel->Label()->Text(), nullptr);
  EXPECT_EQ(std::u16string(panel->Label()->Text()), u"Temperature: 20\u00B0C\nFan Power Duty: 50%");
  // The tip stands below the pointer and holds its two lines.
  EXPECT_GT(tip->GetAbsY(), y0 - 27);
  EXPECT_GE(tip->GetHeight(), panel->Label()->GetNode()->GetHeight());
  Release(x0, y0 - 27);
  Settle();
  EXPECT_FALSE(tip->IsVisible());
  screen->Teardown();
}

TEST_F(FanCurveChartTest, HiddenPointsOfAPresetProfileDoNotMove) {
  chart_->SetMode(fan_profile::kStandard);
  const auto before = Points();
  DragPoint(2, 50, 50);
  EXPECT_EQ(Points(), before);
}

}  // namespace
