#pragma once
// The IFR expression evaluator (UEFI 2.10, section 33.3.8.4): the value of one condition or
// computed value over the engine's tables and the current values.

#include <string.h>

#include "engine/forms/tables/records.h"
#include "platform/uefi/types.h"

enum IFR_VALUE_TYPE : UINT8 {
  IFR_TYPE_NUM_8 = 0,
  IFR_TYPE_NUM_16 = 1,
  IFR_TYPE_NUM_32 = 2,
  IFR_TYPE_NUM_64 = 3,
  IFR_TYPE_BOOLEAN = 4,
  IFR_TYPE_TIME = 5,
  IFR_TYPE_DATE = 6,
  IFR_TYPE_STRING = 7,
  IFR_TYPE_OTHER = 8,
  IFR_TYPE_UNDEFINED = 9,
};

#pragma pack(push, 1)
struct IFR_VALUE {
  UINT8 Type;
  UINT8 Value[22];

  UINT64 Number() const {
    UINT64 n;
    memcpy(&n, Value, sizeof(n));
    return n;
  }
  void SetNumber(UINT8 type, UINT64 n) {
    *this = {};
    Type = type;
    memcpy(Value, &n, sizeof(n));
  }
  UINT16 StringId() const { return static_cast<UINT16>(Number()); }
  bool IsNumber() const { return Type <= IFR_TYPE_NUM_64; }
};
#pragma pack(pop)
static_assert(sizeof(IFR_VALUE) == 23);

// A stack of 23-byte cells that grows by 100 cells up to a bound.
class ExpressionStack {
 public:
  static constexpr UINTN kGrowth = 100;
  static constexpr UINTN kLimit = 10000;

  EFI_STATUS Push(const IFR_VALUE& value);
  EFI_STATUS Pop(IFR_VALUE* value);
  UINTN Depth() const { return top_; }
  void Truncate(UINTN depth) { top_ = depth < top_ ? depth : top_; }
  void Release();

 private:
  EFI_STATUS Grow();

  IFR_VALUE* cells_ = nullptr;
  UINTN top_ = 0;
  UINTN capacity_ = 0;
};

extern ExpressionStack gScopeStack;
extern ExpressionStack gValueStack;
extern const UINT8* gCurrentCheckOpcode;

EFI_STATUS PushScopeOpcode(UINT8 opcode);
EFI_STATUS PopScopeOpcode(UINT8* opcode);
EFI_STATUS PushExpressionValue(const IFR_VALUE& value);
EFI_STATUS PopExpressionValue(IFR_VALUE* value);

// Evaluates the scope opcode at the control's condition chain; *length receives the bytes
// from that opcode through what the expression spans.
EFI_STATUS EvaluateIfrExpression(const CONTROL_RECORD* control, IFR_VALUE* result, UINT64* length);
// Evaluates the expression that opens at `first` (a READ, WRITE or VALUE of the control's
// scope) for the control.
EFI_STATUS EvaluateQuestionExpression(const UINT8* first, const CONTROL_RECORD* control, IFR_VALUE* value);
// The sign of a - b for numbers, the first differing character for strings; written into
// *result. EFI_INVALID_PARAMETER for values that cannot be compared.
EFI_STATUS CompareIfrValues(const IFR_VALUE& a, const IFR_VALUE& b, UINT64 hiiHandle, INTN* result);
EFI_STATUS GetQuestionValue(UINT16 questionId, UINT32 pageIndex, IFR_VALUE* value);
EFI_STATUS SetQuestionValue(UINT16 questionId, UINT32 pageIndex, const IFR_VALUE& value);
EFI_STATUS FindPageByFormSetGuid(const EFI_GUID* guid, UINT16* page);
// The first store of the control's form set with the varstore id; EFI_NOT_FOUND when none.
EFI_STATUS FindVariableByVarStoreId(UINT16 varStoreId, const CONTROL_RECORD* control, UINT32* slot);
UINTN GetConditionScopeLength(const UINT8* opcode);
