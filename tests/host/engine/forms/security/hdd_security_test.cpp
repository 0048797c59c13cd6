// The drives' passwords over the board's simulated lockable drives.

#include "engine/forms/security/hdd_security.h"

#include <gmock/gmock.h>

#include "engine/forms/security/prompt.h"
#include "tests/host/engine/forms/security/drive_fixture.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

std::array<UINT8, 32> Padded(const char* text) {
  std::array<UINT8, 32> bytes = {};
  for (size_t i = 0; text[i] != 0 && i < bytes.size(); ++i) bytes[i] = static_cast<UINT8>(text[i]);
  return bytes;
}

SIMULATED_DRIVE_STATE WithUserPassword(const char* text) {
  SIMULATED_DRIVE_STATE state = {};
  state.UserSet = 1;
  state.UserDigest = DrivePasswordDigest(Padded(text).data());
  return state;
}

class DriveSecurityTest : public LockableDrivesTest {
 protected:
  std::optional<IDE_SECURITY_CONFIG> IdeSecDev() {
    const auto variable = firmware_.Variables().Read(kIdeSecurityName, kIdeSecurityGuid);
    if (!variable || variable->data.size() != sizeof(IDE_SECURITY_CONFIG)) return std::nullopt;
    IDE_SECURITY_CONFIG config;
    memcpy(&config, variable->data.data(), sizeof(config));
    return config;
  }
  int ReportsOf(UINT32 value) {
    int count = 0;
    for (const auto& report : firmware_.StatusCodes().Reports()) count += report.value == value ? 1 : 0;
    return count;
  }
  // A password question on the drive record (slot 6) at the given storage offset.
  CONTROL_RECORD PasswordControl(UINT16 offset, UINT32 variableSlot = slot::kDriveSecurity) {
    ifr_.push_back(Op(0x08, Cat({Question(1, 4, offset), {0, 32}})));
    CONTROL_RECORD control = {};
    control.VariableSlot = variableSlot;
    control.Opcode = reinterpret_cast<UINTN>(ifr_.back().data());
    return control;
  }
};

TEST_F(DriveSecurityTest, TwoLockedDrivesAreEachAskedForInListOrder) {
  InstallDrives({WithUserPassword("ALPHA"), WithUserPassword("BRAVO")});
  Type(u"alpha");  // sent upper-cased, as the drive's password was set
  Enter();
  Type(u"Bravo");
  Enter();
  PromptLockedDrives();
  EXPECT_TRUE(Drive(0).Unlocked());
  EXPECT_TRUE(Drive(1).Unlocked());
  ASSERT_EQ(gHddDriveCount, 2);
  EXPECT_EQ(gHddDrives[0].Prompted, 1);
  EXPECT_EQ(gHddDrives[1].Prompted, 1);
  EXPECT_EQ(gHddDrives[0].Locked, 0);
  ASSERT_TRUE(IdeSecDev());
  EXPECT_EQ(IdeSecDev()->DriveCount, 2);
  const std::string transcript = firmware_.ConOut().Transcript();
  const auto first = transcript.find("QEMU Lockable Disk A");
  const auto second = transcript.find("QEMU Lockable Disk B");
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(second, std::string::npos);
  EXPECT_LT(first, second);
  EXPECT_THAT(transcript, HasSubstr("Enter User password:"));
  EXPECT_THAT(transcript, Not(HasSubstr("alpha")));
  EXPECT_THAT(transcript, Not(HasSubstr("ALPHA")));
  EXPECT_EQ(ReportsOf(kDriveLockedErrorCode), 0);
}

TEST_F(DriveSecurityTest, EscapeLeavesTheDriveLockedWithItsMessageAndStatusCode) {
  InstallDrives({WithUserPassword("ALPHA"), WithUserPassword("BRAVO")});
  Escape();
  Enter();  // acknowledges "Invalid Password. HDD is Locked"
  Type(u"bravo");
  Enter();
  PromptLockedDrives();
  EXPECT_FALSE(Drive(0).Unlocked());
  EXPECT_TRUE(Drive(1).Unlocked());
  EXPECT_EQ(gHddDrives[0].Locked, 1);
  EXPECT_THAT(firmware_.ConOut().Transcript(), HasSubstr("Invalid Password. HDD is Locked"));
  EXPECT_EQ(ReportsOf(kDriveLockedErrorCode), 1);
}

TEST_F(DriveSecurityTest, ThreeWrongPasswordsLeaveTheDriveLocked) {
  InstallDrives({WithUserPassword("ALPHA")});
  for (int i = 0; i < 3; ++i) {
    Type(u"wrong");
    Enter();
    Enter();  // "Invalid Password" twice, then the locked message
  }
  Type(u"alpha");  // a fourth entry is never read
  Enter();
  PromptLockedDrives();
  EXPECT_FALSE(Drive(0).Unlocked());
  EXPECT_EQ(ReportsOf(kDriveLockedErrorCode), 1);
}

TEST_F(DriveSecurityTest, ADriveWithExpiredAttemptsIsNotAskedForAPassword) {
  InstallDrives({WithUserPassword("ALPHA")});
  const auto wrong = Padded("WRONG");
  for (UINT8 i = 0; i < kDriveUnlockAttempts; ++i) EXPECT_NE(Drive(0).Unlock(0, wrong.data()), EFI_SUCCESS);
  Enter();
  Type(u"alpha");
  Enter();
  PromptLockedDrives();
  EXPECT_FALSE(Drive(0).Unlocked());
  const std::string transcript = firmware_.ConOut().Transcript();
  EXPECT_THAT(transcript, HasSubstr("Power-off the system and then power it on to unlock the drive"));
  EXPECT_THAT(transcript, Not(HasSubstr("Enter User password:")));
  EXPECT_EQ(ReportsOf(kDriveLockedErrorCode), 0);
}

TEST_F(DriveSecurityTest, ARebuildMatchesRecordsByTheirOwnHandle) {
  InstallDrives({WithUserPassword("ALPHA"), WithUserPassword("BRAVO")});
  ASSERT_EQ(BuildHddSecurityDriveList(), 2);
  HDD_DRIVE_RECORD* const unchanged = gHddDrives;
  EXPECT_EQ(BuildHddSecurityDriveList(), 2);
  EXPECT_EQ(gHddDrives, unchanged) << "an unchanged set of drives keeps the list";

  CHAR16 bravo[] = u"bravo";
  ASSERT_EQ(UnlockHddWithPassword(bravo, &gHddDrives[1], TRUE), EFI_SUCCESS);
  const EFI_HANDLE second = gHddDrives[1].DriveHandle;
  const EFI_HANDLE first = gHddDrives[0].DriveHandle;
  ASSERT_EQ(gBS->UninstallProtocolInterface(first, &HDD_DRIVE_SECURITY_PROTOCOL::kGuid, Drive(0).Protocol()),
            EFI_SUCCESS);
  ASSERT_EQ(BuildHddSecurityDriveList(), 1);
  EXPECT_EQ(gHddDrives[0].DriveHandle, second);
  EXPECT_STREQ(gHddDrives[0].Password, "BRAVO");
  EXPECT_EQ(gHddDrives[0].Locked, 0);
}

TEST_F(DriveSecurityTest, PasswordControlsSetAndClearTheSelectedDrivesPassword) {
  InstallDrives({SIMULATED_DRIVE_STATE{}});
  UpdateHddSecurityVariable(0);
  const CONTROL_RECORD user = PasswordControl(kUserPasswordQuestionOffset);
  CHAR16 text[] = u"abc";
  ASSERT_EQ(SetHddPasswordFromControl(&user, text), EFI_SUCCESS);
  EXPECT_EQ(Drive(0).State().UserSet, 1);
  EXPECT_EQ(Drive(0).State().UserDigest, DrivePasswordDigest(Padded("ABC").data()));
  EXPECT_STREQ(reinterpret_cast<const char*>(text), reinterpret_cast<const char*>(u"ABC"));

  // Clearing sends the password that last unlocked the drive.
  CHAR16 typed[] = u"abc";
  ASSERT_EQ(UnlockHddWithPassword(typed, &gHddDrives[0], TRUE), EFI_SUCCESS);
  CHAR16 empty[] = u"";
  ASSERT_EQ(SetHddPasswordFromControl(&user, empty), EFI_SUCCESS);
  EXPECT_EQ(Drive(0).State().UserSet, 0);

  const CONTROL_RECORD elsewhere = PasswordControl(kUserPasswordQuestionOffset, slot::kPasswords);
  EXPECT_EQ(SetHddPasswordFromControl(&elsewhere, text), EFI_UNSUPPORTED);
}

TEST_F(DriveSecurityTest, ARefusedPasswordIsReportedAsAnError) {
  InstallDrives({WithUserPassword("ALPHA")});  // locked: it refuses set and clear
  UpdateHddSecurityVariable(0);
  const CONTROL_RECORD user = PasswordControl(kUserPasswordQuestionOffset);
  CHAR16 text[] = u"other";
  const EFI_STATUS status = SetHddPasswordFromControl(&user, text);
  EXPECT_TRUE(EFI_ERROR(status));
  EXPECT_NE(status, EFI_UNSUPPORTED);
  EXPECT_EQ(Drive(0).State().UserDigest, DrivePasswordDigest(Padded("ALPHA").data()));
}

TEST_F(DriveSecurityTest, TheSetupRecordFollowsTheSelectedDrive) {
  SIMULATED_DRIVE_STATE master = WithUserPassword("ALPHA");
  master.MasterSet = 1;
  master.MasterDigest = DrivePasswordDigest(Padded("BOSS").data());
  InstallDrives({master, SIMULATED_DRIVE_STATE{}});
  EXPECT_EQ(UpdateHddSecurityVariable(5), 0);
  EXPECT_NE(UpdateHddSecurityVariable(0), 0);
  auto config = IdeSecDev();
  ASSERT_TRUE(config);
  EXPECT_EQ(config->Supported, 1);
  EXPECT_EQ(config->Enabled, 1);
  EXPECT_EQ(config->Locked, 1);
  EXPECT_EQ(config->UserPasswordInstalled, 1);
  EXPECT_EQ(config->MasterUsable, 1);
  EXPECT_EQ(config->ShowMaster, 1);

  CHAR16 boss[] = u"boss";
  ASSERT_EQ(UnlockHddWithPassword(boss, &gHddDrives[0], FALSE), EFI_SUCCESS);
  UpdateHddSecurityVariable(0);
  config = IdeSecDev();
  EXPECT_EQ(config->Locked, 0);
  EXPECT_EQ(config->ShowMaster, 1) << "unlocked with the master password";

  UpdateHddSecurityVariable(1);
  config = IdeSecDev();
  EXPECT_EQ(gCurrentHddIndex, 1);
  EXPECT_EQ(config->Enabled, 0);
  EXPECT_EQ(config->ShowMaster, 1) << "no user password";
}

TEST_F(DriveSecurityTest, TheLockBeforeBootIsSentOnceToEveryDrive) {
  InstallDrives({SIMULATED_DRIVE_STATE{}, SIMULATED_DRIVE_STATE{}});
  NotifyHddSecurityBeforeBoot();
  EXPECT_EQ(gHddBootLockDone, 1);
  const auto password = Padded("ABC");
  EXPECT_EQ(Drive(0).SetPassword(0, password.data()), EFI_ACCESS_DENIED);
  EXPECT_EQ(Drive(1).SetPassword(0, password.data()), EFI_ACCESS_DENIED);
  // After the lock no drive is asked for again.
  Drive(0).Start(0, WithUserPassword("ALPHA"));
  PromptLockedDrives();
  EXPECT_THAT(firmware_.ConOut().Transcript(), Not(HasSubstr("Enter User password:")));
}

}  // namespace

namespace {

TEST_F(DriveSecurityTest, ThePasswordControlCheckFollowsTheDrivesRecord) {
  InstallDrives({WithUserPassword("ALPHA"), SIMULATED_DRIVE_STATE{}});
  const CONTROL_RECORD user = PasswordControl(kUserPasswordQuestionOffset);
  const CONTROL_RECORD master = PasswordControl(kUserPasswordQuestionOffset + 32);
  CHAR16 wrong[] = u"beta";
  CHAR16 right[] = u"alpha";

  UpdateHddSecurityVariable(1);  // security not enabled on the second drive
  ReloadVariable(slot::kDriveSecurity);
  EXPECT_EQ(CheckHddPasswordControl(user.OpcodeBytes(), right, FALSE), EFI_UNSUPPORTED);

  UpdateHddSecurityVariable(0);
  ReloadVariable(slot::kDriveSecurity);
  EXPECT_EQ(CheckHddPasswordControl(user.OpcodeBytes(), right, FALSE), EFI_SUCCESS);
  EXPECT_EQ(CheckHddPasswordControl(master.OpcodeBytes(), right, FALSE), EFI_UNSUPPORTED)
      << "no master password may be used on this drive";
  EXPECT_EQ(CheckHddPasswordControl(user.OpcodeBytes(), wrong, TRUE), EFI_UNSUPPORTED);
  EXPECT_FALSE(Drive(0).Unlocked());
  EXPECT_EQ(CheckHddPasswordControl(user.OpcodeBytes(), right, TRUE), EFI_SUCCESS);
  EXPECT_TRUE(Drive(0).Unlocked());
}

}  // namespace

namespace {

std::vector<EFI_HANDLE> gConnected;
EFI_STATUS EFIAPI RecordConnect(EFI_HANDLE controller, EFI_HANDLE*, EFI_DEVICE_PATH_PROTOCOL*, BOOLEAN recursive) {
  if (recursive) gConnected.push_back(controller);
  return EFI_SUCCESS;
}

TEST_F(DriveSecurityTest, TheDriversArrivalPromptsConnectsAndSignals) {
  // The fake firmware connects nothing: here the connections are only counted.
  const auto connect = gBS->ConnectController;
  gBS->ConnectController = RecordConnect;
  gConnected.clear();
  InstallDrives({WithUserPassword("ALPHA")});
  firmware_.Variables().Erase(kIdeSecurityName, kIdeSecurityGuid);
  static void* registration = nullptr;
  EFI_EVENT event = nullptr;
  ASSERT_EQ(gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, OnHddSecurityInstalled, &registration, &event),
            EFI_SUCCESS);
  ASSERT_EQ(gBS->RegisterProtocolNotify(&HDD_SECURITY_PROTOCOL::kGuid, event, &registration), EFI_SUCCESS);
  Type(u"alpha");
  Enter();
  OnHddSecurityInstalled(event, &registration);
  EXPECT_TRUE(Drive(0).Unlocked());
  ASSERT_TRUE(IdeSecDev());
  EXPECT_EQ(IdeSecDev()->DriveCount, 1);

  EFI_HANDLE handles[4] = {};
  UINTN size = sizeof(handles);
  EXPECT_EQ(gBS->LocateHandle(ByProtocol, &kHddSecurityReadyGuid, nullptr, &size, handles), EFI_SUCCESS);
  EXPECT_EQ(size, sizeof(EFI_HANDLE)) << "the security handle is marked ready";
  size = sizeof(handles);
  EXPECT_EQ(gBS->LocateHandle(ByProtocol, &kHddSecurityListChangedGuid, nullptr, &size, handles), EFI_SUCCESS);
  EXPECT_EQ(gConnected, std::vector<EFI_HANDLE>{gHddDrives[0].DriveHandle});
  IgnoreStatus(gBS->CloseEvent(event));
  gBS->ConnectController = connect;
}

}  // namespace
