// POST_SERVICES_PROTOCOL as other drivers call it: through the installed table, with its
// refusals, the progress bar's set-up, the cursor, and the hand-over to a UI override.

#include "engine/core/post/post_services.h"

#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "engine/core/entry/post_status.h"
#include "engine/core/hii/hii_strings.h"
#include "engine/core/post/post_flow.h"
#include "engine/core/post/post_graphics.h"
#include "engine/core/post/post_screen.h"
#include "engine/core/post/screen_buffer.h"
#include "platform/runtime/services.h"
#include "tests/fake/firmware_test.h"

namespace {

// An override that records what it is handed and answers its message box itself.
struct RecordingOverride {
  static inline std::vector<UINT32> dataIds;
  static inline int starts = 0;
  static inline int boxes = 0;
  static EFI_STATUS EFIAPI SetData(UINT32 id, UINT8, void*, void*) {
    dataIds.push_back(id);
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI Start(EFI_HANDLE, EFI_SYSTEM_TABLE*) {
    ++starts;
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI Box(const CHAR16*, const CHAR16*, UINT32, UINT8* selection) {
    ++boxes;
    *selection = 7;
    return EFI_WARN_DELETE_FAILURE;
  }
};

class PostServicesTest : public FirmwareTest {
 protected:
  void SetUp() override {
    gTextColumns = 100;
    gTextRows = 31;
    ASSERT_EQ(AllocScreenBuffers(), EFI_SUCCESS);
    ResetMessageWindow();
    ASSERT_EQ(InstallPostFlowEntry(&handle_), EFI_SUCCESS);
    services_ = LocateProtocol<POST_SERVICES_PROTOCOL>();
    ASSERT_NE(services_, nullptr);
  }
  void TearDown() override {
    IgnoreStatus(UninstallPostFlowEntry(handle_));
    FreeScreenBuffers();
    FreeGlyphWidthCache();
    gMessageWindow = {};
    gProgressBar = {};
    gPostStatus = 0;
    gUiOverride = nullptr;
    gTextColumns = 100;
    gTextRows = 31;
  }
  std::u16string Row(UINTN row) const { return std::u16string(&gScreenBuffer->Characters[row * gTextColumns], 5); }

  EFI_HANDLE handle_ = nullptr;
  POST_SERVICES_PROTOCOL* services_ = nullptr;
};

TEST_F(PostServicesTest, TextGoesOutOnlyInTheModesThatTakeIt) {
  EXPECT_EQ(services_->PrintPostString(u"zero", 0), EFI_UNSUPPORTED);
  EXPECT_EQ(Row(0), u"     ");
  EXPECT_EQ(services_->PrintPostString(u"whole", 1), EFI_SUCCESS);
  EXPECT_EQ(Row(0), u"whole");
  UINT8 attribute = 0;
  EXPECT_EQ(services_->SetPostTextAttribute(0x1F), EFI_SUCCESS);
  EXPECT_EQ(services_->GetPostTextAttribute(&attribute), EFI_SUCCESS);
  EXPECT_EQ(attribute, 0x1F);
  IgnoreStatus(services_->SetPostTextAttribute(0x07));
}

TEST_F(PostServicesTest, TheCursorStaysInsideTheGrid) {
  EXPECT_EQ(services_->SetPostCursor(100, 0), EFI_UNSUPPORTED);
  EXPECT_EQ(services_->SetPostCursor(99, 30), EFI_SUCCESS);
  // The grid shrinks to 80 x 24: the cursor read back never lies outside it.
  gTextColumns = 80;
  gTextRows = 24;
  UINTN column = 0, row = 0;
  EXPECT_EQ(services_->GetPostCursor(&column, &row), EFI_SUCCESS);
  EXPECT_EQ(column, 79u);
  EXPECT_EQ(row, 23u);
  EXPECT_EQ(services_->GetPostCursor(nullptr, &row), EFI_INVALID_PARAMETER);
}

TEST_F(PostServicesTest, TheProgressBarNeedsStepsAndASetUp) {
  EXPECT_EQ(services_->StepProgressBar(), EFI_UNSUPPORTED);
  EXPECT_EQ(services_->InitProgressBar(10, 20, 103, 8, 0), EFI_INVALID_PARAMETER);
  EXPECT_FALSE(gProgressBar.SetUp);
  ASSERT_EQ(services_->InitProgressBar(10, 20, 103, 8, 4), EFI_SUCCESS);
  EXPECT_EQ(gProgressBar.Width, 100u);
  EXPECT_EQ(gProgressBar.Step, 25u);
  EXPECT_EQ(services_->StepProgressBar(), EFI_SUCCESS);
  EXPECT_EQ(gProgressBar.Progress, 25u);
}

TEST_F(PostServicesTest, UiCallsNeedTheirConsoleAndThePopupMenuTheOptions) {
  gPostStatus = 2;  // the options are not loaded yet
  UINT16 selection = 0;
  EXPECT_EQ(services_->ShowPopupMenu(nullptr, 1, 2, nullptr, 0, &selection), EFI_NOT_READY);
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* conOut = gST->ConOut;
  gST->ConOut = nullptr;
  UINT8 choice = 0;
  EXPECT_EQ(services_->ShowMessageBox(u"t", u"m", 0, &choice), EFI_NOT_READY);
  EXPECT_EQ(services_->DrawLogoScreenText(u"x", 0, 0, 0, 0, 0), EFI_NOT_READY);
  // The progress bar needs no console.
  EXPECT_EQ(services_->InitProgressBar(0, 0, 10, 2, 2), EFI_SUCCESS);
  gST->ConOut = conOut;
  // Logo text needs the logo screen.
  EXPECT_EQ(services_->DrawLogoScreenText(u"x", 0, 0, 0, 0, 0), EFI_UNSUPPORTED);
  EXPECT_EQ(services_->GetPostStatus(), 2u);
}

TEST_F(PostServicesTest, AnOverrideTakesTheBoxesAndIsStartedOnEveryCall) {
  POST_UI_OVERRIDE_PROTOCOL ui = {};
  ui.SetData = RecordingOverride::SetData;
  ui.Start = RecordingOverride::Start;
  ui.ShowMessageBox = RecordingOverride::Box;
  RecordingOverride::dataIds.clear();
  RecordingOverride::starts = RecordingOverride::boxes = 0;
  EFI_HANDLE handle = nullptr;
  ASSERT_EQ(gBS->InstallProtocolInterface(&handle, &POST_UI_OVERRIDE_PROTOCOL::kGuid, EFI_NATIVE_INTERFACE, &ui),
            EFI_SUCCESS);
  const SCREEN_BUFFER before = *gScreenBuffer;
  UINT8 choice = 0;
  for (int call = 1; call <= 2; ++call) {
    EXPECT_EQ(services_->ShowMessageBox(u"Title", u"Message", 0, &choice), EFI_WARN_DELETE_FAILURE);
    EXPECT_EQ(RecordingOverride::starts, call);
  }
  EXPECT_EQ(choice, 7);
  EXPECT_EQ(RecordingOverride::boxes, 2);
  EXPECT_EQ(memcmp(&before, gScreenBuffer, sizeof(before)), 0) << "the text screen is left alone";
  const std::vector<UINT32> once = {0, 3, 4, 5, 6, 7, 8, 9, 12, 13};
  ASSERT_EQ(RecordingOverride::dataIds.size(), 2 * once.size());
  EXPECT_TRUE(std::equal(once.begin(), once.end(), RecordingOverride::dataIds.begin()));
  IgnoreStatus(gBS->UninstallProtocolInterface(handle, &POST_UI_OVERRIDE_PROTOCOL::kGuid, &ui));
}

}  // namespace
