// The logo screen's hook handlers over a fake screen and volume, the POST state protocol and
// the password variable's installed bits.

#include "engine/core/post/post_hooks.h"

#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "engine/core/hii/hii_strings.h"
#include "engine/core/post/bgrt.h"
#include "engine/core/post/post_flow.h"
#include "engine/core/post/post_graphics.h"
#include "engine/core/post/post_screen.h"
#include "engine/core/post/post_services.h"
#include "engine/core/util/events.h"
#include "engine/core/values/value_cache.h"
#include "engine/forms/security/access.h"
#include "platform/runtime/services.h"
#include "platform/uefi/firmware_volume.h"
#include "string_ids.h"
#include "tests/fake/string_package.h"
#include "tests/host/engine/core/post/fake_screen.h"
#include "tests/host/engine/core/post/recording_acpi.h"
#include "tests/host/engine/forms/forms_fixture.h"

namespace {

constexpr EFI_GUID kEngineStringsGuid = {0x5EC0, 9, 9, {3, 4, 5, 6, 7, 8, 9, 10}};
constexpr EFI_GUID kSetupGuid = {0xEC87D643, 0xEBA4, 0x4BB5, {0xA1, 0xE5, 0x3F, 0x3E, 0x36, 0xB2, 0x0D, 0xA9}};

class PostHooksTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    StringPackage strings;
    strings.language = "en-US";
    strings.languageName = 1;
    strings.strings = {{1, u"English"}, {Str::PressKeyForSetup, u"Please press DEL or F2 to enter UEFI BIOS setting"}};
    const auto list = WritePackageList(kEngineStringsGuid, {WriteStringPackage(strings)});
    auto* database = firmware_.HiiDatabase().Protocol();
    ASSERT_EQ(database->NewPackageList(database, reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER*>(list.data()),
                                       nullptr, &gEngineHiiHandle),
              EFI_SUCCESS);
    acpi_.protocol.InstallAcpiTable = RecordingAcpi::Install;
    acpi_.protocol.UninstallAcpiTable = RecordingAcpi::Uninstall;
    ASSERT_EQ(gBS->InstallProtocolInterface(&acpiHandle_, &EFI_ACPI_TABLE_PROTOCOL::kGuid, EFI_NATIVE_INTERFACE,
                                            &acpi_.protocol),
              EFI_SUCCESS);
    gQuietBoot = 1;
  }
  void TearDown() override {
    RemoveBgrtTable();
    IgnoreStatus(gBS->UninstallProtocolInterface(acpiHandle_, &EFI_ACPI_TABLE_PROTOCOL::kGuid, &acpi_.protocol));
    FreeGlyphWidthCache();
    gEngineHiiHandle = nullptr;
    gQuietBoot = 0;
    gNativeLogoMode = 1;
    gImageCapture = 0;
    gDrawnBounds = {};
    gEnterSetup = 0;
    gBootFlow = 0;
    gSystemAccessLevel = 0;
    FormsTest::TearDown();
  }
  void StoreLogo(const std::vector<UINT8>& picture) {
    firmware_.Volume().AddFile(kLogoFile);
    firmware_.Volume().AddSection(kLogoFile, EFI_SECTION_RAW, picture);
  }
  void StoreLogoMode(UINT8 mode) {
    std::vector<UINT8> bytes(kLogoSetupSize, 0);
    bytes[kLogoModeOffset] = mode;
    firmware_.Variables().Write(kLogoSetupName, kLogoSetupGuid, 7, bytes);
  }
  void StoreSetupPrompt(UINT8 on) {
    std::vector<UINT8> setup(457, 0);
    setup[449] = on;
    firmware_.Variables().Write(u"Setup", kSetupGuid, 7, setup);
  }

  RecordingAcpi acpi_;
  EFI_HANDLE acpiHandle_ = nullptr;
};

TEST_F(PostHooksTest, TheLogoIsCentredAboveTheMiddleWithThePromptBelowAndNoTable) {
  FakeScreen screen({{1024, 768}});
  screen.Install();
  StoreLogo(GradientBmp(300, 200, 0x40));
  StoreLogoMode(1);
  StoreSetupPrompt(1);
  screen.Fill({0x11, 0x22, 0x33, 0});  // what the platform left: cleared first
  DrawPostLogoScreen();
  EXPECT_EQ(gNativeLogoMode, 0);
  EXPECT_EQ(screen.At(362, 193).Blue, 0x40);
  EXPECT_EQ(screen.At(361, 193).Blue, 0);
  EXPECT_EQ(screen.At(661, 392).Red, 299 & 0xFF);
  // The prompt: one line of 19 pixels, 60 above the bottom.
  bool prompt = false;
  for (UINT32 x = 0; x < 1024; ++x) prompt = prompt || screen.At(x, 768 - 60 - 10).Red == 0x98;
  EXPECT_TRUE(prompt);
  for (UINT32 x = 0; x < 1024; ++x) ASSERT_EQ(screen.At(x, 768 - 60 - 19 - 1).Red, 0) << x;
  // Only the native-resolution logo is handed to the OS.
  EXPECT_TRUE(acpi_.installed.empty());
  EXPECT_EQ(gLogoResolutionWidth, 1024u);
}

TEST_F(PostHooksTest, ALogoThatCannotBeDrawnStillLeavesThePromptButNoTable) {
  FakeScreen screen({{1024, 768}});
  screen.Install();
  std::vector<UINT8> compressed = GradientBmp(300, 200);
  compressed[30] = 1;  // run-length compressed: refused by the decoder
  StoreLogo(compressed);
  StoreLogoMode(2);
  StoreSetupPrompt(1);
  DrawPostLogoScreen();
  bool prompt = false;
  for (UINT32 x = 0; x < 1024; ++x) prompt = prompt || screen.At(x, 768 - 60 - 10).Red == 0x98;
  EXPECT_TRUE(prompt);
  EXPECT_TRUE(acpi_.installed.empty());
}

TEST_F(PostHooksTest, TheNativeLogoIsScaledAndCapturedForTheBootGraphicsTable) {
  FakeScreen screen({{800, 600}, {1024, 768}});
  screen.Install();
  StoreLogo(GradientBmp(300, 200));
  StoreLogoMode(2);
  StoreSetupPrompt(0);
  DrawPostLogoScreen();
  // Without an EDID the screen goes to 1024 x 768; the logo fills 40 % of its width.
  EXPECT_EQ(screen.CurrentMode(), 1u);
  ASSERT_EQ(acpi_.installed.size(), 1u);
  BGRT_TABLE table;
  memcpy(&table, acpi_.installed[0].data(), sizeof(table));
  EXPECT_EQ(table.ImageOffsetX, (1024u - 409) / 2);
  EXPECT_EQ(table.ImageOffsetY, 768u * 382 / 1000 - 273 / 2);
  const auto* bmp = reinterpret_cast<const UINT8*>(static_cast<UINTN>(table.ImageAddress));
  UINT32 width = 0, height = 0;
  memcpy(&width, bmp + 18, 4);
  memcpy(&height, bmp + 22, 4);
  EXPECT_EQ(memcmp(bmp, "BM", 2), 0);
  EXPECT_EQ(width, 409u);
  EXPECT_EQ(height, 273u);  // 200 x 1024 x 4 / 10 / 300
  // No prompt when the platform's switch is off.
  for (UINT32 x = 0; x < 1024; ++x) ASSERT_EQ(screen.At(x, 768 - 70).Red, 0) << x;
}

TEST_F(PostHooksTest, AVeryLargeScreenGetsItsOwnLogoAndNoPrompt) {
  FakeScreen screen({{3840, 2160}});
  screen.Install();
  StoreLogoMode(1);
  StoreSetupPrompt(1);
  firmware_.Volume().AddFile(kLargeScreenLogo);
  firmware_.Volume().AddSection(kLargeScreenLogo, EFI_SECTION_RAW, GradientBmp(64, 32));
  DrawPostLogoScreen();
  EXPECT_EQ(screen.LitBounds()[0], 3840u) << "no logo file, and no prompt on this screen";
  DrawLargeScreenLogo();
  EXPECT_EQ(screen.LitBounds(), (std::vector<UINT32>{1888, 2128, 1952, 2160}));
}

TEST_F(PostHooksTest, ThePostStateTellsWhetherAnythingWasAsked) {
  InstallPostStateProtocol();
  auto* state = LocateProtocol<POST_STATE_PROTOCOL>();
  ASSERT_NE(state, nullptr);
  UINT8 setup = 9;
  UINT32 flow = 9;
  EXPECT_EQ(state->QueryPostBootState(&setup, &flow), EFI_NOT_READY);
  EXPECT_EQ(setup, 0);
  EXPECT_EQ(flow, 0u);
  gBootFlow = 6;
  EXPECT_EQ(state->QueryPostBootState(&setup, &flow), EFI_SUCCESS);
  EXPECT_EQ(flow, 6u);
}

TEST_F(PostHooksTest, InstalledPasswordsComeFromTheWholeVariableOnly) {
  for (UINT32 slot = 0; slot < slot::kPasswords; ++slot)
    AddVariable(u"V" + std::u16string(1, u'0' + slot), slot + 1, {0});
  struct Case {
    size_t size;
    int userByte, adminByte;  // -1: left zero
    UINT32 expected;
  } cases[] = {{80, 3, 50, 0}, {81, -1, -1, 0}, {81, 39, -1, 1}, {81, -1, 40, 2}, {81, 0, 79, 3}};
  AddVariable(u"QONFYKSetup", 9, std::vector<UINT8>(81, 0));
  JoinTables();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << " bytes, " << c.userByte << ", " << c.adminByte);
    std::vector<UINT8> bytes(c.size, 0);
    if (c.userByte >= 0) bytes[c.userByte] = 0x41;
    if (c.adminByte >= 0) bytes[c.adminByte] = 0x42;
    firmware_.Variables().Write(u"QONFYKSetup", kFormsTestGuid, 7, bytes);
    ReloadVariable(slot::kPasswords);
    EXPECT_EQ(GetInstalledPasswords(), c.expected);
  }
}

TEST_F(PostHooksTest, OnlyAnInstalledPasswordIsAskedForAndALoneUserPasswordGrantsSetup) {
  for (UINT32 slot = 0; slot < slot::kPasswords; ++slot)
    AddVariable(u"V" + std::u16string(1, u'0' + slot), slot + 1, {0});
  AddVariable(u"QONFYKSetup", 9, std::vector<UINT8>(81, 0));
  JoinTables();
  const auto store = [this](bool user, bool admin) {
    std::vector<UINT8> bytes(81, 0);
    if (user) bytes[0] = 0x41;
    if (admin) bytes[40] = 0x42;
    firmware_.Variables().Write(u"QONFYKSetup", kFormsTestGuid, 7, bytes);
    ReloadVariable(slot::kPasswords);
  };
  // The administrator's password alone: nothing at power-on.
  store(false, true);
  EXPECT_FALSE(CheckUserPasswordAtPost());
  EXPECT_EQ(gSystemAccessLevel, 0u);
  // No administrator password: setup is entered with its full level, without a prompt.
  store(true, false);
  CheckPasswordOnSetupEntry();
  EXPECT_EQ(gSystemAccessLevel, 2u);
  // A level granted already (the prompt at power-on passed) is not asked for again.
  store(true, true);
  EXPECT_FALSE(CheckPasswordAtPost());
  CheckPasswordOnSetupEntry();
  EXPECT_EQ(gSystemAccessLevel, 2u);
  // A platform that checked the user password itself is believed.
  gSystemAccessLevel = 0;
  USER_PASSWORD_PROTOCOL platform = {};
  platform.PlatformChecked = 1;
  gUserPasswordProtocol = &platform;
  EXPECT_FALSE(CheckUserPasswordAtPost());
  EXPECT_EQ(gSystemAccessLevel, 0u);
  gUserPasswordProtocol = nullptr;
  IgnoreStatus(gRT->SetVariable(u"SystemAccess", &kSystemAccessGuid, 0, 0, nullptr));
}

// A platform's prompt that covers the whole screen while it asks, and lets the user in.
struct CoveringPrompt {
  static inline int prompts = 0;
  static UINT32 EFIAPI Prompt(UINTN, UINTN*, UINTN) {
    ++prompts;
    EFI_GRAPHICS_OUTPUT_BLT_PIXEL white = {0xFF, 0xFF, 0xFF, 0};
    IgnoreStatus(gGop->Blt(gGop, &white, EfiBltVideoFill, 0, 0, 0, 0, 1024, 768, 0));
    return kAccessUser;
  }
  static EFI_STATUS EFIAPI SetData(UINT32, UINT8, void*, void*) { return EFI_SUCCESS; }
  static EFI_STATUS EFIAPI Start(EFI_HANDLE, EFI_SYSTEM_TABLE*) { return EFI_SUCCESS; }
};

// The screen under the power-on password prompt comes back as it was; a check that asks
// nothing leaves it alone.
TEST_F(PostHooksTest, ThePowerOnPromptGivesTheScreenBack) {
  for (UINT32 slot = 0; slot < slot::kPasswords; ++slot)
    AddVariable(u"V" + std::u16string(1, u'0' + slot), slot + 1, {0});
  AddVariable(u"QONFYKSetup", 9, std::vector<UINT8>(81, 0));
  JoinTables();
  FakeScreen screen({{1024, 768}});
  screen.Install();
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL logo = {0x40, 0x50, 0x60, 0};
  ASSERT_EQ(gGop->Blt(gGop, &logo, EfiBltVideoFill, 0, 0, 300, 200, 400, 300, 0), EFI_SUCCESS);
  POST_UI_OVERRIDE_PROTOCOL ui = {};
  ui.SetData = CoveringPrompt::SetData;
  ui.Start = CoveringPrompt::Start;
  ui.PromptPassword = CoveringPrompt::Prompt;
  EFI_HANDLE handle = nullptr;
  ASSERT_EQ(gBS->InstallProtocolInterface(&handle, &POST_UI_OVERRIDE_PROTOCOL::kGuid, EFI_NATIVE_INTERFACE, &ui),
            EFI_SUCCESS);
  CoveringPrompt::prompts = 0;
  for (const bool user : {true, false}) {
    SCOPED_TRACE(user ? "user password" : "none");
    std::vector<UINT8> passwords(81, 0);
    if (user) passwords[0] = 0x41;
    firmware_.Variables().Write(u"QONFYKSetup", kFormsTestGuid, 7, passwords);
    ReloadVariable(slot::kPasswords);
    gSystemAccessLevel = 0;
    gPostPasswordChecked = FALSE;
    CheckPostPasswordAndPollKeys();
    CloseEventAndClear(&gPostHotKeyTimer);
    EXPECT_EQ(CoveringPrompt::prompts, 1);
    EXPECT_EQ(screen.LitBounds(), (std::vector<UINT32>{300, 200, 700, 500}));
    EXPECT_EQ(screen.At(300, 200).Green, 0x50);
  }
  IgnoreStatus(gBS->UninstallProtocolInterface(handle, &POST_UI_OVERRIDE_PROTOCOL::kGuid, &ui));
  gUiOverride = nullptr;
  IgnoreStatus(gRT->SetVariable(u"SystemAccess", &kSystemAccessGuid, 0, 0, nullptr));
}

TEST_F(PostHooksTest, EncodingMakesACopyAndLeavesTheTypedTextAlone) {
  CHAR16 empty[] = u"";
  EXPECT_EQ(EncodePassword(empty, 0), empty);
  CHAR16 typed[] = u"abc";
  CHAR16* encoded = EncodePassword(typed, 3 * sizeof(CHAR16));
  ASSERT_NE(encoded, nullptr);
  ASSERT_NE(encoded, typed);
  EXPECT_EQ(std::u16string(typed), u"abc");
  EXPECT_NE(std::u16string(encoded, 3), u"abc") << "the encoding hook ran over the copy";
  EXPECT_EQ(encoded[3], 0);
  IgnoreStatus(FreePoolAndClear(&encoded));
}

TEST_F(PostHooksTest, APasswordQuestionIsSetWhenItsFieldStartsWithACharacter) {
  AddVariable(u"Passwords", 1, std::vector<UINT8>(64, 0));
  JoinTables();
  // A password question at offset 10 of at most 4 characters: header, question header, sizes.
  std::vector<UINT8> ifr = {0x08, 17, 1, 0, 2, 0, 1, 0, 1, 0, 10, 0, 0, 1, 0, 4, 0};
  CONTROL_RECORD control = {};
  control.VariableSlot = 0;
  control.Opcode = reinterpret_cast<UINTN>(ifr.data());
  EXPECT_FALSE(IsPasswordControlSet(&control));
  // Only the question's own field counts: a character just past it does not.
  const CHAR16 after = u'x';
  ASSERT_EQ(WriteCachedValueSilently(0, 10 + 10, sizeof(after), &after), EFI_SUCCESS);
  EXPECT_FALSE(IsPasswordControlSet(&control));
  const CHAR16 first = u'P';
  ASSERT_EQ(WriteCachedValueSilently(0, 10, sizeof(first), &first), EFI_SUCCESS);
  EXPECT_TRUE(IsPasswordControlSet(&control));
}

TEST_F(PostHooksTest, StartPageFiltersMoveThePlatformsPagesByFormSetAndFormId) {
  const EFI_GUID mainFormSet = {0x7B59104A, 0xC00D, 0x4158, {0x87, 0xFF, 0xF0, 0x4D, 0x63, 0x96, 0xA9, 0x15}};
  const EFI_GUID otherFormSet = {0x11111111, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
  const PAGE_ID_RECORD main = {mainFormSet, 0, 0}, other = {otherFormSet, 0, 0};
  ASSERT_EQ(AppendPageIdRecord(&main), EFI_SUCCESS);
  ASSERT_EQ(AppendPageIdRecord(&other), EFI_SUCCESS);
  struct Case {
    UINT16 formId;
    UINT16 pageIdIndex;
    UINT16 parentAfter;
    UINT32 flagsAfter;
  } cases[] = {
      {10003, 0, 0, PAGE_FLAG_DEFAULT_PARENT},  // to the top level
      {10001, 0, 7, PAGE_FLAG_NOT_A_TAB},       // no tab, no default parent
      {10003, 1, 7, PAGE_FLAG_DEFAULT_PARENT},  // another form set: untouched
      {10002, 0, 7, PAGE_FLAG_DEFAULT_PARENT},  // another form: untouched
  };
  const UINT32 first = PageCount();
  for (const Case& c : cases) {
    PAGE_RECORD page = {};
    page.FormId = c.formId;
    page.PageIdIndex = c.pageIdIndex;
    page.PageNumber = static_cast<UINT16>(PageCount());
    page.ParentPage = 7;
    page.Flags = PAGE_FLAG_DEFAULT_PARENT;
    ASSERT_EQ(AppendPageRecord(&page, sizeof(page)), EFI_SUCCESS);
  }
  SelectSetupStartPage();
  for (UINT32 i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(PageAt(first + i)->ParentPage, cases[i].parentAfter);
    EXPECT_EQ(PageAt(first + i)->Flags, cases[i].flagsAfter);
  }
}

}  // namespace
