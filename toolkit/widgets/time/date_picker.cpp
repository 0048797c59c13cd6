#include "toolkit/widgets/time/date_picker.h"

namespace {

enum : UINT32 { kDay = 0, kMonth = 1, kYear = 2 };
constexpr INT32 kFirstYear = 1990;
constexpr INT32 kLastYear = 2100;

}  // namespace

CDatePicker::CDatePicker(CRenderNode* parent) : CFieldPicker(parent, 0xFFFFFFFF) {}

INT32 CDatePicker::LastDayOfMonth(INT32 month, INT32 year) {
  switch (month) {
    case 1:
    case 3:
    case 5:
    case 7:
    case 8:
    case 10:
    case 12:
      return 31;
    case 4:
    case 6:
    case 9:
    case 11:
      return 30;
    case 2: {
      const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
      return leap ? 29 : 28;
    }
    default:
      return 0;
  }
}

void CDatePicker::ReadFields(const EFI_TIME& time, INT32* fields) const {
  fields[kDay] = time.Day;
  fields[kMonth] = time.Month;
  fields[kYear] = time.Year;
}

void CDatePicker::WriteFields(const INT32* fields, EFI_TIME& time) const {
  time.Day = static_cast<UINT8>(fields[kDay]);
  time.Month = static_cast<UINT8>(fields[kMonth]);
  time.Year = static_cast<UINT16>(fields[kYear]);
}

INT32 CDatePicker::StepField(UINT32 field, const INT32* fields, bool up) const {
  const INT32 value = fields[field];
  switch (field) {
    case kDay: {
      const INT32 last = LastDayOfMonth(fields[kMonth], fields[kYear]);
      if (last == 0) return up ? value + 1 : value - 1;
      // A day left past the month's end by a month step (31 April) wraps too.
      if (up) return value >= last ? 1 : value + 1;
      return value == 1 ? last : value - 1;
    }
    case kMonth:
      return StepWrapping(value, 1, 12, up);
    default:
      return StepWrapping(value, kFirstYear, kLastYear, up);
  }
}

const CHAR16* CDatePicker::FieldFormat(UINT32 field) const { return field == kYear ? u"%04d" : u" %02d "; }
