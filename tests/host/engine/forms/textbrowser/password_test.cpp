#include "tests/host/engine/forms/textbrowser/browser_fixture.h"

#include "engine/core/handlers/setup_handlers.h"
#include "engine/core/post/post_hooks.h"
#include "engine/forms/textbrowser/control_class_map.h"
#include "engine/forms/textbrowser/password_control.h"

namespace {

constexpr UINT16 kMaximum = 10;
constexpr UINTN kFieldBytes = 2 * kMaximum;

std::vector<TypedKey> Typed(const std::u16string& text) {
  std::vector<TypedKey> keys;
  for (char16_t c : text) keys.push_back(Char(c));
  keys.push_back(kEnter);
  return keys;
}

std::vector<TypedKey> Keys(std::initializer_list<std::vector<TypedKey>> parts) {
  std::vector<TypedKey> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The bytes a password occupies in its field, encoded where the slot keeps it so.
std::vector<UINT8> Field(const std::u16string& text, bool encoded) {
  std::vector<UINT8> bytes(kFieldBytes + 2, 0);
  memcpy(bytes.data(), text.data(), text.size() * 2);
  if (encoded && !text.empty()) {
    CHAR16* copy = EncodePassword(reinterpret_cast<CHAR16*>(bytes.data()), kFieldBytes);
    memcpy(bytes.data(), copy, kFieldBytes);
    ZeroAndFreeString(&copy);
  }
  bytes.resize(kFieldBytes);
  return bytes;
}

class PasswordTest : public BrowserTest {
 protected:
  void Build(UINT32 slot, const std::u16string& stored) {
    AddVariables();
    AddControl(CONTROL_TYPE_PASSWORD,
               Op(0x08, Cat({Prompted(String(u"Administrator Password"), 7, 0), U16(3), U16(kMaximum)})), slot);
    FinishPage(u"Security");
    JoinTables();
    if (!stored.empty()) {
      const auto bytes = Field(stored, slot == slot::kPasswords);
      ASSERT_EQ(WriteCachedValue(slot, 0, kFieldBytes, bytes.data()), EFI_SUCCESS);
    }
    StartApplication();
  }
};

TEST_F(PasswordTest, TheDialogsOutcomes) {
  struct Case {
    const char* name;
    UINT32 slot;
    std::u16string stored;
    std::vector<TypedKey> keys;
    std::u16string expected;
    const char* message;
  };
  const Case cases[] = {
      {"a new password, confirmed in another case on the password slot", slot::kPasswords, u"",
       Keys({{kEnter}, Typed(u"abc"), Typed(u"ABC")}), u"ABC", nullptr},
      {"the same pair elsewhere differs", 2, u"", Keys({{kEnter}, Typed(u"abc"), Typed(u"ABC"), {kEnter}}), u"",
       "Invalid Password"},
      {"an empty password for a control that has none", 2, u"", Keys({{kEnter}, Typed(u""), {kEnter}}), u"",
       "Invalid Password"},
      {"too short: no confirmation is asked", 2, u"", Keys({{kEnter}, Typed(u"ab"), {kEnter}}), u"",
       "Invalid Input Range"},
      {"a wrong current password", 2, u"secret", Keys({{kEnter}, Typed(u"guess"), {kEnter}}), u"secret",
       "Invalid Password"},
      {"the right one, then a new one", 2, u"secret",
       Keys({{kEnter}, Typed(u"secret"), Typed(u"other"), Typed(u"other")}), u"other", nullptr},
      // Clearing hands the empty text on as it stands: nothing is freed twice.
      {"cleared after Yes", slot::kPasswords, u"SECRET", Keys({{kEnter}, Typed(u"secret"), Typed(u""), {kEnter}}), u"",
       "Clear Old Password. Continue?"},
      {"Esc at the first prompt changes nothing", 2, u"secret", {kEnter, kEscape}, u"secret", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Build(c.slot, c.stored);
    Browse(c.keys);
    EXPECT_EQ(Stored(c.slot, 0, kFieldBytes), Field(c.expected, c.slot == slot::kPasswords));
    if (c.message != nullptr) EXPECT_NE(ShownRow(c.message), -1) << c.message;
  }
}

// The drive-security slot asks the drive, not its stored bytes, whether there is a password;
// with no drive security nothing is asked first. It compares without regard to case, takes an
// empty password without the clearing question, and stores nothing that no drive took.
TEST_F(PasswordTest, TheDriveSlotLeavesThePasswordToTheDrive) {
  const struct {
    const char* name;
    std::vector<TypedKey> keys;
    const char* shownBeforeLastKey;
    const char* notShown;
  } cases[] = {
      {"a new password confirmed in another case", Keys({{kEnter}, Typed(u"abc"), Typed(u"ABC"), {kEnter}}), nullptr,
       "Invalid Password"},
      {"an empty password goes to its confirmation",
       {kEnter, kEnter, kEscape},
       "Confirm New Password",
       "Clear Old Password. Continue?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Build(slot::kDriveSecurity, u"secret");
    Browse(c.keys);
    if (c.shownBeforeLastKey != nullptr) EXPECT_NE(ShownRow(c.shownBeforeLastKey), -1);
    EXPECT_EQ(ShownRow(c.notShown), -1);
    EXPECT_EQ(ShownRow("Enter Current Password"), -1);
    EXPECT_EQ(Stored(slot::kDriveSecurity, 0, kFieldBytes), Field(u"secret", false));
  }
}

// The control takes a pointer's Enter only on its own cells; the area hands pointers to no
// control, so they are offered to the control here.
TEST_F(PasswordTest, APointerOffTheControlOpensNothing) {
  const struct {
    const char* name;
    int column;
    int row;
    EFI_STATUS status;
  } cases[] = {
      {"just right of the control", 1, 0, EFI_UNSUPPORTED},
      {"just below the control", 0, 1, EFI_UNSUPPORTED},
      {"on the prompt", 0, 0, EFI_SUCCESS},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Build(2, u"");
    Browse();
    CONTROL* control = ControlsArea()->CurrentControl();
    ASSERT_NE(control, nullptr);
    ACTION_EVENT& event = *gApplication->Event;
    event.ClearAction();
    event.Kind = ActionKind::Pointer;
    event.Payload.Pointer = {control->Row + (c.row != 0 ? control->Height : 0u),
                             control->Column + (c.column != 0 ? control->Width : 0u), 4};
    // Kind 4 is a press that means Enter; Esc closes the dialog that it may open.
    Type({kEscape});
    EXPECT_EQ(control->HandleAction(event), c.status);
    EXPECT_EQ(ShownRow("Create New Password") != -1, c.status == EFI_SUCCESS);
  }
}

// Without its encoded copy a password is not stored at all: the clear text never reaches the
// values of a slot that keeps passwords encoded.
TEST_F(PasswordTest, APasswordThatCannotBeEncodedIsNotStored) {
  for (bool failing : {false, true}) {
    SCOPED_TRACE(failing ? "encoding fails" : "encoding works");
    TearDown();
    SetUp();
    Build(slot::kPasswords, u"");
    CONTROL* control = ControlsArea()->Control(0);
    ASSERT_NE(control, nullptr);
    const CONTROL_CLASS_MAP_ENTRY* row = gControlClassMap;
    while (row->Type != CONTROL_TYPE_PASSWORD) ++row;
    // The dialog's text fills the whole field, as the encoding reads it.
    CHAR16 text[kMaximum + 1] = u"Secret";
    PASSWORD_CHANGE change;
    change.VariableSlot = slot::kPasswords;
    change.StorageWidth = kFieldBytes;
    change.Text = text;
    if (failing) firmware_.Pool().FailNth(1);
    row->Callback(nullptr, control, &change);
    EXPECT_EQ(firmware_.Pool().InjectedFailures(), failing ? 1u : 0u);
    EXPECT_EQ(Stored(slot::kPasswords, 0, kFieldBytes), Field(failing ? u"" : u"Secret", true));
  }
}

// A drive's state read again after its password changed shows on the page at its next turn;
// without the drive-security slot nothing is read and nothing is drawn again.
TEST_F(PasswordTest, TheDrivesRefreshedStateRedrawsThePage) {
  for (bool withSlot : {true, false}) {
    SCOPED_TRACE(withSlot ? "with the drive-security slot" : "without it");
    TearDown();
    SetUp();
    if (withSlot) {
      Build(slot::kDriveSecurity, u"");
    } else {
      AddVariable(u"Var0", 100, std::vector<UINT8>(96, 0));
      AddControl(CONTROL_TYPE_PASSWORD,
                 Op(0x08, Cat({Prompted(String(u"Administrator Password"), 7, 0), U16(3), U16(kMaximum)})), 0);
      FinishPage(u"Security");
      JoinTables();
      StartApplication();
    }
    Browse();
    ASSERT_EQ(gApplication->Redraw, 0);
    RefreshHddSecurityState();
    EXPECT_EQ(gApplication->Redraw, withSlot ? 1 : 0);
  }
}

}  // namespace
