#pragma once
// The state of a control as its conditions decide it: shown, hidden, greyed out, or failing
// an inconsistent-if or no-submit-if.

#include "engine/forms/tables/records.h"
#include "platform/uefi/types.h"

enum CONTROL_STATE : UINT8 {
  CONTROL_STATE_SHOWN = 0,
  CONTROL_STATE_HIDDEN = 1,
  CONTROL_STATE_GREYED = 3,
  CONTROL_STATE_INCONSISTENT = 4,
  CONTROL_STATE_NO_SUBMIT = 5,
};

// The access level of the person at the machine; kUserAccessLevel applies the controls'
// access bits. Set by the power-on password prompt.
inline constexpr UINT8 kUserAccessLevel = 1;
extern UINT8 gAccessLevel;

UINT8 EvaluateControlConditions(const CONTROL_RECORD* control);
