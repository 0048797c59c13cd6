#pragma once
// Pool memory of the engine and the front end. Every buffer comes from the boot-services pool
// (EfiBootServicesData) and is freed by its owner.

#include "platform/uefi/types.h"

void* PoolAlloc(UINTN size);
void* PoolAllocZero(UINTN size);

// Frees *buffer and clears the pointer; nothing for a NULL address or pointer.
EFI_STATUS FreePoolAndClear(void* addressOfPointer);

// A zero-filled buffer of newSize holding the first min(oldSize, newSize) bytes of old, which
// is then freed. On failure NULL comes back and old stays the caller's.
void* ResizePoolBuffer(void* old, UINTN oldSize, UINTN newSize);

// Zeroes the bytes in a way the compiler may not drop as a dead store: passwords, before their
// memory is freed or goes out of scope.
void WipeMemory(void* bytes, UINTN size);

// 0 when equal; else the difference of the first differing bytes, taken as signed 8-bit.
INT64 MemCompare(const void* a, const void* b, UINTN length);

template <typename T>
T* PoolAllocZeroArray(UINTN count) {
  // An array of pointers is an array like any other.
  return static_cast<T*>(PoolAllocZero(count * sizeof(T)));  // NOLINT(bugprone-sizeof-expression)
}
