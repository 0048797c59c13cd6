// The boot flow's own form is left out of the pages unless a boot flow asked setup to open a
// page.

#include "frontend/model/form_pages.h"

#include "engine/core/post/post_flow.h"
#include "tests/host/engine/forms/forms_fixture.h"

namespace {

constexpr EFI_GUID kBootFlowFormSet = {0x80E1202E, 0x2697, 0x4264, {0x9C, 0xC9, 0x80, 0x76, 0x2C, 0x3E, 0x58, 0x63}};
constexpr EFI_GUID kBoardFormSet = {0x7B59104A, 0xC00D, 0x4158, {0x87, 0xFF, 0xF0, 0x4D, 0x63, 0x96, 0xA9, 0x15}};

class BootFlowPageTest : public FormsTest {
 protected:
  void TearDown() override {
    gBootFlowStartPage = kNoBootFlowPage;
    FormsTest::TearDown();
  }
};

TEST_F(BootFlowPageTest, TheBootFlowsFormStaysOutUnlessABootFlowOpenedAPage) {
  const PAGE_ID_RECORD ids[] = {{kBoardFormSet, 0, 0}, {kBootFlowFormSet, 0, 0}};
  for (const PAGE_ID_RECORD& id : ids) ASSERT_EQ(AppendPageIdRecord(&id), EFI_SUCCESS);
  JoinTables();
  struct Case {
    UINT16 formId;
    UINT16 pageIdIndex;
    UINT32 bootFlowPage;
    bool leftOut;
  };
  const Case cases[] = {
      {1, 1, kNoBootFlowPage, true},
      {1, 1, 0, false},  // page 0 is a page like any other
      {1, 1, 7, false},
      {1, 0, kNoBootFlowPage, false},  // form 1 of another form set
      {2, 1, kNoBootFlowPage, false},
  };
  for (const Case& c : cases) {
    PAGE_RECORD page = {};
    page.FormId = c.formId;
    page.PageIdIndex = c.pageIdIndex;
    gBootFlowStartPage = c.bootFlowPage;
    EXPECT_EQ(IsUnrequestedBootFlowPage(&page), c.leftOut) << c.formId << " " << c.pageIdIndex << " " << c.bootFlowPage;
  }
}

}  // namespace
