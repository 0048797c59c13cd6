#include "toolkit/runtime/animation.h"

#include <new>

namespace {
CAnimationManager* gManager = nullptr;
}

double EaseLinear(const ANIMATION_TIMING& timing) { return timing.progress; }

double EaseOutQuad(const ANIMATION_TIMING& timing) {
  const double t = timing.progress;
  return t * (2.0 - t);
}

double EaseCubic(const ANIMATION_TIMING& timing) {
  const double t = timing.progress;
  return t * t * t;
}

CAnimation::CAnimation(EasingFunction easingFunction) : easing(easingFunction) { timing.listener = this; }

CAnimation::~CAnimation() {
  if (gManager != nullptr) gManager->Clear(timing.managerSlot);
}

void CAnimation::Start() {
  CAnimationManager* manager = CAnimationManager::Instance();
  timing.startTime = NowMilliseconds();
  timing.pausedAt = 0;
  timing.running = 1;
  OnStart();
  timing.managerSlot = manager != nullptr ? manager->Place(&timing) : -1;
  // Asked every time, also while a step runs: an animation started from another one's
  // handler may sit in a slot that the step has already passed, and would wait for ever.
  if (manager != nullptr) {
    manager->SetRunning(true);
    CUISystem::Instance()->RequestAnimatePhase();
  }
}

void CAnimation::Stop() {
  timing.running = 0;
  OnStop();
}

void CAnimation::OnStart() {
  if (target != nullptr) target->OnAnimationStart(id);
}

void CAnimation::OnFinish() {
  if (target != nullptr) target->OnAnimationEnd(id);
}

void CAnimation::OnProgress(double value) {
  if (target != nullptr) target->OnAnimationStep(id, easing != nullptr ? easing(timing) : value);
}

CAnimationManager* CAnimationManager::Existing() { return gManager; }

CAnimationManager* CAnimationManager::Instance() {
  if (gManager == nullptr) {
    gManager = new (std::nothrow) CAnimationManager();
    if (gManager != nullptr) gManager->hook_ = CUISystem::Instance()->AddPhaseHook(gManager, phase::kAnimate, 0);
  }
  return gManager;
}

INT32 CAnimationManager::Place(ANIMATION_TIMING* record) {
  for (int i = 0; i < kSlots; ++i) {
    if (slots_[i] == record) return i;
  }
  for (int i = 0; i < kSlots; ++i) {
    if (slots_[i] == nullptr) {
      slots_[i] = record;
      return i;
    }
  }
  return -1;
}

void CAnimationManager::Clear(INT32 slot) {
  if (slot >= 0 && slot < kSlots) slots_[slot] = nullptr;
}

void CAnimationManager::Step() {
  const UINT64 now = NowMilliseconds();
  bool anyRunning = false;
  for (int i = 0; i < kSlots; ++i) {
    ANIMATION_TIMING* t = slots_[i];
    if (t == nullptr) continue;
    t->now = now;
    if (!t->running) {
      if (t->pausedAt == 0) t->pausedAt = now;
      continue;
    }
    if (t->pausedAt != 0) {
      // Time spent stopped does not count.
      t->startTime += now - t->pausedAt;
      t->pausedAt = 0;
    }
    const UINT32 elapsed = static_cast<UINT32>(now - t->startTime);
    CAnimation* animation = t->listener;
    if (static_cast<UINT64>(elapsed) < static_cast<UINT64>(t->delay) + t->duration) {
      // Still inside the delay, the run has not begun: progress stays at its start.
      const double fraction =
          elapsed < t->delay || t->duration == 0 ? 0.0 : static_cast<double>(elapsed - t->delay) / t->duration;
      t->progress = t->reversed ? 1.0 - fraction : fraction;
      animation->OnProgress(t->progress);
    } else {
      t->progress = t->reversed ? 0.0 : 1.0;
      animation->OnProgress(t->progress);
      // The handlers may have destroyed the animation; its slot is empty then.
      if (slots_[i] != t) continue;
      animation->OnFinish();
      if (slots_[i] != t) continue;
      if (t->autoReverse) {
        t->reversed ^= 1;
        t->startTime = now;
        animation->OnRestart();
      } else if (t->repeat) {
        t->startTime = now;
      } else {
        t->running = 0;
      }
    }
    if (slots_[i] == t && t->running) anyRunning = true;
  }
  running_ = anyRunning;
  if (anyRunning) CUISystem::Instance()->RequestAnimatePhase();
}
