// What the internet update asks the server for, how it compares versions, and what the
// utility's internet button says about the connection.

#include "update/ui/internet_update.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "build_settings.h"
#include "engine/core/hii/hii_strings.h"
#include "engine/core/hii/languages.h"
#include "engine/core/util/memory.h"
#include "platform/base/owners.h"
#include "platform/protocols/flash_update.h"
#include "platform/runtime/services.h"
#include "string_ids.h"
#include "tests/fake/firmware_test.h"
#include "tests/fake/string_package.h"
#include "update/ui/flash_utility.h"
#include "update/ui/page_text.h"

namespace {

// The folder brings its own slash at both ends and goes between the fixed prefix and the model;
// the second model shows that more than the first space becomes a hyphen.
TEST(InternetUpdate, TheIndexPathNamesTheFolderAndTheModelWithHyphens) {
  CHAR8 path[128];
  ASSERT_TRUE(BuildIndexPath("/AM4/private/", "QX570 Aurora", path, sizeof(path)));
  EXPECT_EQ(std::string(path), "/pub/PEXU/mb/idx/AM4/private/QX570-Aurora.idx");
  ASSERT_TRUE(BuildIndexPath("/Z2/", "MORVA Q110 K", path, sizeof(path)));
  EXPECT_EQ(std::string(path), "/pub/PEXU/mb/idx/Z2/MORVA-Q110-K.idx");
  // A path that does not fit is refused, not cut.
  EXPECT_FALSE(BuildIndexPath("/Z2/", "MORVA Q110 K", path, 30));
  // This path would take 16 + 4 + 80 + 4 = 104 characters and so fit the 128 bytes. The refusal
  // expected here must come from a limit other than the size of the buffer.
  EXPECT_FALSE(BuildIndexPath("/Z2/", std::string(80, 'M').c_str(), path, sizeof(path)));
}

TEST(InternetUpdate, TheFactoryFlagChoosesTheServerAsWellAsTheFolder) {
  struct Case {
    std::optional<UINT8> flag;
    std::string host;
    std::string folder;
  };
  const std::string upload = kUpdateServer;
  const std::string download = kUpdateDownloadServer;
  // If both settings named the same host, the host comparisons below would pass whichever server
  // was chosen.
  ASSERT_NE(upload, download);
  // Only a missing flag and the value 1 lead to the upload server and the private folder; 2 stands
  // in for other values and is treated like 0.
  for (const Case& c : {Case{std::nullopt, upload, "/AM4/private/"}, Case{1, upload, "/AM4/private/"},
                        Case{0, download, "/Z2/"}, Case{2, download, "/Z2/"}}) {
    const UPDATE_SERVER server = ChooseUpdateServer(c.flag);
    const std::string what = c.flag ? std::to_string(*c.flag) : "missing";
    EXPECT_EQ(std::string(server.host), c.host) << what;
    EXPECT_EQ(std::string(server.folder), c.folder) << what;
  }
}

TEST(InternetUpdate, VersionsReadAsOneDecimalNumber) {
  struct Case {
    const CHAR8* major;
    const CHAR8* minor;
    UINT32 number;
  };
  // The digits of both parts are joined before they are read: "40" and "08" give 4008, not 48. A
  // character that is no digit gives 0, and so does 9999999999, which does not fit 32 bits. A null
  // part adds no digits, which leaves "08" = 8.
  for (const Case& c : {Case{"40", "08", 4008}, Case{"41", "00", 4100}, Case{"1", "00", 100}, Case{"4x", "00", 0},
                        Case{"99999", "99999", 0}, Case{nullptr, "08", 8}}) {
    // Streaming a null character pointer is undefined, so the case without a major part prints a
    // word instead.
    EXPECT_EQ(VersionNumber(c.major, c.minor), c.number) << (c.major ? c.major : "(none)") << " " << c.minor;
  }
}

class RunningFirmwareTest : public FirmwareTest {};

// An index is compared with a known version even when no flash driver is resident: a missing
// driver must not make every index look newer. The profile dialog, too, names the build then.
TEST_F(RunningFirmwareTest, ComesFromTheResidentDriverOrElseFromTheBuild) {
  // Without its dot the build's version has the joined form VersionNumber returns, as "41.07"
  // would become 4107.
  std::string digits = kFirmwareVersion;
  digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
  EXPECT_EQ(RunningFirmwareVersion(), static_cast<UINT32>(std::stoul(digits)));
  // Zero is also what an unreadable version gives, so the build's own version must not come out as
  // zero.
  EXPECT_NE(RunningFirmwareVersion(), 0u);
  // The utility shows nothing of a firmware no driver describes; the profile dialog shows the build.
  EXPECT_FALSE(RunningFirmware(FirmwareSource::ResidentDriver));
  const auto built = RunningFirmware(FirmwareSource::ResidentOrBuild);
  ASSERT_TRUE(built);
  EXPECT_EQ(std::string(built->model), kBoardModel);
  EXPECT_EQ(std::string(built->versionMajor) + "." + built->versionMinor, kFirmwareVersion);
  EXPECT_EQ(std::string(built->date), kFirmwareDate);

  // Value initialization leaves the model and the other texts null, which the check for an empty
  // model further down relies on.
  FLASH_UPDATE_INFO info{};
  info.versionMajor = "41";
  info.versionMinor = "07";
  FLASH_UPDATE_PROTOCOL flash{1, &info, nullptr, nullptr};
  EFI_HANDLE handle = nullptr;
  // A null handle makes the firmware create a new one, which the uninstall below needs.
  ASSERT_EQ(gBS->InstallProtocolInterface(&handle, const_cast<EFI_GUID*>(&FLASH_UPDATE_PROTOCOL::kGuid),
                                          EFI_NATIVE_INTERFACE, &flash),
            EFI_SUCCESS);
  // The same call answered with the build's version above, so the driver is looked up at each call
  // and a result from before its arrival is not kept.
  EXPECT_EQ(RunningFirmwareVersion(), 4107u);
  const auto resident = RunningFirmware(FirmwareSource::ResidentDriver);
  ASSERT_TRUE(resident);
  // Texts the driver leaves out read as empty.
  EXPECT_EQ(std::string(resident->model), "");
  EXPECT_EQ(std::string(resident->versionMajor), "41");
  // The protocol and its info live on this test's stack; left installed, they would be dangling
  // pointers in the handle database.
  ASSERT_EQ(gBS->UninstallProtocolInterface(handle, const_cast<EFI_GUID*>(&FLASH_UPDATE_PROTOCOL::kGuid), &flash),
            EFI_SUCCESS);
}

class InternetButtonTest : public FirmwareTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(LocateHiiProtocols(), EFI_SUCCESS);
    language_ = {const_cast<CHAR8*>("en-US"), nullptr, nullptr, 0};
    gLanguageList = &language_;
    gLanguageCount = 1;
    StringPackage strings;
    strings.language = "en-US";
    strings.languageName = 1;
    // The button starts with the offline text, so a later "Online" can only come from the call
    // under test.
    strings.strings = {{1, u"English"},
                       {Str::UpdateInternetButton, u"Internet (Offline)"},
                       {Str::UpdateInternetOnline, u"Internet (Online)"},
                       {Str::UpdateInternetOffline, u"Internet (Offline)"}};
    const auto list = WritePackageList(kStringsGuid, {WriteStringPackage(strings)});
    // Registering the package list sets the global engine handle, through which the button's text
    // is looked up.
    auto* database = firmware_.HiiDatabase().Protocol();
    ASSERT_EQ(database->NewPackageList(database, reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER*>(list.data()),
                                       nullptr, &gEngineHiiHandle),
              EFI_SUCCESS);
  }
  // The language list points into this fixture, so the globals must not outlive it.
  void TearDown() override {
    gEngineHiiHandle = nullptr;
    gLanguageList = nullptr;
    gLanguageCount = 0;
  }

  // Reads the string from the database anew at each call and frees the returned copy through
  // PoolPtr. A string that is missing reads "(none)", which cannot be confused with an empty text.
  std::u16string Button() {
    PoolPtr<CHAR16> text(GetLocalizedString(EngineStringsHandle(), Str::UpdateInternetButton, nullptr));
    return text ? std::u16string(text.Get()) : u"(none)";
  }

  static constexpr EFI_GUID kStringsGuid = {0x5A5A5A5A, 0x1234, 0x4321, {9, 9, 9, 9, 9, 9, 9, 9}};
  LANGUAGE_ENTRY language_{};
};

// The button follows the connection both ways, not only when the utility opens.
TEST_F(InternetButtonTest, ReadsOnlineOnceConnectedAndOfflineAgainAfterwards) {
  ShowInternetState(true);
  EXPECT_EQ(Button(), u"Internet (Online)");
  // Only after the online step does this prove anything: on a fresh button the offline text would
  // be there without any work.
  ShowInternetState(false);
  EXPECT_EQ(Button(), u"Internet (Offline)");
}

}  // namespace
