#pragma once
// The date picker (type 1010): day, month and year of an EFI_TIME. The day wraps within the
// month's length, the month between 1 and 12, the year between 1990 and 2100.

#include "toolkit/widgets/time/field_picker.h"

class CDatePicker : public CFieldPicker {
 public:
  explicit CDatePicker(CRenderNode* parent);

  // The last day of the month (leap years by the Gregorian rule), or 0 for a month outside
  // 1 to 12.
  static INT32 LastDayOfMonth(INT32 month, INT32 year);

 protected:
  ~CDatePicker() override = default;

  void ReadFields(const EFI_TIME& time, INT32* fields) const override;
  void WriteFields(const INT32* fields, EFI_TIME& time) const override;
  INT32 StepField(UINT32 field, const INT32* fields, bool up) const override;
  const CHAR16* FieldFormat(UINT32 field) const override;
};
