// The stored password format and the power-on password prompt.

#include "engine/forms/security/password.h"

#include <gmock/gmock.h>

#include "engine/core/post/post_services.h"
#include "engine/forms/expr/conditions.h"
#include "engine/forms/security/access.h"
#include "engine/forms/security/prompt.h"
#include "tests/host/engine/forms/security/security_fixture.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

TEST(PasswordEncoding, UpperCasesThenXorsEachPositionWithItsMultiple) {
  CHAR16 text[4] = {u'a', u'B', u'z', u'x'};
  EncodePasswordText(text, 6);  // three characters: the fourth is left alone
  EXPECT_EQ(text[0], static_cast<CHAR16>(u'A' ^ kPasswordEncodingMultiplier));
  EXPECT_EQ(text[1], static_cast<CHAR16>(u'B' ^ static_cast<UINT16>(2 * kPasswordEncodingMultiplier)));
  EXPECT_EQ(text[2], static_cast<CHAR16>(u'Z' ^ static_cast<UINT16>(3 * kPasswordEncodingMultiplier)));
  EXPECT_EQ(text[3], u'x');
}

TEST(PasswordEncoding, NoPrintableFirstCharacterEncodesToZero) {
  // A zero first character would read back as "no password installed".
  for (CHAR16 c = 0x20; c <= 0x7E; ++c) {
    CHAR16 text[1] = {c};
    EncodePasswordText(text, 2);
    EXPECT_NE(text[0], 0) << static_cast<int>(c);
  }
}

std::vector<UINT8> Shortened(std::vector<UINT8> bytes) {
  bytes.pop_back();
  return bytes;
}

TEST(PasswordStoreFormat, InstalledBitsNeedExactlyTheVariablesSize) {
  const auto user = StoredField(u"USER");
  const auto admin = StoredField(u"ADMIN");
  const std::vector<UINT8> none(kPasswordFieldBytes, 0);
  struct Case {
    std::vector<UINT8> bytes;
    UINT32 installed;
  } cases[] = {
      {PasswordVariable(none, none), 0},
      {PasswordVariable(user, none), 1},
      {PasswordVariable(none, admin), 2},
      {PasswordVariable(user, admin), 3},
      {Shortened(PasswordVariable(user, admin)), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(InstalledPasswordsOf(c.bytes), c.installed) << c.bytes.size();
}

TEST(PasswordStoreFormat, EntriesMatchUpperCasedEncodedOrPlain) {
  const auto variable = PasswordVariable(StoredField(u"abc"), StoredField(u"Root"));
  const auto plain = PasswordVariable(StoredField(u"abc", false), std::vector<UINT8>(kPasswordFieldBytes, 0));
  struct Case {
    const std::vector<UINT8>* variable;
    std::u16string typed;
    UINT32 match;
  } cases[] = {
      {&variable, u"abc", 1},  {&variable, u"ABC", 1}, {&variable, u"root", 2}, {&variable, u"ROOT", 2},
      {&variable, u"abcd", 0}, {&variable, u"ab", 0},  {&variable, u"", 0},     {&plain, u"abc", 1},
  };
  for (const Case& c : cases) {
    PasswordEntry entry;
    for (const char16_t ch : c.typed) ASSERT_TRUE(entry.Append(ch));
    EXPECT_EQ(MatchPasswordEntry(entry, *c.variable), c.match) << std::string(c.typed.begin(), c.typed.end());
  }
}

TEST(SecretText, HoldsItsCapacityAndWipesOnClear) {
  SecretText<CHAR16, 3> text;
  EXPECT_TRUE(text.Append(u'a'));
  EXPECT_TRUE(text.Append(u'b'));
  EXPECT_TRUE(text.Append(u'c'));
  EXPECT_FALSE(text.Append(u'd'));
  EXPECT_EQ(text.Length(), 3u);
  text.RemoveLast();
  EXPECT_EQ(text.Length(), 2u);
  text.Clear();
  for (UINTN i = 0; i <= 3; ++i) EXPECT_EQ(text.Data()[i], 0);
}

class PostPasswordTest : public SecurityTest {
 protected:
  UINT32 Prompt(UINTN attempts = 3) {
    attempts_ = attempts;
    return PromptPostPassword(nullptr, &attempts_);
  }
  std::optional<UINT8> SystemAccess() {
    const auto variable = firmware_.Variables().Read(kSystemAccessName, kSystemAccessGuid);
    if (!variable || variable->data.size() != 1) return std::nullopt;
    EXPECT_EQ(variable->attributes, 2u);
    return variable->data[0];
  }
  UINTN attempts_ = 0;
};

TEST_F(PostPasswordTest, ALoneUserPasswordGrantsTheAdministratorLevel) {
  StorePasswords(PasswordVariable(StoredField(u"user1"), std::vector<UINT8>(kPasswordFieldBytes, 0)));
  Type(u"USER1");
  Enter();
  EXPECT_EQ(Prompt(), kAccessAdministrator);
  EXPECT_EQ(gSystemAccessLevel, kAccessAdministrator);
  EXPECT_EQ(SystemAccess(), 0);
}

TEST_F(PostPasswordTest, WithBothPasswordsEachGrantsItsOwnLevelInAnyCase) {
  // The level reaches the forms: a control the platform greys for the user is greyed then only.
  CONTROL_RECORD restricted = {};
  restricted.Flags = CONTROL_FLAG_VALID | kAccessGreyedForUser << 1;
  StorePasswords(PasswordVariable(StoredField(u"user1"), StoredField(u"admin1")));
  Type(u"uSeR1");
  Enter();
  EXPECT_EQ(Prompt(), kAccessUser);
  EXPECT_EQ(SystemAccess(), 1);
  EXPECT_EQ(EvaluateControlConditions(&restricted), CONTROL_STATE_GREYED);
  Type(u"Admin1");
  Enter();
  EXPECT_EQ(Prompt(), kAccessAdministrator);
  EXPECT_EQ(SystemAccess(), 0);
  EXPECT_EQ(EvaluateControlConditions(&restricted), CONTROL_STATE_SHOWN);
}

TEST_F(PostPasswordTest, ThreeWrongEntriesFailAndEscapeCostsNoAttempt) {
  StorePasswords(PasswordVariable(StoredField(u"user1"), StoredField(u"admin1")));
  Type(u"bad1");
  Enter();
  Enter();  // acknowledges "Invalid Password"
  Type(u"half");
  Escape();
  Type(u"bad2");
  Enter();
  Enter();
  Type(u"bad3");
  Enter();  // the last failure shows its message without waiting
  Type(u"admin1");
  Enter();  // never read
  EXPECT_EQ(Prompt(), kAccessNone);
  EXPECT_EQ(attempts_, 0u);
  EXPECT_EQ(gSystemAccessLevel, 0u);
  EXPECT_FALSE(SystemAccess());
  bool reported = false;
  for (const auto& report : firmware_.StatusCodes().Reports()) {
    reported |= report.type == kErrorCodeMajor && report.value == kPasswordFailedErrorCode;
  }
  EXPECT_TRUE(reported);
}

TEST_F(PostPasswordTest, TheTwentyFirstCharacterIsIgnored) {
  StorePasswords(PasswordVariable(StoredField(u"ABCDEFGHIJKLMNOPQRST"), std::vector<UINT8>(kPasswordFieldBytes, 0)));
  Type(u"abcdefghijklmnopqrstu");
  Enter();
  EXPECT_EQ(Prompt(), kAccessAdministrator);
}

TEST_F(PostPasswordTest, TheBoxShowsStarsAndThePasswordNowhere) {
  StorePasswords(PasswordVariable(StoredField(u"secret"), StoredField(u"topsecret")));
  Type(u"wrong");
  Enter();
  Enter();
  Type(u"secret");
  Enter();
  EXPECT_EQ(Prompt(), kAccessUser);
  const std::string transcript = firmware_.ConOut().Transcript();
  EXPECT_THAT(transcript, HasSubstr("Enter Password"));
  EXPECT_THAT(transcript, HasSubstr("*****"));
  EXPECT_THAT(transcript, HasSubstr("Invalid Password"));
  EXPECT_THAT(transcript, Not(HasSubstr("wrong")));
  EXPECT_THAT(transcript, Not(HasSubstr("secret")));
  for (const std::string& line : firmware_.StatusCodes().DebugLines()) EXPECT_THAT(line, Not(HasSubstr("secret")));
  for (const auto& variable : firmware_.Variables().List()) {
    const std::string bytes(variable.data.begin(), variable.data.end());
    EXPECT_THAT(bytes, Not(HasSubstr("SECRET"))) << std::string(variable.name.begin(), variable.name.end());
    std::u16string wide(reinterpret_cast<const char16_t*>(variable.data.data()), variable.data.size() / 2);
    EXPECT_EQ(wide.find(u"SECRET"), std::u16string::npos);
    EXPECT_EQ(wide.find(u"secret"), std::u16string::npos);
  }
}

TEST_F(PostPasswordTest, AMissingOrShortVariableFailsEveryEntry) {
  StorePasswords(std::vector<UINT8>(80, 0x41));
  for (int i = 0; i < 3; ++i) {
    Type(u"AAAA");
    Enter();
    if (i < 2) Enter();
  }
  EXPECT_EQ(Prompt(), kAccessNone);
}

}  // namespace

namespace {

// A platform's replacement of the POST user interface: it answers the prompt's building blocks
// and draws nothing on the console.
struct PromptOverride {
  static inline UINTN boxes = 0;
  static inline UINTN messages = 0;
  static inline std::u16string typed;

  static EFI_STATUS EFIAPI SetData(UINT32, UINT8, void*, void*) { return EFI_SUCCESS; }
  static EFI_STATUS EFIAPI Start(EFI_HANDLE, EFI_SYSTEM_TABLE*) { return EFI_SUCCESS; }
  static EFI_STATUS EFIAPI Box(UINT16, UINTN, UINTN* column, UINTN* row) {
    ++boxes;
    *column = 3;
    *row = 4;
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI Message(UINTN, UINT16, UINTN, UINTN, BOOLEAN) {
    ++messages;
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI Entry(CHAR16* buffer, UINTN maximum, UINTN, UINTN) {
    for (UINTN i = 0; i < maximum && i < typed.size(); ++i) buffer[i] = typed[i];
    return EFI_SUCCESS;
  }
};

TEST_F(PostPasswordTest, WithAUiOverrideInstalledThePromptDrawsNothing) {
  StorePasswords(PasswordVariable(StoredField(u"user1"), StoredField(u"admin1")));
  POST_UI_OVERRIDE_PROTOCOL ui = {};
  ui.SetData = PromptOverride::SetData;
  ui.Start = PromptOverride::Start;
  ui.DrawPromptBox = reinterpret_cast<void*>(PromptOverride::Box);
  ui.ShowPromptMessage = reinterpret_cast<void*>(PromptOverride::Message);
  ui.ReadMaskedEntry = reinterpret_cast<void*>(PromptOverride::Entry);
  EFI_HANDLE handle = nullptr;
  ASSERT_EQ(gBS->InstallProtocolInterface(&handle, &POST_UI_OVERRIDE_PROTOCOL::kGuid, EFI_NATIVE_INTERFACE, &ui),
            EFI_SUCCESS);
  PromptOverride::typed = u"admin1";
  EXPECT_EQ(Prompt(), kAccessAdministrator);
  EXPECT_EQ(PromptOverride::boxes, 1u);
  PromptOverride::typed = u"nope";
  EXPECT_EQ(Prompt(), kAccessNone);
  EXPECT_EQ(PromptOverride::messages, 4u) << "one for each wrong entry, and the last again";
  EXPECT_THAT(firmware_.ConOut().Transcript(), Not(HasSubstr("Enter Password")));
  EXPECT_THAT(firmware_.ConOut().Transcript(), Not(HasSubstr("*")));
  gUiOverride = nullptr;
}

}  // namespace

namespace {

// A console may centre its grid for another screen than the one shown: the box then moves by
// whole cells to the middle of the screen.
TEST(PromptCentringTest, TheShiftPutsTheGridsMiddleOnTheScreensToTheNearestCell) {
  struct Case {
    INT64 origin;
    UINTN cells, cellSize, screen;
    INT64 shift;
  } cases[] = {
      {240, 100, 8, 1280, 0},    // the grid centred on the screen it was made for
      {240, 100, 8, 1024, -16},  // that grid on a smaller screen: 128 pixels to the left
      {105, 31, 19, 768, -1},    // 15.5 pixels up is nearer one row than none
      {105, 31, 19, 800, 0},     // half a pixel is no cell
      {0, 80, 8, 1024, 24},      // a grid at the corner of a larger screen
      {0, 80, 0, 1024, 0},       // no cell size, no move
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PromptCentringShift(c.origin, c.cells, c.cellSize, c.screen), c.shift)
        << c.origin << " " << c.cells << "x" << c.cellSize << " on " << c.screen;
  }
}

TEST_F(PostPasswordTest, TheBoxIsCentredAndAWideOneTakesMoreLines) {
  struct Case {
    UINTN width;
    UINTN boxColumn, boxRow, boxWidth, lines, entryColumn, entryRow;
  } cases[] = {
      {20, 27, 10, 24, 1, 29, 12},  // width + 4 beats the title's 14 + 6
      {4, 29, 10, 20, 1, 31, 12},   // the title's 14 + 6 beats width + 4
      {100, 0, 10, 78, 2, 2, 13},   // wider than the grid: two lines of the grid's width
  };
  for (const Case& c : cases) {
    UINTN column = 0, row = 0;
    ASSERT_EQ(DrawPromptBox(Str::EnterPassword, c.width, &column, &row), EFI_SUCCESS);
    EXPECT_EQ(column, c.entryColumn) << c.width;
    EXPECT_EQ(row, c.entryRow) << c.width;
    const UINTN corner = c.boxRow * gTextColumns + c.boxColumn;
    EXPECT_EQ(gScreenBuffer->Characters[corner], u'\x250C') << c.width;
    EXPECT_EQ(gScreenBuffer->Attributes[corner], kPromptBoxAttribute) << c.width;
    const UINTN bottomRight = (c.boxRow + c.lines + 3) * gTextColumns + c.boxColumn + c.boxWidth - 1;
    EXPECT_EQ(gScreenBuffer->Characters[bottomRight], u'\x2518') << c.width;
    ClearTextScreen();
  }
}

}  // namespace
