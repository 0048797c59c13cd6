// Owners give back what they hold on every path: their destructors, resets and moves.

#include "platform/base/owners.h"

#include <gtest/gtest.h>

#include "tests/fake/firmware_test.h"

namespace {

using OwnersTest = FirmwareTest;

TEST_F(OwnersTest, PoolPtrFreesOnResetAndDestructionButNotAfterRelease) {
  void* released = nullptr;
  {
    PoolPtr<UINT8> first;
    ASSERT_EQ(gBS->AllocatePool(EfiBootServicesData, 16, reinterpret_cast<void**>(first.Out())), EFI_SUCCESS);
    PoolPtr<UINT8> second(std::move(first));
    EXPECT_FALSE(first);
    EXPECT_EQ(firmware_.Pool().LiveCount(), 1u);
    // Out() frees what was held before the service fills it again.
    ASSERT_EQ(gBS->AllocatePool(EfiBootServicesData, 16, reinterpret_cast<void**>(second.Out())), EFI_SUCCESS);
    EXPECT_EQ(firmware_.Pool().LiveCount(), 1u);
    PoolPtr<UINT8> third;
    ASSERT_EQ(gBS->AllocatePool(EfiBootServicesData, 16, reinterpret_cast<void**>(third.Out())), EFI_SUCCESS);
    second = std::move(third);
    EXPECT_EQ(firmware_.Pool().LiveCount(), 1u);
    PoolPtr<UINT8> fourth;
    ASSERT_EQ(gBS->AllocatePool(EfiBootServicesData, 16, reinterpret_cast<void**>(fourth.Out())), EFI_SUCCESS);
    released = fourth.Release();
  }
  EXPECT_EQ(firmware_.Pool().LiveCount(), 1u);
  EXPECT_TRUE(firmware_.Pool().IsLive(released));
  ASSERT_EQ(gBS->FreePool(released), EFI_SUCCESS);
}

TEST_F(OwnersTest, EventOwnerClosesItsEvent) {
  const size_t before = firmware_.Events().OpenCount();
  EFI_EVENT kept = nullptr;
  {
    EventOwner owner;
    ASSERT_EQ(gBS->CreateEvent(0, 0, nullptr, nullptr, owner.Out()), EFI_SUCCESS);
    EventOwner moved(std::move(owner));
    ASSERT_EQ(gBS->CreateEvent(0, 0, nullptr, nullptr, owner.Out()), EFI_SUCCESS);
    kept = owner.Get();
    moved = std::move(owner);  // closes the first event
    EXPECT_EQ(firmware_.Events().OpenCount(), before + 1);
  }
  EXPECT_EQ(firmware_.Events().OpenCount(), before);
  EXPECT_FALSE(firmware_.Events().IsOpen(kept));
}

// A file whose Close counts, standing in for a file system's.
struct CountingFile {
  EFI_FILE_PROTOCOL protocol{};
  int closes = 0;
  static EFI_STATUS EFIAPI Close(EFI_FILE_PROTOCOL* self) {
    ++reinterpret_cast<CountingFile*>(self)->closes;
    return EFI_SUCCESS;
  }
  CountingFile() { protocol.Close = Close; }
};

TEST(FileOwner, ClosesOnceWhateverPathItTakes) {
  CountingFile a, b;
  {
    FileOwner owner(&a.protocol);
    FileOwner other(std::move(owner));
    *owner.Out() = &b.protocol;
    other = std::move(owner);  // closes a, now holds b
    EXPECT_EQ(a.closes, 1);
    EXPECT_EQ(b.closes, 0);
  }
  EXPECT_EQ(a.closes, 1);
  EXPECT_EQ(b.closes, 1);
}

}  // namespace
