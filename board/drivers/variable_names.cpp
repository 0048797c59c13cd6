#include "board/drivers/variable_names.h"

#include <string.h>

#include "platform/runtime/services.h"

namespace {

constexpr UINTN kFirstCapacity = 128;

}  // namespace

// The walk goes on from the name in the buffer, so a larger buffer starts with a copy of it.
bool VariableNameWalk::Grow(UINTN bytes) {
  CHAR16* larger = nullptr;
  if (EFI_ERROR(gBS->AllocatePool(EfiBootServicesData, bytes, reinterpret_cast<void**>(&larger)))) return false;
  memset(larger, 0, bytes);
  if (name_) memcpy(larger, name_.Get(), capacity_);
  name_.Reset(larger);
  capacity_ = bytes;
  return true;
}

bool VariableNameWalk::Next() {
  if (!name_ && !Grow(kFirstCapacity)) return false;
  for (;;) {
    UINTN size = capacity_;
    const EFI_STATUS status = gRT->GetNextVariableName(&size, name_.Get(), &vendor_);
    if (status != EFI_BUFFER_TOO_SMALL) return !EFI_ERROR(status);
    if (size <= capacity_ || !Grow(size)) return false;
  }
}
