#pragma once
// The time picker (type 1011): hour, minute and second of an EFI_TIME, each wrapping round
// its range.

#include "toolkit/widgets/time/field_picker.h"

class CTimePicker : public CFieldPicker {
 public:
  explicit CTimePicker(CRenderNode* parent);

 protected:
  ~CTimePicker() override = default;

  void ReadFields(const EFI_TIME& time, INT32* fields) const override;
  void WriteFields(const INT32* fields, EFI_TIME& time) const override;
  INT32 StepField(UINT32 field, const INT32* fields, bool up) const override;
  const CHAR16* FieldFormat(UINT32 field) const override;
};
