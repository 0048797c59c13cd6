// The tables grow in place by the parser's rules and survive being joined and split again.

#include "engine/forms/tables/tables.h"

#include "engine/core/post/post_services.h"
#include "tests/host/engine/forms/forms_fixture.h"

namespace {

class TablesTest : public FormsTest {};

TEST_F(TablesTest, ControlRecordsStartOnEightByteBoundaries) {
  // A 2-byte value with three per-store defaults: 64 + 2 x 2 + 3 x 4 = 80 bytes.
  EXPECT_EQ(ControlRecordSize(2, 3), 80u);
  std::vector<UINT8> record(80, 0);
  // Both appends after the first pass fewer bytes than these two fields describe, so the offsets
  // below show that spacing follows the length argument and not the record's own header.
  reinterpret_cast<CONTROL_RECORD*>(record.data())->DefaultSize = 2;
  reinterpret_cast<CONTROL_RECORD*>(record.data())->PerStoreDefaultCount = 3;
  UINT32 first = 0, second = 0, third = 0;
  ASSERT_EQ(AppendControlRecordAt(record.data(), 80, &first), EFI_SUCCESS);
  ASSERT_EQ(AppendControlRecordAt(record.data(), 70, &second), EFI_SUCCESS);
  ASSERT_EQ(AppendControlRecordAt(record.data(), 64, &third), EFI_SUCCESS);
  // 80 is already a multiple of eight, so the second record follows directly. The second is 70
  // bytes long and gets two bytes of padding, which puts the third 72 bytes on.
  EXPECT_EQ(second - first, 80u);
  EXPECT_EQ(third - second, 72u);
}

TEST_F(TablesTest, TheControlDataGrowsByPagesAndKeepsItsRecords) {
  std::vector<UINT8> record(64, 0);
  UINT32 offset = 0;
  // 200 records of 64 bytes take 12800 bytes, more than three pages of 4096 (12288), so the buffer
  // has to grow to at least 16384. Records are looked up by offset because an offset stays valid
  // if growing moves the buffer.
  for (UINT16 i = 0; i < 200; ++i) {
    reinterpret_cast<CONTROL_RECORD*>(record.data())->QuestionId = i;
    ASSERT_EQ(AppendControlRecordAt(record.data(), record.size(), &offset), EFI_SUCCESS);
  }
  EXPECT_EQ(gParseTables.ControlData.Capacity % 4096, 0u);
  EXPECT_GT(gParseTables.ControlData.Capacity, gParseTables.ControlData.Used);
  EXPECT_EQ(ControlAtOffset(offset)->QuestionId, 199);
  EXPECT_EQ(ControlAtOffset(64)->QuestionId, 1);
}

TEST_F(TablesTest, TheFirstPageIsPageOneAndPagesSurviveJoinAndSplit) {
  const UINT32 slot = AddVariable(u"Setup", 1, {0, 0});
  EXPECT_EQ(slot, 0u);
  CONTROL_RECORD control = {};
  control.QuestionId = 11;
  AddControl(control, OneOf(11, 0), 0);
  FinishPage(3);
  // The root page counts as page 0, so the first finished page is number 1 and the count is 2.
  EXPECT_EQ(PageCount(), 2u);
  JoinTables();

  PAGE_RECORD* page = PageAt(1);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->FormId, 3);
  CONTROL_RECORD* found = nullptr;
  ASSERT_EQ(GetPageControl(1, 0, &found), EFI_SUCCESS);
  EXPECT_EQ(found->QuestionId, 11);
  EXPECT_EQ(GetPageControl(1, 1, &found), EFI_INVALID_PARAMETER);  // index equal to the count
  EXPECT_EQ(GetPageControl(0, 0, &found), EFI_NOT_FOUND);          // the root page has no form set

  // Another form set parsed into the same tables keeps the first one's page and variable.
  ASSERT_EQ(PrepareTablesForParsing(), EFI_SUCCESS);
  // Numbering goes on from what the first form set left: this variable takes slot 1 and the page
  // below becomes page 2.
  AddVariable(u"Other", 2, {9});
  AddControl(control, OneOf(12, 0), 0);
  FinishPage(4);
  JoinTables();
  EXPECT_EQ(PageCount(), 3u);
  EXPECT_EQ(PageAt(1)->FormId, 3);
  EXPECT_EQ(PageAt(2)->FormId, 4);
  EXPECT_EQ(VariableCount(), 2u);
  EXPECT_EQ(GetVariableRecord(1)->VarStoreId, 2u);
  EXPECT_EQ(gCurrentValues.Count, 2u);
}

TEST_F(TablesTest, APageWithoutControlsCountsItsHeaderOnly) {
  GrowBuffer page;
  std::vector<UINT8> copied(40, 0);  // a setup-data page copy: header and one unused word
  ASSERT_EQ(AppendToOffsetList(&page, copied.data(), copied.size()), EFI_SUCCESS);
  // The copied header has a ControlCount of zero, and that decides how much is kept. If the unused
  // word stayed, the offset appended next would land one entry too late.
  EXPECT_EQ(page.Used, sizeof(PAGE_RECORD));
  const UINT32 offset = 0x48;
  ASSERT_EQ(AppendToOffsetList(&page, &offset, 4), EFI_SUCCESS);
  const auto* header = reinterpret_cast<const PAGE_RECORD*>(page.Data);
  EXPECT_EQ(header->ControlCount, 1u);
  EXPECT_EQ(header->ControlOffsets[0], 0x48u);
  page.Free();
}

TEST_F(TablesTest, TheThreeHundredthVariableIsReported) {
  for (UINT32 i = 0; i < 299; ++i) AddVariable(u"V", static_cast<UINT16>(i), {}, VARIABLE_FLAG_INTERNAL);
  EXPECT_EQ(firmware_.ConOut().Transcript().find("Reached Fyk Maximum supported variables"), std::string::npos);
  // The message comes with the append that brings the count to 300, and that record is still kept.
  AddVariable(u"V", 299, {}, VARIABLE_FLAG_INTERNAL);
  EXPECT_NE(firmware_.ConOut().Transcript().find("Reached Fyk Maximum supported variables"), std::string::npos);
  EXPECT_EQ(VariableCount(), 300u);
}

// The protocol member is a plain function pointer with no context argument, so the recorder leaves
// what it was given in globals.
std::u16string gInfoTitle, gInfoText;
UINTN gInfoSeconds = 0;
EFI_STATUS EFIAPI RecordInfoBox(const CHAR16* title, const CHAR16* message, UINTN seconds, EFI_EVENT*) {
  gInfoTitle = title;
  gInfoText = message;
  gInfoSeconds = seconds;
  return EFI_SUCCESS;
}

TEST_F(TablesTest, AFatalErrorIsShownInTheInformationBoxWhileThePostServicesExist) {
  POST_SERVICES_PROTOCOL services = {};
  services.ShowInfoBox = RecordInfoBox;
  EFI_HANDLE handle = nullptr;
  ASSERT_EQ(firmware_.Handles().InstallProtocol(&handle, &POST_SERVICES_PROTOCOL::kGuid, &services), EFI_SUCCESS);
  EXPECT_EQ(ReportFatalSetupError(u"Out of room"), EFI_SUCCESS);
  EXPECT_EQ(gInfoTitle, u" Unrecoverable Error");
  EXPECT_EQ(gInfoText, u"Out of room");
  EXPECT_EQ(gInfoSeconds, 20u);
  // The box replaces the console output: the text must not appear in both places.
  EXPECT_EQ(firmware_.ConOut().Transcript().find("Out of room"), std::string::npos);
}

TEST_F(TablesTest, ReusedControlSlotsWhileAFormSetIsRebuilt) {
  std::vector<UINT8> record(64, 0);
  auto* control = reinterpret_cast<CONTROL_RECORD*>(record.data());
  UINT32 first = 0, second = 0, reused = 0;
  control->Handle = 5;
  ASSERT_EQ(AppendControlRecordAt(record.data(), 64, &first), EFI_SUCCESS);
  ASSERT_EQ(AppendControlRecordAt(record.data(), 64, &second), EFI_SUCCESS);
  // The first slot still belongs to form set 5, so only this one is free to be taken again.
  ControlAtOffset(second)->Handle = kNoFormSet;  // its form set was removed
  gRebuildingFormSet = TRUE;
  control->Handle = 6;
  ASSERT_EQ(AppendControlRecordAt(record.data(), 64, &reused), EFI_SUCCESS);
  // The flag is a global that outlives the test, so it is cleared before the checks.
  gRebuildingFormSet = FALSE;
  EXPECT_EQ(reused, second);
  EXPECT_EQ(ControlAtOffset(reused)->Handle, 6u);
}

}  // namespace
