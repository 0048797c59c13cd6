#include "toolkit/widgets/time/time_picker.h"

namespace {

enum : UINT32 { kHour = 0, kMinute = 1, kSecond = 2 };

}  // namespace

CTimePicker::CTimePicker(CRenderNode* parent) : CFieldPicker(parent, 0xFF404040) {}

void CTimePicker::ReadFields(const EFI_TIME& time, INT32* fields) const {
  fields[kHour] = time.Hour;
  fields[kMinute] = time.Minute;
  fields[kSecond] = time.Second;
}

void CTimePicker::WriteFields(const INT32* fields, EFI_TIME& time) const {
  time.Hour = static_cast<UINT8>(fields[kHour]);
  time.Minute = static_cast<UINT8>(fields[kMinute]);
  time.Second = static_cast<UINT8>(fields[kSecond]);
}

INT32 CTimePicker::StepField(UINT32 field, const INT32* fields, bool up) const {
  const INT32 last = field == kHour ? 23 : 59;
  return StepWrapping(fields[field], 0, last, up);
}

const CHAR16* CTimePicker::FieldFormat(UINT32 field) const { return field == kSecond ? u"%02d" : u" %02d "; }
