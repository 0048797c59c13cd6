// The evaluator against hand-worked expressions over a small form: question 5 holds 1 and
// question 6 holds 7, both one byte of "Setup".

#include "engine/forms/expr/evaluator.h"

#include "engine/forms/expr/conditions.h"
#include "tests/host/engine/forms/forms_fixture.h"

namespace {

// The helpers encode one opcode each. Expressions are written in postfix order: operands are
// pushed first, then the operator pops them, so 3 - 4 is U8(3), U8(4), subtract.
std::vector<UINT8> U8(UINT8 v) { return Op(0x42, {v}); }
std::vector<UINT8> U64(UINT64 v) {
  std::vector<UINT8> body(8);
  // This copies the number in the host's byte order, which matches the little-endian forms only on
  // a little-endian host.
  memcpy(body.data(), &v, 8);
  return Op(0x45, body);
}
std::vector<UINT8> EqIdVal(UINT16 q, UINT16 v) { return Op(0x12, Cat({U16(q), U16(v)})); }
std::vector<UINT8> StringRef(UINT16 id) { return Op(0x4E, U16(id)); }
const std::vector<UINT8> kTrue = Op(0x46), kFalse = Op(0x47), kZero = Op(0x52);

class EvaluatorTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    // Question 5 reads the byte at offset 0 and question 6 the byte at offset 2. The zeros at
    // offsets 1 and 3 belong to no question, so a test can write there without changing either
    // value.
    AddVariable(u"Setup", 1, {1, 0, 7, 0});
    CONTROL_RECORD q5 = {};
    q5.QuestionId = 5;
    q5.Type = CONTROL_TYPE_POPUP;
    AddControl(q5, OneOf(5, 0), 0);
    CONTROL_RECORD q6 = {};
    q6.QuestionId = 6;
    q6.Type = CONTROL_TYPE_POPUP;
    AddControl(q6, OneOf(6, 2), 0);
    FinishPage();
    JoinTables();
  }

  // SUPPRESS_IF { expression } END, evaluated for a control on page 1.
  EFI_STATUS Evaluate(const std::vector<UINT8>& expression, IFR_VALUE* value, UINT64* length = nullptr,
                      UINT16 questionId = 0) {
    // The control keeps only a raw address into these bytes, so they are stored in the fixture's
    // ifr_ rather than in a local that would be gone while the control still points at it.
    ifr_.push_back(Cat({Op(0x0A, {}, true), expression, End()}));
    CONTROL_RECORD control = {};
    control.Handle = handle_;
    control.PageNumber = 1;
    control.QuestionId = questionId;
    control.ConditionChain = reinterpret_cast<UINTN>(ifr_.back().data());
    // The evaluator is given a real place for the length even when the caller does not want it.
    UINT64 spanned = 0;
    const EFI_STATUS status = EvaluateIfrExpression(&control, value, &spanned);
    if (length != nullptr) *length = spanned;
    return status;
  }
};

// In the rows below the last value pushed is popped first. The conditional therefore yields 20
// from true, 10, 20, and 10 when the condition is false. For the modulo row, 2^32 + 2 is cut to 2,
// and 7 modulo 2 is 1; the full divisor would have left 7. The comparison operators treat numbers
// as signed, which is why the wrapped 3 - 4 counts as below zero. Division or modulo by zero is
// not a failure: the call succeeds with an undefined value.
TEST_F(EvaluatorTest, HandWorkedExpressions) {
  // All 64 bits set is what 3 - 4 wraps to.
  const UINT64 ones = ~UINT64{0};
  struct Row {
    const char* what;
    std::vector<UINT8> expression;
    UINT8 type;
    UINT64 value;
  } rows[] = {
      {"question 5 is 1", EqIdVal(5, 1), IFR_TYPE_BOOLEAN, 1},
      {"question 5 is not 2", EqIdVal(5, 2), IFR_TYPE_BOOLEAN, 0},
      {"3 - 4 wraps", Cat({U8(3), U8(4), Op(0x3B)}), IFR_TYPE_NUM_64, ones},
      {"the wrapped difference compares below zero", Cat({U8(3), U8(4), Op(0x3B), kZero, Op(0x33)}), IFR_TYPE_BOOLEAN,
       1},
      {"the divisor is the low 32 bits", Cat({U64(7), U64((UINT64{1} << 32) + 2), Op(0x3E)}), IFR_TYPE_NUM_64, 1},
      {"division by zero is undefined", Cat({U8(7), kZero, Op(0x3D)}), IFR_TYPE_OTHER, 0},
      {"modulo by zero is undefined", Cat({U8(7), kZero, Op(0x3E)}), IFR_TYPE_OTHER, 0},
      {"conditional takes the first popped when true", Cat({kTrue, U8(10), U8(20), Op(0x50)}), IFR_TYPE_NUM_8, 20},
      {"conditional takes the second popped when false", Cat({kFalse, U8(10), U8(20), Op(0x50)}), IFR_TYPE_NUM_8, 10},
      {"questions 5 and 6 differ", Op(0x13, Cat({U16(5), U16(6)})), IFR_TYPE_BOOLEAN, 0},
      {"question 6 is in the list 3, 7", Op(0x14, Cat({U16(6), U16(2), U16(3), U16(7)})), IFR_TYPE_BOOLEAN, 1},
      {"question 6 is not in the list 3", Op(0x14, Cat({U16(6), U16(1), U16(3)})), IFR_TYPE_BOOLEAN, 0},
      {"a question reference reads its value", Op(0x40, U16(6)), IFR_TYPE_NUM_64, 7},
      {"an unknown question reads 0", Op(0x40, U16(99)), IFR_TYPE_NUM_64, 0},
      {"0xF0 >> 4", Cat({Op(0x43, U16(0xF0)), U8(4), Op(0x39)}), IFR_TYPE_NUM_64, 0x0F},
      {"and", Cat({kTrue, kFalse, Op(0x15)}), IFR_TYPE_BOOLEAN, 0},
      {"or", Cat({kTrue, kFalse, Op(0x16)}), IFR_TYPE_BOOLEAN, 1},
      {"not", Cat({kTrue, Op(0x17)}), IFR_TYPE_BOOLEAN, 0},
      {"version", Op(0x28), IFR_TYPE_NUM_16, 0x231},
      {"ones complemented", Cat({Op(0x54), Op(0x37)}), IFR_TYPE_NUM_64, 0},
      {"dup", Cat({U8(9), Op(0x57), Op(0x3A)}), IFR_TYPE_NUM_64, 18},
      {"a statement ends the expression", Cat({U8(5), OneOf(9, 0)}), IFR_TYPE_NUM_8, 5},
      {"6 * 7", Cat({U8(6), U8(7), Op(0x3C)}), IFR_TYPE_NUM_64, 42},
      {"2 >= 2", Cat({U8(2), U8(2), Op(0x32)}), IFR_TYPE_BOOLEAN, 1},
      {"undefined", Op(0x55), IFR_TYPE_OTHER, 0},
  };
  for (const auto& row : rows) {
    IFR_VALUE value;
    ASSERT_EQ(Evaluate(row.expression, &value), EFI_SUCCESS) << row.what;
    EXPECT_EQ(value.Type, row.type) << row.what;
    // An undefined result carries no number worth comparing, so its type alone is checked.
    if (row.type != IFR_TYPE_OTHER) EXPECT_EQ(value.Number(), row.value) << row.what;
  }
}

TEST_F(EvaluatorTest, TheLengthEndsJustPastTheEnd) {
  IFR_VALUE value;
  UINT64 length = 0;
  ASSERT_EQ(Evaluate(EqIdVal(5, 1), &value, &length), EFI_SUCCESS);
  // Two bytes open the condition, six hold the comparison (a two-byte header and two 16-bit
  // operands), and two are the END that closes the scope.
  EXPECT_EQ(length, 2u + 6u + 2u);
  // With statements after the expression, the length stops at the first of them.
  ASSERT_EQ(Evaluate(Cat({EqIdVal(5, 1), OneOf(9, 0)}), &value, &length), EFI_SUCCESS);
  // The one-of begins at byte 8, so neither it nor the END behind it is counted.
  EXPECT_EQ(length, 2u + 6u);
}

// An expression must leave exactly one value. Popping from an empty stack, whether for an operand
// or for the final result, gives EFI_ACCESS_DENIED; surplus values and operands of the wrong type
// give EFI_INVALID_PARAMETER.
TEST_F(EvaluatorTest, MalformedExpressionsFailAndLeaveAnUndefinedResult) {
  struct Row {
    const char* what;
    std::vector<UINT8> expression;
    EFI_STATUS status;
  } rows[] = {
      {"two values left", Cat({U8(1), U8(2)}), EFI_INVALID_PARAMETER},
      {"an operator without operands", Op(0x15), EFI_ACCESS_DENIED},
      {"an empty expression", {}, EFI_ACCESS_DENIED},
      {"and of numbers", Cat({U8(1), U8(1), Op(0x15)}), EFI_INVALID_PARAMETER},
      {"comparing a boolean with undefined", Cat({kTrue, Op(0x55), Op(0x2F)}), EFI_INVALID_PARAMETER},
  };
  for (const auto& row : rows) {
    IFR_VALUE value;
    EXPECT_EQ(Evaluate(row.expression, &value), row.status) << row.what;
    // The result must be undefined after a failure too, so a caller that looks at it does not find
    // a half-computed value.
    EXPECT_EQ(value.Type, IFR_TYPE_OTHER) << row.what;
  }
  // A failed evaluation leaves neither stack behind for the next one.
  EXPECT_EQ(gScopeStack.Depth(), 0u);
  IFR_VALUE value;
  // A value left over from the rows above would make this good expression end with more than one
  // value and fail.
  ASSERT_EQ(Evaluate(EqIdVal(5, 1), &value), EFI_SUCCESS);
  EXPECT_EQ(value.Number(), 1u);
}

// The second byte of an opcode holds the length in its low seven bits and the scope flag in its
// top bit. 0x02 is thus a bare two-byte opcode: no END belongs to it, and what follows it in
// memory must not be read as its expression.
TEST_F(EvaluatorTest, AConditionWithoutItsScopeBitHoldsNoExpression) {
  // Found by fuzzing: the walk ran past the end of the forms.
  const std::vector<UINT8> bytes = {0x0A, 0x02};
  CONTROL_RECORD control = {};
  control.Handle = handle_;
  control.PageNumber = 1;
  control.ConditionChain = reinterpret_cast<UINTN>(bytes.data());
  IFR_VALUE value;
  // Starting at 1 shows that the evaluator itself writes the 0.
  UINT64 length = 1;
  EXPECT_EQ(EvaluateIfrExpression(&control, &value, &length), EFI_SUCCESS);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(value.Type, IFR_TYPE_OTHER);
}

TEST_F(EvaluatorTest, ThisIsTheControlsOwnQuestion) {
  IFR_VALUE value;
  // The expression names no question; the id 6 comes from the control, and question 6 holds 7.
  ASSERT_EQ(Evaluate(Op(0x58), &value, nullptr, 6), EFI_SUCCESS);
  EXPECT_EQ(value.Number(), 7u);
}

TEST_F(EvaluatorTest, StringOperators) {
  const UINT16 hex = AddString(u"ab0x1F");
  const UINT16 decimal = AddString(u"31");
  const UINT16 capital = AddString(u"True");
  const UINT16 lower = AddString(u"true");
  const UINT16 abc = AddString(u"abc");
  const UINT16 b = AddString(u"B");
  const UINT16 list = AddString(u"a, b, c");
  const UINT16 comma = AddString(u", ");
  const UINT16 digits = AddString(u"09");
  const UINT16 abc12 = AddString(u"abc12");
  // Positions count from 0, and all ones means "not found". The hex conversion looks for 0x inside
  // the text, so "ab0x1F" gives 0x1F while "31" gives 0. Ignoring case, "B" is found in "abc" at
  // 1, but not when the search starts at 2. In the span row, "09" is a pair of bounds, the range
  // '0' to '9', and "abc12" reaches its first digit at 3.
  struct Row {
    const char* what;
    std::vector<UINT8> expression;
    UINT8 type;
    UINT64 value;
  } rows[] = {
      {"hex after 0x", Cat({StringRef(hex), Op(0x48)}), IFR_TYPE_NUM_64, 0x1F},
      {"no 0x reads 0", Cat({StringRef(decimal), Op(0x48)}), IFR_TYPE_NUM_64, 0},
      {"only true and false are booleans", Cat({StringRef(capital), Op(0x4A)}), IFR_TYPE_OTHER, 0},
      {"true", Cat({StringRef(lower), Op(0x4A)}), IFR_TYPE_BOOLEAN, 1},
      {"a number is a boolean", Cat({U8(3), Op(0x4A)}), IFR_TYPE_BOOLEAN, 1},
      {"find ignoring case", Cat({StringRef(abc), StringRef(b), kZero, Op(0x4C, {1})}), IFR_TYPE_NUM_64, 1},
      {"find from past it", Cat({StringRef(abc), StringRef(b), U8(2), Op(0x4C, {1})}), IFR_TYPE_NUM_64, ~UINT64{0}},
      {"find with case", Cat({StringRef(abc), StringRef(b), kZero, Op(0x4C, {0})}), IFR_TYPE_NUM_64, ~UINT64{0}},
      {"length", Cat({StringRef(list), Op(0x56)}), IFR_TYPE_NUM_64, 7},
      {"span stops at the first digit", Cat({StringRef(abc12), StringRef(digits), kZero, Op(0x59, {0})}),
       IFR_TYPE_NUM_64, 3},
      {"equal texts compare equal", Cat({StringRef(abc), StringRef(AddString(u"abc")), Op(0x2F)}), IFR_TYPE_BOOLEAN, 1},
  };
  for (const auto& row : rows) {
    IFR_VALUE value;
    ASSERT_EQ(Evaluate(row.expression, &value), EFI_SUCCESS) << row.what;
    EXPECT_EQ(value.Type, row.type) << row.what;
    if (row.type != IFR_TYPE_OTHER) EXPECT_EQ(value.Number(), row.value) << row.what;
  }

  // Tokens and characters count from 0 as well: splitting "a, b, c" at ", " gives "b" as token 1,
  // and "b" is also the single character at position 3. A token past the last is an empty string
  // rather than undefined. In a catenation the operand pushed first comes first.
  struct TextRow {
    const char* what;
    std::vector<UINT8> expression;
    std::u16string text;
  } texts[] = {
      {"the second token", Cat({StringRef(list), StringRef(comma), U8(1), Op(0x4D)}), u"b"},
      {"a token past the last", Cat({StringRef(list), StringRef(comma), U8(5), Op(0x4D)}), u""},
      {"mid", Cat({StringRef(list), U8(3), U8(1), Op(0x4B)}), u"b"},
      {"catenate", Cat({StringRef(abc), StringRef(decimal), Op(0x5E)}), u"abc31"},
      {"to string in hex", Cat({U8(255), Op(0x49, {2})}), u"ff"},
      {"to string of a boolean", Cat({kTrue, Op(0x49, {0})}), u"True"},
  };
  for (const auto& row : texts) {
    IFR_VALUE value;
    ASSERT_EQ(Evaluate(row.expression, &value), EFI_SUCCESS) << row.what;
    // The string id below is meaningful only for a string result, so another type has to stop the
    // test here.
    ASSERT_EQ(value.Type, IFR_TYPE_STRING) << row.what;
    EXPECT_EQ(StringOf(value.StringId()), row.text) << row.what;
  }
}

class ConditionsTest : public EvaluatorTest {
 protected:
  // The state of a one-of inside the given scopes: each scope is {opcode, condition}.
  UINT8 StateInside(std::vector<std::pair<UINT8, std::vector<UINT8>>> scopes, UINT32 flags = 0) {
    std::vector<UINT8> bytes;
    for (const auto& [opcode, condition] : scopes) bytes = Cat({bytes, Op(opcode, {}, true), condition});
    // Remembers where the one-of starts, since the control needs both the address of the outermost
    // scope and that of its own opcode.
    const size_t at = bytes.size();
    bytes = Cat({bytes, OneOf(7, 0)});
    // One END for each opener, or the scopes would not balance.
    for (size_t i = 0; i < scopes.size(); ++i) bytes = Cat({bytes, End()});
    ifr_.push_back(bytes);
    CONTROL_RECORD control = {};
    control.Handle = handle_;
    control.PageNumber = 1;
    control.Flags = flags;
    // A chain of 0 stands for a control without conditions. The addresses are taken from the
    // stored copy, because the local bytes die with this call.
    control.ConditionChain = scopes.empty() ? 0 : reinterpret_cast<UINTN>(ifr_.back().data());
    control.Opcode = reinterpret_cast<UINTN>(ifr_.back().data() + at);
    return EvaluateControlConditions(&control);
  }
  void TearDown() override {
    // The access level is a global, so a user level left set would change the results of later
    // tests.
    gAccessLevel = 0;
    EvaluatorTest::TearDown();
  }
};

// Hidden wins over greyed whichever of the two is outside, and a false scope leaves the verdict of
// the others alone. The last row's operator has no operands, so its evaluation fails; that counts
// as false and the control stays visible.
TEST_F(ConditionsTest, NestedConditionsCombineFromTheInside) {
  constexpr UINT8 kSuppress = 0x0A, kGrayOut = 0x19, kDisable = 0x1E;
  struct Row {
    const char* what;
    std::vector<std::pair<UINT8, std::vector<UINT8>>> scopes;
    UINT8 state;
  } rows[] = {
      {"no condition", {}, CONTROL_STATE_SHOWN},
      {"suppressed", {{kSuppress, kTrue}}, CONTROL_STATE_HIDDEN},
      {"not suppressed", {{kSuppress, kFalse}}, CONTROL_STATE_SHOWN},
      {"disabled by a question's value", {{kDisable, EqIdVal(5, 1)}}, CONTROL_STATE_HIDDEN},
      {"greyed out", {{kGrayOut, kTrue}}, CONTROL_STATE_GREYED},
      {"greyed inside a false suppress", {{kSuppress, kFalse}, {kGrayOut, kTrue}}, CONTROL_STATE_GREYED},
      {"suppressed inside a grey-out", {{kGrayOut, kTrue}, {kSuppress, kTrue}}, CONTROL_STATE_HIDDEN},
      {"greyed inside a true suppress", {{kSuppress, kTrue}, {kGrayOut, kTrue}}, CONTROL_STATE_HIDDEN},
      {"suppressed inside a false grey-out", {{kGrayOut, kFalse}, {kSuppress, kTrue}}, CONTROL_STATE_HIDDEN},
      {"a failing condition is false", {{kSuppress, Op(0x15)}}, CONTROL_STATE_SHOWN},
  };
  for (const auto& row : rows) EXPECT_EQ(StateInside(row.scopes), row.state) << row.what;
}

TEST_F(ConditionsTest, AccessBitsDecideForTheUserOnly) {
  // The access value sits one bit up in the control's flags, hence the shift here and below.
  const UINT32 greyed = kAccessGreyedForUser << 1;
  const UINT32 hidden = kAccessHiddenForUser << 1;
  // The suppress condition is true and would hide the control by itself, yet the access bits take
  // its place. At level 0 they restrict nothing, so the control is shown.
  EXPECT_EQ(StateInside({{0x0A, kTrue}}, greyed), CONTROL_STATE_SHOWN);
  gAccessLevel = kUserAccessLevel;
  EXPECT_EQ(StateInside({{0x0A, kTrue}}, greyed), CONTROL_STATE_GREYED);
  // The access bits hide the control without any condition around it.
  EXPECT_EQ(StateInside({}, hidden), CONTROL_STATE_HIDDEN);
  // An access value that neither greys nor hides for the user still overrides the true suppress.
  EXPECT_EQ(StateInside({{0x0A, kTrue}}, 1 << 1), CONTROL_STATE_SHOWN);
}

}  // namespace

namespace {

class StorageExpressionTest : public EvaluatorTest {
 protected:
  // Question 5 (one byte of Setup, now 1) with the given opcodes inside its scope.
  UINT64 ValueAfterConditions(const std::vector<UINT8>& inside, UINT32 flags = CONTROL_FLAG_STORAGE_EXPRESSION) {
    // The question is opened with its scope bit set, which makes the opcodes up to the END its
    // own.
    ifr_.push_back(Cat({OneOf(5, 0, true), inside, End()}));
    CONTROL_RECORD control = {};
    control.Handle = handle_;
    control.PageNumber = 1;
    control.QuestionId = 5;
    control.Flags = flags;
    control.Opcode = reinterpret_cast<UINTN>(ifr_.back().data());
    // No condition chain is set, so running the storage expressions must leave the state at shown.
    EXPECT_EQ(EvaluateControlConditions(&control), CONTROL_STATE_SHOWN);
    IFR_VALUE value;
    EXPECT_EQ(GetQuestionValue(5, 1, &value), EFI_SUCCESS);
    return value.Number();
  }
};

// The order of the expectations matters. The first three leave the byte at 1, so each can expect
// the original value; the fourth stores 3 and the last 42.
TEST_F(StorageExpressionTest, ReadGivesTheValueUnlessUndefinedAndWriteOnlyRuns) {
  const auto read = [](std::vector<UINT8> expression) { return Cat({Op(0x2D, {}, true), expression, End()}); };
  const auto write = [](std::vector<UINT8> expression) { return Cat({Op(0x2E, {}, true), expression, End()}); };
  // With flags of 0 the read expression is present but has no effect, and 42 does not reach the
  // question.
  EXPECT_EQ(ValueAfterConditions(read(U8(42)), 0), 1u) << "only questions marked for storage expressions";
  EXPECT_EQ(ValueAfterConditions(read(Op(0x55))), 1u) << "an undefined read keeps the value";
  EXPECT_EQ(ValueAfterConditions(write(U8(9))), 1u) << "a write sets nothing itself";
  // The write's 9 is not handed on to the read, which ends with its own 3.
  EXPECT_EQ(ValueAfterConditions(Cat({write(U8(9)), read(U8(3))})), 3u) << "after the write, the read's own value";
  EXPECT_EQ(ValueAfterConditions(read(Cat({U8(40), U8(2), Op(0x3A)}))), 42u);
}

TEST_F(StorageExpressionTest, ExpressionsReachTheirStoresAndMapValues) {
  const auto read = [](std::vector<UINT8> expression) { return Cat({Op(0x2D, {}, true), expression, End()}); };
  const auto write = [](std::vector<UINT8> expression) { return Cat({Op(0x2E, {}, true), expression, End()}); };
  // GET and SET: varstore id, offset, value type; Setup holds 1, 0, 7, 0.
  const auto get = [](UINT16 store, UINT16 offset) { return Op(0x2B, Cat({U16(store), U16(offset), {0}})); };
  const auto set = [](UINT16 store, UINT16 offset) { return Op(0x2C, Cat({U16(store), U16(offset), {0}})); };
  // A map takes the value on the stack and looks it up in the pairs inside its scope.
  const auto map = [](std::vector<UINT8> pairs) { return Cat({Op(0x22, {}, true), pairs, End()}); };
  // Each pair is a match followed by its result: 1 gives 10, 7 gives 70 and 2 gives 20.
  const std::vector<UINT8> pairs = Cat({U8(1), U8(10), U8(7), U8(70), U8(2), U8(20)});
  // Puts question 5 back to 1 before each expression, because the read before it may have stored
  // another value. The cache is addressed by slot 0 here, while the get and set opcodes name the
  // same variable by its store id, 1.
  const auto after = [&](std::vector<UINT8> inside) {
    const UINT8 one = 1;
    EXPECT_EQ(WriteCachedValue(0, 0, 1, &one), EFI_SUCCESS);
    return ValueAfterConditions(inside);
  };
  EXPECT_EQ(after(read(get(1, 2))), 7u) << "a get reads the store's byte";
  // The undefined result keeps the value at 1, just as an undefined read does.
  EXPECT_EQ(after(read(get(9, 2))), 1u) << "a get of an unknown store is undefined";
  EXPECT_EQ(after(read(Cat({get(1, 2), map(pairs)}))), 70u) << "the pair whose match is 7";
  // 5 matches none of the pairs, and the outcome is the last match, 2, not its result, 20.
  EXPECT_EQ(after(read(Cat({U8(5), map(pairs)}))), 2u) << "no match: the last pair's match";
  // The map leaves one value, 70, to which the following add brings 1.
  EXPECT_EQ(after(read(Cat({U8(7), map(pairs), U8(1), Op(0x3A)}))), 71u) << "the expression goes on after the map";
  // The set goes to offset 3, so question 5 at offset 0 still reads 1.
  EXPECT_EQ(after(write(Cat({U8(9), set(1, 3)}))), 1u);
  UINT8 byte = 0;
  // Offset 3 held 0 at the start, so a 9 there can only come from the set.
  ASSERT_EQ(ReadCachedValue(0, 3, 1, &byte, FALSE), EFI_SUCCESS);
  EXPECT_EQ(byte, 9u) << "a set writes the store's byte";
}

}  // namespace

namespace {

// Checks (inconsistent-if) inside their questions: a STRING question holding "abc", an empty
// STRING question and a one-of holding 1.
class CheckExpressionTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    // Question 7's text at 0, question 8's (empty) at 16.
    std::vector<UINT8> names(32, 0);
    // Six bytes are the three characters; the zeros behind them end the text.
    memcpy(names.data(), u"abc", 6);
    AddVariable(u"Names", 1, names);
    // Each call adds two controls, the question and then its check, so the checks land at indexes
    // 1, 3 and 5, which the test below relies on.
    AddQuestionWithCheck(CONTROL_TYPE_STRING, 7, Op(0x1C, Cat({Question(7, 1, 0), {0, 8, 0}}), true), lengthBelow4_);
    AddQuestionWithCheck(CONTROL_TYPE_STRING, 8, Op(0x1C, Cat({Question(8, 1, 16), {0, 8, 0}}), true), lengthBelow4_);
    AddVariable(u"Setup", 2, {1});
    // The slot is that of the newest variable, so "Setup" has to be added just before this call.
    // The two string questions use the default slot 0, "Names".
    AddQuestionWithCheck(CONTROL_TYPE_POPUP, 5, Op(0x05, Cat({Question(5, 2, 0), {0x00, 0, 0xFF, 1}}), true),
                         Op(0x12, Cat({U16(5), U16(1)})), VariableCount() - 1);
    FinishPage();
    JoinTables();
  }

  // The question, then a check record for the inconsistent-if in its scope.
  void AddQuestionWithCheck(UINT8 type, UINT16 id, const std::vector<UINT8>& question,
                            const std::vector<UINT8>& expression, UINT32 slot = 0) {
    // The check lies inside the question's scope, so the first END closes the check and the second
    // the question.
    const std::vector<UINT8> bytes = Cat({question, Op(0x11, U16(0), true), expression, End(), End()});
    CONTROL_RECORD control = {};
    control.Type = type;
    control.QuestionId = id;
    control.VariableSlot = slot;
    AddControl(control, bytes, 0);
    CONTROL_RECORD check = {};
    check.Type = CONTROL_TYPE_INCONSISTENT_IF;
    check.QuestionId = id;
    // The check shares the question's bytes, and its own opcode starts right after the question's,
    // at question.size().
    AddControl(check, bytes, SIZE_MAX, {}, static_cast<long>(question.size()));
  }

  EFI_STATUS EvaluateCheck(UINT32 index, IFR_VALUE* value) {
    CONTROL_RECORD* check = nullptr;
    // EXPECT is used because ASSERT cannot return from a function that has a result.
    EXPECT_EQ(GetPageControl(1, index, &check), EFI_SUCCESS);
    UINT64 length = 0;
    return EvaluateIfrExpression(check, value, &length);
  }

  // LENGTH(THIS) < 4
  const std::vector<UINT8> lengthBelow4_ = Cat({Op(0x58), Op(0x56), U8(4), Op(0x33)});
};

TEST_F(CheckExpressionTest, ACheckReadsItsStringQuestionThroughThisAsItsText) {
  IFR_VALUE value;
  ASSERT_EQ(EvaluateCheck(1, &value), EFI_SUCCESS) << "the text abc has a length";
  EXPECT_EQ(value.Type, IFR_TYPE_BOOLEAN);
  // "abc" has length 3, which is below 4.
  EXPECT_EQ(value.Number(), 1u);
  EXPECT_EQ(EvaluateCheck(3, &value), EFI_NOT_STARTED) << "an empty text is not there yet";
  // A check that names its own question without THIS reads the question's stored value.
  ASSERT_EQ(EvaluateCheck(5, &value), EFI_SUCCESS);
  // Question 5 holds 1 and its check compares it with 1, so the result is true.
  EXPECT_EQ(value.Type, IFR_TYPE_BOOLEAN);
  EXPECT_EQ(value.Number(), 1u);
  // Outside any check the STRING question reads as the number its bytes make.
  ASSERT_EQ(GetQuestionValue(7, 1, &value), EFI_SUCCESS);
  // The low 16 bits are the first character, 'a'; the mask drops the characters stored above it.
  EXPECT_EQ(value.Number() & 0xFFFF, UINT64{u'a'});
}

}  // namespace
