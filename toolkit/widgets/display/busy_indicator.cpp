#include "toolkit/widgets/display/busy_indicator.h"

#include "toolkit/runtime/image_cache.h"

namespace {
constexpr UINT32 kShortSequenceLength = 6;
constexpr UINT32 kLongSequenceLength = 10;
}  // namespace

CBusyIndicator::CBusyIndicator(CRenderNode* parent) : CControl(parent), animation(EaseLinear) {
  animation.timing.duration = 50;
  animation.timing.autoReverse = 1;
  animation.target = &clock_;
  animation.id = 0;
}

void CBusyIndicator::SetStyle(UINT8 style) {
  switch (style) {
    case 0:
    case 1:
      longSequence = style == 1;
      animation.timing.duration = 33;
      break;
    case 2:
    case 3:
      animation.timing.duration = 33;
      break;
    case 4:
      animation.timing.duration = 500;
      break;
    case 5:
      animation.timing.duration = 62;
      break;
    default:
      break;
  }
}

void CBusyIndicator::SetRunning(bool on) {
  frameCount = 0;
  if (on) {
    animation.Start();
    running = true;
  } else {
    angle = 0;
    running = false;
    animation.Stop();
  }
  if (CRenderNode* node = Node()) node->RequestLayout();
}

void CBusyIndicator::OnFrame() {
  ++frameCount;
  if (frameCallback != nullptr) {
    // The callback may take the page down with this widget.
    NodeRef self(Node());
    frameCallback(frameContext, frameCount);
    if (!self) return;
  }
  angle = static_cast<UINT16>((angle + kDegreesPerFrame) % 360);
  sequenceStep = (sequenceStep + 1) % (longSequence ? kLongSequenceLength : kShortSequenceLength);
  if (CRenderNode* node = Node()) node->RequestLayout();
}

UINT16 CBusyIndicator::CurrentPicture() const {
  if (turningPicture != 0) return turningPicture;
  if (fixedPicture != 0) return fixedPicture;
  return static_cast<UINT16>((longSequence ? kLongSequenceFirst : kShortSequenceFirst) - sequenceStep);
}

void CBusyIndicator::Paint(COffscreenSurface& surface) {
  CElement::Paint(surface);
  CRenderNode* node = Node();
  if (node == nullptr || !surface.canvas) return;
  const gfx::Bitmap* picture =
      CImageCache::Instance()->GetByResource(pictures[LookIndex(Look::Normal)].file, CurrentPicture());
  if (picture == nullptr || picture->Width() == 0 || picture->Height() == 0) return;
  gfx::Canvas& canvas = *surface.canvas;
  const gfx::Rect source = {0, 0, static_cast<float>(picture->Width()), static_cast<float>(picture->Height())};
  const gfx::Rect target = {0, 0, static_cast<float>(node->GetWidth()), static_cast<float>(node->GetHeight())};
  const bool turned = turningPicture != 0 && turningAllowed;
  canvas.Save();
  if (turned) {
    // About the centre in whole pixels.
    const INT32 centreX = node->GetWidth() / 2;
    const INT32 centreY = node->GetHeight() / 2;
    canvas.Rotate(angle, static_cast<float>(centreX), static_cast<float>(centreY));
  }
  canvas.DrawBitmap(*picture, source, target);
  canvas.Restore();
}
