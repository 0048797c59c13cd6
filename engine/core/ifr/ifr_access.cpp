#include "engine/core/ifr/ifr_access.h"

#include "engine/core/hii/hii_strings.h"
#include "engine/core/ifr/ifr.h"
#include "engine/core/util/memory.h"
#include "engine/forms/tables/tables.h"
#include "string_ids.h"

using namespace ifr;

namespace {

constexpr UINT8 kNumericSizeMask = 0x03;
constexpr UINT8 kSuppressedState = 1;

// Both a question and a TEXT carry a help string at +4.
bool HasHelp(UINT8 opcode) { return IsQuestionOpcode(opcode) || opcode == kText; }

UINT64 NumericField(const UINT8* op, UINTN offset, UINT8 size) {
  switch (size) {
    case 0:
      return Field<UINT8>(op, offset);
    case 1:
      return Field<UINT16>(op, offset);
    case 2:
      return Field<UINT32>(op, offset);
    default:
      return Field<UINT64>(op, offset);
  }
}

UINT64 OptionValue(const UINT8* option) {
  switch (Field<UINT8>(option, 5)) {
    case 1:
      return Field<UINT16>(option, 6);
    case 2:
      return Field<UINT32>(option, 6);
    case 3:
      return Field<UINT64>(option, 6);
    default:
      return Field<UINT8>(option, 6);
  }
}

// Walks a control's scope and calls `visit` for every ONE_OF_OPTION that is not suppressed;
// stops when `visit` answers false.
template <typename Visit>
void ForEachVisibleOption(const CONTROL_RECORD* control, Visit visit) {
  const UINT8* op = control->OpcodeBytes();
  if (op == nullptr || !OpensScope(op)) return;
  UINTN depth = 0;
  UINTN suppressDepth = 0;
  const UINT8* suppressIf = nullptr;
  do {
    if (OpCode(op) == kSuppressIf && suppressIf == nullptr) {
      suppressIf = op;
      suppressDepth = 0;
    }
    if (OpCode(op) == kOneOfOption) {
      const bool hidden =
          suppressIf != nullptr && EvaluateOptionConditions(control, suppressIf, op) == kSuppressedState;
      if (!hidden && !visit(op)) return;
    }
    if (OpensScope(op)) {
      ++depth;
      if (suppressIf != nullptr) ++suppressDepth;
    }
    if (OpCode(op) == kEnd) {
      --depth;
      if (suppressIf != nullptr && --suppressDepth == 0) suppressIf = nullptr;
    }
    op = NextOp(op);
  } while (depth != 0);
}

}  // namespace

UINT16 GetIfrHelpToken(const UINT8* opcode) {
  if (opcode == nullptr || !HasHelp(OpCode(opcode))) return 0;
  return QuestionHelp(opcode);
}

UINT16 GetIfrPromptToken(const UINT8* opcode) {
  if (opcode == nullptr || !IsQuestionOpcode(OpCode(opcode))) return 0;
  return QuestionPrompt(opcode);
}

UINT16 GetIfrTitleToken(const UINT8* opcode) {
  if (opcode == nullptr) return 0;
  switch (OpCode(opcode)) {
    case kForm:
      return Field<UINT16>(opcode, 4);
    case kSubtitle:
      return Field<UINT16>(opcode, 2);
    case kFormSet:
      return Field<UINT16>(opcode, 18);
    default:
      return 0;
  }
}

UINT64 GetIfrMinimum(const UINT8* opcode) {
  switch (OpCode(opcode)) {
    case kNumeric:
      return NumericField(opcode, 14, OpcodeFlags(opcode) & kNumericSizeMask);
    case kPassword:
      return Field<UINT16>(opcode, 13);
    case kString:
      return Field<UINT8>(opcode, 13);
    default:
      return 0;
  }
}

UINT64 GetIfrMaximum(const UINT8* opcode) {
  switch (OpCode(opcode)) {
    case kNumeric: {
      // MinValue, MaxValue and Step are each as wide as the size bits say.
      static constexpr UINTN kOffsets[] = {15, 16, 18, 22};
      const UINT8 size = OpcodeFlags(opcode) & kNumericSizeMask;
      return NumericField(opcode, kOffsets[size], size);
    }
    case kPassword:
      return Field<UINT16>(opcode, 15);
    case kString:
      return Field<UINT8>(opcode, 14);
    default:
      return 0;
  }
}

UINT64 GetIfrStep(const UINT8* opcode) {
  if (OpCode(opcode) != kNumeric) return 0;
  static constexpr UINTN kOffsets[] = {16, 18, 22, 30};
  const UINT8 size = OpcodeFlags(opcode) & kNumericSizeMask;
  return NumericField(opcode, kOffsets[size], size);
}

UINT16 GetIfrStorageWidth(const UINT8* opcode) {
  if (opcode == nullptr) return 0;
  switch (OpCode(opcode)) {
    case kOneOf:
    case kNumeric:
      return static_cast<UINT16>(1u << (OpcodeFlags(opcode) & kNumericSizeMask));
    case kCheckBox:
      return 1;
    case kPassword:
      return static_cast<UINT16>(Field<UINT16>(opcode, 15) * 2);
    case kDate:
      return 4;
    case kTime:
      return 3;
    case kString:
      return static_cast<UINT16>(Field<UINT8>(opcode, 14) * 2);
    default:
      return 0;
  }
}

UINT16 GetIfrVarOffset(const UINT8* opcode) {
  if (opcode == nullptr || !IsQuestionOpcode(OpCode(opcode))) return 0;
  const PAGE_RECORD* page = PageAt(gCurrentPage);
  const UINT32 count = VariableCount();
  for (UINT32 slot = 0; page != nullptr && slot < count; ++slot) {
    const VARIABLE_RECORD* variable = GetVariableRecord(slot);
    // A name/value question's storage info names its value; it is no offset.
    if (variable != nullptr && (variable->Flags & VARIABLE_FLAG_NAME_VALUE) != 0 && variable->Handle == page->Handle &&
        variable->VarStoreId == QuestionVarStoreId(opcode)) {
      return 0;
    }
  }
  return QuestionVarStoreInfo(opcode);
}

UINT16 GetSuppressIfEqIdValue(const UINT8* suppressIf, const UINT8* position) {
  if (suppressIf == nullptr || OpCode(suppressIf) != kSuppressIf || !OpensScope(suppressIf)) return kNoEqIdValue;
  UINTN depth = 0;
  const UINT8* lastSuppressIf = suppressIf;
  const UINT8* op = suppressIf;
  for (; op != position; op = NextOp(op)) {
    if (OpCode(op) == kSuppressIf) lastSuppressIf = op;
    if (OpensScope(op)) ++depth;
    if (OpCode(op) == kEnd && --depth == 0) return kNoEqIdValue;
  }
  if (!OpensScope(lastSuppressIf)) return kNoEqIdValue;
  depth = 0;
  for (op = lastSuppressIf;; op = NextOp(op)) {
    if (OpCode(op) == kEqIdVal) return Field<UINT16>(op, 4);
    if (OpensScope(op)) ++depth;
    if (OpCode(op) == kEnd && --depth == 0) return kNoEqIdValue;
  }
}

void CollectOneOfOptions(const CONTROL_RECORD* control, UINT16** stringIds, UINT64** values, UINTN* count,
                         UINTN* capacity) {
  ForEachVisibleOption(control, [&](const UINT8* option) {
    if (*count >= *capacity) {
      const UINTN grown = *capacity + 10;
      auto* ids = static_cast<UINT16*>(ResizePoolBuffer(*stringIds, *capacity * 2, grown * 2));
      if (ids == nullptr) return false;
      *stringIds = ids;
      auto* grownValues = static_cast<UINT64*>(ResizePoolBuffer(*values, *capacity * 8, grown * 8));
      if (grownValues == nullptr) return false;
      *values = grownValues;
      *capacity = grown;
    }
    (*stringIds)[*count] = Field<UINT16>(option, 2);
    (*values)[*count] = OptionValue(option);
    ++*count;
    return true;
  });
}

EFI_STATUS GetControlOptionList(const CONTROL_RECORD* control, EFI_HII_HANDLE* hiiHandle, UINT16** stringIds,
                                UINT64** values, UINTN* count, UINT8* interactive, UINT16* questionId) {
  const UINT8* op = control->OpcodeBytes();
  if (op == nullptr) return EFI_INVALID_PARAMETER;
  const bool checkbox = OpCode(op) == kCheckBox;
  UINTN capacity = checkbox ? 2 : 10;
  if (checkbox) *hiiHandle = EngineStringsHandle();
  if ((QuestionFlags(op) & kQuestionCallback) != 0) {
    if (interactive != nullptr) *interactive = 1;
    if (questionId != nullptr) *questionId = QuestionId(op);
  }
  IgnoreStatus(FreePoolAndClear(stringIds));
  IgnoreStatus(FreePoolAndClear(values));
  *stringIds = static_cast<UINT16*>(PoolAllocZero(capacity * 2));
  if (*stringIds == nullptr) return EFI_OUT_OF_RESOURCES;
  *values = static_cast<UINT64*>(PoolAllocZero(capacity * 8));
  if (*values == nullptr) {
    IgnoreStatus(FreePoolAndClear(stringIds));
    return EFI_OUT_OF_RESOURCES;
  }
  *count = 0;
  if (checkbox) {
    (*stringIds)[0] = Str::Disabled;
    (*values)[0] = 0;
    (*stringIds)[1] = Str::Enabled;
    (*values)[1] = 1;
    *count = 2;
    return EFI_SUCCESS;
  }
  CollectOneOfOptions(control, stringIds, values, count, &capacity);
  return EFI_SUCCESS;
}

void GetOneOfOptionWidth(const CONTROL_RECORD* control, UINT8* valueType, UINT8* width) {
  ForEachVisibleOption(control, [&](const UINT8* option) {
    switch (Field<UINT8>(option, 5)) {
      case 1:
        *valueType = 1;
        *width = 2;
        break;
      case 2:
        *valueType = 2;
        *width = 4;
        break;
      case 3:
        *valueType = 3;
        *width = 8;
        break;
      default:
        *valueType = 0;
        *width = 1;
        break;
    }
    return false;
  });
}
