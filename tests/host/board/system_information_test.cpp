/*
 * Checks the machine details that the setup's main page and the power-on message show. The fixture
 * installs the board's forms and reads their strings back through the HII string protocol,
 * language by language. Installing alone already fills in the running machine's values;
 * ShowSystemInformation then replaces them on the same form handle. The message formatter needs no
 * firmware and is tested on its own.
 */
#include "board/drivers/system_information.h"

#include <gtest/gtest.h>

#include <string>

#include "board/drivers/board_forms.h"
#include "platform/runtime/services.h"
#include "tests/fake/firmware_test.h"

namespace {

class SystemInformationTest : public FirmwareTest {
 protected:
  // The forms go in first, since forms_ is the handle that each later string lookup uses.
  void SetUp() override {
    ASSERT_EQ(InstallBoardForms(&forms_), EFI_SUCCESS);
    strings_ = LocateProtocol<EFI_HII_STRING_PROTOCOL>();
    ASSERT_NE(strings_, nullptr);
  }

  std::u16string Text(const char* language, EFI_STRING_ID id) {
    // The size passed to GetString is in bytes, 256 for these 128 characters. The zero fill makes
    // a failed lookup return an empty string rather than stray memory.
    CHAR16 text[128] = {};
    UINTN size = sizeof(text);
    EXPECT_EQ(strings_->GetString(strings_, language, forms_, id, text, &size, nullptr), EFI_SUCCESS)
        << language << " string " << id;
    return text;
  }

  EFI_HII_HANDLE forms_ = nullptr;
  EFI_HII_STRING_PROTOCOL* strings_ = nullptr;
};

// The compiled forms hold the placeholders at the ids the board writes: a pin that moved would
// leave the page showing them.
TEST_F(SystemInformationTest, TheMainPageShowsTheRunningFirmwareAndTheMachineInEveryLanguage) {
  EXPECT_EQ(Text("en-US", system_text::kModel), u"QX570 Aurora");
  EXPECT_EQ(Text("en-US", system_text::kFirmwareVersion), u"1.00");
  EXPECT_EQ(Text("en-US", system_text::kBuildDate), u"12/29/2026");
  EXPECT_EQ(Text("en-US", system_text::kProcessor), u"x86-64 (emulated)");
  EXPECT_EQ(Text("en-US", system_text::kTotalMemory), u"1024 MB");
  EXPECT_EQ(Text("fr-FR", system_text::kTotalMemory), u"1024 Mo");

  // Version, date, processor and memory all differ from the values above, so a string that was not
  // rewritten in some language fails its check. The model stays the same and cannot show that.
  const SystemInformation system = {"QX570 Aurora", "41.00", "01/02/2027", "QEMU Virtual CPU version 2.5+", 3072};
  ASSERT_EQ(ShowSystemInformation(forms_, system), EFI_SUCCESS);
  for (const char* language : {"en-US", "de-DE", "fr-FR", "ja-JP", "zh-Hans"}) {
    SCOPED_TRACE(language);
    EXPECT_EQ(Text(language, system_text::kModel), u"QX570 Aurora");
    EXPECT_EQ(Text(language, system_text::kFirmwareVersion), u"41.00");
    EXPECT_EQ(Text(language, system_text::kBuildDate), u"01/02/2027");
    EXPECT_EQ(Text(language, system_text::kProcessor), u"QEMU Virtual CPU version 2.5+");
  }
  EXPECT_EQ(Text("en-US", system_text::kTotalMemory), u"3072 MB");
  EXPECT_EQ(Text("fr-FR", system_text::kTotalMemory), u"3072 Mo") << "the language's own unit";

  // Without a form handle there are no strings to write to, and the caller is told so by status.
  EXPECT_EQ(ShowSystemInformation(nullptr, system), EFI_NOT_READY);
}

TEST(PostMessage, NamesTheModelInCapitalsAndTheMeasuredMemory) {
  CHAR16 line[64];
  FormatPostMessage({"QX570 Aurora", "1.00", "12/29/2026", "cpu", 2048}, line, 64);
  EXPECT_EQ(std::u16string(line), u"QX570 AURORA, 2048 MB memory\r\n");
  // The room counts the terminator: 8 leaves 7 characters, "QX570 A", of the 30 in the full line.
  FormatPostMessage({"QX570 Aurora", "1.00", "12/29/2026", "cpu", 2048}, line, 8);
  EXPECT_EQ(std::u16string(line), u"QX570 A") << "cut to the room there is";
}

}  // namespace
