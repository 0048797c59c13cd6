// The password dialog's check over a target that records what it is asked to store.

#include "frontend/dialogs/password_check.h"

#include <string.h>

#include <string>
#include <vector>

#include "tests/fake/firmware_test.h"

namespace {

constexpr UINTN kWidth = 16;  // eight characters

class FakeTarget final : public CPasswordTarget {
 public:
  EFI_STATUS ReadStored(UINT8* buffer, UINTN width) override {
    memset(buffer, 0, width);
    memcpy(buffer, stored.data(), std::min(width, stored.size() * 2));
    return EFI_SUCCESS;
  }
  // A visible encoding: every character plus one.
  void Encode(CHAR16* text, UINTN width) override {
    if (!encoded) return;
    for (UINTN i = 0; i < width / 2 && text[i] != 0; ++i) ++text[i];
  }
  bool IsDrive() const override { return drive; }
  EFI_STATUS UnlockDrive(const CHAR16* text) override {
    return std::u16string(text) == stored ? EFI_SUCCESS : EFI_ACCESS_DENIED;
  }
  EFI_STATUS Store(const CHAR16* text, UINTN length) override {
    stores.emplace_back(text, length);
    return storeStatus;
  }

  std::u16string stored;
  bool encoded = false;
  bool drive = false;
  EFI_STATUS storeStatus = EFI_SUCCESS;
  std::vector<std::u16string> stores;
};

using PasswordCheckTest = FirmwareTest;

TEST_F(PasswordCheckTest, DecidesByTheTypedTexts) {
  const PASSWORD_LIMITS limits = {3, 8, kWidth, true};
  struct Case {
    const char* what;
    std::u16string stored;
    bool encoded;
    bool drive;
    bool installed;
    std::u16string current, newText, confirm;
    EFI_STATUS storeStatus;
    PasswordCheckResult result;
    std::vector<std::u16string> stores;
  } cases[] = {
      {"first password",
       u"",
       false,
       false,
       false,
       u"",
       u"abcd",
       u"ABCD",
       EFI_SUCCESS,
       PasswordCheckResult::Stored,
       {u"ABCD"}},
      {"mismatch", u"", false, false, false, u"", u"abcd", u"abce", EFI_SUCCESS, PasswordCheckResult::Invalid, {}},
      {"too short", u"", false, false, false, u"", u"ab", u"ab", EFI_SUCCESS, PasswordCheckResult::Invalid, {}},
      {"too long",
       u"",
       false,
       false,
       false,
       u"",
       u"abcdefghi",
       u"abcdefghi",
       EFI_SUCCESS,
       PasswordCheckResult::Invalid,
       {}},
      {"installed, current left empty",
       u"OLD1",
       false,
       false,
       true,
       u"",
       u"abcd",
       u"abcd",
       EFI_SUCCESS,
       PasswordCheckResult::Invalid,
       {}},
      {"wrong current",
       u"OLD1",
       false,
       false,
       true,
       u"old2",
       u"abcd",
       u"abcd",
       EFI_SUCCESS,
       PasswordCheckResult::InvalidCurrent,
       {}},
      {"current is a prefix",
       u"OLD12",
       false,
       false,
       true,
       u"old1",
       u"abcd",
       u"abcd",
       EFI_SUCCESS,
       PasswordCheckResult::InvalidCurrent,
       {}},
      {"right current, new one",
       u"OLD1",
       false,
       false,
       true,
       u"old1",
       u"new1",
       u"new1",
       EFI_SUCCESS,
       PasswordCheckResult::Stored,
       {u"NEW1"}},
      {"right current, nothing new",
       u"OLD1",
       false,
       false,
       true,
       u"old1",
       u"",
       u"",
       EFI_SUCCESS,
       PasswordCheckResult::AskClear,
       {}},
      {"encoded store",
       u"PME2",
       true,
       false,
       true,
       u"old1",
       u"new1",
       u"new1",
       EFI_SUCCESS,
       PasswordCheckResult::Stored,
       {u"NEW1"}},
      {"encoded store, plain text typed as stored",
       u"PME2",
       true,
       false,
       true,
       u"pme2",
       u"new1",
       u"new1",
       EFI_SUCCESS,
       PasswordCheckResult::InvalidCurrent,
       {}},
      {"store refused",
       u"",
       false,
       false,
       false,
       u"",
       u"abcd",
       u"abcd",
       EFI_WRITE_PROTECTED,
       PasswordCheckResult::Invalid,
       {u"ABCD"}},
      {"drive unlocks",
       u"DISK",
       false,
       true,
       true,
       u"disk",
       u"new1",
       u"new1",
       EFI_SUCCESS,
       PasswordCheckResult::Stored,
       {u"NEW1"}},
      {"drive refuses",
       u"DISK",
       false,
       true,
       true,
       u"disc",
       u"new1",
       u"new1",
       EFI_SUCCESS,
       PasswordCheckResult::InvalidCurrent,
       {}},
      {"drive, nothing new",
       u"DISK",
       false,
       true,
       true,
       u"disk",
       u"",
       u"",
       EFI_SUCCESS,
       PasswordCheckResult::Invalid,
       {}},
  };
  for (const Case& c : cases) {
    FakeTarget target;
    target.stored = c.stored;
    target.encoded = c.encoded;
    target.drive = c.drive;
    target.storeStatus = c.storeStatus;
    std::u16string current = c.current, newText = c.newText, confirm = c.confirm;
    current.resize(9, 0);
    newText.resize(10, 0);
    confirm.resize(10, 0);
    EXPECT_EQ(CheckPasswordInput(target, limits, c.installed, current.data(), newText.data(), confirm.data()), c.result)
        << c.what;
    EXPECT_EQ(target.stores, c.stores) << c.what;
  }
}

TEST_F(PasswordCheckTest, LowerCaseStaysWhenTheControlKeepsCase) {
  FakeTarget target;
  std::u16string current(9, 0), newText = u"Mixed", confirm = u"Mixed";
  newText.resize(9, 0);
  confirm.resize(9, 0);
  EXPECT_EQ(CheckPasswordInput(target, {1, 8, kWidth, false}, false, current.data(), newText.data(), confirm.data()),
            PasswordCheckResult::Stored);
  EXPECT_EQ(target.stores, (std::vector<std::u16string>{u"Mixed"}));
}

}  // namespace
