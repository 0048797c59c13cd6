#pragma once
// The engine over the fake firmware as the power-on prompts see it: the engine's strings, the
// text grid on the fake console, the board's keyboard protocol over the fake keyboard, and a
// variable list whose slot 5 is the password variable and slot 6 the drive security record.

#include <string>
#include <vector>

#include "board/drivers/key_code.h"
#include "build_settings.h"
#include "engine/core/hii/hii_strings.h"
#include "engine/core/post/post_flow.h"
#include "engine/core/post/screen_buffer.h"
#include "engine/forms/security/access.h"
#include "engine/forms/security/hdd_security.h"
#include "engine/forms/security/password.h"
#include "platform/runtime/services.h"
#include "string_ids.h"
#include "tests/fake/string_package.h"
#include "tests/host/engine/forms/forms_fixture.h"

inline constexpr EFI_GUID kSecurityStringsGuid = {0x5EC0, 7, 7, {3, 4, 5, 6, 7, 8, 9, 10}};

// A password field as stored: upper-cased, zero-padded to 20 characters, and encoded as a
// whole, padding included (or left plain).
inline std::vector<UINT8> StoredField(const std::u16string& text, bool encode = true) {
  std::u16string field = text;
  field.resize(kPasswordChars, u'\0');
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] >= u'a' && field[i] <= u'z') field[i] = static_cast<char16_t>(field[i] - u'a' + u'A');
    if (encode) field[i] = static_cast<char16_t>(field[i] ^ static_cast<UINT16>((i + 1) * kPasswordEncodingMultiplier));
  }
  std::vector<UINT8> bytes(kPasswordFieldBytes);
  memcpy(bytes.data(), field.data(), kPasswordFieldBytes);
  return bytes;
}

// The 81 bytes of the password variable.
inline std::vector<UINT8> PasswordVariable(const std::vector<UINT8>& user, const std::vector<UINT8>& admin) {
  std::vector<UINT8> bytes(kPasswordVariableSize, 0);
  std::copy(user.begin(), user.end(), bytes.begin() + kUserPasswordOffset);
  std::copy(admin.begin(), admin.end(), bytes.begin() + kAdminPasswordOffset);
  return bytes;
}

class SecurityTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    StringPackage strings;
    strings.language = "en-US";
    strings.languageName = 1;
    strings.strings = {{1, u"English"},
                       {Str::EnterPassword, u"Enter Password"},
                       {Str::InvalidPassword, u"Invalid Password"},
                       {Str::DriveLockedInvalidPassword, u"Invalid Password. HDD is Locked"},
                       {Str::DriveLabel, u"HDD"},
                       {Str::EnterUserPassword, u"Enter User password:"},
                       {Str::DriveAttemptsExpired, u"Power-off the system and then power it on to unlock the drive"},
                       {Str::PressEscForMasterPassword, u"Press ESC To Enter Master Password"},
                       {Str::DrivePasswordNotSupported, u"Setting password is not supported for this drive"},
                       {Str::DriverHealthTitle, u"Driver Health"},
                       {Str::ProceedReconnectController, u"Proceed with Reconnecting the Controller"},
                       {Str::ProceedSystemReboot, u"Proceed with Sytem Reboot"},
                       {Str::ButtonOk, u"Ok"},
                       {Str::ButtonCancel, u"Cancel"},
                       {Str::ButtonYes, u"Yes"},
                       {Str::ButtonNo, u"No"}};
    const auto list = WritePackageList(kSecurityStringsGuid, {WriteStringPackage(strings)});
    auto* database = firmware_.HiiDatabase().Protocol();
    ASSERT_EQ(database->NewPackageList(database, reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER*>(list.data()),
                                       nullptr, &gEngineHiiHandle),
              EFI_SUCCESS);
    ASSERT_EQ(InstallKeyCodeProtocol(), EFI_SUCCESS);
    gTextColumns = 80;
    gTextRows = 25;
    ASSERT_EQ(AllocScreenBuffers(), EFI_SUCCESS);
  }

  void TearDown() override {
    FreeScreenBuffers();
    FreeGlyphWidthCache();
    gEngineHiiHandle = nullptr;
    RecordAccessLevel(0);
    FormsTest::TearDown();
  }

  // Slots 0 to 4 are placeholders; slot 5 the password variable, slot 6 the drive record.
  void StorePasswords(const std::vector<UINT8>& variable) {
    for (UINT16 i = 0; i < slot::kPasswords; ++i) AddVariable(u"Var" + std::u16string(1, u'0' + i), 10 + i, {0});
    AddVariable(u"QONFYKSetup", 3, variable);
    AddVariable(u"IDESecDev", 4, std::vector<UINT8>(sizeof(IDE_SECURITY_CONFIG), 0));
    GetVariableRecord(slot::kDriveSecurity)->Guid = kIdeSecurityGuid;
    firmware_.Variables().Write(kIdeSecurityName, kIdeSecurityGuid, 2,
                                std::vector<UINT8>(sizeof(IDE_SECURITY_CONFIG), 0));
    JoinTables();
  }

  // Keys arrive one by one, 10 ms apart, after the prompt has reset the console input.
  void Key(CHAR16 character, UINT16 scanCode = 0) {
    EFI_KEY_DATA key = {};
    key.Key.UnicodeChar = character;
    key.Key.ScanCode = scanCode;
    keyTime_ += 10'000;
    firmware_.ConIn().PushAfter(keyTime_, key);
  }
  void Type(const std::u16string& text) {
    for (const char16_t c : text) Key(c);
  }
  void Enter() { Key(u'\r'); }
  void Escape() { Key(0, 0x17); }
  UINT64 keyTime_ = 0;
  std::string Screen() { return firmware_.ConOut().ScreenText(); }
};
