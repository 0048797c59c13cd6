#include "engine/forms/values/special_controls.h"

#include <string.h>

#include "engine/core/ifr/ifr.h"
#include "engine/core/util/memory.h"
#include "engine/forms/expr/evaluator.h"
#include "engine/forms/tables/tables.h"

using namespace ifr;

namespace {

// The compared question of a condition scope that opens with SUPPRESS_IF or GRAY_OUT_IF,
// optionally NOT, then EQ_ID_VAL or EQ_ID_VAL_LIST; the opcodes must lie before `end`.
const UINT8* LeadingTest(const UINT8* chain, const UINT8* end) {
  const auto fits = [end](const UINT8* op) {
    return op != nullptr && op + 2 <= end && OpLength(op) >= 2 && op + OpLength(op) <= end;
  };
  if (!fits(chain) || (OpCode(chain) != kSuppressIf && OpCode(chain) != kGrayOutIf)) return nullptr;
  const UINT8* op = NextOp(chain);
  if (fits(op) && OpCode(op) == kNot) op = NextOp(op);
  if (!fits(op) || (OpCode(op) != kEqIdVal && OpCode(op) != kEqIdValList)) return nullptr;
  return op;
}

// The slot of the first control with `question` on `page` (0 when none).
UINT32 SlotOfQuestionOnPage(UINT32 pageNumber, UINT16 question) {
  UINT32 count = 0;
  if (EFI_ERROR(GetPageControlCount(pageNumber, &count))) return 0;
  for (UINT32 i = 0; i < count; ++i) {
    CONTROL_RECORD* other = nullptr;
    if (EFI_ERROR(GetPageControl(pageNumber, i, &other)) || other == nullptr) continue;
    if (other->QuestionId == question) return other->VariableSlot;
  }
  return 0;
}

UINT32 SlotForChain(const CONTROL_RECORD* control, const UINT8* chain) {
  const UINT8* test = LeadingTest(chain, control->OpcodeBytes());
  if (test == nullptr) return 0;
  const PAGE_RECORD* own = PageAt(control->PageNumber);
  if (own == nullptr || own->Handle == kNoFormSet) return 0;
  const UINT16 question = Field<UINT16>(test, 2);
  for (UINT32 page = 0, pages = PageCount(); page < pages; ++page) {
    // The control's own page first, then every other page of its form set.
    const UINT32 number = page == 0 ? control->PageNumber : (page <= control->PageNumber ? page - 1 : page);
    const PAGE_RECORD* record = PageAt(number);
    if (record == nullptr || record->Handle != own->Handle) continue;
    if (const UINT32 slot = SlotOfQuestionOnPage(number, question); slot != 0) return slot;
  }
  return 0;
}

// The EQ_ID_VAL(_LIST) inside the condition scope at `chain`; NULL when the scope closes first.
const UINT8* TestInScope(const UINT8* chain, const UINT8* end) {
  int depth = 0;
  for (const UINT8* op = chain; op + 2 <= end && OpLength(op) >= 2 && op + OpLength(op) <= end; op = NextOp(op)) {
    if (OpCode(op) == kEqIdVal || OpCode(op) == kEqIdValList) return op;
    if (OpCode(op) == kEnd && --depth <= 0) return nullptr;
    if (OpensScope(op)) ++depth;
  }
  return nullptr;
}

}  // namespace

const SPECIAL_GUID_RECORD* FindSpecialRecord(const EFI_GUID& guid) {
  TableView view;
  view.List = gSpecialGuidList;
  view.ListSize = gTableBounds.SpecialGuidListSize;
  view.Base = reinterpret_cast<const UINT8*>(gSpecialGuidList);
  view.BaseSize = gTableBounds.SpecialGuidListSize;
  for (UINT32 i = 0, count = view.Count(); i < count; ++i) {
    const auto* record = reinterpret_cast<const SPECIAL_GUID_RECORD*>(view.Record(i, sizeof(SPECIAL_GUID_RECORD)));
    if (record != nullptr && memcmp(&record->Guid, &guid, sizeof(guid)) == 0) return record;
  }
  return nullptr;
}

UINT32 GetConditionVariableSlot(const CONTROL_RECORD* control) {
  if (control == nullptr) return 0;
  return SlotForChain(control, control->ChainBytes());
}

const UINT8* FindSpecialCondition(const CONTROL_RECORD* control, UINT32* slot, const SPECIAL_GUID_RECORD** record) {
  *record = nullptr;
  const UINT8* end = control->OpcodeBytes();
  for (const UINT8* chain = control->ChainBytes(); chain != nullptr && chain < end;) {
    const UINT8* test = TestInScope(chain, end);
    if (test == nullptr) return nullptr;
    if (const VARIABLE_RECORD* variable = GetVariableRecord(*slot); variable != nullptr) {
      *record = FindSpecialRecord(variable->Guid);
      if (*record != nullptr) return test;
    }
    const UINTN scope = GetConditionScopeLength(chain);
    if (scope == 0) return nullptr;
    chain += scope;
    if (chain >= end) return nullptr;
    *slot = SlotForChain(control, chain);
  }
  return nullptr;
}

UINT16 GetSpecialControlIndex(const CONTROL_RECORD* control, const SPECIAL_GUID_RECORD** record) {
  const SPECIAL_GUID_RECORD* found = nullptr;
  if (record != nullptr) *record = nullptr;
  if (control == nullptr || control->ChainBytes() == nullptr) return kNotSpecial;
  UINT32 slot = GetConditionVariableSlot(control);
  const UINT8* test = FindSpecialCondition(control, &slot, &found);
  if (test == nullptr || found == nullptr) return kNotSpecial;
  if (record != nullptr) *record = found;
  return OpCode(test) == kEqIdVal ? Field<UINT16>(test, 4) : Field<UINT16>(test, 6);
}

UINT8* ExtendControlOpcodes(UINTN extra, CONTROL_RECORD* control) {
  const UINT8* opcode = control->OpcodeBytes();
  if (opcode == nullptr) return nullptr;
  const UINT8* chain =
      control->ChainBytes() != nullptr && control->ChainBytes() < opcode ? control->ChainBytes() : opcode;
  const UINTN before = static_cast<UINTN>(opcode - chain);
  const UINTN kept = before + OpLength(opcode);
  auto* copy = static_cast<UINT8*>(PoolAllocZero(kept + extra * kExtendedChoiceSize + 40));
  if (copy == nullptr) return nullptr;
  memcpy(copy, chain, kept);
  if (control->ConditionChain != 0) control->ConditionChain = reinterpret_cast<UINTN>(copy);
  control->Opcode = reinterpret_cast<UINTN>(copy + before);
  return copy + before;
}
