#include <sanitizer/allocator_interface.h>

#include "tests/bench/heap_count.h"

// Under the sanitizers their allocator counts the bytes of live blocks itself.
size_t HeapBytesInUse() { return __sanitizer_get_current_allocated_bytes(); }
