#pragma once
// An animated picture: it steps through a sequence of frame pictures, or turns one picture by
// 24 degrees a frame. The page that owns it sets its style and pictures, starts and stops it,
// and may be told of every frame.

#include "toolkit/runtime/animation.h"
#include "toolkit/widgets/base/control.h"

class CBusyIndicator : public CControl {
 public:
  // Pictures of the two frame sequences in the resource file, drawn from the first down.
  static constexpr UINT16 kShortSequenceFirst = 1844;
  static constexpr UINT16 kLongSequenceFirst = 1854;
  static constexpr UINT16 kDegreesPerFrame = 24;

  using FrameCallback = void (*)(void* context, UINT64 frameCount);

  explicit CBusyIndicator(CRenderNode* parent);

  void Paint(COffscreenSurface& surface) override;
  void SetState(WIDGET_STATE newState) override { SetStateHideOnly(newState); }
  CRenderNode* GetContentNode() override { return Node(); }

  // The frame period and, for styles 0 and 1, the sequence.
  void SetStyle(UINT8 style);
  void SetRunning(bool on);
  // One frame: counted, told to the callback, the angle and the sequence moved on.
  void OnFrame();
  // The picture the next paint draws.
  UINT16 CurrentPicture() const;

  CAnimation animation;
  UINT16 angle = 0;
  UINT16 turningPicture = 0;
  UINT16 fixedPicture = 0;
  bool running = false;
  FrameCallback frameCallback = nullptr;
  void* frameContext = nullptr;
  UINT64 frameCount = 0;
  UINT32 sequenceStep = 0;
  bool longSequence = false;
  bool turningAllowed = true;

 private:
  class FrameClock : public CAnimationTarget {
   public:
    explicit FrameClock(CBusyIndicator* owner) : owner_(owner) {}
    void OnAnimationEnd(UINT32 id) override { owner_->OnFrame(); }

   private:
    CBusyIndicator* owner_;
  };
  FrameClock clock_{this};
};
