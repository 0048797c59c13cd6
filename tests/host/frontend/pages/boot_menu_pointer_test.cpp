// A boot from the boot menu popup hands the pointer to the booted image and takes it back
// when setup shows again.

#include <gtest/gtest.h>

#include <vector>

#include "tests/host/frontend/pages/whole_script.h"

namespace {

using namespace whole_script;

FakePointerDevice* gPointerSeen = nullptr;
std::vector<bool> gSuspendedAtStart;

// No image loads here: the boot's attempt to load one is where the pointer is looked at.
EFI_STATUS EFIAPI LoadSeeingThePointer(BOOLEAN policy, EFI_HANDLE parent, EFI_DEVICE_PATH_PROTOCOL* path, void* source,
                                       UINTN size, EFI_HANDLE* image) {
  gSuspendedAtStart.push_back(gPointerSeen->Suspended());
  return boot_test::FakeImages::Load(policy, parent, path, source, size, image);
}

using BootMenuPointerTest = WholeSetupWithBootOptions;

TEST_F(BootMenuPointerTest, TheBootRunsWithThePointerSuspended) {
  gPointerSeen = &setup_.Pointer();
  gBS->LoadImage = LoadSeeingThePointer;
  std::vector<WholeStep> script = {WholeStep::Wait(kSettle)};
  Key(script, 0, kScanF8);
  Key(script, kEnter, 0);
  bool suspendedAfter = true;
  script.push_back(WholeStep::Call([&] { suspendedAfter = setup_.Pointer().Suspended(); }));
  ASSERT_EQ(setup_.Run(script), EFI_SUCCESS);
  EXPECT_EQ(gSuspendedAtStart, std::vector<bool>{true});
  EXPECT_FALSE(suspendedAfter);
  gPointerSeen = nullptr;
}

}  // namespace
