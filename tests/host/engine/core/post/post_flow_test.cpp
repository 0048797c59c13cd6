// The power-on flow over the fake firmware: the POST screen, the time-out on the
// moved clock, and the hot keys typed into the fake keyboard.

#include "engine/core/post/post_flow.h"

#include <string>

#include "engine/core/hii/hii_strings.h"
#include "engine/core/post/post_screen.h"
#include "engine/core/post/post_variables.h"
#include "engine/core/post/screen_buffer.h"
#include "engine/core/values/value_cache.h"
#include "engine/forms/frontend_calls.h"
#include "platform/protocols/key_code.h"
#include "platform/runtime/services.h"
#include "string_ids.h"
#include "tests/fake/string_package.h"
#include "tests/host/engine/forms/forms_fixture.h"

namespace {

constexpr EFI_GUID kEngineStringsGuid = {0x5EC0, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
constexpr UINT64 kSecond = 1'000'000;  // microseconds

// The board's keyboard protocol over the fake keyboard's queue.
struct KeyboardOverFakeConIn {
  KEY_CODE_PROTOCOL protocol{};
  EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL* source = nullptr;

  static EFI_STATUS EFIAPI Read(KEY_CODE_PROTOCOL* self, KEY_CODE_DATA* key) {
    auto* keyboard = reinterpret_cast<KeyboardOverFakeConIn*>(self);
    EFI_KEY_DATA data = {};
    RETURN_IF_ERROR(keyboard->source->ReadKeyStrokeEx(keyboard->source, &data));
    *key = KEY_CODE_DATA{};
    key->ScanCode = data.Key.ScanCode;
    key->UnicodeChar = data.Key.UnicodeChar;
    key->ShiftState = data.KeyState.KeyShiftState;
    return EFI_SUCCESS;
  }
};

int gSetupRuns = 0;
EFI_STATUS CountSetupRun() {
  ++gSetupRuns;
  return EFI_SUCCESS;
}

class PostFlowTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    gCurrentLanguage[0] = 0;
    StringPackage strings;
    strings.language = "en-US";
    strings.languageName = 1;
    strings.strings = {{1, u"English"},
                       {Str::NoOptionToBoot, u"\r\nNo option to boot to.\r\n"},
                       {Str::EnteringBootMenu, u"Entering Boot Menu..."},
                       {Str::PressKeyForSetup, u"Please press DEL or F2 to enter UEFI BIOS setting"}};
    const auto list = WritePackageList(kEngineStringsGuid, {WriteStringPackage(strings)});
    auto* database = firmware_.HiiDatabase().Protocol();
    ASSERT_EQ(database->NewPackageList(database, reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER*>(list.data()),
                                       nullptr, &gEngineHiiHandle),
              EFI_SUCCESS);

    keyboard_.protocol.ReadKeyCode = KeyboardOverFakeConIn::Read;
    keyboard_.protocol.WaitForKeyCode = gST->ConIn->WaitForKey;
    keyboard_.source = firmware_.ConIn().ProtocolEx();
    ASSERT_EQ(gBS->InstallProtocolInterface(&gST->ConsoleInHandle, &KEY_CODE_PROTOCOL::kGuid, EFI_NATIVE_INTERFACE,
                                            &keyboard_.protocol),
              EFI_SUCCESS);

    gTextColumns = 80;
    gTextRows = 25;
    ASSERT_EQ(AllocScreenBuffers(), EFI_SUCCESS);
    ResetMessageWindow();
    RedrawPostScreen();
    gPostScreenReady = TRUE;
    gPostPasswordChecked = TRUE;
    gFrontEnd.RunGraphicalSetup = CountSetupRun;
    gSetupRuns = 0;
  }

  void TearDown() override {
    IgnoreStatus(gBS->UninstallProtocolInterface(gST->ConsoleInHandle, &KEY_CODE_PROTOCOL::kGuid, &keyboard_.protocol));
    FreeScreenBuffers();
    FreeGlyphWidthCache();
    gFrontEnd.RunGraphicalSetup = nullptr;
    gEngineHiiHandle = nullptr;
    gCurrentLanguage[0] = 0;
    gBootFlow = 0;
    gEnterSetup = 0;
    gPostFlowDepth = 0;
    gStayInSetup = 0;
    gBootMenuMessageShown = 0;
    gPostStatus = 0;
    gPostScreenReady = FALSE;
    gPostPasswordChecked = FALSE;
    gMessageWindow = {};
    FormsTest::TearDown();
  }

  // Slot 2 holds the time-out in seconds.
  void StoreTimeout(UINT16 seconds) {
    AddVariable(u"Setup", 1, {0});
    AddVariable(u"Lang", 2, {0});
    AddVariable(u"Timeout", 3, {static_cast<UINT8>(seconds), static_cast<UINT8>(seconds >> 8)});
    JoinTables();
  }
  // Typed that long from now.
  void PushKey(UINT64 afterMicroseconds, CHAR16 character, UINT16 scanCode, UINT32 shiftState = 0) {
    EFI_KEY_DATA key = {};
    key.Key.UnicodeChar = character;
    key.Key.ScanCode = scanCode;
    key.KeyState.KeyShiftState = shiftState;
    firmware_.ConIn().PushAfter(afterMicroseconds, key);
  }
  std::string Screen() { return firmware_.ConOut().ScreenText(); }

  KeyboardOverFakeConIn keyboard_;
};

TEST_F(PostFlowTest, TheWaitRunsTheWholeTimeOut) {
  StoreTimeout(3);
  ASSERT_EQ(WaitForBootDecision(), EFI_SUCCESS);
  // The prompt belongs to the logo screen; the text screen keeps only the POST messages.
  EXPECT_EQ(Screen(), "");
  EXPECT_GE(firmware_.Clock().Microseconds(), 3 * kSecond);
  EXPECT_LT(firmware_.Clock().Microseconds(), 3 * kSecond + kSecond / 10);
  EXPECT_EQ(gEnterSetup, 0);
  EXPECT_EQ(gBootFlow, 0u);
}

TEST_F(PostFlowTest, TimeOutZeroDecidesAtOnceWithoutThePrompt) {
  StoreTimeout(0);
  ASSERT_EQ(WaitForBootDecision(), EFI_SUCCESS);
  EXPECT_LT(firmware_.Clock().Microseconds(), kSecond / 10);
  EXPECT_EQ(Screen(), "");
}

TEST_F(PostFlowTest, TimeOutFFFFWaitsForAKey) {
  StoreTimeout(0xFFFF);
  PushKey(7200 * kSecond, 0, scan_code::kF2);
  ASSERT_EQ(WaitForBootDecision(), EFI_SUCCESS);
  EXPECT_GE(firmware_.Clock().Microseconds(), 7200 * kSecond) << "longer than the longest time-out";
  EXPECT_EQ(gEnterSetup, 1);
}

TEST_F(PostFlowTest, MissingTimeOutIsStoredAsTenSeconds) {
  AddVariable(u"Setup", 1, {0});
  AddVariable(u"Lang", 2, {0});
  AddVariable(u"Timeout", 3, {});
  JoinTables();
  firmware_.Variables().Erase(u"Timeout", kFormsTestGuid);
  ASSERT_EQ(WaitForBootDecision(), EFI_SUCCESS);
  EXPECT_GE(firmware_.Clock().Microseconds(), 10 * kSecond);
  const auto stored = firmware_.Variables().Read(u"Timeout", kFormsTestGuid);
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->data, (std::vector<UINT8>{10, 0}));
}

TEST_F(PostFlowTest, HotKeysDuringTheWait) {
  struct Case {
    const char* name;
    CHAR16 character;
    UINT16 scanCode;
    UINT32 shiftState;
    UINT8 entersSetup;
    UINT32 bootFlow;
    bool endsWait;
  };
  const Case cases[] = {
      {"DEL", 0, scan_code::kDelete, 0, 1, 0, true},
      {"F2", 0, scan_code::kF2, 0, 1, 0, true},
      {"'.'", u'.', 0, 0, 1, 0, true},
      {"Shift+DEL", 0, scan_code::kDelete, shift_state::kValid | shift_state::kLeftShift, 0, 0, false},
      // The boot menu is interactive setup's, entered through the boot-flow row.
      {"F8", 0, scan_code::kF8, 0, 1, boot_flow::kBootMenu, true},
      {"a letter", u'x', 0, 0, 0, 0, false},
  };
  StoreTimeout(3);
  firmware_.Variables().Write(u"Setup", kSetupVariableGuid, 7, std::vector<UINT8>(kSetupVariableSize));
  UINT64 start = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gEnterSetup = 0;
    gBootFlow = 0;
    gBootMenuMessageShown = 0;
    IgnoreStatus(gRT->SetVariable(kBootFlowName, &kBootFlowGuid, 0, 0, nullptr));
    start = firmware_.Clock().Microseconds();
    PushKey(kSecond, c.character, c.scanCode, c.shiftState);
    ASSERT_EQ(WaitForBootDecision(), EFI_SUCCESS);
    const UINT64 waited = firmware_.Clock().Microseconds() - start;
    EXPECT_EQ(gEnterSetup, c.entersSetup);
    EXPECT_EQ(gBootFlow, c.bootFlow);
    EXPECT_EQ(ReadU32Variable(kBootFlowName, &kBootFlowGuid, 0), c.bootFlow) << "a chosen flow is stored";
    if (c.endsWait) {
      EXPECT_LT(waited, 2 * kSecond) << "the key ends the wait";
    } else {
      EXPECT_GE(waited, 3 * kSecond) << "the key does not end the wait";
    }
  }
}

TEST_F(PostFlowTest, F8PrintsTheBootMenuMessageOnce) {
  StoreTimeout(0xFFFF);
  gBootFlow = 0;
  firmware_.ConIn().PushKey(0, scan_code::kF8);
  CheckPostHotKeys(nullptr, 0);
  EXPECT_EQ(gBootFlow, boot_flow::kBootMenu);
  gBootFlow = 0;
  firmware_.ConIn().PushKey(0, scan_code::kF8);
  CheckPostHotKeys(nullptr, 0);
  const std::string screen = Screen();
  EXPECT_EQ(screen, "Entering Boot Menu...");
}

TEST_F(PostFlowTest, TypedAheadKeysAreDropped) {
  firmware_.ConIn().PushKey(u'x');
  firmware_.ConIn().PushKey(0, scan_code::kDelete);
  CheckPostHotKeys(nullptr, 0);
  EXPECT_EQ(gEnterSetup, 0) << "only the first key of a burst counts";
  EXPECT_EQ(firmware_.ConIn().Pending(), 0u);
}

TEST_F(PostFlowTest, DeleteCancelsASpecialBoot) {
  StoreTimeout(3);
  ASSERT_EQ(WriteU32Variable(kBootFlowName, &kBootFlowGuid, kBootServiceAccess, boot_flow::kSpecialBoot), EFI_SUCCESS);
  firmware_.ConIn().PushKey(0, scan_code::kDelete);
  gPostFlowDepth = 1;
  EXPECT_EQ(WaitForBootDecision(), EFI_UNSUPPORTED);
  EXPECT_EQ(ReadU32Variable(kBootFlowName, &kBootFlowGuid, 99), 0u);
  EXPECT_EQ(gPostFlowDepth, 0u);
  EXPECT_EQ(gSetupRuns, 0);
}

TEST_F(PostFlowTest, ANestedFlowEntersSetupAndReturns) {
  gPostFlowDepth = 1;
  EXPECT_EQ(RunPostAndBoot(), EFI_SUCCESS) << "setup's own result";
  EXPECT_EQ(gSetupRuns, 1);
  EXPECT_EQ(gPostFlowDepth, 1u);
  gFrontEnd.RunGraphicalSetup = nullptr;
  EXPECT_EQ(RunPostAndBoot(), EFI_UNSUPPORTED);
}

TEST_F(PostFlowTest, OsIndicationsAsksForTheFirmwareUserInterface) {
  UINT64 indications = kOsIndicationsBootToFirmwareUi | 0x40;
  ASSERT_EQ(gRT->SetVariable(kOsIndicationsName, &EFI_GLOBAL_VARIABLE, kNvBsRt, sizeof(indications), &indications),
            EFI_SUCCESS);
  CheckBootToSetupRequest();
  EXPECT_EQ(ReadU32Variable(kBootFlowName, &kBootFlowGuid, 0), boot_flow::kFirmwareUserInterface);
  UINTN size = sizeof(indications);
  ASSERT_EQ(gRT->GetVariable(kOsIndicationsName, &EFI_GLOBAL_VARIABLE, nullptr, &size, &indications), EFI_SUCCESS);
  EXPECT_EQ(indications, 0x40u) << "only the request bit is cleared";
  EXPECT_EQ(ReadU32Variable(kOsIndicationsSupportedName, &EFI_GLOBAL_VARIABLE, 0), 1u);
  EXPECT_EQ(gMessageWindow.Bottom, 24u);
  EXPECT_EQ(gMessageWindow.Right, 80u);
}

}  // namespace
