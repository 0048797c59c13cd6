// A USB stick pulled while a file moves: the update's read and the profile's write stop
// midway with the drive's error, and nothing half-read or half-written counts as done.

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/util/memory.h"
#include "frontend/files/file_access.h"
#include "frontend/files/volume_list.h"
#include "platform/base/owners.h"
#include "platform/runtime/services.h"
#include "tests/fake/file_volume.h"
#include "tests/fake/firmware_test.h"
#include "update/profile/profile_file.h"

namespace {

constexpr UINT64 kMib = 1 << 20;

class StickPullTest : public FirmwareTest {
 protected:
  StickPullTest() {
    stick_.folders.insert(u"\\EFI");
    stick_.files[u"\\EFI\\x.CAP"] = std::vector<UINT8>(4096, 0x5A);
    EXPECT_EQ(RefreshVolumeList(), EFI_SUCCESS);
  }
  ~StickPullTest() override { FreeVolumeList(); }
  FakeFileVolume stick_{FakeFileVolume::Bus::Usb, kMib};
};

TEST_F(StickPullTest, AReadCutShortGivesNoImage) {
  for (UINT64 pulledAfter : {UINT64{0}, UINT64{1}, UINT64{2048}, UINT64{4095}}) {
    stick_.pulledAfterBytes = stick_.BytesMoved() + pulledAfter;
    FileOwner file(OpenVolumeFile(gVolumeList, u"fs0:\\EFI\\x.CAP", EFI_FILE_MODE_READ));
    ASSERT_TRUE(file);
    UINT8* data = nullptr;
    UINTN size = 0;
    EXPECT_EQ(ReadWholeFile(file.Get(), &data, &size, 0), 0u) << "pulled after " << pulledAfter;
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 0u);
  }
}

TEST_F(StickPullTest, AWriteCutShortIsAFailedSave) {
  const std::vector<UINT8> profile(3000, 0x33);
  for (UINT64 pulledAfter : {UINT64{0}, UINT64{1}, UINT64{2999}}) {
    stick_.pulledAfterBytes = stick_.BytesMoved() + pulledAfter;
    auto* volume = HandleProtocol<EFI_SIMPLE_FILE_SYSTEM_PROTOCOL>(stick_.Handle());
    ASSERT_NE(volume, nullptr);
    EFI_FILE_PROTOCOL* opened = nullptr;
    ASSERT_EQ(volume->OpenVolume(volume, &opened), EFI_SUCCESS);
    FileOwner root(opened);
    EXPECT_EQ(WriteWholeProfileFile(root.Get(), u"\\P.CMO", profile.data(), profile.size()), ProfileWrite::Failed)
        << "pulled after " << pulledAfter;
  }
}

}  // namespace
