/*
 * Backs the firmware's pool and page services with malloc and mmap, and records each allocation so
 * that leaks and bad frees show up. Install puts free functions into the boot services table;
 * these carry no context, so they reach the pool through Active(). Both kinds of allocation pass
 * through InjectFailure, which numbers the attempts and decides which ones fail. Pool buffers live
 * in live_ and move to freed_ when released, while page ranges live in pages_, keyed by start
 * address, and can be split by a partial free.
 */
#include "tests/fake/pool.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>

#include <algorithm>
#include <sstream>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/asan_interface.h>
#define FAKE_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define FAKE_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#endif
#endif
#ifndef FAKE_POISON
// Without the sanitizer the macros only evaluate their arguments, so nothing guards the bytes in
// front of a buffer.
#define FAKE_POISON(address, size) ((void)(address), (void)(size))
#define FAKE_UNPOISON(address, size) ((void)(address), (void)(size))
#endif

namespace {

EFI_STATUS EFIAPI GetMemoryMapService(UINTN* size, EFI_MEMORY_DESCRIPTOR* map, UINTN* key, UINTN* descriptorSize,
                                      UINT32* version) {
  return FakePool::Active().GetMemoryMap(size, map, key, descriptorSize, version);
}
// The most recently constructed pool. Each pool remembers the one before it, so nested pools must
// be destroyed in reverse order.
FakePool* gActive = nullptr;

// The host allocator gives 16-byte alignment; a pool buffer sits 8 bytes in, so it is
// aligned to 8 and never to 16, as firmware pools often are. The 8 bytes in front are
// poisoned so that an underrun is caught.
constexpr UINTN kOffset = 8;

// Undoes the offset that Allocate adds; valid only for an address that Allocate returned.
UINT8* BaseOf(const void* buffer) { return const_cast<UINT8*>(static_cast<const UINT8*>(buffer)) - kOffset; }

EFI_STATUS EFIAPI AllocatePoolService(EFI_MEMORY_TYPE type, UINTN size, void** buffer) {
  return FakePool::Active().Allocate(type, size, buffer);
}
EFI_STATUS EFIAPI FreePoolService(void* buffer) { return FakePool::Active().Free(buffer); }
EFI_STATUS EFIAPI AllocatePagesService(EFI_ALLOCATE_TYPE type, EFI_MEMORY_TYPE memoryType, UINTN pages,
                                       EFI_PHYSICAL_ADDRESS* memory) {
  return FakePool::Active().AllocatePages(type, memoryType, pages, memory);
}
EFI_STATUS EFIAPI FreePagesService(EFI_PHYSICAL_ADDRESS memory, UINTN pages) {
  return FakePool::Active().FreePages(memory, pages);
}

// Conventional memory is the type of free memory, so it cannot be asked for.
bool ValidType(EFI_MEMORY_TYPE type) {
  return type < EfiMaxMemoryType && type != EfiConventionalMemory && type != EfiPersistentMemory;
}
}  // namespace

FakePool::FakePool() : previous_(gActive) { gActive = this; }

FakePool::~FakePool() {
  // Kept blocks are released here too: the mark only affects the accounting.
  for (const auto& [buffer, block] : live_) {
    FAKE_UNPOISON(BaseOf(buffer), kOffset);
    free(BaseOf(buffer));
  }
  for (const auto& [address, range] : pages_) munmap(reinterpret_cast<void*>(address), range.pages * kPageSize);
  gActive = previous_;
}

FakePool& FakePool::Active() {
  if (gActive == nullptr) throw std::logic_error("a memory service was called without a fake firmware");
  return *gActive;
}

void FakePool::Install(EFI_BOOT_SERVICES& services) {
  services.AllocatePool = AllocatePoolService;
  services.FreePool = FreePoolService;
  services.AllocatePages = AllocatePagesService;
  services.FreePages = FreePagesService;
  services.GetMemoryMap = GetMemoryMapService;
}

// Reports a fixed map, whatever is allocated. The descriptor size and version are written before
// the size check, so a sizing call with *size = 0 and a null map still learns them. The key is the
// count of allocation attempts, so an allocation between two calls changes it, while a free does
// not.
EFI_STATUS FakePool::GetMemoryMap(UINTN* size, EFI_MEMORY_DESCRIPTOR* map, UINTN* key, UINTN* descriptorSize,
                                  UINT32* version) const {
  if (size == nullptr || key == nullptr || descriptorSize == nullptr || version == nullptr)
    return EFI_INVALID_PARAMETER;
  *descriptorSize = sizeof(EFI_MEMORY_DESCRIPTOR);
  *version = 1;
  const UINTN needed = sizeof(EFI_MEMORY_DESCRIPTOR);
  if (*size < needed) {
    *size = needed;
    return EFI_BUFFER_TOO_SMALL;
  }
  if (map == nullptr) return EFI_INVALID_PARAMETER;
  // One range of ordinary memory, the machine's RAM.
  map[0] = {EfiConventionalMemory, 0x100000, 0, kMachineBytes / kPageSize, 0xF};
  *size = needed;
  *key = allocationsMade_;
  return EFI_SUCCESS;
}

// Counts each attempt, including those that fail. After FailNth(3) the countdown goes 2, 1, 0 and
// the third attempt fails; at 0 it is disarmed, so the fourth succeeds unless failAll_ is set.
bool FakePool::InjectFailure() {
  ++allocationsMade_;
  bool fail = failAll_;
  if (failCountdown_ != 0 && --failCountdown_ == 0) fail = true;
  if (fail) ++injectedFailures_;
  return fail;
}

EFI_STATUS FakePool::Allocate(EFI_MEMORY_TYPE type, UINTN size, void** buffer) {
  // Bad arguments return before InjectFailure, so they neither use up a countdown nor take a
  // serial number.
  if (buffer == nullptr || !ValidType(type)) return EFI_INVALID_PARAMETER;
  if (InjectFailure()) return EFI_OUT_OF_RESOURCES;
  auto* base = static_cast<UINT8*>(malloc(kOffset + size));
  if (base == nullptr) return EFI_OUT_OF_RESOURCES;
  UINT8* data = base + kOffset;
  memset(data, kFreshByte, size);
  FAKE_POISON(base, kOffset);
  // The serial is the attempt number, shared with page allocations. In a repeatable run,
  // FailNth(serial) on a new pool fails the very allocation that Leaks named.
  live_[data] = Block{size, type, allocationsMade_, false};
  // The host allocator may hand out a freed address again, and a live buffer must not also be
  // listed as freed.
  freed_.erase(data);
  *buffer = data;
  return EFI_SUCCESS;
}

EFI_STATUS FakePool::Free(void* buffer) {
  const auto found = live_.find(buffer);
  if (found == live_.end()) {
    ADD_FAILURE() << "FreePool(" << buffer << "): "
                  << (buffer == nullptr         ? "a NULL buffer"
                      : freed_.contains(buffer) ? "the buffer was already freed"
                                                : "the buffer did not come from AllocatePool");
    return EFI_INVALID_PARAMETER;
  }
  const auto* bytes = static_cast<const UINT8*>(buffer);
  // Searched before the fill below destroys the contents. An empty pattern would match any buffer
  // that has bytes, hence the first test. A buffer counts once, however often the bytes occur in
  // it.
  if (!watched_.empty() &&
      std::search(bytes, bytes + found->second.size, watched_.begin(), watched_.end()) != bytes + found->second.size) {
    ++freedWithWatched_;
  }
  memset(buffer, kFreedByte, found->second.size);
  live_.erase(found);
  freed_.insert(buffer);
  // The poison is lifted before the block goes back to the host allocator, which may reuse those
  // bytes.
  FAKE_UNPOISON(BaseOf(buffer), kOffset);
  free(BaseOf(buffer));
  return EFI_SUCCESS;
}

EFI_STATUS FakePool::AllocatePages(EFI_ALLOCATE_TYPE type, EFI_MEMORY_TYPE memoryType, UINTN pages,
                                   EFI_PHYSICAL_ADDRESS* memory) {
  if (memory == nullptr || !ValidType(memoryType) || type > AllocateAddress) return EFI_INVALID_PARAMETER;
  // The upper limit also keeps pages * kPageSize from overflowing: 2^30 pages of 4096 bytes are
  // 2^42 bytes.
  if (pages == 0 || pages > (UINTN{1} << 30)) return EFI_OUT_OF_RESOURCES;
  if (InjectFailure()) return EFI_OUT_OF_RESOURCES;
  const UINTN length = pages * kPageSize;
  int flags = MAP_PRIVATE | MAP_ANONYMOUS;
  void* hint = nullptr;
  if (type == AllocateAddress) {
    if (*memory % kPageSize != 0) return EFI_NOT_FOUND;
    hint = reinterpret_cast<void*>(*memory);
    // Makes mmap fail instead of replacing a mapping already at that address. Kernels that do not
    // know the flag treat the address as a hint, so the result is compared with the request below.
    flags |= MAP_FIXED_NOREPLACE;
  } else if (type == AllocateMaxAddress && *memory <= 0xFFFFFFFFull) {
    // Below 4 GiB only the kernel's low window can promise an address.
    flags |= MAP_32BIT;
  }
  void* mapped = mmap(hint, length, PROT_READ | PROT_WRITE, flags, -1, 0);
  if (mapped == MAP_FAILED) return type == AllocateAddress ? EFI_NOT_FOUND : EFI_OUT_OF_RESOURCES;
  const auto address = reinterpret_cast<EFI_PHYSICAL_ADDRESS>(mapped);
  // The limit is the highest address the last byte may have. One page at 0x7FFFF000 ends at
  // 0x7FFFFFFF, so it fits a limit of 0x7FFFFFFF but not 0x7FFFFFFE.
  if ((type == AllocateAddress && address != *memory) ||
      (type == AllocateMaxAddress && address + length - 1 > *memory)) {
    munmap(mapped, length);
    return type == AllocateAddress ? EFI_NOT_FOUND : EFI_OUT_OF_RESOURCES;
  }
  // Fresh mmap pages are zero, which would hide a caller that forgets to initialise them.
  memset(mapped, kFreshByte, length);
  pages_[address] = PageRange{pages, memoryType};
  *memory = address;
  return EFI_SUCCESS;
}

// A range inside one allocation may be freed on its own (aligned allocations trim their
// ends this way); the rest of the allocation stays.
EFI_STATUS FakePool::FreePages(EFI_PHYSICAL_ADDRESS memory, UINTN pages) {
  // Finds the first range that starts above memory; the one before it is the only range that can
  // contain the address. At begin() there is none.
  auto it = pages_.upper_bound(memory);
  if (it == pages_.begin() || memory % kPageSize != 0 || pages == 0) {
    ADD_FAILURE() << "FreePages(" << memory << ", " << pages << ") frees nothing that was allocated";
    return EFI_NOT_FOUND;
  }
  --it;
  const EFI_PHYSICAL_ADDRESS start = it->first;
  const PageRange range = it->second;
  const UINTN first = (memory - start) / kPageSize;
  // The first test must come first: it keeps the unsigned subtraction in the second from wrapping.
  if (first >= range.pages || range.pages - first < pages) {
    ADD_FAILURE() << "FreePages(" << memory << ", " << pages << ") frees pages that were not allocated";
    return EFI_NOT_FOUND;
  }
  // The range is replaced by what remains on either side. Freeing 2 pages at 0x13000 from 8 pages
  // at 0x10000 gives first = 3 and leaves 3 pages at 0x10000 and 3 at 0x15000.
  pages_.erase(it);
  if (first > 0) pages_[start] = PageRange{first, range.type};
  if (first + pages < range.pages) {
    pages_[memory + pages * kPageSize] = PageRange{range.pages - first - pages, range.type};
  }
  munmap(reinterpret_cast<void*>(memory), pages * kPageSize);
  return EFI_SUCCESS;
}

void FakePool::Keep(const void* buffer) {
  const auto found = live_.find(buffer);
  if (found == live_.end()) {
    ADD_FAILURE() << "Keep(" << buffer << "): not a live pool buffer";
    return;
  }
  found->second.kept = true;
}

// Allocations made after this call start unkept and count as leaks again.
void FakePool::KeepAll() {
  for (auto& [buffer, block] : live_) block.kept = true;
  for (auto& [address, range] : pages_) range.kept = true;
}

// The size the caller asked for, without the 8 bytes in front. Zero means either an unknown
// address or an empty buffer.
UINTN FakePool::SizeOf(const void* buffer) const {
  const auto found = live_.find(buffer);
  return found == live_.end() ? 0 : found->second.size;
}

UINTN FakePool::LiveCount() const {
  UINTN count = 0;
  for (const auto& [buffer, block] : live_) count += block.kept ? 0 : 1;
  return count;
}

UINTN FakePool::LiveBytes() const {
  UINTN bytes = 0;
  for (const auto& [buffer, block] : live_) bytes += block.kept ? 0 : block.size;
  return bytes;
}

// Includes kept ranges, unlike LiveCount and LiveBytes, so Leaks adds up the unkept pages itself.
UINTN FakePool::LivePages() const {
  UINTN pages = 0;
  for (const auto& [address, range] : pages_) pages += range.pages;
  return pages;
}

std::string FakePool::Leaks() const {
  std::ostringstream text;
  if (LiveCount() != 0) {
    text << LiveCount() << " pool buffer(s), " << LiveBytes() << " bytes, left allocated:";
    int shown = 0;
    for (const auto& [buffer, block] : live_) {
      if (block.kept) continue;
      // Lists at most 20 buffers, in address order; the 21st becomes the ellipsis. The totals
      // above still cover them all.
      if (++shown > 20) {
        text << " ...";
        break;
      }
      text << " #" << block.serial << " (" << block.size << " bytes)";
    }
  }
  UINTN unkeptRanges = 0, unkeptPages = 0;
  for (const auto& [address, range] : pages_) {
    if (range.kept) continue;
    ++unkeptRanges;
    unkeptPages += range.pages;
  }
  if (unkeptRanges != 0) {
    if (LiveCount() != 0) text << "; ";
    text << unkeptPages << " page(s) left allocated in " << unkeptRanges << " range(s)";
  }
  return text.str();
}
