/*
 * Frees an action at its last release and keeps it alive while it runs.
 */
#include "toolkit/widgets/buttons/widget_action.h"

void CWidgetAction::Release() {
  if (--referenceCount_ == 0) delete this;
}

bool RunWidgetAction(CWidgetAction* action, UINT32 argument) {
  // Without an action nothing ran, so the target still lives.
  if (action == nullptr) return true;
  action->AddRef();
  const bool alive = action->Run(argument);
  action->Release();
  return alive;
}
