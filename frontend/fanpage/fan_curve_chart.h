#pragma once
// The fan page's curve chart (widget type 2009): one fan's temperature-to-duty curve for the
// chosen profile. In the manual profile the page's five point widgets live in the chart's
// content node and the three middle ones are dragged with the pointer; while one moves the
// chart keeps the curve valid (temperatures in order and 5 degrees apart, duties rising, the
// end points fixed). A release reports Activated to the page. The axes are the page's
// picture behind the chart; the chart draws only curves.

#include "platform/protocols/fan_data.h"
#include "toolkit/tree/layout_manager.h"
#include "toolkit/widgets/base/control.h"

inline constexpr UINTN kChartPointSlots = 11;
// The chart's own attributes: the curve record it draws (a pointer to a FAN_CURVE whose blocks
// are in chart coordinates, copied when applied) and the origin of its points.
inline constexpr Attr kAttrFanCurve = static_cast<Attr>(361);
inline constexpr Attr kAttrChartOriginX = static_cast<Attr>(364);
inline constexpr Attr kAttrChartOriginY = static_cast<Attr>(365);

class CFanChartLayout : public CLayoutManager {
 public:
  void Arrange(CRenderNode*) override {}
  void OnChildAdded(CRenderNode* node, CRenderNode* child) override;
  void OnChildRemoved(CRenderNode* node, CRenderNode* child) override;

  // The constraints on the point pressed last (the content node's last child).
  void ConstrainPointX();
  void ConstrainPointY();

  UINT16 PointCount() const { return pointCount_; }
  CRenderNode* Point(UINTN i) const { return i < pointCount_ ? points_[i] : nullptr; }
  CRenderNode* Content() const { return content_; }

  bool editable = true;

 private:
  // Index of the node in the point list; the count when it is none of them.
  UINTN IndexOf(const CRenderNode* node) const;
  void AfterConstraint();

  CRenderNode* content_ = nullptr;
  CRenderNode* points_[kChartPointSlots] = {};
  UINT16 pointCount_ = 0;
};

class CFanCurveChart : public CControl {
 public:
  explicit CFanCurveChart(CRenderNode* parent);

  void Paint(COffscreenSurface& surface) override;
  void OnPointerUp(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) override;
  // Keys pass on to the page's containers.
  bool OnKey(UINT32) override { return false; }
  void OnWidthChanged() override { OnWidthChangedInner(content_.Get()); }
  void OnHeightChanged() override { OnHeightChangedInner(content_.Get()); }
  void OnEvent(UINT32 code) override;
  void ApplyAttributes(const LAYOUT_ATTRIBUTE* first) override;
  CRenderNode* GetContentNode() override { return content_.Get(); }

  // Shows the profile's curve; in the manual profile the middle points show and move.
  void SetMode(UINT32 mode);
  // The points' places: x of points 0 to 4, then their y.
  void GetPoints(INT32 values[10]) const;
  // The live points become the saved manual curve.
  void SavePoints();
  // In the manual profile the points go back to the saved curve.
  void RestorePoints();

  CFanChartLayout* Layout() const { return layout_; }

  // While a point is dragged, the shared tooltip under the pointer tells its temperature
  // and duty; nothing where the tooltip would not fit on the screen.
  static void ShowPointTooltip(CRenderNode* point);
  static void HidePointTooltip();

  INT32 originX = 0;
  INT32 originY = 0;
  FAN_CURVE curve = {};  // every block in chart coordinates
  UINT32 mode = fan_profile::kManual;
  bool fanOff = false;
  UINT32 fanType = 0;
  UINT32 readingIndex = 0;
  bool edited = false;

 protected:
  ~CFanCurveChart() override;

 private:
  void PaintCurve(gfx::Canvas& canvas, const INT32 xs[5], const INT32 ys[5], bool manual, UINT32 color) const;

  NodeRef content_;
  CFanChartLayout* layout_ = nullptr;  // held by the content node
};
