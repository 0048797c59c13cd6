#include "engine/core/ifr/ifr.h"

#include "platform/base/byte_reader.h"

namespace ifr {

bool IsQuestionOpcode(UINT8 opcode) {
  switch (opcode) {
    case kOneOf:
    case kCheckBox:
    case kNumeric:
    case kPassword:
    case kAction:
    case kResetButton:
    case kRef:
    case kDate:
    case kTime:
    case kString:
    case kOrderedList:
      return true;
    default:
      return false;
  }
}

bool IsConditionScope(UINT8 opcode) {
  return opcode == kSuppressIf || opcode == kGrayOutIf || opcode == kDisableIf || opcode == kInconsistentIf ||
         opcode == kNoSubmitIf;
}

const UINT8* SkipScope(const UINT8* op) {
  if (!OpensScope(op)) return NextOp(op);
  UINTN depth = 0;
  const UINT8* position = op;
  do {
    // Copies of a question's opcodes (made to add choices at run time) hold the question but
    // not the ENDs of the conditions around it: the walk ends at the first byte pair that is
    // no opcode rather than run on through memory.
    if (OpLength(position) < 2) return position;
    if (OpensScope(position)) ++depth;
    if (OpCode(position) == kEnd) --depth;
    position = NextOp(position);
  } while (depth != 0);
  return position;
}

bool ValidateIfrOpcodes(const UINT8* opcodes, UINTN size) {
  ByteReader reader(opcodes, size);
  UINTN depth = 0;
  while (!reader.AtEnd()) {
    const auto header = reader.Peek<UINT16>();
    if (!header) return false;
    const UINT8 length = static_cast<UINT8>(*header >> 8) & 0x7F;
    const bool scope = (*header & 0x8000) != 0;
    if (length < 2 || !reader.Skip(length)) return false;
    // An END never opens a scope of its own.
    if ((*header & 0xFF) == kEnd) {
      if (depth == 0 || scope) return false;
      --depth;
    }
    if (scope) ++depth;
  }
  return depth == 0;
}

}  // namespace ifr
