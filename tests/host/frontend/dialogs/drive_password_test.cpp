// A drive's password through the password dialog's target: the drive answers whether a
// password is installed, and after a change the drive record (variable slot 6) shows the
// drive's new state while keeping the bytes the drive does not report.

#include <string.h>

#include "engine/core/handlers/setup_handlers.h"
#include "engine/core/values/value_cache.h"
#include "engine/forms/security/hdd_security.h"
#include "frontend/dialogs/password_target.h"
#include "tests/host/engine/forms/security/drive_fixture.h"

namespace {

constexpr UINT16 kCount = 2;

class DrivePasswordTest : public LockableDrivesTest {
 protected:
  // The drive page's user password question: 4 to 32 characters on the drive record.
  const CONTROL_RECORD* UserPasswordControl() {
    ifr_.push_back(Op(0x08, Cat({Question(1, 4, kUserPasswordQuestionOffset), U16(4), U16(32)})));
    control_ = {};
    control_.VariableSlot = slot::kDriveSecurity;
    control_.Type = CONTROL_TYPE_PASSWORD;
    control_.Opcode = reinterpret_cast<UINTN>(ifr_.back().data());
    return &control_;
  }
  IDE_SECURITY_CONFIG Record() {
    IDE_SECURITY_CONFIG record = {};
    EXPECT_EQ(ReadCachedValue(slot::kDriveSecurity, 0, sizeof(record), &record, FALSE), EFI_SUCCESS);
    return record;
  }
  // Texts in buffers of the question's width, as the dialog hands them to the check.
  PasswordCheckResult Check(CEnginePasswordTarget& target, bool installed, std::u16string current, std::u16string typed,
                            std::u16string confirm) {
    for (std::u16string* text : {&current, &typed, &confirm}) text->resize(33, 0);
    return CheckPasswordInput(target, target.Limits(), installed, current.data(), typed.data(), confirm.data());
  }
  CONTROL_RECORD control_ = {};
};

TEST_F(DrivePasswordTest, ASetPasswordIsInstalledAndTheDriveRecordShowsIt) {
  InstallDrives(std::vector<SIMULATED_DRIVE_STATE>(2));
  ASSERT_NE(UpdateHddSecurityVariable(1), 0);
  ReloadVariable(slot::kDriveSecurity);
  // The count and a byte of the pages' own storage, which the drive does not report.
  const UINT8 kept = 0x5A;
  ASSERT_EQ(WriteCachedValue(slot::kDriveSecurity, offsetof(IDE_SECURITY_CONFIG, PasswordStorage) + 100, 1, &kept),
            EFI_SUCCESS);
  ASSERT_EQ(WriteCachedValue(slot::kDriveSecurity, 0, sizeof(kCount), &kCount), EFI_SUCCESS);
  CEnginePasswordTarget target(UserPasswordControl());
  EXPECT_FALSE(target.HasStoredPassword()) << "a drive without a password asks for none";

  EXPECT_EQ(Check(target, false, u"", u"secret", u"secret"), PasswordCheckResult::Stored);
  EXPECT_EQ(Drive(1).State().UserSet, 1);
  const IDE_SECURITY_CONFIG record = Record();
  EXPECT_EQ(record.Enabled, 1);
  EXPECT_EQ(record.UserPasswordInstalled, 1);
  EXPECT_EQ(record.DriveCount, 2) << "the count stays";
  EXPECT_EQ(record.PasswordStorage[100], kept);
  EXPECT_TRUE(target.HasStoredPassword()) << "the dialog now asks for the current password";

  const UINT64 digest = Drive(1).State().UserDigest;
  EXPECT_EQ(Check(target, true, u"wrong", u"other1", u"other1"), PasswordCheckResult::InvalidCurrent);
  EXPECT_EQ(Drive(1).State().UserDigest, digest);
}

// The drive list's row for a drive fills the record from that drive and keeps the rest.
TEST_F(DrivePasswordTest, WritingADrivesStateKeepsTheRecordsOtherBytes) {
  InstallDrives(std::vector<SIMULATED_DRIVE_STATE>(2));
  ASSERT_NE(UpdateHddSecurityVariable(0), 0);
  ReloadVariable(slot::kDriveSecurity);
  const UINT8 kept = 0xA5;
  ASSERT_EQ(WriteCachedValue(slot::kDriveSecurity, offsetof(IDE_SECURITY_CONFIG, PasswordStorage), 1, &kept),
            EFI_SUCCESS);
  ASSERT_EQ(WriteCachedValue(slot::kDriveSecurity, 0, sizeof(kCount), &kCount), EFI_SUCCESS);
  UserPasswordControl();
  CHAR16 text[] = u"first";
  ASSERT_EQ(SetHddPasswordFromControl(&control_, text), EFI_SUCCESS);

  WriteHddSecurityState(0);
  IDE_SECURITY_CONFIG record = Record();
  EXPECT_EQ(gCurrentHddIndex, 0);
  EXPECT_EQ(record.UserPasswordInstalled, 1);
  EXPECT_EQ(record.DriveCount, 2);
  EXPECT_EQ(record.PasswordStorage[0], kept);

  WriteHddSecurityState(1);
  record = Record();
  EXPECT_EQ(gCurrentHddIndex, 1);
  EXPECT_EQ(record.UserPasswordInstalled, 0);
  EXPECT_EQ(record.DriveCount, 2);
  EXPECT_EQ(record.PasswordStorage[0], kept);
}

}  // namespace
