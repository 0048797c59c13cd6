// The driver entry: its own strings are registered from the image's package list, and a file
// without setup data ends the entry with the search's failure, nothing installed and the
// console reset.

#include "engine/core/entry/entry.h"
#include "engine/core/post/bgrt.h"
#include "engine/core/post/post_flow.h"
#include "engine/core/post/post_screen.h"
#include "engine/core/post/post_services.h"
#include "engine/core/post/screen_buffer.h"

#include <gtest/gtest.h>
#include <string.h>

#include "engine/core/hii/hii_strings.h"
#include "engine/core/setup/setup_data.h"
#include "engine/core/util/events.h"
#include "engine/core/util/memory.h"
#include "engine/core/values/value_cache.h"
#include "engine/forms/browser/form_browser.h"
#include "engine/forms/tables/tables.h"
#include "engine/forms/textbrowser/browser.h"
#include "platform/runtime/services.h"
#include "string_ids.h"
#include "tests/fake/firmware_test.h"
#include "tests/fake/string_package.h"

namespace {

// Runs the driver's entry point against a fake firmware and checks what it leaves behind on
// success and on failure at different stages. SetUp installs the string package list on the image,
// which has to be there before the entry runs. Tests that need the entry to get further add a
// setup data section to the image's file, and the failure tests replace one boot service around
// the call. The engine keeps its state in globals, so TearDown releases and clears them before the
// next test gets a new firmware.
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
    // Comes first, while the tables still point to live setup data and the fake boot services
    // still exist.
    IgnoreStatus(ReleaseSetupResources(EFI_SUCCESS));
    CloseConsoleNotifications();
    FreeScreenBuffers();
    FreeLoadedValues();
    gEngineProtocolHandle = nullptr;
    // The tables point into the setup data, which go with the test.
    gSetupPageList = gSetupVariableList = gSetupPageIdList = gSpecialGuidList = nullptr;
    gSetupControlArea = nullptr;
    gPageBase = nullptr;
    gFirstPageIdRecord = nullptr;
    gTableBounds = {};
    // Runs after the table pointers were cleared, so what is remembered no longer refers to this
    // test's setup data.
    RememberSetupTables();
    ResetTablesToSetupData();
    // gSetupData points just past the section's GUID, while the pool block starts at the GUID.
    // FreePool needs the start of the block, 16 bytes earlier.
    if (gSetupData != nullptr) IgnoreStatus(gBS->FreePool(const_cast<UINT8*>(gSetupData) - sizeof(EFI_GUID)));
    gSetupData = nullptr;
    gEngineHiiHandle = nullptr;
    gCurrentLanguage[0] = 0;
    // Located in this test's firmware, which goes with the test.
    gHiiConfigRouting = nullptr;
    gHiiDatabase = nullptr;
    gHiiString = nullptr;
    gHiiFont = nullptr;
    gStatusCodeProtocol = nullptr;
  }
};

TEST_F(EntryTest, RegistersItsStringsAndFindsItsSetupData) {
  // The smallest setup data these tests use: the 16-byte GUID that identifies the section, then 68
  // zero bytes, 84 in all.
  std::vector<UINT8> section(sizeof(EFI_GUID) + 68, 0);
  memcpy(section.data(), &SETUP_DATA_SECTION_GUID, sizeof(EFI_GUID));
  firmware_.Volume().AddSection(kFakeImageFileGuid, EFI_SECTION_FREEFORM_SUBTYPE_GUID, section);

  EXPECT_EQ(SetupEngineEntryPoint(firmware_.ImageHandle(), &firmware_.SystemTable()), EFI_SUCCESS);
  EXPECT_NE(gEngineHiiHandle, nullptr);
  const auto lines = firmware_.StatusCodes().DebugLines();
  // The line must be equal as a whole, newline included. It shows that a string from the package
  // list was registered and could be read again.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "setup: strings registered, \"Enabled\" reads back\n"), lines.end());
}

TEST_F(EntryTest, AfterTheEntryOnlyOurFormBrowserIsInstalled) {
  std::vector<UINT8> section(sizeof(EFI_GUID) + 68, 0);
  memcpy(section.data(), &SETUP_DATA_SECTION_GUID, sizeof(EFI_GUID));
  firmware_.Volume().AddSection(kFakeImageFileGuid, EFI_SECTION_FREEFORM_SUBTYPE_GUID, section);
  // A browser that was there before the entry, on a handle of its own. Only one handle may carry
  // the protocol afterwards, so this one has to be gone.
  EFI_FORM_BROWSER2_PROTOCOL other = {};
  EFI_HANDLE otherHandle = nullptr;
  ASSERT_EQ(firmware_.Handles().InstallProtocol(&otherHandle, &EFI_FORM_BROWSER2_PROTOCOL::kGuid, &other), EFI_SUCCESS);

  ASSERT_EQ(SetupEngineEntryPoint(firmware_.ImageHandle(), &firmware_.SystemTable()), EFI_SUCCESS);
  const auto handles = firmware_.Handles().HandlesWith(EFI_FORM_BROWSER2_PROTOCOL::kGuid);
  ASSERT_EQ(handles.size(), 1u);
  EXPECT_EQ(firmware_.Handles().InterfaceOf(handles[0], EFI_FORM_BROWSER2_PROTOCOL::kGuid), &gFormBrowser2);
  // Outside a driver callback the browser serves no variable.
  UINTN size = 0;
  EXPECT_EQ(gFormBrowser2.BrowserCallback(&gFormBrowser2, &size, nullptr, TRUE, nullptr, nullptr), EFI_UNSUPPORTED);
  // Takes the protocol off again before the firmware goes away. The null ends the variable
  // argument list.
  IgnoreStatus(gBS->UninstallMultipleProtocolInterfaces(handles[0], &EFI_FORM_BROWSER2_PROTOCOL::kGuid, &gFormBrowser2,
                                                        nullptr));
}

// Takes the place of the boot service, so its signature and calling convention must be the same.
EFI_STATUS EFIAPI RefuseNotify(const EFI_GUID*, EFI_EVENT, void**) { return EFI_OUT_OF_RESOURCES; }

TEST_F(EntryTest, WhenTheConsolesCannotBeWatchedNoProtocolStaysBehind) {
  std::vector<UINT8> section(sizeof(EFI_GUID) + 68, 0);
  memcpy(section.data(), &SETUP_DATA_SECTION_GUID, sizeof(EFI_GUID));
  firmware_.Volume().AddSection(kFakeImageFileGuid, EFI_SECTION_FREEFORM_SUBTYPE_GUID, section);
  EFI_BOOT_SERVICES* services = firmware_.SystemTable().BootServices;
  const auto registerNotify = services->RegisterProtocolNotify;
  services->RegisterProtocolNotify = RefuseNotify;
  // An EXPECT and not an ASSERT, so that a mismatch does not return before the real service is put
  // back.
  EXPECT_EQ(SetupEngineEntryPoint(firmware_.ImageHandle(), &firmware_.SystemTable()), EFI_OUT_OF_RESOURCES);
  services->RegisterProtocolNotify = registerNotify;
  for (const EFI_GUID& protocol :
       {POST_SERVICES_PROTOCOL::kGuid, EFI_FORM_BROWSER2_PROTOCOL::kGuid, BOOT_LOGO_STATUS_PROTOCOL::kGuid}) {
    EXPECT_TRUE(firmware_.Handles().HandlesWith(protocol).empty());
  }
}

// Refuses the text screen's buffers only; every other allocation goes through.
decltype(EFI_BOOT_SERVICES::AllocatePool) gRealAllocatePool = nullptr;
// Recognizes the buffers by their exact size alone. gRealAllocatePool must be set before this is
// hooked in, because all other requests go through it.
EFI_STATUS EFIAPI RefuseScreenBuffers(EFI_MEMORY_TYPE type, UINTN size, void** buffer) {
  if (size == sizeof(SCREEN_BUFFER)) return EFI_OUT_OF_RESOURCES;
  return gRealAllocatePool(type, size, buffer);
}

TEST_F(EntryTest, WithoutScreenBuffersTheEntryReleasesWhatItBuilt) {
  std::vector<UINT8> section(sizeof(EFI_GUID) + 68, 0);
  memcpy(section.data(), &SETUP_DATA_SECTION_GUID, sizeof(EFI_GUID));
  firmware_.Volume().AddSection(kFakeImageFileGuid, EFI_SECTION_FREEFORM_SUBTYPE_GUID, section);
  IgnoreStatus(firmware_.ConOut().Output(u"left over"));
  EFI_BOOT_SERVICES* services = firmware_.SystemTable().BootServices;
  gRealAllocatePool = services->AllocatePool;
  services->AllocatePool = RefuseScreenBuffers;
  // The status is kept and checked only after the real allocator is back, so that the checks and
  // TearDown run with normal memory services.
  const EFI_STATUS status = SetupEngineEntryPoint(firmware_.ImageHandle(), &firmware_.SystemTable());
  services->AllocatePool = gRealAllocatePool;

  EXPECT_EQ(status, EFI_OUT_OF_RESOURCES);
  // The entry had got past its setup data when memory was refused, so the current values must be
  // released too.
  EXPECT_EQ(gCurrentValues.Entries, nullptr);
  EXPECT_EQ(firmware_.ConOut().ScreenText().find("left over"), std::string::npos);
  for (const EFI_GUID& protocol :
       {POST_SERVICES_PROTOCOL::kGuid, EFI_FORM_BROWSER2_PROTOCOL::kGuid, BOOT_LOGO_STATUS_PROTOCOL::kGuid}) {
    EXPECT_TRUE(firmware_.Handles().HandlesWith(protocol).empty());
  }
}

TEST_F(EntryTest, WithoutSetupDataTheEntryFailsAndResetsTheConsole) {
  // Text put on the screen beforehand makes the reset visible: if it can still be found, the
  // console was not cleared.
  IgnoreStatus(firmware_.ConOut().Output(u"left over"));
  EXPECT_EQ(SetupEngineEntryPoint(firmware_.ImageHandle(), &firmware_.SystemTable()), EFI_NOT_FOUND);
  EXPECT_EQ(firmware_.ConOut().ScreenText().find("left over"), std::string::npos);
}

TEST_F(EntryTest, ReleaseReturnsTheStatusItWasGiven) {
  // Nothing was built here, so the release must also cope with empty state, twice in a row.
  EXPECT_EQ(ReleaseSetupResources(EFI_SUCCESS), EFI_SUCCESS);
  EXPECT_EQ(ReleaseSetupResources(EFI_ABORTED), EFI_ABORTED);
}

TEST_F(EntryTest, ReleaseEndsTheTextBrowserUnlessAnOuterFlowStillRunsIt) {
  gApplication = CreateObject<APPLICATION>();
  ASSERT_NE(gApplication, nullptr);
  // Kept to compare addresses and to read Exit while the object lives. The second release ends it,
  // and the pointer is not followed after that.
  APPLICATION* running = gApplication;
  running->Exit = 1;
  // At depth 3 an outer flow still needs the browser, so it survives and only its Exit flag goes
  // back to 0. At depth 2 the release destroys it.
  gPostFlowDepth = 3;
  EXPECT_EQ(ReleaseSetupResources(EFI_SUCCESS), EFI_SUCCESS);
  EXPECT_EQ(gApplication, running);
  EXPECT_EQ(running->Exit, 0);

  gPostFlowDepth = 2;
  EXPECT_EQ(ReleaseSetupResources(EFI_SUCCESS), EFI_SUCCESS);
  EXPECT_EQ(gApplication, nullptr);
  // TearDown does not reset the depth and calls the release once more, so it has to be put back
  // here.
  gPostFlowDepth = 0;
}

}  // namespace
