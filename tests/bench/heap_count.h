#pragma once
// The bytes of the host heap in use, counted exactly: the bench replaces the C allocator's
// entry points with ones that count and pass on to the C library's own. The allocator's own
// figures would not do, as its per-thread caches count freed blocks as in use.

#include <stddef.h>

size_t HeapBytesInUse();
