// operator new and delete in every form, over the pool allocator. Exceptions are off, so a
// plain new that cannot be met ends the image; the nothrow forms answer nullptr. The pool
// allocator's aligned_alloc takes any size, not only multiples of the alignment.

#include <stdlib.h>

#include <new>

#include "platform/runtime/halt.h"

namespace {

void* Allocate(size_t size, size_t alignment) {
  void* pointer = aligned_alloc(alignment, size == 0 ? 1 : size);
  if (pointer == nullptr) Halt("out of memory in operator new");
  return pointer;
}

void* TryAllocate(size_t size, size_t alignment) { return aligned_alloc(alignment, size == 0 ? 1 : size); }

constexpr size_t kDefault = __STDCPP_DEFAULT_NEW_ALIGNMENT__;

}  // namespace

void* operator new(size_t size) { return Allocate(size, kDefault); }
void* operator new[](size_t size) { return Allocate(size, kDefault); }
void* operator new(size_t size, std::align_val_t alignment) { return Allocate(size, size_t(alignment)); }
void* operator new[](size_t size, std::align_val_t alignment) { return Allocate(size, size_t(alignment)); }

void* operator new(size_t size, const std::nothrow_t&) noexcept { return TryAllocate(size, kDefault); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return TryAllocate(size, kDefault); }
void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return TryAllocate(size, size_t(alignment));
}
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return TryAllocate(size, size_t(alignment));
}

// Every block, whatever its alignment, goes back the same way.
void operator delete(void* pointer) noexcept { free(pointer); }
void operator delete[](void* pointer) noexcept { free(pointer); }
void operator delete(void* pointer, size_t) noexcept { free(pointer); }
void operator delete[](void* pointer, size_t) noexcept { free(pointer); }
void operator delete(void* pointer, std::align_val_t) noexcept { free(pointer); }
void operator delete[](void* pointer, std::align_val_t) noexcept { free(pointer); }
void operator delete(void* pointer, size_t, std::align_val_t) noexcept { free(pointer); }
void operator delete[](void* pointer, size_t, std::align_val_t) noexcept { free(pointer); }
void operator delete(void* pointer, const std::nothrow_t&) noexcept { free(pointer); }
void operator delete[](void* pointer, const std::nothrow_t&) noexcept { free(pointer); }
void operator delete(void* pointer, std::align_val_t, const std::nothrow_t&) noexcept { free(pointer); }
void operator delete[](void* pointer, std::align_val_t, const std::nothrow_t&) noexcept { free(pointer); }
