// Run-time choices written into a question's IFR copy: one per visible option and "Disabled",
// the default on the current position, and option names that keep their string ids.

#include "engine/core/boot/choices.h"

#include "engine/core/hii/hii_strings.h"
#include "engine/core/hii/languages.h"
#include "engine/core/ifr/ifr.h"
#include "engine/core/util/memory.h"
#include "engine/core/util/strings.h"
#include "platform/base/owners.h"
#include "string_ids.h"
#include "tests/host/engine/core/boot/boot_fixture.h"
#include "tests/host/engine/core/hii/language_list.h"

namespace {

constexpr EFI_GUID kEngineStringsGuid = {0x5EC0, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};

struct Choice {
  UINT16 text;
  UINT8 flags;
  UINT16 value;
  bool operator==(const Choice&) const = default;
};

class ChoicesTest : public BootTest {
 protected:
  void SetUp() override {
    BootTest::SetUp();
    StringPackage strings;
    strings.language = "en-US";
    strings.languageName = 1;
    strings.strings = {{1, u"English"}, {Str::Disabled, u"Disabled"}};
    const auto list = WritePackageList(kEngineStringsGuid, {WriteStringPackage(strings)});
    auto* database = firmware_.HiiDatabase().Protocol();
    ASSERT_EQ(database->NewPackageList(database, reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER*>(list.data()),
                                       nullptr, &gEngineHiiHandle),
              EFI_SUCCESS);
    // A one-of of the boot order at offset 2 with its template choice.
    ifr_ = Cat({OneOf(0x40, 2, true), Op(0x09, Cat({U16(0), {0x01, 0x01}, U16(0)})), End()});
    control_.Handle = handle_;
    control_.Opcode = reinterpret_cast<UINTN>(ifr_.data());
  }
  void TearDown() override {
    // A builder that wrote choices left the record on a buffer of its own, which is ours.
    if (control_.OpcodeBytes() != ifr_.data()) {
      void* choices = reinterpret_cast<void*>(control_.Opcode);
      EXPECT_EQ(FreePoolAndClear(&choices), EFI_SUCCESS);
    }
    ForgetOptionNameIds();
    gBootOrderHiiHandle = nullptr;
    gDriverOrderHiiHandle = nullptr;
    BootTest::TearDown();
  }
  // The choices after the one-of, up to its END.
  std::vector<Choice> Choices() {
    std::vector<Choice> choices;
    const UINT8* op = control_.OpcodeBytes();
    for (op = ifr::NextOp(op); ifr::OpCode(op) == ifr::kOneOfOption; op = ifr::NextOp(op)) {
      choices.push_back({ifr::Field<UINT16>(op, 2), op[4], ifr::Field<UINT16>(op, 6)});
    }
    EXPECT_EQ(ifr::OpCode(op), ifr::kEnd);
    return choices;
  }
  std::vector<UINT8> ifr_;
  CONTROL_RECORD control_{};
};

TEST_F(ChoicesTest, VisibleBootOptionsAndDisabled) {
  for (UINT16 n = 0; n < 5; ++n) AddBoot(n, n == 3 ? kLoadOptionActive | kLoadOptionHidden : kLoadOptionActive);
  ASSERT_EQ(LoadBootAndDriverOptions(), EFI_SUCCESS);
  BuildBootOptionChoices(&control_, 1);
  const auto choices = Choices();
  ASSERT_EQ(choices.size(), 5u);
  const UINT16 values[] = {0, 1, 2, 4, gFreeBootOptionNumber};
  for (UINTN i = 0; i < 5; ++i) {
    EXPECT_EQ(choices[i].value, values[i]);
    EXPECT_EQ(choices[i].flags, i == 1 ? 0x11 : 0x01) << "choice " << i;
  }
  EXPECT_EQ(StringOf(choices[0].text), u"Option Boot0000");
  EXPECT_EQ(StringOf(choices[3].text), u"Option Boot0004");
  EXPECT_EQ(StringOf(choices[4].text), u"Disabled");
  EXPECT_EQ(gBootOrderHiiHandle, reinterpret_cast<EFI_HII_HANDLE>(static_cast<UINTN>(handle_)));
}

TEST_F(ChoicesTest, AnOptionKeepsItsNameIdWhileItsTextChanges) {
  AddBoot(1);
  ASSERT_EQ(LoadBootAndDriverOptions(), EFI_SUCCESS);
  BuildBootOptionChoices(&control_, 0);
  const UINT16 first = Choices()[0].text;
  IgnoreStatus(FreePoolAndClear(&gBootOptions[0].Description));
  gBootOptions[0].Description = DuplicateString(u"Renamed");
  const EFI_HII_HANDLE handle = reinterpret_cast<EFI_HII_HANDLE>(static_cast<UINTN>(handle_));
  EXPECT_EQ(GetBootOptionNameToken(handle, 0), first);
  EXPECT_EQ(StringOf(first), u"Renamed");
  gValuesChanged = 1;
  EXPECT_NE(GetBootOptionNameToken(handle, 0), first) << "while values are edited a new string is added";
}

// The board's forms declare the boot order's question with no choice at all: the choices are
// written from a plain 16-bit one.
TEST_F(ChoicesTest, ASixteenBitQuestionWithoutAChoiceGetsItsChoicesAllTheSame) {
  AddBoot(1);
  AddBoot(2);
  ASSERT_EQ(LoadBootAndDriverOptions(), EFI_SUCCESS);
  ifr_ = Cat({Op(0x05, Cat({Question(0x40, 1, 2), {0x01}, U16(0), U16(0xFFFF), U16(1)}), true), End()});
  control_.Opcode = reinterpret_cast<UINTN>(ifr_.data());
  BuildBootOptionChoices(&control_, 1);
  const auto choices = Choices();
  ASSERT_EQ(choices.size(), 3u);
  EXPECT_EQ(choices[0].value, 1);
  EXPECT_EQ(choices[1].value, 2);
  EXPECT_EQ(choices[1].flags, 0x11);
  EXPECT_EQ(choices[2].value, gFreeBootOptionNumber);
  EXPECT_EQ(StringOf(choices[1].text), u"Option Boot0002");
  EXPECT_EQ(StringOf(choices[2].text), u"Disabled");
  const UINT8* op = ifr::NextOp(control_.OpcodeBytes());
  EXPECT_EQ(op[5], 0x01) << "the choices hold 16-bit values";
}

// Power-on loads the language list twice (when the screen is set up and again in the flow);
// the names get their ids only when the question lists them, readable in every language.
TEST_F(ChoicesTest, LanguageChoicesNameEachLanguageInEveryLanguage) {
  const auto package = [](const char* language, const char16_t* name) {
    StringPackage strings;
    strings.language = language;
    strings.languageName = 1;
    strings.strings = {{1, name}};
    return WriteStringPackage(strings);
  };
  const auto list = WritePackageList(kEngineStringsGuid, {package("en-US", u"English"), package("de-DE", u"Deutsch")});
  auto* database = firmware_.HiiDatabase().Protocol();
  ASSERT_EQ(database->NewPackageList(database, reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER*>(list.data()),
                                     nullptr, &gEngineHiiHandle),
            EFI_SUCCESS);
  const char codes[] = "en-US;de-DE";
  SetGlobal(u"PlatformLangCodes", {codes, codes + sizeof(codes)});
  gLanguageList = nullptr;  // the fixture's own, which power-on has not
  gLanguageCount = 0;
  LoadPlatformLanguages();
  LoadPlatformLanguages();
  ASSERT_EQ(gLanguageCount, 2u);

  BuildLanguageChoices(&control_);
  const auto choices = Choices();
  ASSERT_EQ(choices.size(), 2u);
  const char16_t* names[] = {u"English", u"Deutsch"};
  for (UINT16 i = 0; i < 2; ++i) {
    EXPECT_EQ(choices[i].value, i);
    EXPECT_EQ(choices[i].flags, 0x01);
    EXPECT_EQ(gLanguageList[i].NameStringId, choices[i].text) << "the entry keeps the id for the next list";
    for (const char* code : {"en-US", "de-DE"}) {
      PoolPtr<CHAR16> text(GetLocalizedString(gEngineHiiHandle, choices[i].text, code));
      ASSERT_NE(text.Get(), nullptr) << code;
      EXPECT_EQ(std::u16string(text.Get()), names[i]) << code;
    }
  }
  FreeLoadedLanguages();
}

TEST_F(ChoicesTest, AQuestionWithoutATemplateChoiceIsLeftAlone) {
  AddBoot(1);
  ASSERT_EQ(LoadBootAndDriverOptions(), EFI_SUCCESS);
  ifr_ = Cat({OneOf(0x40, 2, true), End()});
  control_.Opcode = reinterpret_cast<UINTN>(ifr_.data());
  BuildBootOptionChoices(&control_, 0);
  EXPECT_EQ(control_.OpcodeBytes(), ifr_.data());
}

}  // namespace
