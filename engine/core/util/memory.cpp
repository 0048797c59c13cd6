#include "engine/core/util/memory.h"

#include <string.h>

#include "platform/runtime/services.h"

void* PoolAlloc(UINTN size) {
  void* buffer = nullptr;
  if (EFI_ERROR(gBS->AllocatePool(EfiBootServicesData, size, &buffer))) return nullptr;
  return buffer;
}

void* PoolAllocZero(UINTN size) {
  void* buffer = PoolAlloc(size);
  if (buffer != nullptr) memset(buffer, 0, size);
  return buffer;
}

EFI_STATUS FreePoolAndClear(void* addressOfPointer) {
  void** pointer = static_cast<void**>(addressOfPointer);
  if (pointer == nullptr || *pointer == nullptr) return EFI_SUCCESS;
  const EFI_STATUS status = gBS->FreePool(*pointer);
  *pointer = nullptr;
  return status;
}

void* ResizePoolBuffer(void* old, UINTN oldSize, UINTN newSize) {
  void* buffer = PoolAllocZero(newSize);
  if (buffer == nullptr) return nullptr;
  if (old != nullptr) {
    memcpy(buffer, old, oldSize < newSize ? oldSize : newSize);
    IgnoreStatus(FreePoolAndClear(&old));
  }
  return buffer;
}

INT64 MemCompare(const void* a, const void* b, UINTN length) {
  const auto* left = static_cast<const INT8*>(a);
  const auto* right = static_cast<const INT8*>(b);
  for (UINTN i = 0; i < length; ++i) {
    if (left[i] != right[i]) return INT64{left[i]} - INT64{right[i]};
  }
  return 0;
}

void WipeMemory(void* bytes, UINTN size) {
  volatile UINT8* cursor = static_cast<volatile UINT8*>(bytes);
  for (UINTN i = 0; i < size; ++i) cursor[i] = 0;
}
