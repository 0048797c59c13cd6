#include "toolkit/widgets/display/line_graph.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/host/toolkit/widgets/base/widget_test.h"

namespace {

constexpr INT32 kGraphWidth = 100;
constexpr INT32 kGraphHeight = 40;

class LineGraphTest : public WidgetTest {
 protected:
  CLineGraph* Make(const UINT8* header, const UINT8* curve) {
    auto* graph = Adopt(new CLineGraph(root_));
    AttributeList list;
    list.AppendU32(Attr::Width, kGraphWidth);
    list.AppendU32(Attr::Height, kGraphHeight);
    list.AppendU32(static_cast<Attr>(389), 0xFFFF0000);
    // The attributes refer to the page's records; the graph copies them.
    list.Append(static_cast<Attr>(387), {reinterpret_cast<const UINT8*>(&header), sizeof(header)});
    if (curve != nullptr) list.Append(static_cast<Attr>(361), {reinterpret_cast<const UINT8*>(&curve), sizeof(curve)});
    graph->ApplyAttributes(list.First());
    return graph;
  }
  // Rows of the graph in which the line's colour shows in every column but the last.
  std::vector<int> RowsWithLine(UINT32 (*isLine)(UINT32)) {
    RunPhases();
    const gfx::Bitmap& screen = *compositor_->ScreenBitmap();
    std::vector<int> rows;
    for (int y = 0; y < kGraphHeight; ++y) {
      bool all = true;
      for (int x = 0; x < kGraphWidth - 1 && all; ++x) all = isLine(screen.Row(y)[x]) != 0;
      if (all) rows.push_back(y);
    }
    return rows;
  }
};

TEST_F(LineGraphTest, HistorySamplesAtTheMaximumRunAlongTheTopAndZeroAlongTheBottom) {
  UINT8 header[CLineGraph::kHeaderSize] = {};
  const UINT16 maximum = 200;
  std::memcpy(header + 6, &maximum, sizeof(maximum));
  CLineGraph* graph = Make(header, nullptr);
  header[6] = 0;  // the graph holds its own copy
  ASSERT_EQ(graph->SampleCount(), static_cast<UINT64>(kGraphWidth));
  for (UINT64 i = 0; i < graph->SampleCount(); ++i) graph->Samples()[i] = maximum;
  graph->GetNode()->RequestLayout();
  const auto grey = [](UINT32 pixel) -> UINT32 { return (pixel & 0xFF) > 0x40 ? 1 : 0; };
  EXPECT_EQ(RowsWithLine(grey), (std::vector<int>{0}));
  for (UINT64 i = 0; i < graph->SampleCount(); ++i) graph->Samples()[i] = 0;
  graph->GetNode()->RequestLayout();
  EXPECT_EQ(RowsWithLine(grey), (std::vector<int>{kGraphHeight - 1}));
}

TEST_F(LineGraphTest, ACurveOfZerosRisesAtTheLeftAndRunsAlongTheTop) {
  UINT8 header[CLineGraph::kHeaderSize] = {1};
  UINT8 curve[CLineGraph::kCurveBlockSize] = {};
  const auto red = [](UINT32 pixel) -> UINT32 { return pixel == 0xFFFF0000 ? 1 : 0; };
  Make(header, curve);
  EXPECT_EQ(RowsWithLine(red), (std::vector<int>{0}));
  const gfx::Bitmap& screen = *compositor_->ScreenBitmap();
  for (int y = 0; y < kGraphHeight - 1; ++y) EXPECT_EQ(screen.Row(y)[0], 0xFFFF0000u) << y;
  EXPECT_NE(screen.Row(kGraphHeight / 2)[kGraphWidth / 2], 0xFFFF0000u);

  // A selector past the last curve draws nothing.
  root_->RemoveChild(root_->GetLastChild());
  curve[4] = 5;
  Make(header, curve);
  EXPECT_TRUE(RowsWithLine(red).empty());
  EXPECT_NE(compositor_->ScreenBitmap()->Row(5)[0], 0xFFFF0000u);
}

TEST_F(LineGraphTest, ThePagesTimerReportsTicksAndGoesWithTheGraph) {
  UINT8 header[CLineGraph::kHeaderSize] = {};
  CLineGraph* graph = Make(header, nullptr);
  MakeInteractive(graph);
  CTimerService* timers = CTimerService::Instance();
  graph->timerId = timers->AddCallbackTimer(graph->TimerObject(), 1);
  const INT32 id = graph->timerId;
  timers->Tick();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].code, 23u);
  root_->RemoveChild(graph->GetNode());
  EXPECT_FALSE(timers->InUse(id));
  timers->Tick();
  EXPECT_EQ(calls.size(), 1u);
}

}  // namespace
