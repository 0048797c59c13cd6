#include "toolkit/widgets/base/value_types.h"

#include <type_traits>

#include "engine/core/util/memory.h"

bool IsNumberType(VALUE_TYPE type) { return NumberWidth(type) != 0; }

bool IsSignedType(VALUE_TYPE type) {
  return type == VALUE_TYPE::S8 || type == VALUE_TYPE::S16 || type == VALUE_TYPE::S32 || type == VALUE_TYPE::S64;
}

UINT32 NumberWidth(VALUE_TYPE type) {
  switch (type) {
    case VALUE_TYPE::U8:
    case VALUE_TYPE::S8:
      return 1;
    case VALUE_TYPE::U16:
    case VALUE_TYPE::S16:
      return 2;
    case VALUE_TYPE::U32:
    case VALUE_TYPE::S32:
      return 4;
    case VALUE_TYPE::U64:
    case VALUE_TYPE::S64:
      return 8;
    default:
      return 0;
  }
}

namespace {

template <typename Record>
void Widen(const DATA_RECORD* record, NUMERIC_RANGE* out) {
  const auto* range = reinterpret_cast<const Record*>(record);
  using Number = decltype(range->Minimum);
  out->isSigned = std::is_signed_v<Number>;
  // Signed bounds are sign-extended through INT64, unsigned ones zero-extended.
  if constexpr (std::is_signed_v<Number>) {
    out->minimum = static_cast<UINT64>(static_cast<INT64>(range->Minimum));
    out->maximum = static_cast<UINT64>(static_cast<INT64>(range->Maximum));
  } else {
    out->minimum = range->Minimum;
    out->maximum = range->Maximum;
  }
  out->step = range->StepSize;
  out->display = range->Display;
}

}  // namespace

bool ReadNumericRange(const DATA_RECORD* record, NUMERIC_RANGE* out) {
  if (record == nullptr || out == nullptr) return false;
  switch (record->Kind) {
    case DataKind::RangeS8:
      Widen<RANGE_S8_RECORD>(record, out);
      return true;
    case DataKind::RangeS16:
      Widen<RANGE_S16_RECORD>(record, out);
      return true;
    case DataKind::RangeS32:
      Widen<RANGE_S32_RECORD>(record, out);
      return true;
    case DataKind::RangeS64:
      Widen<RANGE_S64_RECORD>(record, out);
      return true;
    case DataKind::RangeU8:
      Widen<RANGE_U8_RECORD>(record, out);
      return true;
    case DataKind::RangeU16:
      Widen<RANGE_U16_RECORD>(record, out);
      return true;
    case DataKind::RangeU32:
      Widen<RANGE_U32_RECORD>(record, out);
      return true;
    case DataKind::RangeU64:
      Widen<RANGE_U64_RECORD>(record, out);
      return true;
    default:
      return false;
  }
}

void FreeDataRecord(DATA_RECORD* record, DataKind kind) {
  if (record == nullptr) return;
  if (kind == DataKind::OptionList) {
    auto* list = reinterpret_cast<OPTION_LIST_RECORD*>(record);
    // An empty list has its entries' buffer too (the list makers never leave it out).
    IgnoreStatus(FreePoolAndClear(&list->Entries));
  }
  IgnoreStatus(FreePoolAndClear(&record));
}
