// Question attributes read in place from IFR opcodes.

#include "engine/core/ifr/ifr_access.h"

#include "engine/core/ifr/ifr.h"
#include "engine/core/util/memory.h"
#include "string_ids.h"
#include "tests/host/engine/forms/forms_fixture.h"

namespace {

std::vector<UINT8> Numeric(UINT8 flags, std::vector<UINT8> limits) {
  return Op(0x07, Cat({Question(1, 1, 0), {flags}, limits}));
}
std::vector<UINT8> Option(UINT16 text, UINT8 type, std::vector<UINT8> value) {
  return Op(0x09, Cat({U16(text), {0, type}, value}));
}

TEST(IfrAccess, WidthsAndLimitsByOpcode) {
  const auto numeric32 = Numeric(0x02, Cat({U16(1), U16(0), U16(200), U16(0), U16(5), U16(0)}));
  const auto numeric16 = Numeric(0x01, Cat({U16(3), U16(500), U16(7)}));
  const auto password = Op(0x08, Cat({Question(1, 1, 4), U16(6), U16(20)}));
  const auto string = Op(0x1C, Cat({Question(1, 1, 4), {2, 30, 0}}));
  const auto ordered = Op(0x23, Cat({Question(1, 1, 0), {8, 0}}));
  struct Row {
    const char* what;
    const std::vector<UINT8>& op;
    UINT16 width;
    UINT64 minimum, maximum, step;
  } rows[] = {
      {"32-bit numeric", numeric32, 4, 1, 200, 5},
      {"16-bit numeric reads its maximum at +16", numeric16, 2, 3, 500, 7},
      {"password of 20 characters", password, 40, 6, 20, 0},
      {"string of 30 characters", string, 60, 2, 30, 0},
      {"ordered list", ordered, 0, 0, 0, 0},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(GetIfrStorageWidth(row.op.data()), row.width) << row.what;
    EXPECT_EQ(GetIfrMinimum(row.op.data()), row.minimum) << row.what;
    EXPECT_EQ(GetIfrMaximum(row.op.data()), row.maximum) << row.what;
    EXPECT_EQ(GetIfrStep(row.op.data()), row.step) << row.what;
  }
  EXPECT_EQ(GetIfrStorageWidth(nullptr), 0);
  EXPECT_EQ(GetIfrPromptToken(password.data()), 2);
  EXPECT_EQ(GetIfrHelpToken(password.data()), 3);
  const auto form = Op(0x01, Cat({U16(1), U16(44)}));
  EXPECT_EQ(GetIfrTitleToken(form.data()), 44);
  EXPECT_EQ(GetIfrPromptToken(form.data()), 0);
  // A truncated opcode reads as zeros, never past its length.
  const auto cut = Op(0x07, Question(1, 1, 0));
  EXPECT_EQ(GetIfrMaximum(cut.data()), 0u);
}

TEST(IfrAccess, TheValidatorRefusesStreamsThatAWalkCouldLeave) {
  struct Row {
    const char* what;
    std::vector<UINT8> bytes;
    bool valid;
  } rows[] = {
      {"balanced", Cat({Op(0x0A, {}, true), Op(0x46), End()}), true},
      {"a zero length", {0x0A, 0x00}, false},
      {"an opcode past the end", {0x46, 0x05, 0}, false},
      {"a scope never closed", Cat({Op(0x0A, {}, true), Op(0x46)}), false},
      {"an END that closes nothing", End(), false},
      {"an END with a scope of its own", {0x29, 0x82}, false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(ifr::ValidateIfrOpcodes(row.bytes.data(), row.bytes.size()), row.valid) << row.what;
  }
}

TEST(IfrAccess, AScopeWalkEndsWhereACopyOfAQuestionEnds) {
  // A question's copy with room for more choices: the condition around it is not closed, and
  // zeroed room follows. The walk stops at the room instead of reading on.
  std::vector<UINT8> copy =
      Cat({Op(0x0A, {}, true), Op(0x46), Op(0x05, Cat({Question(1, 1, 0), {0, 0, 1, 1}}), true), End()});
  const size_t questionEnd = copy.size();
  copy.resize(copy.size() + 64, 0);
  EXPECT_EQ(ifr::SkipScope(copy.data()), copy.data() + questionEnd);
  const auto whole = Cat({Op(0x0A, {}, true), Op(0x46), End(), Op(0x02)});
  EXPECT_EQ(ifr::SkipScope(whole.data()), whole.data() + 6) << "a closed scope ends after its END";
}

class OptionListTest : public FormsTest {};

TEST_F(OptionListTest, SuppressedOptionsAreLeftOutAndTheArraysGrow) {
  AddVariable(u"Setup", 1, {1});
  JoinTables();
  // Three options, the third inside SUPPRESS_IF TRUE.
  auto oneOf = Cat({OneOf(5, 0, true), Option(10, 0, {0}), Option(11, 1, U16(0x1234)), Op(0x0A, {}, true), Op(0x46),
                    Option(12, 0, {2}), End(), End()});
  CONTROL_RECORD control = {};
  control.Handle = handle_;
  control.Opcode = reinterpret_cast<UINTN>(oneOf.data());
  UINT16* ids = nullptr;
  UINT64* values = nullptr;
  UINTN count = 0;
  EFI_HII_HANDLE hii = nullptr;
  ASSERT_EQ(GetControlOptionList(&control, &hii, &ids, &values, &count, nullptr, nullptr), EFI_SUCCESS);
  ASSERT_EQ(count, 2u);
  EXPECT_EQ(ids[1], 11);
  EXPECT_EQ(values[1], 0x1234u);
  IgnoreStatus(FreePoolAndClear(&ids));
  IgnoreStatus(FreePoolAndClear(&values));

  std::vector<UINT8> eleven = OneOf(5, 0, true);
  for (UINT8 i = 0; i < 11; ++i) eleven = Cat({eleven, Option(static_cast<UINT16>(20 + i), 0, {i})});
  eleven = Cat({eleven, End()});
  control.Opcode = reinterpret_cast<UINTN>(eleven.data());
  ASSERT_EQ(GetControlOptionList(&control, &hii, &ids, &values, &count, nullptr, nullptr), EFI_SUCCESS);
  ASSERT_EQ(count, 11u);
  EXPECT_EQ(ids[10], 30);
  EXPECT_EQ(values[10], 10u);
  IgnoreStatus(FreePoolAndClear(&ids));
  IgnoreStatus(FreePoolAndClear(&values));

  UINT8 type = 0xFF, width = 0;
  control.Opcode = reinterpret_cast<UINTN>(oneOf.data());
  GetOneOfOptionWidth(&control, &type, &width);
  EXPECT_EQ(type, 0);
  EXPECT_EQ(width, 1);
}

TEST_F(OptionListTest, ACheckboxOffersTheEnginesOwnTwoChoices) {
  JoinTables();
  auto checkbox =
      Cat({Op(0x06, Cat({Question(5, 1, 0, ifr::kQuestionCallback), {0}}), true), Option(99, 0, {7}), End()});
  CONTROL_RECORD control = {};
  control.Opcode = reinterpret_cast<UINTN>(checkbox.data());
  UINT16* ids = nullptr;
  UINT64* values = nullptr;
  UINTN count = 0;
  EFI_HII_HANDLE hii = nullptr;
  UINT8 interactive = 0;
  UINT16 question = 0;
  ASSERT_EQ(GetControlOptionList(&control, &hii, &ids, &values, &count, &interactive, &question), EFI_SUCCESS);
  ASSERT_EQ(count, 2u);
  EXPECT_EQ(hii, EngineStringsHandle());
  EXPECT_EQ(ids[0], Str::Disabled);
  EXPECT_EQ(values[0], 0u);
  EXPECT_EQ(ids[1], Str::Enabled);
  EXPECT_EQ(values[1], 1u);
  EXPECT_EQ(interactive, 1);
  EXPECT_EQ(question, 5);
  IgnoreStatus(FreePoolAndClear(&ids));
  IgnoreStatus(FreePoolAndClear(&values));
}

TEST(IfrAccess, TheSuppressIfValueOfAPosition) {
  const auto bytes = Cat({Op(0x0A, {}, true), Op(0x12, Cat({U16(5), U16(11)})), OneOf(1, 0), End()});
  const UINT8* action = bytes.data() + 2 + 6;
  EXPECT_EQ(GetSuppressIfEqIdValue(bytes.data(), action), 11);
  EXPECT_EQ(GetSuppressIfEqIdValue(action, action), kNoEqIdValue);  // not a SUPPRESS_IF
}

}  // namespace
