#pragma once
// Pool and page memory with the firmware's habits and a test's eyes: pool buffers are 8-byte
// aligned but never 16 (so alignment code is exercised), arrive filled with junk, are
// poisoned when freed, and every buffer is accounted for. Double and foreign frees fail the
// test. Allocations can be made to fail, the Nth from now or all of them.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/uefi/system_table.h"

class FakePool {
 public:
  static constexpr UINT8 kFreshByte = 0xA5;
  static constexpr UINT8 kFreedByte = 0xDE;
  static constexpr UINTN kPageSize = 4096;
  // The RAM the memory map reports.
  static constexpr UINT64 kMachineBytes = 1ull << 30;

  FakePool();
  ~FakePool();
  FakePool(const FakePool&) = delete;
  FakePool& operator=(const FakePool&) = delete;

  void Install(EFI_BOOT_SERVICES& services);

  EFI_STATUS Allocate(EFI_MEMORY_TYPE type, UINTN size, void** buffer);
  EFI_STATUS Free(void* buffer);
  EFI_STATUS AllocatePages(EFI_ALLOCATE_TYPE type, EFI_MEMORY_TYPE memoryType, UINTN pages,
                           EFI_PHYSICAL_ADDRESS* memory);
  EFI_STATUS FreePages(EFI_PHYSICAL_ADDRESS memory, UINTN pages);
  EFI_STATUS GetMemoryMap(UINTN* size, EFI_MEMORY_DESCRIPTOR* map, UINTN* key, UINTN* descriptorSize,
                          UINT32* version) const;

  // Failure injection, shared by pool and page allocations. `FailNth(1)` fails the next one.
  void FailNth(UINTN n) { failCountdown_ = n; }
  void FailAll(bool fail = true) { failAll_ = fail; }
  UINTN InjectedFailures() const { return injectedFailures_; }
  UINTN AllocationsMade() const { return allocationsMade_; }

  // Accounting. A buffer that the firmware legitimately keeps (a table it was handed, a
  // string it stores) is marked so that the end-of-test check passes over it.
  void Keep(const void* buffer);
  // Marks every buffer and page range live now as kept: what a resident driver holds when the
  // test ends.
  void KeepAll();
  bool IsLive(const void* buffer) const { return live_.contains(buffer); }
  // Drops the record of freed addresses, which only tells a double free from a foreign one
  // (both still fail): a measure of what the product holds takes it out of the host heap.
  void ForgetFreed() { freed_.clear(); }
  UINTN SizeOf(const void* buffer) const;
  UINTN LiveCount() const;
  UINTN LiveBytes() const;
  UINTN LivePages() const;
  // A description of every unkept live buffer and page range; empty when nothing leaked.
  std::string Leaks() const;

  // From now on, counts the pool buffers that still hold these bytes when they are freed: a
  // secret must be wiped before its buffer goes back.
  void WatchFreedFor(std::vector<UINT8> bytes) {
    watched_ = std::move(bytes);
    freedWithWatched_ = 0;
  }
  UINTN FreedWithWatched() const { return freedWithWatched_; }

  static FakePool& Active();

 private:
  struct Block {
    UINTN size;
    EFI_MEMORY_TYPE type;
    UINTN serial;
    bool kept;
  };
  struct PageRange {
    UINTN pages;
    EFI_MEMORY_TYPE type;
    bool kept = false;
  };

  bool InjectFailure();

  std::map<const void*, Block> live_;
  std::set<const void*> freed_;
  std::map<EFI_PHYSICAL_ADDRESS, PageRange> pages_;
  UINTN failCountdown_ = 0;
  bool failAll_ = false;
  UINTN injectedFailures_ = 0;
  UINTN allocationsMade_ = 0;
  std::vector<UINT8> watched_;
  UINTN freedWithWatched_ = 0;
  FakePool* previous_;
};
