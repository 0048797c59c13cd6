// Controls generated once per item of a run-time list are recognised by their conditions.

#include "engine/forms/values/special_controls.h"

#include "tests/host/engine/forms/forms_fixture.h"

namespace {

constexpr EFI_GUID kListGuid = {0x052E6EB0, 0xF240, 0x42C5, {0x83, 0x09, 0x45, 0x87, 0x45, 0x45, 0xC6, 0xB4}};
constexpr UINT16 kListQuestion = 0x10;
constexpr UINT16 kSetupQuestion = 0x20;

std::vector<UINT8> EqIdVal(UINT16 question, UINT16 value) { return Op(0x12, Cat({U16(question), U16(value)})); }
std::vector<UINT8> SuppressIf() { return Op(0x0A, {}, true); }

class SpecialControlsTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    // The special-variable list: one record for the list variable's GUID.
    special_.resize(8 + sizeof(SPECIAL_GUID_RECORD));
    const UINT32 header[2] = {1, 8};
    memcpy(special_.data(), header, sizeof(header));
    SPECIAL_GUID_RECORD record = {};
    record.Guid = kListGuid;
    record.Kind = SPECIAL_KIND_BOOT_OVERRIDE;
    memcpy(special_.data() + 8, &record, sizeof(record));
    gSpecialGuidList = reinterpret_cast<OFFSET_LIST*>(special_.data());
    gTableBounds.SpecialGuidListSize = special_.size();
  }
  void TearDown() override {
    gSpecialGuidList = nullptr;
    gTableBounds.SpecialGuidListSize = 0;
    FormsTest::TearDown();
  }

  // A one-of of Setup under the given conditions; the chain precedes the opcode.
  void AddConditioned(UINT16 question, std::vector<UINT8> chain) {
    CONTROL_RECORD control = {};
    control.Type = CONTROL_TYPE_POPUP;
    control.QuestionId = question;
    control.VariableSlot = setupSlot_;
    AddControl(control, Cat({chain, OneOf(question, 0)}), chain.size(), {}, 0);
  }
  const CONTROL_RECORD* Control(UINT32 page, UINT32 index) {
    CONTROL_RECORD* control = nullptr;
    EXPECT_EQ(GetPageControl(page, index, &control), EFI_SUCCESS);
    return control;
  }

  std::vector<UINT8> special_;
  UINT32 setupSlot_ = 0;
};

TEST_F(SpecialControlsTest, TheComparedValueIsTheItemIndexAndTheListRecordSaysWhatItIs) {
  setupSlot_ = AddVariable(u"Setup", 1, {0, 0});
  const UINT32 listSlot = AddVariable(u"BootNowCount", 2, {3, 0});
  GetVariableRecord(listSlot)->Guid = kListGuid;

  // Page 1: the list's own hidden question, then items in the shapes real forms use.
  CONTROL_RECORD list = {};
  list.Type = CONTROL_TYPE_NUMERIC;
  list.QuestionId = kListQuestion;
  list.VariableSlot = listSlot;
  AddControl(list, Op(0x07, Question(kListQuestion, 2, 0)), 0);
  CONTROL_RECORD setup = list;
  setup.QuestionId = kSetupQuestion;
  setup.VariableSlot = setupSlot_;
  AddControl(setup, Op(0x07, Question(kSetupQuestion, 1, 0)), 0);
  AddConditioned(0x30, Cat({SuppressIf(), Op(0x17), EqIdVal(kListQuestion, 3), End()}));
  AddConditioned(0x31, Cat({SuppressIf(), Op(0x14, Cat({U16(kListQuestion), U16(2), U16(0xFFFF), U16(7)})), End()}));
  AddConditioned(0x32, Cat({Op(0x19, {}, true), EqIdVal(0x99, 1), End()}));
  // The first scope tests Setup; the list's test is the second scope.
  AddConditioned(
      0x33, Cat({SuppressIf(), EqIdVal(kSetupQuestion, 1), End(), SuppressIf(), EqIdVal(kListQuestion, 5), End()}));
  AddConditioned(0x34, Cat({SuppressIf(), EqIdVal(kSetupQuestion, 1), End()}));
  FinishPage(1);
  // Page 2: a list item whose list question lives on page 1 of the same form set.
  AddConditioned(0x35, Cat({SuppressIf(), EqIdVal(kListQuestion, 2), End()}));
  FinishPage(2);
  JoinTables();

  struct Row {
    UINT32 page, index;
    UINT32 slot;
    UINT16 expected;
  };
  const Row rows[] = {
      {1, 2, listSlot, 3},       // SUPPRESS_IF NOT EQ_ID_VAL
      {1, 3, listSlot, 0xFFFF},  // the template: first value of EQ_ID_VAL_LIST
      {1, 4, 0, kNotSpecial},    // a question nobody has
      {1, 5, setupSlot_, 5},     // found in the second condition scope
      {1, 6, setupSlot_, kNotSpecial},
      {2, 0, listSlot, 2},  // the list question is on another page
  };
  for (const Row& row : rows) {
    const CONTROL_RECORD* control = Control(row.page, row.index);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(GetConditionVariableSlot(control), row.slot) << row.page << "/" << row.index;
    const SPECIAL_GUID_RECORD* record = nullptr;
    EXPECT_EQ(GetSpecialControlIndex(control, &record), row.expected) << row.page << "/" << row.index;
    EXPECT_EQ(record != nullptr, row.expected != kNotSpecial);
    if (record != nullptr) EXPECT_EQ(record->Kind, SPECIAL_KIND_BOOT_OVERRIDE);
  }
  EXPECT_EQ(GetSpecialControlIndex(Control(1, 0), nullptr), kNotSpecial) << "no conditions at all";
}

TEST_F(SpecialControlsTest, ExtendingACopyKeepsItsBytesAndLeavesRoomForChoices) {
  setupSlot_ = AddVariable(u"Setup", 1, {0, 0});
  const std::vector<UINT8> chain = Cat({SuppressIf(), EqIdVal(kSetupQuestion, 1), End()});
  AddConditioned(0x30, chain);
  FinishPage(1);
  JoinTables();
  CONTROL_RECORD copy = *Control(1, 0);
  const UINT8* oldOpcode = copy.OpcodeBytes();
  UINT8* opcode = ExtendControlOpcodes(4, &copy);
  ASSERT_NE(opcode, nullptr);
  EXPECT_NE(opcode, oldOpcode);
  EXPECT_EQ(copy.OpcodeBytes(), opcode);
  EXPECT_EQ(opcode - copy.ChainBytes(), static_cast<long>(chain.size()));
  EXPECT_EQ(memcmp(copy.ChainBytes(), chain.data(), chain.size()), 0);
  EXPECT_EQ(memcmp(opcode, oldOpcode, oldOpcode[1] & 0x7F), 0);
  // Room for four 28-byte choices and an END after the opcode.
  memset(opcode + (opcode[1] & 0x7F), 0x5A, 4 * kExtendedChoiceSize + 2);
  void* buffer = const_cast<UINT8*>(copy.ChainBytes());
  IgnoreStatus(FreePoolAndClear(&buffer));
}

}  // namespace
