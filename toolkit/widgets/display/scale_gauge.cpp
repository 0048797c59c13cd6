#include "toolkit/widgets/display/scale_gauge.h"

#include <string.h>

#include <new>

#include "engine/core/util/memory.h"
#include "toolkit/widgets/base/value_text.h"

namespace {

constexpr Attr kFaceGuid = static_cast<Attr>(514);
constexpr Attr kNeedleBGuid = static_cast<Attr>(516);
constexpr Attr kStartAngle = static_cast<Attr>(517);
constexpr Attr kEndAngle = static_cast<Attr>(518);
constexpr Attr kFaceFile = static_cast<Attr>(559);
constexpr Attr kFaceIndex = static_cast<Attr>(562);
constexpr INT32 kNeedlePivot = 100;
constexpr float kLabelPlace = 0.57f;
constexpr INT32 kNumberGap = 20;
// The scale never has more ticks than this, whatever the arc.
constexpr UINT32 kMaxTicks = 1000;

CRenderNode* NewNode(CRenderNode* parent) {
  return parent != nullptr ? new (std::nothrow) CRenderNode(parent) : nullptr;
}

}  // namespace

CScaleGauge::CScaleGauge(CRenderNode* parent) : CControl(parent) {
  CRenderNode* frame = FrameNode();
  needleA_ = NewNode(frame);
  needleB_ = NewNode(frame);
  for (Picture& picture : pictures_) picture.file = SETUP_RESOURCE_FILE_GUID;
  if (frame != nullptr) {
    label_ = new (std::nothrow) CTextLabel(frame);
    if (label_ != nullptr) {
      labelNode_ = label_->GetNode();
      label_->fontSize = 18;
      label_->horizontalMode = 1;
      if (CRenderNode* node = labelNode_.Get()) {
        node->SetAutoSize(true);
        node->SetAutoWidth(true);
        node->SetForegroundColor(0xFF404040);
      }
      label_->SetText(u"0");
      label_->Release();
    }
  }
}

CRenderNode* CScaleGauge::PictureNode(UINT32 target) const {
  switch (target) {
    case kFace:
      return Node();
    case kNeedleA:
      return needleA_.Get();
    default:
      return needleB_.Get();
  }
}

void CScaleGauge::ShowPicture(UINT32 target) {
  CRenderNode* node = PictureNode(target);
  const Picture& picture = pictures_[target];
  if (node == nullptr) return;
  if (picture.index != 0) {
    node->SetShowImage(true);
    node->SetImageFromResource(picture.file, picture.index);
  } else if (picture.alone.present) {
    node->SetShowImage(true);
    node->SetImageFromResource(picture.alone.guid, 0);
  }
}

void CScaleGauge::ApplyAttributes(const LAYOUT_ATTRIBUTE* first) {
  CControl::ApplyAttributes(first);
  for (const LAYOUT_ATTRIBUTE* a = first; a != nullptr; a = a->Next) {
    const UINT32 id = static_cast<UINT32>(a->Id);
    if (id >= static_cast<UINT32>(kFaceGuid) && id <= static_cast<UINT32>(kNeedleBGuid)) {
      const UINT32 target = id - static_cast<UINT32>(kFaceGuid);
      pictures_[target].alone = {true, a->Guid()};
      if (pictures_[target].index == 0) ShowPicture(target);
    } else if (id >= static_cast<UINT32>(kFaceFile) && id < static_cast<UINT32>(kFaceFile) + 3) {
      const UINT32 target = id - static_cast<UINT32>(kFaceFile);
      pictures_[target].file = a->Guid();
      if (pictures_[target].index != 0) ShowPicture(target);
    } else if (id >= static_cast<UINT32>(kFaceIndex) && id < static_cast<UINT32>(kFaceIndex) + 3) {
      const UINT32 target = id - static_cast<UINT32>(kFaceIndex);
      pictures_[target].index = a->U16();
      if (pictures_[target].index != 0) ShowPicture(target);
    } else if (a->Id == kStartAngle) {
      startAngle = a->U32();
    } else if (a->Id == kEndAngle) {
      endAngle = a->U32();
    }
  }
  RebuildNumbers();
  if (CRenderNode* node = Node()) node->RequestLayout();
}

void CScaleGauge::SetValue(void* buffer, UINTN size) {
  CControl::SetValue(buffer, size);
  // At most the 16 bits the value has: a one-byte value is not read past its end.
  UINT16 v = 0;
  if (value != nullptr && valueSize != 0) memcpy(&v, value, valueSize < sizeof(v) ? valueSize : sizeof(v));
  shownValue_ = v;
  PlaceNeedles();
  // Formatted from a zero-extended copy, which every number type reads within.
  const UINT64 wide = v;
  CHAR16* text = nullptr;
  FormatValueText(&wide, &text, valueType, display);
  if (text != nullptr) {
    if (CTextLabel* label = ValueLabel()) label->SetText(text);
    FreeMember(&text);
  }
}

void CScaleGauge::PlaceNeedles() {
  const double span = static_cast<double>(endAngle) - static_cast<double>(startAngle);
  const auto angle = static_cast<INT32>(span * shownValue_ / kFullScale + startAngle + 90);
  for (CRenderNode* needle : {NeedleA(), NeedleB()}) {
    if (needle != nullptr) needle->SetRotation(angle);
  }
}

void CScaleGauge::SetDataRecord(DATA_RECORD* record) {
  CControl::SetDataRecord(record);
  NUMERIC_RANGE range;
  if (IsSignedType(valueType) && ReadNumericRange(dataRecord, &range)) display = range.display;
}

void CScaleGauge::OnWidthChanged() {
  CElement::OnWidthChanged();
  CRenderNode* frame = FrameNode();
  if (frame == nullptr) return;
  for (CRenderNode* needle : {NeedleA(), NeedleB()}) {
    if (needle == nullptr) continue;
    needle->SetWidth(frame->GetWidth());
    needle->SetPivotX(kNeedlePivot);
  }
  if (CRenderNode* label = labelNode_.Get()) label->SetX(static_cast<INT32>(frame->GetWidth() * kLabelPlace));
  RebuildNumbers();
}

void CScaleGauge::OnHeightChanged() {
  CElement::OnHeightChanged();
  CRenderNode* frame = FrameNode();
  if (frame == nullptr) return;
  for (CRenderNode* needle : {NeedleA(), NeedleB()}) {
    if (needle == nullptr) continue;
    needle->SetHeight(frame->GetHeight());
    needle->SetPivotY(kNeedlePivot);
  }
  if (CRenderNode* label = labelNode_.Get()) label->SetY(static_cast<INT32>(frame->GetHeight() * kLabelPlace));
  RebuildNumbers();
}

void CScaleGauge::RebuildNumbers() {
  CRenderNode* node = Node();
  if (node == nullptr) return;
  for (UINT32 i = 0; i < numberCount_; ++i) {
    if (CRenderNode* number = numberNodes_[i].Get()) node->RemoveChild(number);
    numbers_[i] = nullptr;
  }
  numberCount_ = 0;
  const float s = static_cast<float>(startAngle);
  const float e = static_cast<float>(endAngle);
  if (e <= s || minorStep <= 0 || majorStep <= 0) return;
  const INT32 w = node->GetWidth();
  const INT32 h = node->GetHeight();
  const INT32 cx = w / 2;
  const INT32 cy = h / 2;
  const float y0 = static_cast<float>(h) * (1 - tickRadius) * 0.5f;
  const float numberStep = kFullScale * majorStep / (e - s);
  float number = 0;
  UINT32 ticks = 0;
  for (float a = s; a <= e && ticks < kMaxTicks; a += minorStep, ++ticks) {
    const float offset = a - s;
    if (offset != majorStep * static_cast<float>(static_cast<INT64>(offset / majorStep))) continue;
    // The last tick of a full circle would cover the first one's number.
    const bool fullCircleEnd = a == e && e - s == 360;
    if (!fullCircleEnd && numberCount_ < kMaxNumbers) {
      CHAR16 digits[kNumberTextChars] = {};
      const auto whole = static_cast<INT64>(number);
      if (whole != 0) Int64ToDecimalText(whole, digits);
      UINT32 count = 0;
      while (digits[count] != 0) ++count;
      auto* label = new (std::nothrow) CTextLabel(node);
      if (label != nullptr) {
        const UINT32 i = numberCount_++;
        numbers_[i] = label;
        numberNodes_[i] = label->GetNode();
        label->fontSize = static_cast<INT32>(numberTextSize);
        label->multiLine = false;
        label->verticalMode = 0;
        CRenderNode* n = label->GetNode();
        n->SetForegroundColor(numberColor);
        n->SetAutoWidth(true);
        n->SetHeight(static_cast<INT32>(numberTextSize) + 4);
        label->SetText(digits);
        // Where the text sits on the scale before it is turned, then turned about the centre.
        const INT32 x = static_cast<INT32>((static_cast<UINT32>(w) - numberTextSize * count / 2) / 2);
        const INT32 y = static_cast<INT32>(y0) + majorTickLength + kNumberGap - static_cast<INT32>(numberTextSize);
        n->SetX(x);
        n->SetY(y);
        n->SetPivotX(cx - x);
        n->SetPivotY(cy - y);
        n->SetRotation(static_cast<INT32>(90 + a) % 360);
        label->Release();
      }
    }
    number += numberStep;
  }
}

void CScaleGauge::Paint(COffscreenSurface& surface) {
  CRenderNode* node = Node();
  if (node == nullptr || !surface.canvas) return;
  const float s = static_cast<float>(startAngle);
  const float e = static_cast<float>(endAngle);
  if (e < s || minorStep <= 0 || majorStep <= 0) return;
  gfx::Canvas& canvas = *surface.canvas;
  // The centre in whole pixels.
  const INT32 centreX = node->GetWidth() / 2;
  const INT32 centreY = node->GetHeight() / 2;
  const float cx = static_cast<float>(centreX);
  const float cy = static_cast<float>(centreY);
  const float y0 = static_cast<float>(node->GetHeight()) * (1 - tickRadius) * 0.5f;
  canvas.Save();
  canvas.Rotate(90.0f + s, cx, cy);
  UINT32 ticks = 0;
  for (float a = s; a <= e && ticks < kMaxTicks; a += minorStep, ++ticks) {
    const float offset = a - s;
    const bool major = offset == majorStep * static_cast<float>(static_cast<INT64>(offset / majorStep));
    gfx::Paint paint;
    paint.style = gfx::Paint::Style::Stroke;
    paint.color = major ? majorTickColor : minorTickColor;
    const INT32 width = major ? majorTickWidth : minorTickWidth;
    if (width >= 0) paint.strokeWidth = static_cast<float>(width);
    const float length = static_cast<float>(major ? majorTickLength : minorTickLength);
    canvas.DrawLine({cx, y0}, {cx, y0 + length}, paint);
    canvas.Rotate(minorStep, cx, cy);
  }
  canvas.Restore();
}
