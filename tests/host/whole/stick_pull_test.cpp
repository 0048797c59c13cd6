// A USB stick pulled while a file moves: the update's read and the profile's write stop
// midway with the drive's error, and nothing half-read or half-written counts as done. Through
// the update utility's screens, a stick pulled while a folder is listed, before the chosen file
// opens or while it is read ends in "Reading failed!", and the utility still answers.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/post/post_variables.h"
#include "engine/core/util/memory.h"
#include "frontend/files/file_access.h"
#include "frontend/files/volume_list.h"
#include "platform/base/owners.h"
#include "platform/runtime/services.h"
#include "string_ids.h"
#include "tests/fake/file_volume.h"
#include "tests/fake/firmware_test.h"
#include "tests/host/whole/whole_checks.h"
#include "tests/host/whole/whole_setup.h"
#include "update/profile/profile_file.h"
#include "update/ui/flash_utility.h"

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

namespace {

constexpr UINT16 kScanDown = 0x02;
constexpr UINT16 kScanEsc = 0x17;

// When the stick goes on the way to flashing its capsule.
enum class PulledWhen { FolderListed, FileListShown, BeforeTheFileOpens, WhileTheFileIsRead };
struct PullCase {
  const char* name;
  PulledWhen when;
  bool told;  // "Reading failed!" is shown
};
const PullCase kPullCases[] = {
    {"WhileTheFolderIsListed", PulledWhen::FolderListed, true},
    {"WhileTheFileListIsShown", PulledWhen::FileListShown, true},
    // While "read it?" is asked: a file that will not open is passed over without a word, as
    // the utility passes over any file it cannot open.
    {"BeforeTheFileOpens", PulledWhen::BeforeTheFileOpens, false},
    {"WhileTheFileIsRead", PulledWhen::WhileTheFileIsRead, true},
};

// The stick gone from the machine: its file system leaves the handle, and what the utility
// still holds of it fails as a drive without media does.
void RemoveStick(FakeFirmware& firmware, FakeFileVolume& stick) {
  stick.openVolumeFails = true;
  stick.pulledAfterBytes = stick.BytesMoved();
  FakeHandles& handles = firmware.Handles();
  const EFI_GUID guid = EFI_SIMPLE_FILE_SYSTEM_PROTOCOL::kGuid;
  const auto fileSystem = handles.InterfaceOf(stick.Handle(), guid);
  ASSERT_TRUE(fileSystem.has_value());
  ASSERT_EQ(handles.UninstallProtocol(stick.Handle(), &guid, *fileSystem), EFI_SUCCESS);
}

bool AnyLineStarts(const FakeFirmware& firmware, const std::string& start) {
  for (const std::string& line : const_cast<FakeFirmware&>(firmware).StatusCodes().DebugLines()) {
    if (line.rfind(start, 0) == 0) return true;
  }
  return false;
}

class StickPulledInTheUtilityTest : public ::testing::TestWithParam<PullCase> {};

TEST_P(StickPulledInTheUtilityTest, ReadingFailedAndTheUtilityStillAnswers) {
  const PulledWhen when = GetParam().when;
  WholeSetup setup;
  FakeFileVolume stick(FakeFileVolume::Bus::Usb, 1 << 20);
  stick.folders.insert(u"\\EFI");
  stick.files[u"\\EFI\\x.CAP"] = std::vector<UINT8>(4096, 0x5A);
  // The utility opens at once, on the way to its storage page.
  ASSERT_NO_FATAL_FAILURE(
      setup.Start([&] { setup.Firmware().Variables().Write(kEnterUpdateName, kEnterUpdateGuid, 3, {1}); }));
  const auto pullIf = [&](PulledWhen at) {
    return WholeStep::Call([&, at] {
      if (when != at) return;
      if (at == PulledWhen::WhileTheFileIsRead) {
        stick.pulledAfterBytes = stick.BytesMoved() + 2048;
      } else {
        RemoveStick(setup.Firmware(), stick);
      }
    });
  };
  const auto enter = [] { return WholeStep::Key(u'\r'); };
  // The update method, the storage way, the drive; the folder, the file and "read it?"; the
  // message's OK where there is one, and ESC, which asks whether to leave the utility.
  std::vector<WholeStep> script = {enter(),
                                   enter(),
                                   enter(),
                                   pullIf(PulledWhen::FolderListed),
                                   enter(),
                                   WholeStep::Scan(kScanDown),
                                   pullIf(PulledWhen::FileListShown),
                                   enter(),
                                   pullIf(PulledWhen::BeforeTheFileOpens),
                                   pullIf(PulledWhen::WhileTheFileIsRead),
                                   enter()};
  if (GetParam().told) script.push_back(enter());
  script.push_back(WholeStep::Scan(kScanEsc));
  EXPECT_EQ(setup.Run(std::move(script)), EFI_SUCCESS);
  const std::vector<std::string> messages = MessagesShown(setup.Firmware());
  const auto shown = [&](EFI_STRING_ID text) {
    const std::string ids = std::to_string(Str::UpdateMessageTitle) + "/" + std::to_string(text);
    return std::find(messages.begin(), messages.end(), ids) != messages.end();
  };
  EXPECT_EQ(shown(Str::UpdateReadFailed), GetParam().told);
  EXPECT_FALSE(AnyLineStarts(setup.Firmware(), "update: fs0:")) << "a file counted as read";
  EXPECT_FALSE(AnyLineStarts(setup.Firmware(), "update: asking to write")) << "an image was offered for writing";
  EXPECT_TRUE(shown(Str::UpdateLeaveQuestion)) << "the utility did not answer ESC after the stick went";
}

INSTANTIATE_TEST_SUITE_P(Each, StickPulledInTheUtilityTest, ::testing::ValuesIn(kPullCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
namespace {

constexpr UINT16 kScanRight = 0x03;
constexpr UINT16 kScanF7 = 0x11;

// When the stick goes on the way to loading a profile from it.
enum class ProfilePulled { FileListShown, BeforeTheFileOpens, WhileTheFileIsRead };
struct ProfilePullCase {
  const char* name;
  ProfilePulled when;
  bool told;  // "O.C. Profile failed to read the profile." is shown
};
const ProfilePullCase kProfilePullCases[] = {
    {"WhileTheFileListIsShown", ProfilePulled::FileListShown, true},
    // While "load it?" is asked: a profile that will not open is passed over without a word.
    {"BeforeTheFileOpens", ProfilePulled::BeforeTheFileOpens, false},
    {"WhileTheFileIsRead", ProfilePulled::WhileTheFileIsRead, true},
};

// Advanced mode, the Tool tab, "Settings Profile": the dialog lists the stick's root, and the
// debug lines start again there.
std::vector<WholeStep> ToTheProfileDialog(FakeFirmware& firmware) {
  std::vector<WholeStep> script = {WholeStep::Scan(kScanF7)};
  for (int i = 0; i < 5; ++i) script.push_back(WholeStep::Scan(kScanRight));
  script.insert(script.end(), {WholeStep::Scan(kScanDown), WholeStep::Scan(kScanDown), WholeStep::Key(u'\r'),
                               WholeStep::Call([&firmware] {
                                 ASSERT_TRUE(AnyLineStarts(firmware, "profile: dialog shown"));
                                 firmware.StatusCodes().Clear();
                               })});
  return script;
}

// The messages shown whose title is `title`, by their text ids.
bool ShownTitled(const FakeFirmware& firmware, EFI_STRING_ID title, std::optional<EFI_STRING_ID> text = {}) {
  const std::string prefix = std::to_string(title) + "/" + (text ? std::to_string(*text) : "");
  for (const std::string& message : MessagesShown(firmware)) {
    if (text ? message == prefix : message.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

class StickPulledInTheProfileDialogTest : public ::testing::TestWithParam<ProfilePullCase> {};

TEST_P(StickPulledInTheProfileDialogTest, NothingLoadsAndTheDialogStillAnswers) {
  const ProfilePullCase& pull = GetParam();
  WholeSetup setup;
  FakeFileVolume stick(FakeFileVolume::Bus::Usb, 1 << 20);
  stick.files[u"\\P.CMO"] = std::vector<UINT8>(3000, 0x33);
  ASSERT_NO_FATAL_FAILURE(setup.Start());
  const auto pullIf = [&](ProfilePulled at) {
    return WholeStep::Call([&, at] {
      if (pull.when != at) return;
      if (at == ProfilePulled::WhileTheFileIsRead) {
        stick.pulledAfterBytes = stick.BytesMoved() + 1000;
      } else {
        RemoveStick(setup.Firmware(), stick);
      }
    });
  };
  const auto enter = [] { return WholeStep::Key(u'\r'); };
  // Advanced mode, the Tool tab, "Settings Profile"; the dialog lists the stick's root.
  std::vector<WholeStep> script = {WholeStep::Scan(kScanF7)};
  for (int i = 0; i < 5; ++i) script.push_back(WholeStep::Scan(kScanRight));
  script.insert(script.end(), {WholeStep::Scan(kScanDown), WholeStep::Scan(kScanDown), enter(), WholeStep::Call([&] {
                                 ASSERT_TRUE(AnyLineStarts(setup.Firmware(), "profile: dialog shown"));
                                 setup.Firmware().StatusCodes().Clear();
                               })});
  // The profile, "load it?", the message's OK where there is one, and ESC, which asks whether
  // to leave the dialog.
  script.insert(script.end(), {pullIf(ProfilePulled::FileListShown), enter(), pullIf(ProfilePulled::BeforeTheFileOpens),
                               pullIf(ProfilePulled::WhileTheFileIsRead)});
  if (pull.when != ProfilePulled::FileListShown) script.push_back(enter());
  if (pull.told) script.push_back(enter());
  // The dialog runs until it is left: its question answered yes.
  script.push_back(WholeStep::Scan(kScanEsc));
  script.push_back(enter());
  EXPECT_EQ(setup.Run(std::move(script)), EFI_SUCCESS);

  const FakeFirmware& firmware = setup.Firmware();
  EXPECT_EQ(ShownTitled(firmware, Str::ProfileTitle, Str::ProfileReadFailed), pull.told);
  EXPECT_FALSE(ShownTitled(firmware, Str::ProfileTitle, Str::ProfileLoaded)) << "a profile counted as loaded";
  for (const std::string& line : setup.Firmware().StatusCodes().DebugLines())
    EXPECT_EQ(line.find("settings variables read again"), std::string::npos) << "a half-read profile was loaded";
  EXPECT_TRUE(ShownTitled(firmware, Str::ProfileExitQuestion)) << "the dialog did not answer ESC after the stick went";
}

INSTANTIATE_TEST_SUITE_P(Each, StickPulledInTheProfileDialogTest, ::testing::ValuesIn(kProfilePullCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Without a stick the dialog does not open: the user is told why, and the driver that asked
// for it hears EFI_LOAD_ERROR.
TEST(NoStickForTheProfileDialogTest, TheUserIsToldAndTheCallerHearsALoadError) {
  WholeSetup setup;
  ASSERT_NO_FATAL_FAILURE(setup.Start());
  std::vector<WholeStep> script = {WholeStep::Scan(kScanF7)};
  for (int i = 0; i < 5; ++i) script.push_back(WholeStep::Scan(kScanRight));
  script.insert(script.end(),
                {WholeStep::Scan(kScanDown), WholeStep::Scan(kScanDown), WholeStep::Key(u'\r'), WholeStep::Key(u'\r')});
  EXPECT_EQ(setup.Run(std::move(script)), EFI_SUCCESS);
  const FakeFirmware& firmware = setup.Firmware();
  EXPECT_TRUE(ShownTitled(firmware, Str::ProfileNoUsbTitle, Str::ProfileNoUsbText));
  EXPECT_FALSE(AnyLineStarts(firmware, "profile: dialog shown"));
  EXPECT_TRUE(AnyLineStarts(firmware, "board: profile dialog ended, status 0x8000000000000001"));
}

}  // namespace

namespace {

constexpr UINT16 kScanF2 = 0x0C;

// When the stick goes while a profile is saved to it by F2.
enum class SavePulled { Never, BeforeTheFileIsCreated, WhileTheFileIsWritten };
struct SavePullCase {
  const char* name;
  SavePulled when;
};
const SavePullCase kSavePullCases[] = {
    {"Never", SavePulled::Never},
    {"BeforeTheFileIsCreated", SavePulled::BeforeTheFileIsCreated},
    {"WhileTheFileIsWritten", SavePulled::WhileTheFileIsWritten},
};

class StickPulledDuringAProfileSaveTest : public ::testing::TestWithParam<SavePullCase> {};

TEST_P(StickPulledDuringAProfileSaveTest, OnlyAWholeWriteIsToldAsSaved) {
  const SavePulled when = GetParam().when;
  WholeSetup setup;
  FakeFileVolume stick(FakeFileVolume::Bus::Usb, 1 << 20);
  ASSERT_NO_FATAL_FAILURE(setup.Start());
  const auto enter = [] { return WholeStep::Key(u'\r'); };
  std::vector<WholeStep> script = ToTheProfileDialog(setup.Firmware());
  // F2 and a name; the stick goes as the name is confirmed; the message's OK; ESC and yes.
  script.insert(script.end(), {WholeStep::Scan(kScanF2), WholeStep::Key(u'a'), WholeStep::Call([&] {
                                 if (when == SavePulled::WhileTheFileIsWritten) {
                                   stick.pulledAfterBytes = stick.BytesMoved() + 100;
                                 } else if (when == SavePulled::BeforeTheFileIsCreated) {
                                   RemoveStick(setup.Firmware(), stick);
                                 }
                               }),
                               enter(), enter(), WholeStep::Scan(kScanEsc), enter()});
  EXPECT_EQ(setup.Run(std::move(script)), EFI_SUCCESS);
  const FakeFirmware& firmware = setup.Firmware();
  const bool saved = ShownTitled(firmware, Str::ProfileSavedTitle);
  const bool full = stick.files.contains(u"\\a.CMO") && stick.files.at(u"\\a.CMO").size() > 100;
  if (when == SavePulled::Never) {
    EXPECT_TRUE(saved && full) << "a save with the stick in place did not succeed";
  } else {
    EXPECT_FALSE(saved) << "a save cut short was told as saved";
    EXPECT_TRUE(ShownTitled(firmware, Str::ProfileTitle)) << "no word that the save failed";
  }
  EXPECT_TRUE(ShownTitled(firmware, Str::ProfileExitQuestion)) << "the dialog did not answer ESC";
}

INSTANTIATE_TEST_SUITE_P(Each, StickPulledDuringAProfileSaveTest, ::testing::ValuesIn(kSavePullCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
