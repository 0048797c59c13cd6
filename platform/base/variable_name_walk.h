#pragma once
// A walk over the names of every variable in the store, whatever their length: the name buffer
// grows when the store reports a longer one, keeping the walk's place.

#include <string.h>

#include "platform/base/owners.h"
#include "platform/runtime/services.h"

class VariableNameWalk {
 public:
  // Steps to the next variable; false at the end of the store or when the pool runs out.
  bool Next() {
    if (!name_ && !Grow(kFirstCapacity)) return false;
    for (;;) {
      UINTN size = capacity_;
      const EFI_STATUS status = gRT->GetNextVariableName(&size, name_.Get(), &vendor_);
      if (status != EFI_BUFFER_TOO_SMALL) return !EFI_ERROR(status);
      if (size <= capacity_ || !Grow(size)) return false;
    }
  }
  const CHAR16* Name() const { return name_.Get(); }
  const EFI_GUID& Vendor() const { return vendor_; }

 private:
  static constexpr UINTN kFirstCapacity = 128;  // bytes

  // The walk goes on from the name in the buffer, so a larger buffer starts with a copy of it.
  bool Grow(UINTN bytes) {
    CHAR16* larger = nullptr;
    if (EFI_ERROR(gBS->AllocatePool(EfiBootServicesData, bytes, reinterpret_cast<void**>(&larger)))) return false;
    memset(larger, 0, bytes);
    if (name_) memcpy(larger, name_.Get(), capacity_);
    name_.Reset(larger);
    capacity_ = bytes;
    return true;
  }

  PoolPtr<CHAR16> name_;
  UINTN capacity_ = 0;
  EFI_GUID vendor_ = {};
};
