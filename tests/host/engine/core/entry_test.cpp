// The driver entry: its own strings are registered from the image's package list, and a file
// without setup data ends the entry with the search's failure, nothing installed and the
// console reset.

#include "engine/core/entry/entry.h"

#include <gtest/gtest.h>
#include <string.h>

#include "engine/core/hii/hii_strings.h"
#include "engine/core/setup/setup_data.h"
#include "platform/runtime/services.h"
#include "string_ids.h"
#include "tests/fake/firmware_test.h"
#include "tests/fake/string_package.h"

namespace {

class EntryTest : public FirmwareTest {
 protected:
  void SetUp() override {
    StringPackage english;
    english.language = "en-US";
    english.languageName = 1;
    english.strings = {{1, u"English"}, {Str::Enabled, u"Enabled"}};
    const EFI_GUID guid = {0xD8206969, 0xF2E3, 0x42C7, {0xA7, 0xAF, 0xE3, 0x9E, 0xE8, 0xE2, 0x2B, 0xCB}};
    ASSERT_EQ(firmware_.Image().InstallPackageList(WritePackageList(guid, {WriteStringPackage(english)})), EFI_SUCCESS);
  }
  void TearDown() override {
    if (gSetupData != nullptr) IgnoreStatus(gBS->FreePool(const_cast<UINT8*>(gSetupData) - sizeof(EFI_GUID)));
    gSetupData = nullptr;
    gEngineHiiHandle = nullptr;
    gCurrentLanguage[0] = 0;
    gHiiConfigRouting = nullptr;
  }
};

TEST_F(EntryTest, RegistersItsStringsAndFindsItsSetupData) {
  std::vector<UINT8> section(sizeof(EFI_GUID) + 68, 0);
  memcpy(section.data(), &SETUP_DATA_SECTION_GUID, sizeof(EFI_GUID));
  firmware_.Volume().AddSection(kFakeImageFileGuid, EFI_SECTION_FREEFORM_SUBTYPE_GUID, section);

  EXPECT_EQ(SetupEngineEntryPoint(firmware_.ImageHandle(), &firmware_.SystemTable()), EFI_SUCCESS);
  EXPECT_NE(gEngineHiiHandle, nullptr);
  const auto lines = firmware_.StatusCodes().DebugLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "setup: strings registered, \"Enabled\" reads back\n"), lines.end());
}

TEST_F(EntryTest, WithoutSetupDataTheEntryFailsAndResetsTheConsole) {
  IgnoreStatus(firmware_.ConOut().Output(u"left over"));
  EXPECT_EQ(SetupEngineEntryPoint(firmware_.ImageHandle(), &firmware_.SystemTable()), EFI_NOT_FOUND);
  EXPECT_EQ(firmware_.ConOut().ScreenText().find("left over"), std::string::npos);
}

TEST_F(EntryTest, ReleaseReturnsTheStatusItWasGiven) {
  EXPECT_EQ(ReleaseSetupResources(EFI_SUCCESS), EFI_SUCCESS);
  EXPECT_EQ(ReleaseSetupResources(EFI_ABORTED), EFI_ABORTED);
}

}  // namespace
