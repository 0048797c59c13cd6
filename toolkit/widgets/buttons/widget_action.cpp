#include "toolkit/widgets/buttons/widget_action.h"

void CWidgetAction::Release() {
  if (--referenceCount_ == 0) delete this;
}
