// A password control's bytes in the value cache, as the password dialog stores and reads them.

#include "frontend/dialogs/password_target.h"

#include "tests/host/engine/forms/forms_fixture.h"

namespace {

class PasswordTargetTest : public FormsTest {
 protected:
  // A password of at most four characters at offset 2 of a 12-byte variable.
  const CONTROL_RECORD* AddPassword() {
    const UINT32 slot = AddVariable(u"Secret", 1, std::vector<UINT8>(12, 0xEE));
    CONTROL_RECORD control = {};
    control.VariableSlot = slot;
    control.Type = CONTROL_TYPE_PASSWORD;
    AddControl(control, Op(0x08, Cat({Question(0x10, 1, 2), U16(2), U16(4)})), 0);
    FinishPage();
    JoinTables();
    CONTROL_RECORD* added = nullptr;
    EXPECT_EQ(GetPageControl(PageCount() - 1, 0, &added), EFI_SUCCESS);
    slot_ = slot;
    return added;
  }
  std::vector<UINT8> Cached() {
    std::vector<UINT8> bytes(12);
    EXPECT_EQ(ReadCachedValue(slot_, 0, bytes.size(), bytes.data(), FALSE), EFI_SUCCESS);
    return bytes;
  }
  UINT32 slot_ = 0;
};

TEST_F(PasswordTargetTest, StoresOverTheQuestionsWidthAndClearsWithZeros) {
  CEnginePasswordTarget target(AddPassword());
  const PASSWORD_LIMITS limits = target.Limits();
  EXPECT_EQ(limits.minChars, 2u);
  EXPECT_EQ(limits.maxChars, 4u);
  EXPECT_EQ(limits.widthBytes, 8u);
  EXPECT_FALSE(limits.upcase);

  ASSERT_EQ(target.Store(u"AB", 2), EFI_SUCCESS);
  EXPECT_EQ(Cached(), (std::vector<UINT8>{0xEE, 0xEE, 'A', 0, 'B', 0, 0, 0, 0, 0, 0xEE, 0xEE}));
  EXPECT_TRUE(target.HasStoredPassword());
  EXPECT_EQ(target.Store(u"ABCDE", 5), EFI_BAD_BUFFER_SIZE);
  ASSERT_EQ(target.Store(u"", 0), EFI_SUCCESS);
  EXPECT_EQ(Cached(), (std::vector<UINT8>{0xEE, 0xEE, 0, 0, 0, 0, 0, 0, 0, 0, 0xEE, 0xEE}));
  EXPECT_FALSE(target.HasStoredPassword());
}

TEST_F(PasswordTargetTest, TheCheckFindsTheStoredPassword) {
  CEnginePasswordTarget target(AddPassword());
  ASSERT_EQ(target.Store(u"OLD", 3), EFI_SUCCESS);
  std::u16string current = u"OLD", typed = u"NEW", confirm = u"NEW";
  current.resize(5, 0);
  typed.resize(5, 0);
  confirm.resize(5, 0);
  EXPECT_EQ(CheckPasswordInput(target, target.Limits(), target.HasStoredPassword(), current.data(), typed.data(),
                               confirm.data()),
            PasswordCheckResult::Stored);
  EXPECT_EQ(Cached(), (std::vector<UINT8>{0xEE, 0xEE, 'N', 0, 'E', 0, 'W', 0, 0, 0, 0xEE, 0xEE}));
}

}  // namespace
