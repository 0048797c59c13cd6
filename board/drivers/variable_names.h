#pragma once
// A walk over the names of every variable in the store, whatever their length.

#include "platform/base/owners.h"
#include "platform/uefi/types.h"

class VariableNameWalk {
 public:
  // Steps to the next variable; false at the end of the store or when the pool runs out.
  bool Next();
  const CHAR16* Name() const { return name_.Get(); }
  const EFI_GUID& Vendor() const { return vendor_; }

 private:
  bool Grow(UINTN bytes);

  PoolPtr<CHAR16> name_;
  UINTN capacity_ = 0;  // bytes
  EFI_GUID vendor_ = {};
};
