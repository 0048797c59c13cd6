// malloc and its family over the boot-services pool. The pool's blocks are aligned to 8
// bytes only, and SSE code (pixman, the compiler's own vector moves) needs 16, so each block
// carries a small header in front of the pointer handed out, which keeps the pool's own
// address and the size asked for (realloc copies that much).

#include <errno.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "platform/runtime/services.h"

struct _reent;

namespace {

constexpr size_t kMinimumAlignment = 16;

struct alignas(kMinimumAlignment) BlockHeader {
  void* pool;
  size_t size;
};
static_assert(sizeof(BlockHeader) == kMinimumAlignment);

BlockHeader* HeaderOf(void* pointer) { return static_cast<BlockHeader*>(pointer) - 1; }

void* Allocate(size_t alignment, size_t size) {
  if (alignment < kMinimumAlignment) alignment = kMinimumAlignment;
  if ((alignment & (alignment - 1)) != 0) {
    errno = EINVAL;
    return nullptr;
  }
  // Room for the header, and for moving the start up to the alignment (the pool's blocks
  // are at least 8-aligned, so at most alignment - 8 bytes are skipped).
  const size_t overhead = sizeof(BlockHeader) + alignment - 8;
  if (gBS == nullptr || size > SIZE_MAX - overhead) {
    errno = ENOMEM;
    return nullptr;
  }
  void* pool = nullptr;
  if (EFI_ERROR(gBS->AllocatePool(EfiBootServicesData, size + overhead, &pool))) {
    errno = ENOMEM;
    return nullptr;
  }
  const uintptr_t start = reinterpret_cast<uintptr_t>(pool) + sizeof(BlockHeader);
  void* pointer = reinterpret_cast<void*>((start + alignment - 1) & ~(alignment - 1));
  *HeaderOf(pointer) = {pool, size};
  return pointer;
}

void Release(void* pointer) {
  if (pointer == nullptr) return;
  IgnoreStatus(gBS->FreePool(HeaderOf(pointer)->pool));
}

void* Reallocate(void* pointer, size_t size) {
  if (pointer == nullptr) return Allocate(kMinimumAlignment, size);
  const size_t old = HeaderOf(pointer)->size;
  // Shrinking keeps the block: the pool cannot give back a tail, and a copy buys nothing.
  if (size <= old) {
    HeaderOf(pointer)->size = size;
    return pointer;
  }
  void* grown = Allocate(kMinimumAlignment, size);
  if (grown == nullptr) return nullptr;
  memcpy(grown, pointer, old);
  Release(pointer);
  return grown;
}

}  // namespace

extern "C" {

void* malloc(size_t size) { return Allocate(kMinimumAlignment, size); }
void free(void* pointer) { Release(pointer); }
void* realloc(void* pointer, size_t size) { return Reallocate(pointer, size); }
void* memalign(size_t alignment, size_t size) { return Allocate(alignment, size); }
void* aligned_alloc(size_t alignment, size_t size) { return Allocate(alignment, size); }

void* calloc(size_t count, size_t size) {
  if (size != 0 && count > SIZE_MAX / size) {
    errno = ENOMEM;
    return nullptr;
  }
  void* pointer = Allocate(kMinimumAlignment, count * size);
  if (pointer != nullptr) memset(pointer, 0, count * size);
  return pointer;
}

int posix_memalign(void** result, size_t alignment, size_t size) {
  if (alignment % sizeof(void*) != 0) return EINVAL;
  void* pointer = Allocate(alignment, size);
  if (pointer == nullptr) return errno;
  *result = pointer;
  return 0;
}

size_t malloc_usable_size(void* pointer) { return pointer == nullptr ? 0 : HeaderOf(pointer)->size; }

// newlib's own calls (stdio buffers, dtoa) go through the reentrant names.
void* _malloc_r(_reent*, size_t size) { return malloc(size); }
void _free_r(_reent*, void* pointer) { free(pointer); }
void* _calloc_r(_reent*, size_t count, size_t size) { return calloc(count, size); }
void* _realloc_r(_reent*, void* pointer, size_t size) { return realloc(pointer, size); }
void* _memalign_r(_reent*, size_t alignment, size_t size) { return memalign(alignment, size); }

}  // extern "C"
