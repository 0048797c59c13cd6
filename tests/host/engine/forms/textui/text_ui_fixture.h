#pragma once
// The text objects over the fake firmware: a 100 x 31 console, the engine's strings (the real
// message box texts and a few of the test's own), and the board's keyboard protocol over the
// fake keyboard. Keys are typed paced, one every 100 ms of fake time, since the key read drops
// keys typed ahead; a few Esc keys follow long after, so that a box that should have ended
// ends all the same and the test fails instead of hanging.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/core/hii/hii_strings.h"
#include "engine/core/hii/languages.h"
#include "engine/core/post/screen_buffer.h"
#include "engine/core/util/strings.h"
#include "engine/forms/textui/object_model.h"
#include "platform/protocols/key_code.h"
#include "platform/runtime/services.h"
#include "string_ids.h"
#include "tests/fake/firmware_test.h"
#include "tests/fake/string_package.h"

struct TypedKey {
  CHAR16 character = 0;
  UINT16 scanCode = 0;
  UINT32 shiftState = 0;
  UINT32 physicalKey = 0;
};
inline TypedKey Char(CHAR16 c) { return {c, 0, 0, 0}; }
inline TypedKey Scan(UINT16 scan, UINT32 shift = 0) { return {0, scan, shift, 0}; }
inline const TypedKey kEnter = {u'\r', 0, 0, 0};
inline const TypedKey kEscape = {0, scan_code::kEscape, 0, 0};
inline const TypedKey kDown = {0, scan_code::kDown, 0, 0};
inline const TypedKey kUp = {0, scan_code::kUp, 0, 0};
inline const TypedKey kLeft = {0, scan_code::kLeft, 0, 0};
inline const TypedKey kRight = {0, scan_code::kRight, 0, 0};
inline const TypedKey kBackspace = {u'\b', 0, 0, 0};

// Strings of the tests, beside the engine's.
namespace test_string {
inline constexpr EFI_STRING_ID kPrompt = 900;
inline constexpr EFI_STRING_ID kLongLine = 901;
inline constexpr EFI_STRING_ID kThreeLines = 902;
inline constexpr EFI_STRING_ID kEightLines = 903;
inline constexpr EFI_STRING_ID kTallText = 904;
inline constexpr EFI_STRING_ID kTitle = 905;
inline constexpr EFI_STRING_ID kFirstItem = 910;  // 910 to 949: "Item 0" ...
}  // namespace test_string

class TextUiTest : public FirmwareTest {
 protected:
  struct Keyboard {
    KEY_CODE_PROTOCOL protocol{};
    EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL* source = nullptr;
    std::map<UINT64, UINT32> physicalKeys;  // by arrival order
    UINT64 read = 0;

    static EFI_STATUS EFIAPI Read(KEY_CODE_PROTOCOL* self, KEY_CODE_DATA* key) {
      auto* keyboard = reinterpret_cast<Keyboard*>(self);
      EFI_KEY_DATA data = {};
      RETURN_IF_ERROR(keyboard->source->ReadKeyStrokeEx(keyboard->source, &data));
      *key = KEY_CODE_DATA{};
      key->ScanCode = data.Key.ScanCode;
      key->UnicodeChar = data.Key.UnicodeChar;
      key->ShiftState = data.KeyState.KeyShiftState;
      // The fake keyboard has no physical keys; a typed key's is carried in its toggle state.
      key->PhysicalKey = data.KeyState.KeyToggleState;
      return EFI_SUCCESS;
    }
  };

  void SetUp() override {
    ASSERT_EQ(LocateHiiProtocols(), EFI_SUCCESS);
    language_ = {const_cast<CHAR8*>("en-US"), nullptr, nullptr, 0};
    gLanguageList = &language_;
    gLanguageCount = 1;
    gCurrentLanguage[0] = 0;
    RegisterStrings();

    keyboard_.protocol.ReadKeyCode = Keyboard::Read;
    keyboard_.protocol.WaitForKeyCode = gST->ConIn->WaitForKey;
    keyboard_.source = firmware_.ConIn().ProtocolEx();
    ASSERT_EQ(gBS->InstallProtocolInterface(&gST->ConsoleInHandle, &KEY_CODE_PROTOCOL::kGuid, EFI_NATIVE_INTERFACE,
                                            &keyboard_.protocol),
              EFI_SUCCESS);

    ASSERT_EQ(gST->ConOut->SetMode(gST->ConOut, 2), EFI_SUCCESS);
    gTextColumns = 100;
    gTextRows = 31;
    ASSERT_EQ(AllocScreenBuffers(), EFI_SUCCESS);
  }

  void TearDown() override {
    IgnoreStatus(gBS->UninstallProtocolInterface(gST->ConsoleInHandle, &KEY_CODE_PROTOCOL::kGuid, &keyboard_.protocol));
    FreeScreenBuffers();
    FreeGlyphWidthCache();
    gEngineHiiHandle = nullptr;
    gLanguageList = nullptr;
    gLanguageCount = 0;
    gCurrentLanguage[0] = 0;
    gHiiDatabase = nullptr;
    gHiiString = nullptr;
    gHiiConfigRouting = nullptr;
    gHiiFont = nullptr;
    gTextColumns = 100;
    gTextRows = 31;
  }

  void RegisterStrings() {
    StringPackage strings;
    strings.language = "en-US";
    strings.languageName = 1;
    strings.strings = {
        {1, u"English"},
        {Str::Enabled, u"Enabled"},
        {Str::Disabled, u"Disabled"},
        {Str::ButtonOk, u"Ok"},
        {Str::ButtonCancel, u"Cancel"},
        {Str::ButtonYes, u"Yes"},
        {Str::ButtonNo, u"No"},
        {Str::ExitWithoutSavingTitle, u"Exit Without Saving"},
        {Str::ExitWithoutSavingQuestion, u"Quit without saving?"},
        {Str::LoadPreviousValuesTitle, u"Load Previous Values"},
        {Str::LoadPreviousValuesQuestion, u"Load Previous Values?"},
        {Str::ProgressBoxTitle, u""},
        {Str::ProgressBoxMessage, u""},
        {test_string::kPrompt, u"Enter Password"},
        {test_string::kLongLine, std::u16string(60, u'w')},
        {test_string::kThreeLines, u"one\r\ntwo two\r\nthree three three"},
        {test_string::kEightLines, u"L0\r\nL1\r\nL2\r\nL3\r\nL4\r\nL5\r\nL6\r\nL7"},
        {test_string::kTallText, TallText()},
        {test_string::kTitle, u"Boot Menu"},
    };
    for (EFI_STRING_ID i = 0; i < 40; ++i) {
      std::u16string text = u"Item ";
      if (i >= 10) text += static_cast<char16_t>(u'0' + i / 10);
      text += static_cast<char16_t>(u'0' + i % 10);
      strings.strings[static_cast<EFI_STRING_ID>(test_string::kFirstItem + i)] = text;
    }
    const auto list = WritePackageList({0x7E47, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}}, {WriteStringPackage(strings)});
    auto* database = firmware_.HiiDatabase().Protocol();
    ASSERT_EQ(database->NewPackageList(database, reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER*>(list.data()),
                                       nullptr, &gEngineHiiHandle),
              EFI_SUCCESS);
  }

  static std::u16string TallText() {
    std::u16string text;
    for (int i = 0; i < 40; ++i) text += u"line\r\n";
    return text + u"end";
  }

  // Keys typed from now on, 100 ms apart; then the guard keys. Just before the last key the
  // console's rows are kept (Shown), since a popup puts back the screen it covered.
  void Type(const std::vector<TypedKey>& keys) {
    UINT64 at = 100'000;
    firmware_.Events().At(at + 100'000 * (keys.size() - 1) - 1, [this] {
      shown_.clear();
      for (UINTN row = 0; row < firmware_.ConOut().Rows(); ++row) shown_.push_back(Row(row));
    });
    for (const TypedKey& typed : keys) {
      EFI_KEY_DATA key = {};
      key.Key.UnicodeChar = typed.character;
      key.Key.ScanCode = typed.scanCode;
      key.KeyState.KeyShiftState = typed.shiftState;
      key.KeyState.KeyToggleState = static_cast<UINT8>(typed.physicalKey);
      firmware_.ConIn().PushAfter(at, key);
      at += 100'000;
    }
    for (int i = 0; i < 4; ++i) {
      EFI_KEY_DATA guard = {};
      guard.Key.ScanCode = scan_code::kEscape;
      firmware_.ConIn().PushAfter(at + 60'000'000ull * (i + 1), guard);
    }
  }

  std::string Row(UINTN row) { return firmware_.ConOut().RowText(row); }
  std::string Screen() { return firmware_.ConOut().ScreenText(); }
  // The first cell of the console whose text starts `text`, as (column, row); (-1, -1) if none.
  std::pair<int, int> Find(const std::string& text) {
    for (UINTN row = 0; row < firmware_.ConOut().Rows(); ++row) {
      const std::string line = Row(row);
      const size_t at = line.find(text);
      if (at != std::string::npos) return {static_cast<int>(ColumnOf(line, at)), static_cast<int>(row)};
    }
    return {-1, -1};
  }
  // The row of the kept rows on which `text` stands; -1 when none.
  int ShownRow(const std::string& text) const {
    for (size_t row = 0; row < shown_.size(); ++row) {
      if (shown_[row].find(text) != std::string::npos) return static_cast<int>(row);
    }
    return -1;
  }
  const std::vector<std::string>& Shown() const { return shown_; }
  UINT8 AttributeAt(std::pair<int, int> cell) {
    return firmware_.ConOut().At(static_cast<UINTN>(cell.first), static_cast<UINTN>(cell.second)).attribute;
  }

 private:
  // A byte offset of a UTF-8 row as a column: continuation bytes take no column.
  static size_t ColumnOf(const std::string& line, size_t byteOffset) {
    size_t column = 0;
    for (size_t i = 0; i < byteOffset; ++i) column += (static_cast<unsigned char>(line[i]) & 0xC0) != 0x80;
    return column;
  }

  LANGUAGE_ENTRY language_{};
  Keyboard keyboard_;
  std::vector<std::string> shown_;
};
