// String look-ups over the fake HII database: language matching, fall-backs and widths.

#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "engine/core/hii/form_set_title.h"
#include "engine/core/hii/hii_strings.h"
#include "engine/core/hii/languages.h"
#include "engine/core/util/memory.h"
#include "engine/forms/loading/loading.h"
#include "platform/runtime/services.h"
#include "tests/fake/firmware_test.h"
#include "tests/fake/string_package.h"

namespace {

constexpr EFI_GUID kListGuid = {0x1111, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};

std::vector<UINT8> Package(const char* language, std::map<EFI_STRING_ID, std::u16string> strings) {
  StringPackage package;
  package.language = language;
  package.languageName = 1;
  package.strings = std::move(strings);
  return WriteStringPackage(package);
}

void IgnoreCache(const CHAR8*) {}

class HiiStringsTest : public FirmwareTest {
 protected:
  void SetUp() override {
    // Located in an earlier test's firmware, which went with that test.
    gHiiFont = nullptr;
    gCurrentLanguage[0] = 0;
    IgnoreCache(GetPlatformLanguage(TRUE));
    const auto list =
        WritePackageList(kListGuid, {Package("en-US", {{1, u"English"}, {5, u"Enabled"}, {6, u"Disabled"}}),
                                     Package("fr-FR", {{1, u"Français"}, {5, u"Activé"}})});
    ASSERT_EQ(gHiiDatabase_()->NewPackageList(gHiiDatabase_(),
                                              reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER*>(list.data()),
                                              nullptr, &gEngineHiiHandle),
              EFI_SUCCESS);
  }
  void TearDown() override {
    FreeGlyphWidthCache();
    gCurrentLanguage[0] = 0;
    gEngineHiiHandle = nullptr;
    gHiiConfigRouting = nullptr;
  }
  EFI_HII_DATABASE_PROTOCOL* gHiiDatabase_() { return firmware_.HiiDatabase().Protocol(); }

  std::u16string Localized(EFI_STRING_ID id, const CHAR8* language = nullptr) {
    CHAR16* text = GetLocalizedString(EngineStringsHandle(), id, language);
    if (text == nullptr) return u"<none>";
    std::u16string result(text);
    IgnoreStatus(FreePoolAndClear(&text));
    return result;
  }
};

TEST_F(HiiStringsTest, TheCurrentLanguageComesFromPlatformLangAndFallsBackToEnglish) {
  EXPECT_EQ(Localized(5), u"Enabled");  // no "PlatformLang": en-US
  EXPECT_STREQ(gCurrentLanguage, "en-US");

  gCurrentLanguage[0] = 0;
  firmware_.Variables().Write(u"PlatformLang", EFI_GLOBAL_VARIABLE, 7, {'f', 'r', '-', 'F', 'R', 0});
  EXPECT_STREQ(GetPlatformLanguage(TRUE), "fr-FR");
  EXPECT_EQ(Localized(5), u"Activé");
  EXPECT_EQ(Localized(6), u"Disabled");         // French lacks it: any language that has it
  EXPECT_EQ(Localized(5, "de-DE"), u"Activé");  // not served: the platform language
  EXPECT_EQ(Localized(99), u"<none>");
}

TEST_F(HiiStringsTest, PickBestLanguage) {
  struct Case {
    const CHAR8* supported;
    const CHAR8* first;
    const CHAR8* second;
    const CHAR8* expected;
  } cases[] = {
      {"en-US;fr-FR", "fr", "en-US", "fr-FR"},
      {"en-US;fr-FR", "de-DE", "en-GB", "en-US"},
      {"en-US;fr-FR", "ja", nullptr, nullptr},
      {"en-GB;en-US", "en-US", nullptr, "en-US"},  // an exact match replaces the earlier partial one
      {"en-US;fr-FR", "en", nullptr, "en-US"},
  };
  for (const Case& c : cases) {
    CHAR8* best = PickBestLanguage(c.supported, c.first, c.second, nullptr);
    if (c.expected == nullptr) {
      EXPECT_EQ(best, nullptr) << c.first;
    } else {
      ASSERT_NE(best, nullptr) << c.first;
      EXPECT_STREQ(best, c.expected);
    }
    IgnoreStatus(FreePoolAndClear(&best));
  }
}

TEST_F(HiiStringsTest, StringsAreSetAndAddedInEveryLanguage) {
  LANGUAGE_ENTRY languages[2] = {{const_cast<CHAR8*>("en-US"), nullptr, nullptr, 0},
                                 {const_cast<CHAR8*>("fr-FR"), nullptr, nullptr, 0}};
  gLanguageList = languages;
  gLanguageCount = 2;
  const EFI_STRING_ID id = AddStringToAllLanguages(EngineStringsHandle(), u"Both");
  gLanguageList = nullptr;
  gLanguageCount = 0;
  ASSERT_NE(id, kNoStringId);
  EXPECT_EQ(Localized(id, "en-US"), u"Both");
  EXPECT_EQ(Localized(id, "fr-FR"), u"Both");

  EXPECT_EQ(SetOrAddHiiString(EngineStringsHandle(), 6, "fr-FR", u"Désactivé"), 6);
  EXPECT_EQ(Localized(6, "fr-FR"), u"Désactivé");
  EXPECT_EQ(SetOrAddHiiString(EngineStringsHandle(), 6, "fr-FR", nullptr), kNoStringId);
}

TEST_F(HiiStringsTest, WidthsAreCountedInEightPixelColumnsOf19) {
  EXPECT_EQ(MeasureStringWidth(u"abcd"), 76u);
  EXPECT_EQ(MeasureStringWidth(u""), 0u);
  EXPECT_EQ(MeasureStringWidth(nullptr), 0u);
  EXPECT_EQ(MeasureStringWidth(u"中文"), 4u * 19u);
  firmware_.HiiFont().RemoveGlyph(u'\u2603');
  EXPECT_EQ(MeasureStringWidth(u"a\u2603"), 2u * 19u);  // a missing glyph takes a space's room
}

TEST_F(HiiStringsTest, ConfigurationStringHelpers) {
  CHAR16 chars[8];
  UINTN count = 8;
  ConfigHexToUnicode(u"0041004200", &count, chars);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(std::u16string(chars), u"AB");

  UINT8 bytes[2] = {};
  HexDigitsToBytes(u"a1f", 3, bytes);
  EXPECT_EQ(bytes[0], 0xA1);
  EXPECT_EQ(bytes[1], 0x0F);

  CHAR16 config[] = u"GUID=1&NAME=2&PATH=3&OFFSET=0&WIDTH=4&VALUE=abcd&OFFSET=4&WIDTH=1&VALUE=00";
  EXPECT_EQ(StripConfigValues(config, sizeof(config)), EFI_SUCCESS);
  EXPECT_EQ(std::u16string(config), u"GUID=1&NAME=2&PATH=3&OFFSET=0&WIDTH=4&OFFSET=4&WIDTH=1");

  EFI_HANDLE handle = nullptr;
  EXPECT_EQ(GetConfigPathDevicePath(u"GUID=1&NAME=2", &handle), EFI_NOT_FOUND);
  EXPECT_EQ(GetConfigPathDevicePath(u"GUID=1&PATH=0a", &handle), EFI_NOT_FOUND);
  // Another driver's path must hold whole nodes and end: a zero-length node or a missing end
  // node is refused before anything walks it.
  EXPECT_EQ(GetConfigPathDevicePath(u"GUID=1&PATH=01010000&", &handle), EFI_NOT_FOUND);
  EXPECT_EQ(GetConfigPathDevicePath(u"GUID=1&PATH=0101060000ff&", &handle), EFI_NOT_FOUND);
  EXPECT_EQ(GetConfigPathDevicePath(u"GUID=1&PATH=0101080000ff7fff0400", &handle), EFI_NOT_FOUND);
}

}  // namespace

namespace {

// A forms package that starts with a FORM_SET of `length` bytes.
std::vector<UINT8> FormsPackage(UINT8 length, EFI_STRING_ID title, EFI_STRING_ID help) {
  std::vector<UINT8> bytes(4 + length, 0);
  const UINT32 lengthAndType = static_cast<UINT32>(bytes.size()) | (UINT32{EFI_HII_PACKAGE_FORMS} << 24);
  memcpy(bytes.data(), &lengthAndType, 4);
  bytes[4] = 0x0E;
  bytes[5] = length;
  if (length >= 22) {
    memcpy(bytes.data() + 4 + 18, &title, 2);
    memcpy(bytes.data() + 4 + 20, &help, 2);
  }
  return bytes;
}

TEST(FormSetTitleTest, TitleAndHelpComeFromTheListedFormSet) {
  std::vector<UINT8> whole = FormsPackage(24, 0x31, 0x32);
  std::vector<UINT8> cut = FormsPackage(20, 0, 0);
  FORM_SET_ENTRY entries[] = {
      {whole.data(), 0x100, 0, 0, 1, 0}, {cut.data(), 0x200, 0, 0, 1, 0}, {nullptr, 0x300, 0, 0, 0, 0}};
  FORM_SET_ENTRY* const savedEntries = gFormSetEntries;
  const UINTN savedCount = gFormSetCount;
  gFormSetEntries = entries;
  gFormSetCount = 3;
  auto handle = [](UINTN value) { return reinterpret_cast<EFI_HII_HANDLE>(value); };

  EFI_STRING_ID title = 0;
  EFI_STRING_ID help = 0;
  EXPECT_EQ(GetFormSetTitle(handle(0x100), &title, &help), EFI_SUCCESS);
  EXPECT_EQ(title, 0x31);
  EXPECT_EQ(help, 0x32);
  EXPECT_EQ(GetFormSetTitle(handle(0x200), &title, &help), EFI_NOT_FOUND);  // FORM_SET cut short
  EXPECT_EQ(GetFormSetTitle(handle(0x300), &title, &help), EFI_NOT_FOUND);  // no package kept
  EXPECT_EQ(GetFormSetTitle(handle(0x400), &title, &help), EFI_INVALID_PARAMETER);
  gFormSetEntries = savedEntries;
  gFormSetCount = savedCount;
}

}  // namespace
