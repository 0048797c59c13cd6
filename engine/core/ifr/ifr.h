#pragma once
// IFR opcodes as the UEFI specification lays them out (2.10, section 33.3.8), read in place.
// Every walk over opcodes assumes a package that ValidateIfrPackage accepted: each opcode at
// least a header long and inside the package, and every scope closed by its END.

#include <string.h>

#include "platform/uefi/types.h"

namespace ifr {

enum Opcode : UINT8 {
  kForm = 0x01,
  kSubtitle = 0x02,
  kText = 0x03,
  kImage = 0x04,
  kOneOf = 0x05,
  kCheckBox = 0x06,
  kNumeric = 0x07,
  kPassword = 0x08,
  kOneOfOption = 0x09,
  kSuppressIf = 0x0A,
  kLocked = 0x0B,
  kAction = 0x0C,
  kResetButton = 0x0D,
  kFormSet = 0x0E,
  kRef = 0x0F,
  kNoSubmitIf = 0x10,
  kInconsistentIf = 0x11,
  kEqIdVal = 0x12,
  kEqIdId = 0x13,
  kEqIdValList = 0x14,
  kAnd = 0x15,
  kOr = 0x16,
  kNot = 0x17,
  kRule = 0x18,
  kGrayOutIf = 0x19,
  kDate = 0x1A,
  kTime = 0x1B,
  kString = 0x1C,
  kRefresh = 0x1D,
  kDisableIf = 0x1E,
  kToLower = 0x20,
  kToUpper = 0x21,
  kMap = 0x22,
  kOrderedList = 0x23,
  kVarStore = 0x24,
  kVarStoreNameValue = 0x25,
  kVarStoreEfi = 0x26,
  kVarStoreDevice = 0x27,
  kVersion = 0x28,
  kEnd = 0x29,
  kMatch = 0x2A,
  kGet = 0x2B,
  kSet = 0x2C,
  kRead = 0x2D,
  kWrite = 0x2E,
  kEqual = 0x2F,
  kNotEqual = 0x30,
  kGreaterThan = 0x31,
  kGreaterEqual = 0x32,
  kLessThan = 0x33,
  kLessEqual = 0x34,
  kBitwiseAnd = 0x35,
  kBitwiseOr = 0x36,
  kBitwiseNot = 0x37,
  kShiftLeft = 0x38,
  kShiftRight = 0x39,
  kAdd = 0x3A,
  kSubtract = 0x3B,
  kMultiply = 0x3C,
  kDivide = 0x3D,
  kModulo = 0x3E,
  kRuleRef = 0x3F,
  kQuestionRef1 = 0x40,
  kQuestionRef2 = 0x41,
  kUint8 = 0x42,
  kUint16 = 0x43,
  kUint32 = 0x44,
  kUint64 = 0x45,
  kTrue = 0x46,
  kFalse = 0x47,
  kToUint = 0x48,
  kToString = 0x49,
  kToBoolean = 0x4A,
  kMid = 0x4B,
  kFind = 0x4C,
  kToken = 0x4D,
  kStringRef1 = 0x4E,
  kStringRef2 = 0x4F,
  kConditional = 0x50,
  kQuestionRef3 = 0x51,
  kZero = 0x52,
  kOne = 0x53,
  kOnes = 0x54,
  kUndefined = 0x55,
  kLength = 0x56,
  kDup = 0x57,
  kThis = 0x58,
  kSpan = 0x59,
  kValue = 0x5A,
  kDefault = 0x5B,
  kDefaultStore = 0x5C,
  kFormMap = 0x5D,
  kCatenate = 0x5E,
  kGuid = 0x5F,
  kSecurity = 0x60,
  kModalTag = 0x61,
  kRefreshId = 0x62,
  kWarningIf = 0x63,
  kMatch2 = 0x64,
};

inline constexpr UINT8 kScopeBit = 0x80;

inline UINT8 OpCode(const UINT8* op) { return op[0]; }
inline UINT8 OpLength(const UINT8* op) { return op[1] & 0x7F; }
inline bool OpensScope(const UINT8* op) { return (op[1] & kScopeBit) != 0; }
inline const UINT8* NextOp(const UINT8* op) { return op + OpLength(op); }

// A field of the opcode, or 0 when the opcode is too short to hold it.
template <typename T>
T Field(const UINT8* op, UINTN offset) {
  if (op == nullptr || offset + sizeof(T) > OpLength(op)) return T{};
  T value;
  memcpy(&value, op + offset, sizeof(T));
  return value;
}

// The question header's fields (after the 2-byte opcode header).
inline UINT16 QuestionPrompt(const UINT8* op) { return Field<UINT16>(op, 2); }
inline UINT16 QuestionHelp(const UINT8* op) { return Field<UINT16>(op, 4); }
inline UINT16 QuestionId(const UINT8* op) { return Field<UINT16>(op, 6); }
inline UINT16 QuestionVarStoreId(const UINT8* op) { return Field<UINT16>(op, 8); }
inline UINT16 QuestionVarStoreInfo(const UINT8* op) { return Field<UINT16>(op, 10); }
inline UINT8 QuestionFlags(const UINT8* op) { return Field<UINT8>(op, 12); }
inline UINT8 OpcodeFlags(const UINT8* op) { return Field<UINT8>(op, 13); }

inline constexpr UINT8 kQuestionReadOnly = 0x01;
inline constexpr UINT8 kQuestionCallback = 0x04;
inline constexpr UINT8 kQuestionResetRequired = 0x10;

bool IsQuestionOpcode(UINT8 opcode);
bool IsConditionScope(UINT8 opcode);

// The opcode just past the END that closes `op`'s scope (the next opcode for one without a
// scope).
const UINT8* SkipScope(const UINT8* op);

// A forms package's opcodes (the bytes after its 4-byte header): every opcode inside, no
// opcode shorter than its header, no END that closes nothing, every scope closed.
bool ValidateIfrOpcodes(const UINT8* opcodes, UINTN size);

}  // namespace ifr
