#include "engine/forms/expr/conditions.h"

#include "engine/core/ifr/ifr.h"
#include "engine/core/ifr/ifr_access.h"
#include "engine/core/util/memory.h"
#include "engine/forms/expr/evaluator.h"
#include "engine/forms/tables/tables.h"

using namespace ifr;

UINT8 gAccessLevel = 0;

namespace {

// The condition walk's own stack of scope meanings, apart from the evaluator's stacks.
class MeaningStack {
 public:
  MeaningStack() = default;
  MeaningStack(const MeaningStack&) = delete;
  MeaningStack& operator=(const MeaningStack&) = delete;
  ~MeaningStack() { buffer_.Free(); }

  bool Push(UINT8 meaning) {
    if (buffer_.Used + 1 >= buffer_.Capacity && EFI_ERROR(buffer_.GrowBeyond(buffer_.Used + 1, 64))) return false;
    buffer_.Data[buffer_.Used++] = meaning;
    return true;
  }
  void Pop() {
    if (buffer_.Used != 0) --buffer_.Used;
  }
  // Innermost outwards: 0, 4 and 5 take the next outer value, 3 takes it unless it is 0,
  // 1 stays.
  UINT8 Combined() const {
    UINT8 state = CONTROL_STATE_SHOWN;
    for (UINTN i = buffer_.Used; i-- > 0;) {
      const UINT8 outer = buffer_.Data[i];
      if (state == CONTROL_STATE_HIDDEN) break;
      if (state == CONTROL_STATE_GREYED) {
        if (outer != CONTROL_STATE_SHOWN) state = outer;
      } else {
        state = outer;
      }
    }
    return state;
  }

 private:
  GrowBuffer buffer_;
};

UINT8 MeaningOf(UINT8 opcode) {
  switch (opcode) {
    case kSuppressIf:
    case kDisableIf:
      return CONTROL_STATE_HIDDEN;
    case kGrayOutIf:
      return CONTROL_STATE_GREYED;
    case kInconsistentIf:
      return CONTROL_STATE_INCONSISTENT;
    default:
      return CONTROL_STATE_NO_SUBMIT;
  }
}

UINT8 AccessState(UINT32 flags) {
  const UINT32 access = AccessBits(flags);
  if (gAccessLevel != kUserAccessLevel) return CONTROL_STATE_SHOWN;
  if (access == kAccessGreyedForUser) return CONTROL_STATE_GREYED;
  if (access == kAccessHiddenForUser) return CONTROL_STATE_HIDDEN;
  return CONTROL_STATE_SHOWN;
}

// The truth of the condition at `position` and the bytes that its opcode and expression span.
bool Condition(const CONTROL_RECORD& control, const UINT8* position, UINTN* span) {
  CONTROL_RECORD copy = control;
  copy.ConditionChain = reinterpret_cast<UINTN>(position);
  IFR_VALUE value;
  UINT64 length = 0;
  const EFI_STATUS status = EvaluateIfrExpression(&copy, &value, &length);
  if (EFI_ERROR(status) || length == 0) {
    *span = GetConditionScopeLength(position);
    return false;
  }
  *span = static_cast<UINTN>(length);
  return value.Type == IFR_TYPE_BOOLEAN && value.Value[0] != 0;
}

// A question of a form map keeps its value through expressions: READ gives the value (unless
// undefined), WRITE and a DEFAULT's VALUE run for what they do.
void RunStorageExpressions(const CONTROL_RECORD* control) {
  const UINT8* op = control->OpcodeBytes();
  if (op == nullptr || !OpensScope(op)) return;
  const UINT8* end = SkipScope(op);
  for (const UINT8* position = NextOp(op); position < end;) {
    IFR_VALUE value;
    const UINT8 code = OpCode(position);
    if (code == kRead) {
      // The evaluator's undefined value is of type "other" (8).
      if (!EFI_ERROR(EvaluateQuestionExpression(position, control, &value)) && value.Type < IFR_TYPE_OTHER) {
        IgnoreStatus(SetQuestionValue(control->QuestionId, control->PageNumber, value));
      }
    } else if (code == kWrite) {
      IgnoreStatus(EvaluateQuestionExpression(position, control, &value));
    } else if (code == kDefault && NextOp(position) < end && OpCode(NextOp(position)) == kValue) {
      IgnoreStatus(EvaluateQuestionExpression(NextOp(position), control, &value));
    }
    position = OpensScope(position) ? SkipScope(position) : NextOp(position);
  }
}

}  // namespace

UINT8 EvaluateControlConditions(const CONTROL_RECORD* control) {
  if ((control->Flags & CONTROL_FLAG_STORAGE_EXPRESSION) != 0) RunStorageExpressions(control);
  // Access bits set by the platform decide over any condition.
  if (AccessBits(control->Flags) != 0) return AccessState(control->Flags);
  const UINT8* start = control->ChainBytes();
  if (start == nullptr) return CONTROL_STATE_SHOWN;

  UINTN span = 0;
  const bool atStart = IsConditionScope(OpCode(start)) && Condition(*control, start, &span);
  if (atStart && OpCode(start) != kGrayOutIf) return MeaningOf(OpCode(start));
  const UINT8* target = control->OpcodeBytes();
  if (target == nullptr) return CONTROL_STATE_SHOWN;

  MeaningStack scopes;
  const UINT8* position;
  if (IsConditionScope(OpCode(start)) && span != 0) {
    if (span < GetConditionScopeLength(start) && !scopes.Push(atStart ? MeaningOf(OpCode(start)) : 0)) return 0;
    position = start + span;
  } else {
    position = SkipScope(start);
  }
  while (position < target) {
    const UINT8 opcode = OpCode(position);
    if (opcode == kForm || opcode == kFormMap) {
      position = NextOp(position);
    } else if (opcode == kEnd) {
      scopes.Pop();
      position = NextOp(position);
    } else if (IsConditionScope(opcode)) {
      const bool truth = Condition(*control, position, &span);
      if (truth && (opcode == kInconsistentIf || opcode == kNoSubmitIf)) return MeaningOf(opcode);
      if (span == 0) {
        position = SkipScope(position);
        continue;
      }
      // A condition whose whole scope was stepped over has no END left to pop.
      if (span < GetConditionScopeLength(position) && !scopes.Push(truth ? MeaningOf(opcode) : 0)) return 0;
      position += span;
    } else {
      position = SkipScope(position);
    }
  }
  return scopes.Combined();
}

UINT8 EvaluateOptionConditions(const CONTROL_RECORD* control, const UINT8* conditionStart, const UINT8* option) {
  CONTROL_RECORD record = {};
  record.Handle = control->Handle;
  record.PageNumber = control->PageNumber;
  record.QuestionId = control->QuestionId;
  record.ConditionChain = reinterpret_cast<UINTN>(conditionStart);
  record.Opcode = reinterpret_cast<UINTN>(option);
  return EvaluateControlConditions(&record);
}
