/*
 * Draws one fan's curve and keeps its manual points valid while they are dragged. Watchers
 * attached to the point nodes call the layout when an x or y changes; the layout copies the
 * points, lets the geometry functions correct them, writes the result back and refreshes the
 * tooltip. The node positions are the live curve and the chart's record holds the saved one, with
 * SavePoints and RestorePoints carrying values between the two. SetMode has to run after the
 * points were added, because it makes them draggable and decides which ones show.
 */
#include "frontend/fanpage/fan_curve_chart.h"

#include <string.h>

#include <new>

#include "engine/core/util/format.h"
#include "frontend/fan/fan_data.h"
#include "frontend/fanpage/chart_geometry.h"
#include "frontend/layout/tooltip_look.h"
#include "toolkit/runtime/deferred_update.h"
#include "toolkit/text/text_label.h"
#include "toolkit/tree/component.h"
#include "toolkit/tree/compositor.h"
#include "toolkit/widgets/containers/draggable.h"

namespace {

constexpr UINT32 kProfileColor = 0xFF1CECFE;
constexpr UINT32 kSavedColor = 0xFFCCCCCC;
constexpr UINT32 kLiveColor = 0xFFFF0000;
// A preset line needs the bottom corner, a place on the left edge, five points and the right edge,
// which makes eight. The manual line leaves out point 0 and uses point 1 twice to keep the same
// count.
constexpr UINT32 kCurveVertices = 8;
// The tooltip stands this far below the pointer, wide enough for its two lines of body text
// on one line each; it shows only where all of it fits on the screen.
constexpr INT32 kTooltipBelow = 32;
constexpr INT32 kTooltipWidth = 168;
constexpr INT32 kTooltipHeight = 48;

// Runs one of the layout's constraints once a pass after the watched point moved.
class CPointWatcher : public CDeferredUpdate {
 public:
  enum class Axis { kX, kY };
  // The watcher holds its own reference to the layout, given back in the destructor, so the layout
  // cannot go away while a watcher may still call it.
  CPointWatcher(CFanChartLayout* layout, Axis axis) : layout_(layout), axis_(axis) { layout_->AddRef(); }
  void Update() override { axis_ == Axis::kX ? layout_->ConstrainPointX() : layout_->ConstrainPointY(); }

 protected:
  ~CPointWatcher() override { layout_->Release(); }

 private:
  CFanChartLayout* layout_;
  Axis axis_;
};

CHART_POINT PointOf(const CRenderNode* node) {
  return {node->GetX(), node->GetY(), node->GetWidth(), node->GetHeight(), node->IsVisible()};
}

}  // namespace

// A null node matches no listed point and so yields the count, which lets callers pass
// GetLastChild() of an empty content node without a check of their own.
UINTN CFanChartLayout::IndexOf(const CRenderNode* node) const {
  for (UINTN i = 0; i < pointCount_; ++i) {
    if (points_[i] == node) return i;
  }
  return pointCount_;
}

// The order in which children are added fixes their index, and with it which points count as the
// ends. The list is separate from the node's child order, so bringing a pressed point to the front
// does not change its index.
void CFanChartLayout::OnChildAdded(CRenderNode* node, CRenderNode* child) {
  child->SetHitTestable(true);
  child->SetNoParentArrange(true);
  child->SetId(0);
  // The point's widget is still being built here; SetMode makes it draggable once it is whole.
  content_ = node;
  for (const auto axis : {CPointWatcher::Axis::kX, CPointWatcher::Axis::kY}) {
    auto* watcher = new (std::nothrow) CPointWatcher(this, axis);
    if (watcher == nullptr) continue;
    child->AddListener(watcher, axis == CPointWatcher::Axis::kX ? node_event::kXChanged : node_event::kYChanged);
    watcher->Release();
  }
  // A child beyond the eleventh still gets its watchers but no slot, so IndexOf does not find it
  // and the constraints leave it alone.
  if (pointCount_ < kChartPointSlots) points_[pointCount_++] = child;
  child->SetVisible(false);
}

void CFanChartLayout::OnChildRemoved(CRenderNode* node, CRenderNode* child) {
  CLayoutManager::OnChildRemoved(node, child);
  child->SetNoParentArrange(false);
  SetChildDraggable(child, false);
}

// Moves at most the dragged point itself; its neighbours only serve as bounds. This differs from
// ConstrainPointY, where a drag can take the neighbours along.
void CFanChartLayout::ConstrainPointX() {
  if (!editable || content_ == nullptr) return;
  CRenderNode* q = content_->GetLastChild();
  const UINTN index = IndexOf(q);
  if (index < pointCount_ && q->IsVisible()) {
    CHART_POINT points[kChartPointSlots];
    for (UINTN i = 0; i < pointCount_; ++i) points[i] = PointOf(points_[i]);
    if (const auto x = ConstrainedPointX({points, pointCount_}, index)) q->SetX(*x);
  }
  AfterConstraint();
}

void CFanChartLayout::ConstrainPointY() {
  if (!editable || content_ == nullptr) return;
  CRenderNode* q = content_->GetLastChild();
  const UINTN index = IndexOf(q);
  if (q != nullptr) {
    CHART_POINT points[kChartPointSlots];
    for (UINTN i = 0; i < pointCount_; ++i) points[i] = PointOf(points_[i]);
    if (index < pointCount_) {
      ::ConstrainPointY({points, pointCount_}, index, content_->GetY(), content_->GetY() + content_->GetHeight());
      for (UINTN i = 0; i < pointCount_; ++i) {
        // Only points whose y really differs are set, so those the constraint left alone get no
        // new position.
        if (points_[i]->GetY() != points[i].y) points_[i]->SetY(points[i].y);
      }
    }
  }
  AfterConstraint();
}

// Climbs from the content node to the nearest node that belongs to a widget and asks for layout
// there. Both callers have already returned on a null content_, which the code after the loop
// depends on.
void CFanChartLayout::AfterConstraint() {
  for (CRenderNode* n = content_; n != nullptr; n = n->GetParent()) {
    if (n->GetOwner() != nullptr) {
      n->RequestLayout();
      break;
    }
  }
  CRenderNode* last = content_->GetLastChild();
  if (IndexOf(last) < pointCount_) CFanCurveChart::ShowPointTooltip(last);
}

void CFanCurveChart::ShowPointTooltip(CRenderNode* point) {
  // The watchers also run when code moves a point, as RestorePoints does; this test keeps the
  // tooltip to real drags.
  if (point == nullptr || !IsChildBeingDragged(point)) return;
  CDirtyRegionManager* compositor = CDirtyRegionManager::Instance();
  CRootComponent* root = CRootComponent::Instance();
  CRenderNode* tip = compositor->TooltipNode();
  CRenderNode* cursor = compositor->CursorNode();
  CRenderNode* screen = root->ContentNode();
  CLabelPanel* panel = root->Tooltip();
  if (tip == nullptr || cursor == nullptr || screen == nullptr || panel == nullptr) return;
  const INT32 x = cursor->GetAbsX();
  const INT32 y = cursor->GetAbsY();
  // The whole box must fit, with the far edge excluded. On a screen 1024 wide the pointer's x may
  // be at most 855, since 856 + 168 reaches 1024.
  if (x + kTooltipWidth >= screen->GetWidth() || y + kTooltipBelow + kTooltipHeight >= screen->GetHeight()) return;
  ShowTooltipAt(tip, panel, x, y + kTooltipBelow, kTooltipWidth, kTooltipHeight);
  tip->BringToFront();
  CHAR16 text[100];
  // The size passed is a count of characters, not bytes. Even with two numbers of 11 characters
  // the text takes 55 and a terminator, so 100 is enough.
  FormatStringN(text, sizeof(text) / sizeof(text[0]), u"Temperature: %d\u00B0C\nFan Power Duty: %d%%",
                static_cast<int>(ChartTemperature(point->GetX())), static_cast<int>(ChartDutyPercent(point->GetY())));
  panel->SetText(text);
}

void CFanCurveChart::HidePointTooltip() {
  CRenderNode* tip = CDirtyRegionManager::Instance()->TooltipNode();
  if (tip == nullptr) return;
  tip->SetX(0);
  tip->SetY(0);
  tip->SetWidth(0);
  tip->SetHeight(0);
  tip->SetVisible(false);
  tip->SendToBack();
  tip->RequestLayout();
}

CFanCurveChart::CFanCurveChart(CRenderNode* parent) : CControl(parent) {
  auto* content = new (std::nothrow) CRenderNode(FrameNode());
  if (content == nullptr) return;
  content_ = content;
  layout_ = new (std::nothrow) CFanChartLayout();
  if (layout_ == nullptr) return;
  content->SetLayoutManager(layout_);
  // Gives up the creating reference, which leaves the content node as the holder. If either
  // allocation fails layout_ stays null, and that is why the other methods test it before use.
  layout_->Release();
}

CFanCurveChart::~CFanCurveChart() = default;

void CFanCurveChart::ApplyAttributes(const LAYOUT_ATTRIBUTE* first) {
  CControl::ApplyAttributes(first);
  for (const LAYOUT_ATTRIBUTE* a = first; a != nullptr; a = a->Next) {
    switch (a->Id) {
      case kAttrFanCurve: {
        // The page's record is referred to and copied.
        const FAN_CURVE* source = nullptr;
        // NOLINTBEGIN(bugprone-sizeof-expression): the attribute holds the pointer itself
        if (a->Length < sizeof(source)) break;
        // Copying the bytes reads the pointer without asking for any alignment of the attribute's
        // data. The record behind it must still exist at this moment; afterwards the chart works
        // on its own copy.
        memcpy(&source, a->Bytes().data(), sizeof(source));
        // NOLINTEND(bugprone-sizeof-expression)
        if (source == nullptr) break;
        curve = *source;
        // These three become the chart's live settings beside the saved record. The record's
        // profile is not taken over here; the mode changes through SetMode or a direct assignment.
        fanOff = curve.FanOff != 0;
        fanType = curve.FanType;
        readingIndex = curve.ReadingIndex;
        break;
      }
      case kAttrChartOriginX:
        originX = a->I32();
        break;
      case kAttrChartOriginY:
        originY = a->I32();
        break;
      default:
        break;
    }
  }
}

void CFanCurveChart::SetMode(UINT32 newMode) {
  mode = newMode;
  if (layout_ == nullptr) return;
  const UINT16 count = layout_->PointCount();
  for (UINT16 i = 0; i < count; ++i) {
    SetChildDraggable(layout_->Point(i), true);
    // With five points, 1 to 3 show in the manual profile and 0 and 4 stay hidden. Hidden also
    // means fixed to the geometry functions, so visibility here is part of the constraint and not
    // just looks.
    layout_->Point(i)->SetVisible(newMode == fan_profile::kManual && i >= 1 && i + 1 < count);
  }
  layout_->editable = newMode == fan_profile::kManual;
}

// Fills the same order as a curve block, five x values and then five y values. A point that does
// not exist reads as 0 in both.
void CFanCurveChart::GetPoints(INT32 values[10]) const {
  for (UINTN i = 0; i < kCurvePoints; ++i) {
    const CRenderNode* point = layout_ != nullptr ? layout_->Point(i) : nullptr;
    values[i] = point != nullptr ? point->GetX() : 0;
    values[i + kCurvePoints] = point != nullptr ? point->GetY() : 0;
  }
}

// Stores chart coordinates, not fan units, together with the live fan-off flag and fan type. The
// edited mark is cleared only in the manual profile, where the points can be dragged.
void CFanCurveChart::SavePoints() {
  INT32 values[kCurveValues];
  GetPoints(values);
  for (UINTN i = 0; i < kCurvePoints; ++i) {
    curve.Manual.Temperature[i] = static_cast<UINT32>(values[i]);
    curve.Manual.Duty[i] = static_cast<UINT32>(values[i + kCurvePoints]);
  }
  curve.FanOff = fanOff ? 1 : 0;
  curve.FanType = fanType;
  if (mode == fan_profile::kManual) edited = false;
}

void CFanCurveChart::RestorePoints() {
  if (mode != fan_profile::kManual) return;
  for (UINTN i = 0; layout_ != nullptr && i < kCurvePoints; ++i) {
    if (CRenderNode* point = layout_->Point(i)) {
      point->SetX(static_cast<INT32>(curve.Manual.Temperature[i]));
      point->SetY(static_cast<INT32>(curve.Manual.Duty[i]));
    }
  }
  SavePoints();
  edited = false;
}

void CFanCurveChart::OnPointerUp(INT32, INT32, UINT32, CRenderNode*) {
  for (CRenderNode* n = content_.Get(); n != nullptr; n = n->GetParent()) {
    if (n->GetOwner() != nullptr) {
      n->RequestLayout();
      break;
    }
  }
  HidePointTooltip();
  // Set before the report because the handler may rebuild the page. A release without any movement
  // sets it as well, so the page also compares the points before it treats the curve as changed.
  edited = true;
  if (eventHandler != nullptr && itemData != nullptr) {
    // The handler may rebuild the page; nothing of this widget is touched after it.
    (void)Report(WIDGET_EVENT::Of(WidgetEventCode::Activated), nullptr);
  }
}

void CFanCurveChart::OnEvent(UINT32 code) {
  if (CRenderNode* node = Node()) node->BubbleEvent(code);
}

// The curve runs from the bottom-left corner up the left edge (along the bottom when the fan
// stops below the first point), through the points, and level to the right edge.
void CFanCurveChart::PaintCurve(gfx::Canvas& canvas, const INT32 xs[5], const INT32 ys[5], bool manual,
                                UINT32 color) const {
  const CRenderNode* frame = FrameNode();
  const CRenderNode* node = Node();
  const float ox = static_cast<float>(originX);
  const float oy = static_cast<float>(originY);
  const float bottom = static_cast<float>(frame->GetHeight()) - oy;
  const auto at = [&](UINTN k) { return gfx::Point{ox + static_cast<float>(xs[k]), oy + static_cast<float>(ys[k])}; };
  gfx::Point v[kCurveVertices];
  v[0] = {ox, bottom};
  if (manual) {
    // With the fan off, the line stays on the bottom until point 1's x and then rises straight up.
    // For an origin x of 10 and point 1 at 99, it turns upwards at 109. Otherwise it starts on the
    // left edge at point 1's height.
    v[1] = fanOff ? gfx::Point{ox + static_cast<float>(xs[1]), bottom} : gfx::Point{ox, oy + static_cast<float>(ys[1])};
    v[2] = v[3] = at(1);
  } else {
    v[1] = {ox, oy + static_cast<float>(ys[0])};
    v[2] = at(0);
    v[3] = at(1);
  }
  v[4] = at(2);
  v[5] = at(3);
  v[6] = at(4);
  // The right end keeps the same margin as the left, the origin's x, and stays level with the last
  // point.
  v[7] = {static_cast<float>(node->GetWidth()) - ox, oy + static_cast<float>(ys[4])};
  gfx::Paint line;
  line.style = gfx::Paint::Style::Stroke;
  line.color = color;
  line.strokeWidth = 2.0f;
  canvas.DrawPolyline(v, static_cast<int>(kCurveVertices), line);
}

void CFanCurveChart::Paint(COffscreenSurface& surface) {
  CElement::Paint(surface);
  if (!surface.canvas || Node() == nullptr || FrameNode() == nullptr || layout_ == nullptr ||
      layout_->PointCount() == 0) {
    return;
  }
  INT32 xs[kCurvePoints];
  INT32 ys[kCurvePoints];
  // A preset draws its block; the manual profile draws the saved and the live points.
  if (const FAN_CURVE_BLOCK* block = mode != fan_profile::kManual ? ProfileBlock(curve, mode) : nullptr) {
    for (UINTN k = 0; k < kCurvePoints; ++k) {
      xs[k] = static_cast<INT32>(block->Temperature[k]);
      ys[k] = static_cast<INT32>(block->Duty[k]);
    }
    return PaintCurve(*surface.canvas, xs, ys, false, kProfileColor);
  }
  // Reached without a block, a mode other than manual draws no curve at all.
  if (mode != fan_profile::kManual) return;
  for (UINTN k = 0; k < kCurvePoints; ++k) {
    xs[k] = static_cast<INT32>(curve.Manual.Temperature[k]);
    ys[k] = static_cast<INT32>(curve.Manual.Duty[k]);
  }
  PaintCurve(*surface.canvas, xs, ys, true, kSavedColor);
  INT32 live[kCurveValues];
  GetPoints(live);
  // Drawn after the saved curve, so the live line covers it wherever the two coincide and the
  // saved one shows only where points have moved.
  PaintCurve(*surface.canvas, live, live + kCurvePoints, true, kLiveColor);
}
