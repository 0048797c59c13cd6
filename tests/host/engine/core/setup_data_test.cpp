// The setup data are found by their GUID among the freeform sections of our own file.

#include "engine/core/setup/setup_data.h"

#include <gtest/gtest.h>
#include <string.h>

#include <vector>

#include "platform/runtime/services.h"
#include "tests/fake/firmware_test.h"

namespace {

std::vector<UINT8> Tagged(const EFI_GUID& guid, std::vector<UINT8> payload) {
  std::vector<UINT8> bytes(sizeof(EFI_GUID));
  memcpy(bytes.data(), &guid, sizeof(guid));
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  return bytes;
}

class SetupDataTest : public FirmwareTest {
 protected:
  void TearDown() override {
    // The setup data live for the driver's life; the test gives them back.
    void* buffer = const_cast<UINT8*>(gSetupData) - (gSetupData != nullptr ? sizeof(EFI_GUID) : 0);
    if (gSetupData != nullptr) IgnoreStatus(gBS->FreePool(buffer));
    gSetupData = nullptr;
    gSetupDataSize = 0;
  }
};

TEST_F(SetupDataTest, TheTaggedSectionIsFoundAfterAnotherFreeformSection) {
  const EFI_GUID own = kFakeImageFileGuid;
  const EFI_GUID other = {9, 9, 9, {9, 9, 9, 9, 9, 9, 9, 9}};
  firmware_.Volume().AddSection(own, EFI_SECTION_FREEFORM_SUBTYPE_GUID, Tagged(other, {1, 2, 3}));
  firmware_.Volume().AddSection(own, EFI_SECTION_FREEFORM_SUBTYPE_GUID, Tagged(SETUP_DATA_SECTION_GUID, {7, 8}));
  ASSERT_EQ(FindSetupData(firmware_.ImageHandle()), EFI_SUCCESS);
  ASSERT_EQ(gSetupDataSize, 2u);
  EXPECT_EQ(gSetupData[0], 7);
}

TEST_F(SetupDataTest, AFileWithoutTheSectionFailsWithTheReadsStatus) {
  EXPECT_EQ(FindSetupData(firmware_.ImageHandle()), EFI_NOT_FOUND);
  EXPECT_EQ(gSetupData, nullptr);
}

}  // namespace
