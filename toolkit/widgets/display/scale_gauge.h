#pragma once
// A circular dial: a scale of major and minor ticks with numbers from 0 to 900 over the arc
// from the start angle to the end angle, two needles turned to the value, and the value as
// text. The face and the needles are pictures.

#include "toolkit/text/text_label.h"
#include "toolkit/widgets/base/control.h"

class CScaleGauge : public CControl {
 public:
  static constexpr UINT32 kFullScale = 900;
  static constexpr UINT32 kMaxNumbers = 40;

  explicit CScaleGauge(CRenderNode* parent);

  void Paint(COffscreenSurface& surface) override;
  void OnWidthChanged() override;
  void OnHeightChanged() override;
  void ApplyAttributes(const LAYOUT_ATTRIBUTE* first) override;
  void SetValue(void* buffer, UINTN size) override;
  void SetDataRecord(DATA_RECORD* record) override;
  CRenderNode* GetContentNode() override { return Node(); }

  CRenderNode* NeedleA() const { return needleA_.Get(); }
  CRenderNode* NeedleB() const { return needleB_.Get(); }
  CTextLabel* ValueLabel() const { return labelNode_ ? label_ : nullptr; }
  // The numbers along the scale, in order from the start angle.
  UINT32 NumberCount() const { return numberCount_; }
  CTextLabel* Number(UINT32 i) const { return i < numberCount_ && numberNodes_[i] ? numbers_[i] : nullptr; }

  UINT32 startAngle = 0;
  UINT32 endAngle = 0;
  INT32 majorTickWidth = 3;
  INT32 majorTickLength = 8;
  INT32 minorTickWidth = 2;
  INT32 minorTickLength = 5;
  UINT8 display = 0;
  UINT32 numberTextSize = 10;
  UINT32 majorTickColor = 0xFFD06515;
  UINT32 minorTickColor = 0xFF404040;
  UINT32 numberColor = 0xFF404040;
  float majorStep = 30.0f;
  float minorStep = 6.0f;
  float tickRadius = 0.8f;

 private:
  struct Picture {
    OPTIONAL_GUID alone;
    EFI_GUID file;
    UINT16 index;
  };
  enum PictureTarget : UINT32 { kFace = 0, kNeedleA = 1, kNeedleB = 2 };
  CRenderNode* PictureNode(UINT32 target) const;
  void ShowPicture(UINT32 target);
  // The numbers are labels turned with the scale, made again when the arc or size changes.
  void RebuildNumbers();
  void PlaceNeedles();

  NodeRef needleA_;
  NodeRef needleB_;
  CTextLabel* label_ = nullptr;
  NodeRef labelNode_;
  Picture pictures_[3] = {};
  CTextLabel* numbers_[kMaxNumbers] = {};
  NodeRef numberNodes_[kMaxNumbers];
  UINT32 numberCount_ = 0;
  UINT16 shownValue_ = 0;
};
