// The fan tuning page over the whole setup and the board's hardware-monitor chip: the
// dashboard's button that opens it, the chart's points, and what reaches the chip.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "frontend/fanpage/fan_page.h"
#include "frontend/fanpage/node_ids.h"
#include "frontend/model/refresh.h"
#include "platform/protocols/fan_data.h"
#include "platform/runtime/services.h"
#include "tests/host/frontend/pages/whole_script.h"
#include "toolkit/text/text_label.h"
#include "toolkit/tree/component.h"
#include "toolkit/tree/compositor.h"
#include "toolkit/tree/render_node.h"
#include "toolkit/widgets/base/control.h"

namespace {

using namespace whole_script;

// The dashboard's "Aerix Control" button stands at 832, 214 (160 x 32); its left part leaves
// the tooltip room on the screen.
constexpr UINT32 kFanButtonX = 850;
constexpr UINT32 kFanButtonY = 226;
// The fan page's "Manual" profile button.
constexpr UINT32 kManualX = 667;
constexpr UINT32 kManualY = 593;

// Every read the fan page's programming asks of the chip, by bank and register.
struct CHIP_READS {
  static std::vector<std::pair<UINT8, UINT8>>& Log() {
    static std::vector<std::pair<UINT8, UINT8>> log;
    return log;
  }
  static EFI_STATUS EFIAPI Read(UINT8 bank, UINT8 reg, UINT8* value) {
    Log().emplace_back(bank, reg);
    return forward(bank, reg, value);
  }
  static inline EFI_STATUS(EFIAPI* forward)(UINT8, UINT8, UINT8*) = nullptr;
};

// Registers that a curve's sequence reads back: each fan's slope register (bank 0, 0x64 +
// 8(n - 1)), its control register (0x14 + n) and the chip's update register 0x0A.
bool ReadBySequence(UINT8 bank, UINT8 reg) {
  if (bank != 0) return false;
  if (reg == 0x0A) return true;
  for (UINT8 n = 1; n <= 3; ++n) {
    if (reg == 0x14 + n || reg == 0x64 + 8 * (n - 1)) return true;
  }
  return false;
}

struct POINT_LOOK {
  bool shown = false;
  bool selectable = false;
};

// The points of the fan page's charts: whether any can take the focus, and how many show.
std::vector<POINT_LOOK> Points() {
  std::vector<POINT_LOOK> points;
  PAGE_NODE* root = FanPageRoot();
  PAGE_NODE* host = root != nullptr ? FindNodeById(root, fan_node::ChartHost) : nullptr;
  for (PAGE_NODE* chart = host != nullptr ? host->firstChild : nullptr; chart != nullptr; chart = chart->nextSibling) {
    for (PAGE_NODE* point = chart->firstChild; point != nullptr; point = point->nextSibling) {
      const CRenderNode* node = point->RenderNode();
      if (node == nullptr) continue;
      points.push_back({node->IsVisible() && chart->RenderNode()->IsVisible(), node->IsSelectable()});
    }
  }
  return points;
}

// The dashboard's fan button tells what it opens while the pointer is on it. On the fan page in
// "Manual", the three middle points of the shown chart take the pointer but never the keyboard
// focus. Opening the page and applying profiles reads back from the chip only what the curve
// sequences read.
TEST(FanPageTest, TheButtonTellsWhatItOpensThePointsTakeNoFocusAndTheChipSeesOnlyTheSequences) {
  WholeSetup setup;
  ASSERT_NO_FATAL_FAILURE(setup.Start());
  auto* chip = LocateProtocol<HWM_CHIP_ACCESS_PROTOCOL>();
  ASSERT_NE(chip, nullptr);
  CHIP_READS::forward = chip->Read;
  chip->Read = CHIP_READS::Read;
  CHIP_READS::Log().clear();
  bool tipShown = false;
  INT32 tipX = 0;
  INT32 tipY = 0;
  std::u16string tipText;
  bool tipGone = false;
  bool opened = false;
  std::vector<POINT_LOOK> points;
  std::vector<WholeStep> script = {WholeStep::Wait(500'000)};
  script.push_back(WholeStep::Move(kFanButtonX, kFanButtonY));
  script.push_back(WholeStep::Wait(kSettle));
  script.push_back(WholeStep::Call([&] {
    const CRenderNode* tip = CDirtyRegionManager::Instance()->TooltipNode();
    const CLabelPanel* panel = CRootComponent::Instance()->Tooltip();
    tipShown = tip != nullptr && tip->IsVisible();
    if (tip != nullptr) {
      tipX = tip->GetAbsX();
      tipY = tip->GetAbsY();
    }
    if (panel != nullptr && panel->Label()->Text() != nullptr) tipText = panel->Label()->Text();
  }));
  script.push_back(WholeStep::Move(500, 700));
  script.push_back(WholeStep::Wait(kSettle));
  script.push_back(WholeStep::Call([&] {
    const CRenderNode* tip = CDirtyRegionManager::Instance()->TooltipNode();
    tipGone =
        tip == nullptr || !tip->IsVisible() || tip->GetParent() == nullptr || tip->GetParent()->GetFirstChild() == tip;
  }));
  Click(script, kFanButtonX, kFanButtonY);
  script.push_back(WholeStep::Call([&] { opened = FanPageRoot() != nullptr && CurrentPage() == FanPageRoot(); }));
  Click(script, kManualX, kManualY);
  script.push_back(WholeStep::Call([&] { points = Points(); }));
  ASSERT_EQ(setup.Run(script), EFI_SUCCESS);
  chip->Read = CHIP_READS::forward;

  EXPECT_TRUE(tipShown);
  EXPECT_EQ(tipText, u"Adjust your CPU & chassis fan");
  // Placed from where the pointer is now, not from where it was one poll before.
  EXPECT_EQ(tipX, static_cast<INT32>(kFanButtonX));
  EXPECT_EQ(tipY, static_cast<INT32>(kFanButtonY) + 32);
  EXPECT_TRUE(tipGone) << "the tooltip goes back when the pointer leaves";
  EXPECT_TRUE(opened) << "a click on the button opens the page";

  ASSERT_EQ(points.size(), 15u) << "five points a fan";
  UINTN shown = 0;
  for (const POINT_LOOK& point : points) {
    EXPECT_FALSE(point.selectable);
    if (point.shown) ++shown;
  }
  EXPECT_EQ(shown, 3u) << "the middle points of the shown chart";

  ASSERT_FALSE(CHIP_READS::Log().empty()) << "the page programmed the chip";
  for (const auto& [bank, reg] : CHIP_READS::Log()) {
    EXPECT_TRUE(ReadBySequence(bank, reg)) << "bank " << int(bank) << " register 0x" << std::hex << int(reg);
  }
}

}  // namespace
