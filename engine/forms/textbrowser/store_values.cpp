#include "engine/forms/textbrowser/store_values.h"

#include <string.h>

#include "engine/core/ifr/ifr.h"
#include "engine/core/ifr/ifr_access.h"
#include "engine/core/util/memory.h"
#include "engine/core/values/value_cache.h"
#include "engine/forms/expr/evaluator.h"
#include "engine/forms/parser/parser.h"
#include "engine/forms/tables/tables.h"
#include "engine/forms/values/question_values.h"
#include "platform/runtime/services.h"

using namespace ifr;

namespace {

// The HII date and time layouts in a variable.
#pragma pack(push, 1)
struct STORED_DATE {
  UINT16 Year;
  UINT8 Month;
  UINT8 Day;
};
struct STORED_TIME {
  UINT8 Hour;
  UINT8 Minute;
  UINT8 Second;
};
#pragma pack(pop)
static_assert(sizeof(STORED_DATE) == 4 && sizeof(STORED_TIME) == 3);

constexpr UINT16 kStandardDefaultStore = 1;

bool IsDate(const CONTROL_RECORD* record) { return record->Type == CONTROL_TYPE_DATE; }

EFI_STATUS ReadStored(const CONTROL_RECORD* record, UINT8 (&bytes)[4]) {
  const UINT8* op = record->OpcodeBytes();
  return ReadCachedValue(record->VariableSlot, GetIfrVarOffset(op), IsDate(record) ? 4 : 3, bytes, FALSE);
}

// A new field that is out of range gives way to the stored one, or else to a fixed value.
UINT8 Fit(UINT8 wanted, UINT8 stored, UINT8 highest, UINT8 fixed) {
  if (wanted <= highest) return wanted;
  return stored <= highest ? stored : fixed;
}

}  // namespace

DateTimeStorage DateTimeStorageOf(const CONTROL_RECORD* record) {
  const UINT8* op = record->OpcodeBytes();
  if (op == nullptr) return DateTimeStorage::Clock;
  return static_cast<DateTimeStorage>(OpcodeFlags(op) & 0x30);
}

EFI_STATUS ReadDateTimeValue(const CONTROL_RECORD* record, EFI_TIME* time) {
  switch (DateTimeStorageOf(record)) {
    case DateTimeStorage::Clock:
      return gRT->GetTime(time, nullptr);
    case DateTimeStorage::Wakeup: {
      BOOLEAN enabled = FALSE;
      BOOLEAN pending = FALSE;
      return gRT->GetWakeupTime(&enabled, &pending, time);
    }
    case DateTimeStorage::Unsupported:
      return EFI_UNSUPPORTED;
    case DateTimeStorage::Variable:
      break;
  }
  UINT8 bytes[4] = {};
  const EFI_STATUS status = ReadStored(record, bytes);
  if (EFI_ERROR(status)) return status;
  if (IsDate(record)) {
    STORED_DATE date;
    memcpy(&date, bytes, sizeof(date));
    time->Year = date.Year;
    time->Month = date.Month;
    time->Day = date.Day;
  } else {
    STORED_TIME stored;
    memcpy(&stored, bytes, sizeof(stored));
    time->Hour = stored.Hour;
    time->Minute = stored.Minute;
    time->Second = stored.Second;
  }
  return EFI_SUCCESS;
}

EFI_STATUS WriteDateTimeValue(const CONTROL_RECORD* record, const EFI_TIME* time) {
  switch (DateTimeStorageOf(record)) {
    case DateTimeStorage::Clock:
      return gRT->SetTime(const_cast<EFI_TIME*>(time));
    case DateTimeStorage::Wakeup:
      return gRT->SetWakeupTime(TRUE, const_cast<EFI_TIME*>(time));
    case DateTimeStorage::Unsupported:
      return EFI_UNSUPPORTED;
    case DateTimeStorage::Variable:
      break;
  }
  // Fields that cannot be read stay out of range, so the fixed values replace them.
  EFI_TIME stored = {};
  stored.Month = stored.Day = stored.Hour = stored.Minute = stored.Second = 0xFF;
  IgnoreStatus(ReadDateTimeValue(record, &stored));

  UINT8 bytes[4] = {};
  UINTN size = 0;
  if (IsDate(record)) {
    const STORED_DATE date = {time->Year, Fit(time->Month, stored.Month, 12, 1), Fit(time->Day, stored.Day, 31, 1)};
    memcpy(bytes, &date, sizeof(date));
    size = sizeof(date);
  } else {
    const STORED_TIME value = {Fit(time->Hour, stored.Hour, 23, 0), Fit(time->Minute, stored.Minute, 59, 0),
                               Fit(time->Second, stored.Second, 59, 0)};
    memcpy(bytes, &value, sizeof(value));
    size = sizeof(value);
  }
  const UINT8* op = record->OpcodeBytes();
  const UINTN width = GetIfrStorageWidth(op);
  return WriteCachedValue(record->VariableSlot, GetIfrVarOffset(op), width != 0 && width < size ? width : size, bytes);
}

EFI_STATUS FindControlIndexByQuestionId(UINT32 page, UINT16 questionId, UINT32* index) {
  UINT32 count = 0;
  if (EFI_ERROR(GetPageControlCount(page, &count))) return EFI_NOT_FOUND;
  for (UINT32 i = 0; i < count; ++i) {
    CONTROL_RECORD* control = nullptr;
    if (EFI_ERROR(GetPageControl(page, i, &control)) || control->Opcode == 0) continue;
    const UINT8* op = control->OpcodeBytes();
    const UINT16 id = IsQuestionOpcode(OpCode(op)) ? QuestionId(op) : 0;
    if (id == questionId) {
      *index = i;
      return EFI_SUCCESS;
    }
  }
  return EFI_NOT_FOUND;
}

UINT16 EvaluateDefaultExpression(const CONTROL_RECORD* record, UINT8* out) {
  auto* scratch = static_cast<CONTROL_RECORD*>(PoolAllocZero(sizeof(CONTROL_RECORD)));
  if (scratch == nullptr) return 0;
  scratch->Handle = record->Handle;
  scratch->PageNumber = record->PageNumber;
  scratch->QuestionId = record->QuestionId;
  scratch->Flags = CONTROL_FLAG_VALID;

  // The question's scope holds its DEFAULT; the parser accepted the opcodes, so each scope ends.
  const UINT8* op = record->OpcodeBytes();
  const UINT8* defaultOp = nullptr;
  if (op != nullptr && OpensScope(op)) {
    UINTN depth = 0;
    for (const UINT8* walk = op;; walk = NextOp(walk)) {
      if (OpCode(walk) == kDefault) {
        defaultOp = walk;
        break;
      }
      if (OpensScope(walk)) ++depth;
      if (OpCode(walk) == kEnd && --depth == 0) break;
    }
  }
  IFR_VALUE value = {};
  value.Type = 8;
  const UINT8* afterScope = nullptr;
  if (defaultOp != nullptr) {
    scratch->ConditionChain = reinterpret_cast<UINTN>(NextOp(defaultOp));
    afterScope = SkipScope(defaultOp);
    scratch->Opcode = reinterpret_cast<UINTN>(afterScope);
    UINT64 length = 0;
    IgnoreStatus(EvaluateIfrExpression(scratch, &value, &length));
  }
  IgnoreStatus(FreePoolAndClear(&scratch));
  UINT16 size = GetControlValueSize(record);
  StoreIfrTypedValue(value.Type, value.Value, size < 8 ? size : 8, &size, out, afterScope);
  return size > 8 ? 8 : size;
}

EFI_STATUS LoadStoreDefaults(const CONTROL_RECORD* record, UINT16 defaultStoreId) {
  const PAGE_RECORD* page = PageAt(record->PageNumber);
  if (page == nullptr || page->Handle == kNoFormSet) return EFI_UNSUPPORTED;
  EFI_STATUS status = EFI_SUCCESS;
  for (UINT32 i = 0; i < page->ControlCount; ++i) {
    CONTROL_RECORD* control = nullptr;
    if (EFI_ERROR(GetPageControl(record->PageNumber, i, &control)) || control->Opcode == 0) continue;
    const UINT8* op = control->OpcodeBytes();
    const UINT16 width = GetIfrStorageWidth(op);
    const UINT16 offset = GetIfrVarOffset(op);
    const UINT8* entry = control->StandardDefault() + control->DefaultSize;
    for (UINT8 k = 0; k < control->PerStoreDefaultCount; ++k, entry += 2 + control->DefaultSize) {
      UINT16 storeId = 0;
      memcpy(&storeId, entry, sizeof(storeId));
      if (storeId != defaultStoreId) continue;
      status = WriteCachedValue(control->VariableSlot, offset, width, entry + 2);
    }
    if ((control->Flags & CONTROL_FLAG_DEFAULT_BY_EXPRESSION) != 0) {
      UINT8 value[8] = {};
      const UINT16 size = EvaluateDefaultExpression(control, value);
      status = WriteCachedValue(control->VariableSlot, offset, size, value);
      if (defaultStoreId == kStandardDefaultStore) {
        status = AccessCacheBytes(CacheAccess::Write, gStandardDefaults, control->VariableSlot, offset, size, value);
      }
    }
  }
  return status;
}
