// The language list's value handler: what it fills the list with and selects, and what a
// choice does to the language slot, its store and the engine's current language.

#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "engine/core/hii/hii_strings.h"
#include "engine/core/values/value_cache.h"
#include "frontend/model/page_node.h"
#include "frontend/pages/panels.h"
#include "tests/host/engine/forms/forms_fixture.h"

namespace {

class LanguagePopupTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    gLanguageList = languages_;
    gLanguageCount = 3;
    AddVariable(u"Setup", 1, {0, 0});
    AddVariable(u"PlatformLang", 2, Code("de-DE"));
    JoinTables();
    item_ = NewFrontEndItem(ITEM_LANGUAGE_SELECTOR);
    ASSERT_NE(item_, nullptr);
  }
  void TearDown() override {
    // A front-end item's record is its owner's to free.
    IgnoreStatus(FreePoolAndClear(&item_->record));
    FreePageItem(&item_);
    memset(gCurrentLanguage, 0, sizeof(gCurrentLanguage));
    FormsTest::TearDown();
  }

  static std::vector<UINT8> Code(const char* code) { return {code, code + strlen(code) + 1}; }
  // The code the store holds for the language slot's variable.
  std::string Stored() {
    const auto variable = firmware_.Variables().Read(u"PlatformLang", kFormsTestGuid);
    if (!variable) return "<none>";
    return std::string(variable->data.begin(), variable->data.end());
  }
  UINT16 Fill() {
    UINT16 request = 0xFFFF;
    SetLanguageFromPopup(item_, &request);
    return request;
  }
  void Choose(UINT16 line) { SetLanguageFromPopup(item_, &line); }

  LANGUAGE_ENTRY languages_[3] = {{const_cast<CHAR8*>("en-US"), nullptr, const_cast<CHAR16*>(u"English"), 0},
                                  {const_cast<CHAR8*>("de-DE"), nullptr, const_cast<CHAR16*>(u"Deutsch"), 0},
                                  {const_cast<CHAR8*>("ja-JP"), nullptr, const_cast<CHAR16*>(u"日本語"), 0}};
  PAGE_ITEM* item_ = nullptr;
};

TEST_F(LanguagePopupTest, FillListsTheOwnNamesInOrderAndSelectsTheLanguageInUse) {
  EXPECT_EQ(Fill(), 1) << "de-DE is the second language";
  const ITEM_RECORD* record = item_->Cells();
  ASSERT_EQ(record->OptionCount(), 3);
  CHAR16* const* lines = record->OptionStrings();
  EXPECT_EQ(std::u16string(lines[0]), u"English");
  EXPECT_EQ(std::u16string(lines[1]), u"Deutsch");
  EXPECT_EQ(std::u16string(lines[2]), u"日本語");

  // A code that is none of the list's, or a prefix of one, selects the first line.
  for (const char* code : {"fr-FR", "de", "de-DE-x"}) {
    SCOPED_TRACE(code);
    const auto bytes = Code(code);
    ASSERT_EQ(WriteCachedValueSilently(1, 0, bytes.size(), bytes.data()), EFI_SUCCESS);
    EXPECT_EQ(Fill(), 0);
  }
}

TEST_F(LanguagePopupTest, AChoiceIsStoredAtOnceAndBecomesTheEnginesLanguage) {
  Fill();
  Choose(2);
  EXPECT_EQ(Stored(), std::string("ja-JP", 6));
  EXPECT_STREQ(gCurrentLanguage, "ja-JP");
  EXPECT_EQ(Fill(), 2) << "the list opens on the language chosen";
  // The language in use again: written once more, the engine's language stays.
  Choose(2);
  EXPECT_EQ(Stored(), std::string("ja-JP", 6));
  EXPECT_STREQ(gCurrentLanguage, "ja-JP");
  // A line past the list changes nothing.
  Choose(3);
  EXPECT_EQ(Stored(), std::string("ja-JP", 6));
  EXPECT_STREQ(gCurrentLanguage, "ja-JP");
}

}  // namespace
