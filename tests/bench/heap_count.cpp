#include "tests/bench/heap_count.h"

#include <errno.h>
#include <malloc.h>
#include <string.h>

// The C library's own allocator, under the names it exports for this purpose.
extern "C" {
void* __libc_malloc(size_t size);
void __libc_free(void* pointer);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
}

namespace {

// One thread runs the setup; the count needs no lock.
size_t gInUse = 0;

void* Counted(void* pointer) {
  if (pointer != nullptr) gInUse += malloc_usable_size(pointer);
  return pointer;
}

void Uncount(void* pointer) {
  if (pointer != nullptr) gInUse -= malloc_usable_size(pointer);
}

}  // namespace

size_t HeapBytesInUse() { return gInUse; }

extern "C" {

void* malloc(size_t size) { return Counted(__libc_malloc(size)); }

void free(void* pointer) {
  Uncount(pointer);
  __libc_free(pointer);
}

void* calloc(size_t count, size_t size) { return Counted(__libc_calloc(count, size)); }

void* realloc(void* pointer, size_t size) {
  const size_t before = pointer != nullptr ? malloc_usable_size(pointer) : 0;
  void* moved = __libc_realloc(pointer, size);
  if (moved == nullptr && size != 0) return nullptr;  // the old block stays as it was
  gInUse -= before;
  return Counted(moved);
}

void* memalign(size_t alignment, size_t size) { return Counted(__libc_memalign(alignment, size)); }

void* aligned_alloc(size_t alignment, size_t size) { return memalign(alignment, size); }

int posix_memalign(void** result, size_t alignment, size_t size) {
  if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
  void* pointer = memalign(alignment, size);
  if (pointer == nullptr) return ENOMEM;
  *result = pointer;
  return 0;
}

}  // extern "C"
