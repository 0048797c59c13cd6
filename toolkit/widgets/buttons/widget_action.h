#pragma once
// The small action object that rows and buttons run when they are activated: reference
// counted (it starts at 1, each holder adds one), and its Run carries one argument, a row
// index or a requested position, to whatever the variant does with its target. Run answers
// whether the target still lives: the handler it reaches may rebuild the page.

#include "platform/uefi/types.h"

class CWidgetAction {
 public:
  CWidgetAction() = default;
  CWidgetAction(const CWidgetAction&) = delete;
  CWidgetAction& operator=(const CWidgetAction&) = delete;

  void AddRef() { ++referenceCount_; }
  // Frees the action at zero.
  void Release();
  [[nodiscard]] virtual bool Run(UINT32 argument) = 0;
  INT32 ReferenceCount() const { return referenceCount_; }

 protected:
  virtual ~CWidgetAction() = default;

 private:
  INT32 referenceCount_ = 1;
};

// The variant that calls one member of its target with the argument.
template <typename Target, bool (Target::*Method)(UINT32)>
class CMemberAction final : public CWidgetAction {
 public:
  explicit CMemberAction(Target* target) : target_(target) {}
  bool Run(UINT32 argument) override { return (target_->*Method)(argument); }

 private:
  Target* target_;
};

// Runs the action with a reference of its own, so that a target that dies in the run may
// release its action safely. False when the target is gone.
[[nodiscard]] bool RunWidgetAction(CWidgetAction* action, UINT32 argument);

// Drops the holder's reference and clears the pointer.
inline void ReleaseAction(CWidgetAction*& action) {
  if (action != nullptr) action->Release();
  action = nullptr;
}
