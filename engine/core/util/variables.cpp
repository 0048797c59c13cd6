#include "engine/core/util/variables.h"

#include "engine/core/util/memory.h"
#include "platform/runtime/services.h"

EFI_STATUS ReadEfiVariable(const CHAR16* name, const EFI_GUID* vendorGuid, UINT32* attributes, UINTN* size,
                           void** buffer) {
  if (*buffer == nullptr) *size = 0;
  EFI_STATUS status = gRT->GetVariable(name, vendorGuid, attributes, size, *buffer);
  if (status != EFI_BUFFER_TOO_SMALL) return status;
  IgnoreStatus(FreePoolAndClear(buffer));
  *buffer = PoolAlloc(*size);
  if (*buffer == nullptr) return EFI_OUT_OF_RESOURCES;
  return gRT->GetVariable(name, vendorGuid, attributes, size, *buffer);
}

void* ReadVariableToBuffer(const CHAR16* name, const EFI_GUID* vendorGuid, UINT32* attributes, UINTN* size) {
  UINT32 scratchAttributes = attributes != nullptr ? *attributes : 0;
  *size = 0;
  if (gRT->GetVariable(name, vendorGuid, &scratchAttributes, size, nullptr) != EFI_BUFFER_TOO_SMALL) return nullptr;
  void* buffer = PoolAllocZero(*size + 1);
  if (buffer == nullptr) return nullptr;
  if (EFI_ERROR(gRT->GetVariable(name, vendorGuid, &scratchAttributes, size, buffer))) {
    IgnoreStatus(FreePoolAndClear(&buffer));
    return nullptr;
  }
  if (attributes != nullptr) *attributes = scratchAttributes;
  return buffer;
}
