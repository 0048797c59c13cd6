// A page's values written to their stores: a linked page, which may belong to another form set
// with stores of its own, is written where its link stands, before the rest of the page.

#include <string>
#include <vector>

#include "engine/forms/values/callbacks.h"
#include "platform/runtime/services.h"
#include "tests/host/engine/forms/forms_fixture.h"

namespace {

std::vector<std::u16string> gWrites;

EFI_STATUS EFIAPI RecordSetVariable(const CHAR16* name, const EFI_GUID* guid, UINT32 attributes, UINTN size,
                                    const void* data) {
  gWrites.emplace_back(name);
  return FakeVariables::Active().Set(name, guid, attributes, size, data);
}

class PageSubmitTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    gWrites.clear();
    saved_ = gRT->SetVariable;
    gRT->SetVariable = RecordSetVariable;
  }
  void TearDown() override {
    gRT->SetVariable = saved_;
    ClearVisitedPages();
    FormsTest::TearDown();
  }
  // A one-byte numeric on a store of its own.
  void AddQuestion(const std::u16string& store, UINT16 question) {
    CONTROL_RECORD control = {};
    control.Type = CONTROL_TYPE_NUMERIC;
    control.QuestionId = question;
    control.VariableSlot = AddVariable(store, question, {0});
    AddControl(control, Op(0x07, Question(question, question, 0)), 0);
  }
  void AddLink(UINT16 destination) {
    CONTROL_RECORD link = {};
    link.Type = CONTROL_TYPE_SUBMENU;
    link.DestinationPage = destination;
    AddControl(link, Op(0x0F, Cat({Question(90 + destination, 0, 0), U16(destination)})), 0);
  }
  void Edit(UINT32 slot) {
    const UINT8 edited = 7;
    ASSERT_EQ(WriteCachedValueSilently(slot, 0, 1, &edited), EFI_SUCCESS);
  }
  decltype(EFI_RUNTIME_SERVICES::SetVariable) saved_ = nullptr;
};

TEST_F(PageSubmitTest, ALinkedPageIsWrittenWhereItsLinkStands) {
  // Page 1: a question, a link to page 2, a question. Page 2 (another driver's form set)
  // links back to page 1 and on to page 3.
  AddQuestion(u"Before", 1);
  AddLink(2);
  AddQuestion(u"After", 2);
  FinishPage(1);
  const UINT64 other = handle_ + 1;
  AddQuestion(u"Linked", 3);
  AddLink(1);
  AddLink(3);
  FinishPage(2, other);
  AddQuestion(u"Deeper", 4);
  FinishPage(3, other);
  JoinTables();
  for (UINT32 slot = 0; slot < VariableCount(); ++slot) Edit(slot);

  ASSERT_EQ(SubmitPageValues(1), EFI_SUCCESS);
  // Depth first in the order of the rows, and every page once although page 2 links back.
  EXPECT_EQ(gWrites, (std::vector<std::u16string>{u"Before", u"Linked", u"Deeper", u"After"}));
  EXPECT_EQ(firmware_.Variables().Read(u"Deeper", kFormsTestGuid)->data, std::vector<UINT8>{7});
}

}  // namespace
