// Pool accounting and failure injection: every leak report and out-of-memory test rests
// on these.

#include <gtest/gtest-spi.h>

#include "platform/runtime/services.h"
#include "tests/fake/firmware_test.h"

namespace {

using PoolTest = FirmwareTest;

TEST_F(PoolTest, BuffersAreEightButNeverSixteenAlignedAndArriveDirty) {
  void* buffers[4] = {};
  for (void*& buffer : buffers) {
    ASSERT_EQ(gBS->AllocatePool(EfiBootServicesData, 24, &buffer), EFI_SUCCESS);
    // UEFI promises 8-byte alignment and no more. An address that is 8 modulo 16 exposes code that
    // counts on 16.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer) % 16, 8u);
    // The fill makes a read before the first write show up, where zeroed memory would hide it.
    EXPECT_EQ(static_cast<UINT8*>(buffer)[0], FakePool::kFreshByte);
  }
  EXPECT_EQ(firmware_.Pool().LiveCount(), 4u);
  // Four buffers of 24 bytes make 96: the sizes asked for are counted, without any overhead.
  EXPECT_EQ(firmware_.Pool().LiveBytes(), 96u);
  for (void* buffer : buffers) ASSERT_EQ(gBS->FreePool(buffer), EFI_SUCCESS);
  EXPECT_EQ(firmware_.Pool().LiveCount(), 0u);
}

TEST_F(PoolTest, DoubleAndForeignFreesFailTheTest) {
  void* buffer = nullptr;
  ASSERT_EQ(gBS->AllocatePool(EfiBootServicesData, 8, &buffer), EFI_SUCCESS);
  ASSERT_EQ(gBS->FreePool(buffer), EFI_SUCCESS);
  // The outer macro passes only if exactly one failure with this text is raised inside. The inner
  // check of the status therefore has to hold, and the failure caught is the one the pool reports
  // itself.
  EXPECT_NONFATAL_FAILURE(EXPECT_EQ(gBS->FreePool(buffer), EFI_INVALID_PARAMETER), "already freed");
  int local = 0;
  EXPECT_NONFATAL_FAILURE(EXPECT_EQ(gBS->FreePool(&local), EFI_INVALID_PARAMETER), "did not come from AllocatePool");
}

TEST_F(PoolTest, InjectedFailuresHitExactlyTheAllocationAsked) {
  void* buffers[3] = {};
  // The count starts at this call, so the second allocation from here fails and the third succeeds
  // again.
  firmware_.Pool().FailNth(2);
  EXPECT_EQ(gBS->AllocatePool(EfiBootServicesData, 8, &buffers[0]), EFI_SUCCESS);
  EXPECT_EQ(gBS->AllocatePool(EfiBootServicesData, 8, &buffers[1]), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(gBS->AllocatePool(EfiBootServicesData, 8, &buffers[2]), EFI_SUCCESS);
  EXPECT_EQ(firmware_.Pool().InjectedFailures(), 1u);

  // This mode covers pages as well as pool buffers and lasts until it is switched off.
  firmware_.Pool().FailAll();
  EFI_PHYSICAL_ADDRESS pages = 0;
  EXPECT_EQ(gBS->AllocatePages(AllocateAnyPages, EfiBootServicesData, 1, &pages), EFI_OUT_OF_RESOURCES);
  firmware_.Pool().FailAll(false);
  // buffers[1] was never allocated, so only the other two are freed.
  ASSERT_EQ(gBS->FreePool(buffers[0]), EFI_SUCCESS);
  ASSERT_EQ(gBS->FreePool(buffers[2]), EFI_SUCCESS);
}

TEST_F(PoolTest, PagesCanBeTrimmedAndMustBeFreedWhereAllocated) {
  EFI_PHYSICAL_ADDRESS base = 0;
  ASSERT_EQ(gBS->AllocatePages(AllocateAnyPages, EfiBootServicesData, 4, &base), EFI_SUCCESS);
  EXPECT_EQ(base % FakePool::kPageSize, 0u);
  // Trimming both ends, as aligned allocations do, leaves the middle usable.
  ASSERT_EQ(gBS->FreePages(base, 1), EFI_SUCCESS);
  // Pages 0 and 3 of the four are gone now, which leaves pages 1 and 2 live.
  ASSERT_EQ(gBS->FreePages(base + 3 * FakePool::kPageSize, 1), EFI_SUCCESS);
  reinterpret_cast<UINT8*>(base + FakePool::kPageSize)[0] = 1;
  EXPECT_EQ(firmware_.Pool().LivePages(), 2u);
  // The first page was already given back, so freeing it again fails the test as well as returning
  // an error.
  EXPECT_NONFATAL_FAILURE(EXPECT_EQ(gBS->FreePages(base, 1), EFI_NOT_FOUND), "frees");
  ASSERT_EQ(gBS->FreePages(base + FakePool::kPageSize, 2), EFI_SUCCESS);

  // On entry this is the highest address the allocation may reach; on return it is the base, so
  // the check below looks at the last byte of the second page.
  EFI_PHYSICAL_ADDRESS below4g = 0xFFFFFFFF;
  ASSERT_EQ(gBS->AllocatePages(AllocateMaxAddress, EfiBootServicesData, 2, &below4g), EFI_SUCCESS);
  EXPECT_LT(below4g + 2 * FakePool::kPageSize - 1, 0x100000000ull);
  ASSERT_EQ(gBS->FreePages(below4g, 2), EFI_SUCCESS);
}

// A plain TEST, because the fixture would keep its own firmware alive and gBS could not be null at
// the end.
TEST(PoolAccounting, TheEndOfATestReportsWhatLeakedButNotWhatIsKept) {
  // The firmware lives inside the statement so that its destructor, which reports leaks, runs
  // while the macro is still collecting failures. The kept buffer of 1000 bytes must be missing
  // from both numbers.
  EXPECT_NONFATAL_FAILURE(
      {
        FakeFirmware firmware;
        void* leaked = nullptr;
        void* kept = nullptr;
        IgnoreStatus(gBS->AllocatePool(EfiBootServicesData, 40, &leaked));
        IgnoreStatus(gBS->AllocatePool(EfiBootServicesData, 1000, &kept));
        firmware.Pool().Keep(kept);
      },
      "1 pool buffer(s), 40 bytes");
  EXPECT_NONFATAL_FAILURE(
      {
        FakeFirmware firmware;
        EFI_PHYSICAL_ADDRESS pages = 0;
        IgnoreStatus(gBS->AllocatePages(AllocateAnyPages, EfiBootServicesData, 3, &pages));
      },
      "3 page(s)");
  // Nothing allocated, nothing reported; and the globals are put back.
  { FakeFirmware firmware; }
  EXPECT_EQ(gBS, nullptr);
}

}  // namespace
