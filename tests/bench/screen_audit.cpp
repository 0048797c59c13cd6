/*
 * Measures how much of what the setup draws lies outside the parts of the page that change by
 * themselves. While a ScreenAudit exists, its Blt replaces the one in the graphics protocol,
 * forwards each call and passes successful drawing to Count. Count assigns it to the latest step
 * in the setup's cost list, compares it with the live areas of the current page, and keeps times
 * and pixel counts under the step's name.
 */
#include "tests/bench/screen_audit.h"

#include <algorithm>
#include <utility>

#include "frontend/dashboard/node_ids.h"
#include "frontend/model/page_node.h"
#include "frontend/model/refresh.h"
#include "toolkit/tree/component.h"
#include "toolkit/tree/render_node.h"
#include "toolkit/widgets/base/control.h"

namespace {

// Blt is a plain function in a firmware table and gets no context, so it finds its object here.
// Only one audit can therefore exist at a time.
ScreenAudit* gAudit = nullptr;

// The dashboard's nodes that change by themselves. Their captions, frames and neighbours do not.
constexpr UINT32 kLiveNodes[] = {
    easy_node::Clock,
    easy_node::CpuTemperatureValue,
    easy_node::CpuTemperatureGraph,
    easy_node::ReadingValue,
    easy_node::FanSpeed,
    easy_node::FanIcon,
    easy_node::LivePulse,
    easy_node::LiveTrace,
};

bool IsLive(const PAGE_NODE& node) {
  return std::find(std::begin(kLiveNodes), std::end(kLiveNodes), node.nodeId) != std::end(kLiveNodes);
}

// Visits node and its descendants, parents first, without recursion. Siblings of node itself are
// not visited, and a null node adds nothing.
void CollectLive(const PAGE_NODE* node, std::vector<gfx::Rect>& areas) {
  // The page trees are a few levels deep; an explicit walk keeps to the tree's own links.
  for (const PAGE_NODE* n = node; n != nullptr;) {
    if (IsLive(*n) && n->widget != nullptr && n->widget->GetNode() != nullptr) {
      const gfx::Rect r = n->widget->GetNode()->ScreenPaintBounds();
      if (!r.IsEmpty()) areas.push_back(r);
    }
    if (n->firstChild != nullptr) {
      n = n->firstChild;
      continue;
    }
    while (n != nullptr && n != node && n->nextSibling == nullptr) n = n->parent;
    // The climb stops at the first ancestor with a next sibling, or at the starting node, which
    // ends the walk.
    n = n == nullptr || n == node ? nullptr : n->nextSibling;
  }
}

}  // namespace

ScreenAudit::ScreenAudit(WholeSetup& setup, std::vector<std::string> steps)
    : setup_(setup), protocol_(setup.Screen().Protocol()), next_(protocol_->Blt), steps_(std::move(steps)) {
  // Set before the hook goes in, because Blt uses gAudit without a check.
  gAudit = this;
  protocol_->Blt = &ScreenAudit::Blt;
}

ScreenAudit::~ScreenAudit() {
  // Writes to the setup's protocol, so the setup must outlive the audit.
  protocol_->Blt = next_;
  gAudit = nullptr;
}

// A step that was not listed, or drew nothing, gives zero counts.
AuditCount ScreenAudit::Of(const std::string& step) const {
  const auto found = counts_.find(step);
  return found != counts_.end() ? found->second : AuditCount{};
}

std::vector<gfx::Rect> ScreenAudit::LiveAreas() {
  std::vector<gfx::Rect> areas;
  CollectLive(CurrentPage(), areas);
  return areas;
}

// Tests pixel by pixel, so overlapping areas are not counted twice. Right and bottom edges are
// exclusive: a 4 by 2 rectangle at the origin with an area from x 1 to 3 over both rows leaves 4
// pixels outside.
UINT64 ScreenAudit::PixelsOutside(const gfx::Rect& sent, const std::vector<gfx::Rect>& areas) {
  UINT64 outside = 0;
  const int left = static_cast<int>(sent.left), right = static_cast<int>(sent.right);
  for (int y = static_cast<int>(sent.top); y < static_cast<int>(sent.bottom); ++y) {
    for (int x = left; x < right; ++x) {
      const auto holds = [x, y](const gfx::Rect& a) {
        return a.left <= static_cast<float>(x) && static_cast<float>(x) < a.right && a.top <= static_cast<float>(y) &&
               static_cast<float>(y) < a.bottom;
      };
      if (std::none_of(areas.begin(), areas.end(), holds)) ++outside;
    }
  }
  return outside;
}

double ScreenAudit::SecondsToLastOwnBlt(const WholeStepCost& cost) const {
  const auto found = times_.find(cost.name);
  if (found == times_.end() || !found->second.own) return 0;
  // The step's cost is timed to its last Blt of any kind, so the gap back to the last own one is
  // taken off. With 0.50 s and a gap of 0.12 s the result is 0.38 s.
  const double after = std::chrono::duration<double>(found->second.lastAny - found->second.lastOwn).count();
  return std::max(0.0, cost.secondsToLastBlt - after);
}

void ScreenAudit::Count(UINTN x, UINTN y, UINTN width, UINTN height) {
  if (setup_.Costs().empty()) return;
  const std::string& step = setup_.Costs().back().name;
  const gfx::Rect sent = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + width),
                          static_cast<float>(y + height)};
  const std::vector<gfx::Rect> live = LiveAreas();
  Times& times = times_[step];
  times.lastAny = std::chrono::steady_clock::now();
  // A Blt counts as live only if a single area contains it whole; one that spans two areas is the
  // step's own.
  if (std::none_of(live.begin(), live.end(), [&](const gfx::Rect& area) { return area.Contains(sent); })) {
    times.lastOwn = times.lastAny;
    times.own = true;
  }
  // Times are kept for every step, but the costly pixel count runs only for the listed ones.
  if (std::find(steps_.begin(), steps_.end(), step) == steps_.end()) return;
  AuditCount& count = counts_[step];
  const UINT64 outside = PixelsOutside(sent, live);
  count.other += outside;
  count.live += static_cast<UINT64>(width) * height - outside;
}

EFI_STATUS EFIAPI ScreenAudit::Blt(EFI_GRAPHICS_OUTPUT_PROTOCOL* self, EFI_GRAPHICS_OUTPUT_BLT_PIXEL* buffer,
                                   EFI_GRAPHICS_OUTPUT_BLT_OPERATION operation, UINTN sourceX, UINTN sourceY,
                                   UINTN destinationX, UINTN destinationY, UINTN width, UINTN height, UINTN delta) {
  const EFI_STATUS status =
      gAudit->next_(self, buffer, operation, sourceX, sourceY, destinationX, destinationY, width, height, delta);
  // A read from the screen draws nothing, and its destination is a place in the buffer. Failed
  // calls are left out too.
  if (!EFI_ERROR(status) && operation != EfiBltVideoToBltBuffer)
    gAudit->Count(destinationX, destinationY, width, height);
  return status;
}
