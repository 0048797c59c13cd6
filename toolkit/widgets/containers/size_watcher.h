#pragma once
// Tells a component that its content changed size, once a pass of the main loop: a deferred
// update that calls the component's height (or width) handler.

#include "toolkit/runtime/deferred_update.h"
#include "toolkit/tree/component.h"

class CComponentSizeWatcher : public CDeferredUpdate {
 public:
  enum class Kind { kHeight, kWidth };
  CComponentSizeWatcher(CComponent* component, Kind kind)
      : node_(component->GetNode()), component_(component), kind_(kind) {}
  void Update() override;

  // Attaches a watcher of `component` to `watched` for the event bits; false when it could not be made.
  static bool Attach(CRenderNode* watched, CComponent* component, Kind kind, UINT64 mask);

 private:
  NodeRef node_;  // a component lives as long as its node
  CComponent* component_;
  Kind kind_;
};
