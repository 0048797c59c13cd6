// The settings listing of the profile dialog over engine tables built as the parser builds
// them: every shown setting of every listed page with its current value as text, the board's
// own form set's among them; hidden pages are left out.

#include <string>
#include <utility>
#include <vector>

#include "tests/host/engine/forms/forms_fixture.h"
#include "update/ui/profile_dialog.h"

namespace {

constexpr EFI_GUID kBoardFormSet = {0x7B59104A, 0xC00D, 0x4158, {0x87, 0xFF, 0xF0, 0x4D, 0x63, 0x96, 0xA9, 0x15}};
constexpr EFI_GUID kDriverFormSet = {0x5E4B1C2D, 0x1A2B, 0x4C3D, {0x9E, 0x8F, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB}};
// These indexes follow the order in which SetUp appends the two page id records; swapping those
// calls would swap the form sets.
constexpr UINT16 kDriverPages = 0;
constexpr UINT16 kBoardPages = 1;
constexpr UINT32 kHiddenPage = 0x20;

class SettingsListingTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    PAGE_ID_RECORD driver = {kDriverFormSet, 0, 0};
    ASSERT_EQ(AppendPageIdRecord(&driver), EFI_SUCCESS);
    PAGE_ID_RECORD board = {kBoardFormSet, 0, 0};
    ASSERT_EQ(AppendPageIdRecord(&board), EFI_SUCCESS);
    // Bytes 2 and 3 stay zero, so the one-ofs the tests place there have their first option,
    // "Off", as current value.
    std::vector<UINT8> setup(16, 0);
    setup[0] = 1;     // the one-of's second option
    setup[1] = 0x2A;  // the numeric
    slot_ = AddVariable(u"Setup", 1, setup);
  }

  // The offset serves as the place in the variable and also sets the question id, so offset 2
  // gives question 0x102. The one-of opens a scope that holds its two options, and End() closes
  // it.
  void AddOneOf(UINT16 offset, const std::u16string& prompt) {
    CONTROL_RECORD control = {};
    control.VariableSlot = slot_;
    control.Type = CONTROL_TYPE_POPUP;
    AddControl(control,
               Cat({Op(0x05, Cat({QuestionHeader(AddString(prompt), 0x100 + offset, offset), {0x00, 0, 1, 1}}), true),
                    OneOfOption(AddString(u"Off"), 0), OneOfOption(AddString(u"On"), 1), End()}),
               0);
  }
  // Two numerics may share an offset: they then show the same byte, and only the flags decide how
  // it is written.
  void AddNumeric(UINT16 offset, const std::u16string& prompt, UINT8 flags) {
    CONTROL_RECORD control = {};
    control.VariableSlot = slot_;
    control.Type = CONTROL_TYPE_NUMERIC;
    AddControl(control,
               Op(0x07, Cat({QuestionHeader(AddString(prompt), 0x100 + offset, offset), {flags}, {0, 0xFF, 1}})), 0);
  }
  // Takes the controls gathered since the last page, so a page's controls must be added before it.
  // The record is the header followed by 4 bytes for each control; three controls add 12 bytes.
  void AddPage(UINT16 formId, UINT32 flags, UINT16 formSet = kDriverPages) {
    std::vector<UINT8> page(sizeof(PAGE_RECORD) + 4 * pending_.size());
    PAGE_RECORD header = {};
    header.Handle = handle_;
    header.PageIdIndex = formSet;
    header.FormId = formId;
    header.Flags = flags;
    // The count before the append is the index this page is about to get.
    header.PageNumber = static_cast<UINT16>(PageCount());
    header.ControlCount = static_cast<UINT32>(pending_.size());
    memcpy(page.data(), &header, sizeof(header));
    // An empty vector may return a null pointer, which memcpy must not get even for zero bytes.
    if (!pending_.empty()) memcpy(page.data() + sizeof(header), pending_.data(), 4 * pending_.size());
    ASSERT_EQ(AppendPageRecord(reinterpret_cast<const PAGE_RECORD*>(page.data()), page.size()), EFI_SUCCESS);
    // Left in place, these controls would be listed again under the next page.
    pending_.clear();
  }
  std::vector<std::pair<std::u16string, std::u16string>> Collect() {
    SettingLine* lines = nullptr;
    UINTN count = 0;
    EXPECT_EQ(CollectSettingLines(&lines, &count), EFI_SUCCESS);
    std::vector<std::pair<std::u16string, std::u16string>> texts;
    // The texts are copied into strings here because the lines are freed before the function
    // returns.
    for (UINTN i = 0; i < count; ++i) texts.emplace_back(lines[i].prompt, lines[i].value);
    FreeSettingLines(&lines, count);
    return texts;
  }

  UINT32 slot_ = 0;
};

TEST_F(SettingsListingTest, ListsSettingsWithTheirValuesAndTheBoardsOwnButNotHiddenPages) {
  AddOneOf(0, u"Fast Boot");
  AddNumeric(1, u"Ratio", 0x00);
  AddNumeric(1, u"Ratio (hex)", 0x20);
  AddPage(10004, 0);
  AddOneOf(2, u"Hidden Setting");
  AddPage(10005, kHiddenPage);
  AddOneOf(3, u"Board Setting");
  AddPage(10006, 0, kBoardPages);
  JoinTables();
  // Byte 0 is 1, the option "On". Byte 1 is 0x2A and appears twice, as 42 and, with flag 0x20, as
  // lower-case "2a" without a prefix. Byte 3 is 0, "Off". The setting at offset 2 is absent
  // because its page is hidden.
  const std::vector<std::pair<std::u16string, std::u16string>> expected = {
      {u"Fast Boot", u"On"}, {u"Ratio", u"42"}, {u"Ratio (hex)", u"2a"}, {u"Board Setting", u"Off"}};
  EXPECT_EQ(Collect(), expected);
}

TEST_F(SettingsListingTest, NoSettingMeansNoLines) {
  // The page itself is visible and has no controls, so the empty result comes from the lack of
  // settings; Collect still expects success.
  AddPage(10004, 0);
  JoinTables();
  EXPECT_TRUE(Collect().empty());
}

}  // namespace
