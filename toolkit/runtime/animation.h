#pragma once
// Timed progress from 0 to 1, shaped by an easing function and told to an owner. The manager
// steps every running animation once per animate phase and keeps that phase running while
// any animation runs.

#include "toolkit/runtime/ui_system.h"

class CAnimation;

struct ANIMATION_TIMING {
  UINT64 startTime = 0;
  UINT64 now = 0;
  UINT64 pausedAt = 0;  // 0: not paused
  UINT32 duration = 0;
  UINT8 repeat = 0;
  UINT32 delay = 0;
  UINT32 reversed = 0;
  UINT8 autoReverse = 0;
  UINT8 running = 0;
  double progress = 0;
  CAnimation* listener = nullptr;
  UINT32 cues[5] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
  INT32 managerSlot = -1;
};

using EasingFunction = double (*)(const ANIMATION_TIMING& timing);
double EaseLinear(const ANIMATION_TIMING& timing);
double EaseOutQuad(const ANIMATION_TIMING& timing);
double EaseCubic(const ANIMATION_TIMING& timing);

class CAnimationTarget {
 public:
  virtual void OnAnimationStart(UINT32 id) {}
  virtual void OnAnimationEnd(UINT32 id) {}
  virtual void OnAnimationStep(UINT32 id, double value) {}

 protected:
  ~CAnimationTarget() = default;
};

class CAnimation {
 public:
  explicit CAnimation(EasingFunction easing = EaseLinear);
  // Gives the manager's slot back, so that the manager never steps a freed animation.
  virtual ~CAnimation();
  CAnimation(const CAnimation&) = delete;
  CAnimation& operator=(const CAnimation&) = delete;

  void Start();
  void Stop();

  virtual void OnStart();
  virtual void OnStop() {}
  virtual void OnFinish();
  virtual void OnRestart() {}
  virtual void OnProgress(double value);

  ANIMATION_TIMING timing;
  EasingFunction easing;
  CAnimationTarget* target = nullptr;
  UINT32 id = 0;
};

class CAnimationManager : public CPhaseHook {
 public:
  static constexpr int kSlots = 400;

  static CAnimationManager* Instance();
  static CAnimationManager* Existing();

  void OnPhase(UINT32 phaseNumber, UINT32 argument) override { Step(); }
  void Step();
  // The slot the timing record holds, or the first free one; -1 when all are taken.
  INT32 Place(ANIMATION_TIMING* timing);
  void Clear(INT32 slot);
  bool IsRunning() const { return running_; }
  void SetRunning(bool running) { running_ = running; }

 private:
  CAnimationManager() = default;
  bool running_ = false;
  int hook_ = -1;
  ANIMATION_TIMING* slots_[kSlots] = {};
};
