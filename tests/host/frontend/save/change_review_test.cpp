// The change review over engine tables built as the parser builds them: which settings it
// lists, how it words old and new values, and the log it leaves pending.

#include "frontend/save/change_review.h"

#include <string>
#include <vector>

#include "engine/core/hii/hii_strings.h"
#include "frontend/model/setup_entry.h"
#include "frontend/save/event_log.h"
#include "string_ids.h"
#include "tests/host/engine/forms/forms_fixture.h"

namespace {

// Builds small setup pages in memory, changes stored bytes and checks which lines the review makes
// of them. The helpers gather questions in pending_, and AddPage turns those gathered so far into
// one page record. Start then joins the tables and copies the current values as the old side, so a
// test must add its pages before Start and write its new values after it. Collect compares the two
// sides and also fills the global gPendingLog. The last suite checks the number formatter by
// itself.
constexpr EFI_GUID kBoardFormSet = {0x7B59104A, 0xC00D, 0x4158, {0x87, 0xFF, 0xF0, 0x4D, 0x63, 0x96, 0xA9, 0x15}};
constexpr EFI_GUID kOtherFormSet = {0x11111111, 0x2222, 0x3333, {4, 4, 4, 4, 4, 4, 4, 4}};
constexpr EFI_GUID kEngineStringsGuid = {0x5A5A5A5A, 0x1234, 0x4321, {9, 9, 9, 9, 9, 9, 9, 9}};

// The engine tables, gReviewCache, gPendingLog and gEngineHiiHandle are globals, so SetUp and
// TearDown have to pair up or one test's state would reach the next.
class ChangeReviewTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    StringPackage strings;
    strings.language = "en-US";
    strings.languageName = 1;
    // String 1 must be in the list because languageName refers to it by id. The Str entries are
    // texts the tests expect to see in full, such as the no-changes line.
    strings.strings = {{1, u"English"},
                       {Str::Disabled, u"Disabled"},
                       {Str::Enabled, u"Enabled"},
                       {Str::NoChangesMade, u"You have not made any changes to the BIOS settings."}};
    const auto list = WritePackageList(kEngineStringsGuid, {WriteStringPackage(strings)});
    auto* database = firmware_.HiiDatabase().Protocol();
    ASSERT_EQ(database->NewPackageList(database, reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER*>(list.data()),
                                       nullptr, &gEngineHiiHandle),
              EFI_SUCCESS);
    // Pages name their form set by its index in this table, so the order of the two appends
    // matters: 0 is the board's, 1 is the other.
    PAGE_ID_RECORD board = {kBoardFormSet, 0, 0};
    PAGE_ID_RECORD other = {kOtherFormSet, 0, 0};
    ASSERT_EQ(AppendPageIdRecord(&board), EFI_SUCCESS);
    ASSERT_EQ(AppendPageIdRecord(&other), EFI_SUCCESS);
    // All 64 bytes start at zero, which is why old values read "Auto", "0" or an empty string
    // unless a test writes before taking the cache. Question offsets must stay within these bytes.
    slot_ = AddVariable(u"Setup", 1, std::vector<UINT8>(64, 0));
  }
  void TearDown() override {
    FreeReviewCache();
    FreePendingLog();
    gEngineHiiHandle = nullptr;
    FormsTest::TearDown();
  }

  // Every question lives in the one variable slot_ and waits in pending_ until the next AddPage
  // claims it.
  void AddQuestion(UINT16 type, const std::vector<UINT8>& ifr) {
    CONTROL_RECORD control = {};
    control.VariableSlot = slot_;
    control.Type = type;
    AddControl(control, ifr, 0);
  }
  // A one-of of one byte with the options "Auto" = 0, "Manual" = 1 and a second "Manual" = 2.
  void AddOneOf(UINT16 offset, const std::u16string& prompt) {
    const UINT16 autoText = AddString(u"Auto");
    const UINT16 manual = AddString(u"Manual");
    // The question id is 0x100 plus the offset, so the same offset given twice makes the same
    // question. The one-of opcode opens a scope, which End() closes after the three options.
    AddQuestion(CONTROL_TYPE_POPUP,
                Cat({Op(0x05, Cat({QuestionHeader(AddString(prompt), 0x100 + offset, offset), {0x00, 0, 2, 1}}), true),
                     OneOfOption(autoText, 0), OneOfOption(manual, 1), OneOfOption(manual, 2), End()}));
  }
  // The low two bits of flags hold the size as a power of two: 0x01 | 0x10 gives size 1, so a
  // width of 2 bytes and 6 bytes for minimum, maximum and step, all zero.
  void AddNumeric(UINT16 offset, const std::u16string& prompt, UINT8 flags) {
    const UINT8 size = flags & 3;
    const UINTN width = UINTN{1} << size;
    std::vector<UINT8> limits(width * 3, 0);
    AddQuestion(CONTROL_TYPE_NUMERIC,
                Op(0x07, Cat({QuestionHeader(AddString(prompt), 0x100 + offset, offset), {flags}, limits})));
  }
  void AddString16(UINT16 offset, const std::u16string& prompt, UINT8 maxChars) {
    AddQuestion(CONTROL_TYPE_STRING,
                Op(0x1C, Cat({QuestionHeader(AddString(prompt), 0x100 + offset, offset), {0, maxChars, 0}})));
  }
  // Call it after the page's questions have been added. It takes the page number from the count
  // before the append, so numbers run from the table's current end.
  void AddPage(UINT16 formId, UINT16 pageIdIndex, UINT32 flags = 0) {
    std::vector<UINT8> page(sizeof(PAGE_RECORD) + 4 * pending_.size());
    PAGE_RECORD header = {};
    header.Handle = handle_;
    header.FormId = formId;
    header.PageIdIndex = pageIdIndex;
    header.Flags = flags;
    header.PageNumber = static_cast<UINT16>(PageCount());
    header.ControlCount = static_cast<UINT32>(pending_.size());
    memcpy(page.data(), &header, sizeof(header));
    // A page record is its header followed by one four-byte entry for each control. An empty
    // vector may give a null pointer, which memcpy must not get even for zero bytes.
    if (!pending_.empty()) memcpy(page.data() + sizeof(header), pending_.data(), 4 * pending_.size());
    ASSERT_EQ(AppendPageRecord(reinterpret_cast<const PAGE_RECORD*>(page.data()), page.size()), EFI_SUCCESS);
    pending_.clear();
  }
  // The values as setup entry keeps them for the review.
  void TakeReviewCache() {
    gReviewCache.count = gCurrentValues.Count;
    gReviewCache.buffers = PoolAllocZeroArray<void*>(gReviewCache.count);
    gReviewCache.sizes = PoolAllocZeroArray<UINTN>(gReviewCache.count);
    // Each buffer is copied rather than shared, since a later Write would otherwise change the old
    // value along with the new one. Slots without a buffer stay null with size zero.
    for (UINT32 slot = 0; slot < gReviewCache.count; ++slot) {
      const VALUE_CACHE_ENTRY& entry = gCurrentValues.Entries[slot];
      if (entry.Buffer == nullptr) continue;
      gReviewCache.buffers[slot] = PoolAlloc(entry.Size);
      memcpy(gReviewCache.buffers[slot], entry.Buffer, entry.Size);
      gReviewCache.sizes[slot] = entry.Size;
    }
  }
  void Start() {
    JoinTables();
    TakeReviewCache();
  }
  void Write(UINTN offset, std::vector<UINT8> bytes) {
    ASSERT_EQ(WriteCachedValue(slot_, offset, bytes.size(), bytes.data()), EFI_SUCCESS);
  }
  // Copies the texts out because the lines object ends with this call. EXPECT is used since ASSERT
  // cannot stand in a function that returns a value.
  std::vector<std::u16string> Collect() {
    CChangeLines lines;
    EXPECT_EQ(CollectChangedSettings(&lines), EFI_SUCCESS);
    std::vector<std::u16string> texts;
    for (UINT32 i = 0; i < lines.Count(); ++i) texts.emplace_back(lines.At(i));
    return texts;
  }

  UINT32 slot_ = 0;
};

TEST_F(ChangeReviewTest, ListsEachChangedKindAsPromptOldAndNew) {
  AddOneOf(0, u"  Boot Mode ");
  AddNumeric(4, u"Fan Speed", 0x01 | 0x10);     // two bytes, unsigned decimal
  AddNumeric(8, u"Base Address", 0x02 | 0x20);  // four bytes, hexadecimal
  AddNumeric(12, u"Offset", 0x00);              // one byte, signed decimal
  AddString16(16, u"Owner", 8);
  AddPage(10001, 0);
  Start();
  Write(0, {1});
  // Values are stored low byte first: 0x10, 0x27 is 0x2710, or 10000. Below, 0xFB read as a signed
  // byte is 251 - 256 = -5.
  Write(4, {0x10, 0x27});
  Write(8, {0xEF, 0xBE, 0xAD, 0xDE});
  Write(12, {0xFB});
  const std::u16string owner = u"Ann";
  // Six bytes are the three characters without a terminator; the zeros already in the slot end the
  // string.
  Write(16, std::vector<UINT8>(reinterpret_cast<const UINT8*>(owner.data()),
                               reinterpret_cast<const UINT8*>(owner.data()) + 6));
  EXPECT_EQ(Collect(),
            (std::vector<std::u16string>{u"Boot Mode [Auto]->[Manual]", u"Fan Speed [0]->[10000]",
                                         u"Base Address [0]->[deadbeef]", u"Offset [0]->[-5]", u"Owner []->[Ann]"}));
  ASSERT_TRUE(gPendingLog.HasChanges);
  CChangeLines stored;
  ASSERT_EQ(SplitEventLog(reinterpret_cast<const UINT8*>(gPendingLog.Text), gPendingLog.Size, &stored), EFI_SUCCESS);
  // Five changes plus the bracketed heading line that the log begins with.
  ASSERT_EQ(stored.Count(), 6u);
  EXPECT_EQ(stored.At(0)[0], u'[');
  EXPECT_EQ(std::u16string(stored.At(5)), u"Owner []->[Ann]");
}

TEST_F(ChangeReviewTest, ComparesShownTextsNotValues) {
  AddOneOf(0, u"Reverted");
  AddOneOf(1, u"Same Text");
  AddOneOf(2, u"Unknown Value");
  AddPage(10001, 0);
  JoinTables();
  // Written before the cache is taken, so the old value here is 1, the first "Manual".
  Write(1, {1});
  TakeReviewCache();
  Write(0, {1});
  Write(0, {0});
  Write(1, {2});  // "Manual" both times
  Write(2, {1});
  Write(2, {7});  // matches no option: shown as the first
  EXPECT_TRUE(Collect().empty());
  EXPECT_FALSE(gPendingLog.HasChanges);
  EXPECT_EQ(gPendingLog.Text, nullptr);
}

// Each page left out differs from a listed one in a single point: the form set, the form id or the
// 0x20 flag. The last page has that flag too, but form 0x7000 is listed all the same.
TEST_F(ChangeReviewTest, LeavesOutOtherFormSetsExcludedFormsAndHiddenPages) {
  AddOneOf(0, u"Other Form Set");
  AddPage(10001, 1);
  AddOneOf(1, u"Excluded Form");
  AddPage(10005, 0);
  AddOneOf(2, u"Default Parent");
  AddPage(10001, 0, 0x20);
  AddOneOf(3, u"Kept Default Parent");
  AddPage(0x7000, 0, 0x20);
  Start();
  for (UINTN offset = 0; offset < 4; ++offset) Write(offset, {1});
  EXPECT_EQ(Collect(), (std::vector<std::u16string>{u"Kept Default Parent [Auto]->[Manual]"}));
}

// The expected line is 317 characters: 300 of prompt and 17 for the values.
TEST_F(ChangeReviewTest, LongTextsMakeWholeLinesAndRepeatsAreListedOnce) {
  const std::u16string prompt(300, u'P');
  AddOneOf(0, prompt);
  AddOneOf(0, prompt);  // the same question shown twice
  AddPage(10001, 0);
  Start();
  Write(0, {1});
  EXPECT_EQ(Collect(), (std::vector<std::u16string>{prompt + u" [Auto]->[Manual]"}));
}

TEST_F(ChangeReviewTest, ListShowsTheNoChangesLineAndAtMostAByteOfRows) {
  AddPage(10001, 0);
  Start();
  CChangeLines shown;
  ASSERT_EQ(FillChangeReviewLines(&shown), EFI_SUCCESS);
  ASSERT_EQ(shown.Count(), 1u);
  EXPECT_EQ(std::u16string(shown.At(0)), u"You have not made any changes to the BIOS settings.");

  // A stored log longer than a list can count is cut to what it can.
  std::u16string log = u"[2026/01/02 03:04:05]";
  log.push_back(0);
  // With the heading this makes 301 lines, each ended by a zero character. The cut drops lines
  // from the end, so the heading stays first.
  for (int i = 0; i < 300; ++i) {
    log += u"Line " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26));
    log.push_back(0);
  }
  firmware_.Variables().Write(kEventLogName, kEventLogGuid, kEventLogAttributes,
                              std::vector<UINT8>(reinterpret_cast<const UINT8*>(log.data()),
                                                 reinterpret_cast<const UINT8*>(log.data() + log.size())));
  // Reuses the list filled above; the exact count and first line show that its earlier content is
  // replaced.
  ASSERT_EQ(FillLastModifiedLines(&shown), EFI_SUCCESS);
  ASSERT_EQ(shown.Count(), kMaxListedLines);
  EXPECT_EQ(std::u16string(shown.At(0)), u"[2026/01/02 03:04:05]");
}

using FormatNumberTextTest = FirmwareTest;

// Only the low width bytes count: 0x1FF over one byte is 0xFF, so 255 unsigned. The sign applies
// to base 10 only, as the signed hexadecimal row shows, and the lowest 64-bit value has no
// positive counterpart to negate into.
TEST_F(FormatNumberTextTest, TakesTheQuestionsWidthAndSign) {
  struct Case {
    UINT32 base;
    UINT64 value;
    UINT8 width;
    bool isSigned;
    std::u16string text;
  } cases[] = {
      {10, 0x1FF, 1, false, u"255"},
      {10, 0xFF, 1, true, u"-1"},
      {10, 0x8000, 2, true, u"-32768"},
      {10, 0x7FFF, 2, true, u"32767"},
      {10, 0xFFFFFFFFFFFFFFFF, 8, false, u"18446744073709551615"},
      {10, 0x8000000000000000, 8, true, u"-9223372036854775808"},
      {16, 0xFFFFFFFF, 4, true, u"ffffffff"},
      {16, 0x123456789A, 8, false, u"123456789a"},
      {10, 0, 4, true, u"0"},
  };
  for (const Case& c : cases) {
    CHAR16* text = FormatNumberText(c.base, c.value, c.width, c.isSigned);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::u16string(text), c.text) << c.value << " over " << int{c.width};
    // The caller owns the returned text and frees it in each round.
    IgnoreStatus(FreePoolAndClear(&text));
  }
}

}  // namespace
