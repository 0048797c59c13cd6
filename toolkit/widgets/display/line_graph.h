#pragma once
// A graph drawn into its node: a history of samples, one a pixel column, as an area filled
// with a picture under a faint line; or a curve of five points with flat runs to both edges.
// The page gives it its data through attributes that refer to the page's records, copied
// when applied, and fills the samples itself.

#include "toolkit/runtime/timer_service.h"
#include "toolkit/widgets/base/control.h"

class CLineGraph : public CControl {
 public:
  static constexpr UINT16 kFillPicture = 1838;
  static constexpr UINT32 kLineColor = 0x77FFFFFF;
  static constexpr UINTN kHeaderSize = 16;
  static constexpr UINTN kCurveBlockSize = 224;

  explicit CLineGraph(CRenderNode* parent);

  void Paint(COffscreenSurface& surface) override;
  void ApplyAttributes(const LAYOUT_ATTRIBUTE* first) override;
  void SetState(WIDGET_STATE newState) override;

  // The samples the page fills: SampleCount() of them, and one spare.
  UINT16* Samples() const { return samples_; }
  UINT64 SampleCount() const { return sampleCount_; }
  // What the page registers with the timer service to have the graph report its ticks.
  CTimerCallback* TimerObject() { return &tick_; }

  INT32 timerId = 0;  // the page's registration; 0 none
  INT32 offsetX = 0;
  INT32 offsetY = 0;
  UINT32 curveColor = 0xFF1CECFE;

 protected:
  ~CLineGraph() override;

 private:
  class Tick : public CTimerCallback {
   public:
    explicit Tick(CLineGraph* graph) : graph_(graph) {}
    void OnTimerTick() override;

   private:
    CLineGraph* graph_;
  };

  bool IsHistory() const { return header_[0] == 0; }
  UINT16 Maximum() const;
  void PaintHistory(gfx::Canvas& canvas);
  void PaintCurve(gfx::Canvas& canvas);
  // Copies `size` bytes from the record an attribute refers to; false when it refers to none.
  static bool CopyReferenced(const LAYOUT_ATTRIBUTE& attribute, UINT8* target, UINTN size);

  Tick tick_{this};
  UINT16* samples_ = nullptr;
  UINT64 sampleCount_ = 0;
  UINT8 header_[kHeaderSize] = {};
  UINT8 curve_[kCurveBlockSize] = {};
};
