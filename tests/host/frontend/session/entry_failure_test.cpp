// Setup pages that cannot be entered (the engine's tables cannot be built) end the run with
// the error, instead of leaving the main loop on the empty page.

#include <gtest/gtest.h>

#include "engine/core/hii/hii_strings.h"
#include "tests/host/whole/whole_setup.h"

namespace {

using PackageNotify = EFI_STATUS(EFIAPI*)(UINT8, const EFI_GUID*, const EFI_HII_PACKAGE_HEADER*, EFI_HII_HANDLE, UINTN);

// The database's RegisterPackageNotify, refusing.
EFI_STATUS EFIAPI RefuseNotify(const EFI_HII_DATABASE_PROTOCOL*, UINT8, const EFI_GUID*, PackageNotify, UINTN,
                               EFI_HANDLE*) {
  return EFI_DEVICE_ERROR;
}

TEST(EntryFailureTest, TablesThatCannotBeBuiltEndTheRunWithTheError) {
  WholeSetup setup;
  ASSERT_NO_FATAL_FAILURE(setup.Start());
  ASSERT_NE(gHiiDatabase, nullptr);
  void* const registerNotify = gHiiDatabase->RegisterPackageNotify;
  gHiiDatabase->RegisterPackageNotify = reinterpret_cast<void*>(RefuseNotify);
  const EFI_STATUS status = setup.Run({WholeStep::Wait(2'000'000), WholeStep::Scan(0x17), WholeStep::Wait(2'000'000)});
  gHiiDatabase->RegisterPackageNotify = registerNotify;
  EXPECT_EQ(status, EFI_DEVICE_ERROR);
  // The loop never ran: none of the script's steps was fed.
  EXPECT_EQ(setup.Fed(), 0u);
}

}  // namespace
