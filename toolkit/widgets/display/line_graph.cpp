#include "toolkit/widgets/display/line_graph.h"

#include <string.h>

#include "engine/core/util/memory.h"
#include "toolkit/runtime/image_cache.h"

namespace {

constexpr Attr kCurveData = static_cast<Attr>(361);
constexpr Attr kOffsetX = static_cast<Attr>(364);
constexpr Attr kOffsetY = static_cast<Attr>(365);
constexpr Attr kGraphHeader = static_cast<Attr>(387);
constexpr Attr kCurveColor = static_cast<Attr>(389);
constexpr UINTN kMaximumOffset = 6;
constexpr UINTN kSelectorOffset = 4;
constexpr UINT32 kCurvePoints = 5;
// Where each selector's table of five x and five y values lies in the curve block.
constexpr UINTN kCurveTables[] = {16, 96, 56, 176, 136};

// Lines run through pixel centres, and an edge point is drawn on the node's last row or
// column, so a line along an edge is one crisp row inside the node.
void ToPixelCentres(gfx::Point* points, int count, INT32 width, INT32 height) {
  const auto clamp = [](float v, INT32 size) {
    const float last = static_cast<float>(size > 0 ? size - 1 : 0);
    return (v < 0 ? 0 : v > last ? last : v) + 0.5f;
  };
  for (int i = 0; i < count; ++i) points[i] = {clamp(points[i].x, width), clamp(points[i].y, height)};
}

INT32 ReadI32(const UINT8* bytes) {
  INT32 value;
  memcpy(&value, bytes, sizeof(value));
  return value;
}

}  // namespace

void CLineGraph::Tick::OnTimerTick() {
  if (graph_->eventHandler == nullptr) return;
  (void)graph_->Report(WIDGET_EVENT::Of(WidgetEventCode::Tick), nullptr);
}

CLineGraph::CLineGraph(CRenderNode* parent) : CControl(parent) {}

CLineGraph::~CLineGraph() {
  // The all-ones id is a registration that failed.
  if (timerId != 0 && timerId != -1) CTimerService::Instance()->RemoveTimer(timerId);
  FreeMember(&samples_);
}

bool CLineGraph::CopyReferenced(const LAYOUT_ATTRIBUTE& attribute, UINT8* target, UINTN size) {
  const void* source = nullptr;
  if (attribute.Length < sizeof(source)) return false;
  memcpy(&source, attribute.Bytes().data(), sizeof(source));
  if (source == nullptr) return false;
  memcpy(target, source, size);
  return true;
}

void CLineGraph::ApplyAttributes(const LAYOUT_ATTRIBUTE* first) {
  CControl::ApplyAttributes(first);
  for (const LAYOUT_ATTRIBUTE* a = first; a != nullptr; a = a->Next) {
    switch (a->Id) {
      case Attr::Width:
        sampleCount_ = a->U32();
        FreeMember(&samples_);
        if (sampleCount_ != 0) {
          samples_ = static_cast<UINT16*>(PoolAllocZero((sampleCount_ + 1) * sizeof(UINT16)));
          if (samples_ == nullptr) sampleCount_ = 0;
        }
        break;
      case kCurveData:
        CopyReferenced(*a, curve_, sizeof(curve_));
        break;
      case kGraphHeader:
        CopyReferenced(*a, header_, sizeof(header_));
        break;
      case kOffsetX:
        offsetX = a->I32();
        break;
      case kOffsetY:
        offsetY = a->I32();
        break;
      case kCurveColor:
        curveColor = a->U32();
        break;
      default:
        break;
    }
  }
  if (CRenderNode* node = Node()) node->SetShowImage(true);
}

void CLineGraph::SetState(WIDGET_STATE newState) {
  CControl::SetState(newState);
  if (CRenderNode* node = Node()) node->SetVisible(newState != WIDGET_STATE::Hidden);
}

UINT16 CLineGraph::Maximum() const {
  UINT16 maximum;
  memcpy(&maximum, header_ + kMaximumOffset, sizeof(maximum));
  return maximum;
}

void CLineGraph::Paint(COffscreenSurface& surface) {
  CElement::Paint(surface);
  if (!surface.canvas || Node() == nullptr) return;
  if (IsHistory()) {
    PaintHistory(*surface.canvas);
  } else {
    PaintCurve(*surface.canvas);
  }
}

void CLineGraph::PaintHistory(gfx::Canvas& canvas) {
  const CRenderNode* node = Node();
  const UINT16 maximum = Maximum();
  // Without a maximum there is nothing to scale the samples against.
  if (maximum == 0 || samples_ == nullptr || sampleCount_ == 0) return;
  const INT32 h = node->GetHeight();
  const UINTN count = static_cast<UINTN>(sampleCount_);
  auto* outline = static_cast<gfx::Point*>(PoolAlloc((count + 3) * sizeof(gfx::Point)));
  if (outline == nullptr) return;
  // The area: from the bottom-left corner along the samples and back along the bottom.
  outline[0] = {0, static_cast<float>(h)};
  for (UINTN i = 0; i < count; ++i) {
    const INT32 y = h - static_cast<INT32>((static_cast<INT64>(h) * samples_[i]) / maximum);
    outline[i + 1] = {static_cast<float>(i), static_cast<float>(y)};
  }
  outline[count + 1] = {static_cast<float>(count - 1), static_cast<float>(h)};
  outline[count + 2] = {0, static_cast<float>(h)};
  const gfx::Bitmap* fill =
      CImageCache::Instance()->GetByResource(pictures[LookIndex(Look::Normal)].file, kFillPicture);
  if (fill != nullptr && fill->Width() > 0 && fill->Height() > 0) {
    canvas.Save();
    canvas.ClipPolygon(outline, static_cast<int>(count + 3));
    canvas.DrawBitmap(*fill, {0, 0, static_cast<float>(fill->Width()), static_cast<float>(fill->Height())},
                      {0, 0, static_cast<float>(node->GetWidth()), static_cast<float>(h)});
    canvas.Restore();
  }
  gfx::Paint line;
  line.style = gfx::Paint::Style::Stroke;
  line.antiAlias = false;
  line.color = kLineColor;
  line.strokeWidth = 1;
  ToPixelCentres(outline + 1, static_cast<int>(count), node->GetWidth(), h);
  canvas.DrawPolyline(outline + 1, static_cast<int>(count), line);
  IgnoreStatus(FreePoolAndClear(&outline));
}

void CLineGraph::PaintCurve(gfx::Canvas& canvas) {
  UINT32 selector;
  memcpy(&selector, curve_ + kSelectorOffset, sizeof(selector));
  if (selector >= sizeof(kCurveTables) / sizeof(kCurveTables[0])) return;
  const UINT8* table = curve_ + kCurveTables[selector];
  INT32 xs[kCurvePoints];
  INT32 ys[kCurvePoints];
  for (UINT32 k = 0; k < kCurvePoints; ++k) {
    xs[k] = ReadI32(table + 4 * k);
    ys[k] = ReadI32(table + 4 * (kCurvePoints + k));
  }
  // The fourth curve's table keeps its first point level with the second.
  if (selector == 3) ys[0] = ys[1];
  const CRenderNode* node = Node();
  const CRenderNode* frame = FrameNode();
  const float ox = static_cast<float>(offsetX);
  const float oy = static_cast<float>(offsetY);
  gfx::Point points[kCurvePoints + 3];
  points[0] = {ox, static_cast<float>(frame != nullptr ? frame->GetHeight() : node->GetHeight()) - oy};
  points[1] = {ox, static_cast<float>(ys[0]) + oy};
  for (UINT32 k = 0; k < kCurvePoints; ++k)
    points[k + 2] = {static_cast<float>(xs[k]) + ox, static_cast<float>(ys[k]) + oy};
  points[kCurvePoints + 2] = {static_cast<float>(node->GetWidth()) - ox, static_cast<float>(ys[4]) + oy};
  gfx::Paint line;
  line.style = gfx::Paint::Style::Stroke;
  line.antiAlias = false;
  line.color = curveColor;
  line.strokeWidth = 1;
  ToPixelCentres(points, static_cast<int>(kCurvePoints + 3), node->GetWidth(), node->GetHeight());
  canvas.DrawPolyline(points, static_cast<int>(kCurvePoints + 3), line);
}
