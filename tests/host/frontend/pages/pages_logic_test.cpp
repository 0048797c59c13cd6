// The pages' decisions that need no screen: the start screen's stored block order, the boot
// page's device looks, the boot menu's lines, the monitor's turn, tooltips and form rows.

#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "frontend/layout/node_ids.h"
#include "frontend/pages/block_order.h"
#include "frontend/pages/control_rows.h"
#include "frontend/pages/device_class.h"
#include "frontend/pages/panel_logic.h"
#include "string_ids.h"

namespace {

// The start screen's shape: root 40, a picture, the block list 42, two labels, five blocks.
std::vector<PAGE_TABLE_ROW> FrontRows() {
  // Position i holds the parent of the row with id 40 + i. The five entries of 42 therefore make
  // rows 5 to 9, ids 45 to 49, the children of the block list, which itself is row 2.
  const UINT32 parents[] = {0, 40, 40, 40, 40, 42, 42, 42, 42, 42};
  std::vector<PAGE_TABLE_ROW> rows;
  for (UINT32 i = 0; i < 10; ++i) {
    PAGE_TABLE_ROW row{};
    row.parentRowId = parents[i];
    row.rowId = 40 + i;
    row.nodeId = 0x100 + i;
    rows.push_back(row);
  }
  return rows;
}

// Packs the indexes as the variable stores them, two bytes each with the low byte first: Order({9,
// 8}) gives 09 00 08 00.
std::vector<UINT8> Order(std::initializer_list<UINT16> indexes) {
  std::vector<UINT8> bytes;
  for (UINT16 index : indexes) {
    bytes.push_back(static_cast<UINT8>(index));
    bytes.push_back(static_cast<UINT8>(index >> 8));
  }
  return bytes;
}

// Only a stored order of exactly one index per block, naming each block once, is taken;
// anything else shows and keeps the table's order, so a bad variable neither links a node
// twice nor reads past what was stored.
TEST(FrontBlockOrder, OnlyAPermutationOfTheBlocksIsTaken) {
  // The shown list serves for both results, the rows placed and the order kept for saving, so a
  // rejected order must fall back to the table's order in both.
  struct Case {
    const char* what;
    std::vector<UINT8> stored;
    std::vector<UINT16> shown;  // rows at positions 5 to 9
  };
  const std::vector<UINT16> tableOrder{5, 6, 7, 8, 9};
  const Case cases[] = {
      {"missing", {}, tableOrder},
      {"reversed", Order({9, 8, 7, 6, 5}), {9, 8, 7, 6, 5}},
      {"rotated", Order({7, 8, 9, 5, 6}), {7, 8, 9, 5, 6}},
      {"indexes of rows that are no blocks", Order({4, 3, 2, 1, 0}), tableOrder},
      {"the root among blocks", Order({9, 0, 7, 6, 5}), tableOrder},
      {"a block twice", Order({5, 5, 7, 8, 9}), tableOrder},
      {"an index past the table", Order({5, 6, 7, 8, 10}), tableOrder},
      {"a block short", Order({9, 8, 7, 6}), tableOrder},
      {"a block too many", Order({9, 8, 7, 6, 5, 5}), tableOrder},
      {"an odd byte", {9, 0, 8, 0, 7, 0, 6, 0, 5}, tableOrder},
  };
  const auto rows = FrontRows();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The stored bytes hold indexes into the table, while 42 is a row id. For "rotated", the bytes
    // for 7, 8, 9, 5, 6 give rowAt[5] = 7 and rowAt[9] = 6, with order[0] = 7 and order[4] = 6.
    const BLOCK_PLACEMENT placement = PlaceFrontBlocks(rows, 42, c.stored);
    // The count comes from the table and not from the stored bytes, so it is five even when the
    // variable is missing, short or too long.
    ASSERT_EQ(placement.blockCount, 5u);
    for (UINT16 i = 0; i < 5; ++i) EXPECT_EQ(placement.rowAt[i], i) << "fixed rows stay";
    for (UINT16 k = 0; k < 5; ++k) {
      EXPECT_EQ(placement.rowAt[5 + k], c.shown[k]);
      EXPECT_EQ(placement.order[k], c.shown[k]) << "what the next save stores";
    }
  }
}

// Builds one device path node: type, subtype, then a 16-bit length, low byte first, that counts
// the four header bytes too. Node(5, 1, {5, 0, 0, 0, 0}) has length 9 and reads 05 01 09 00 05 00
// 00 00 00.
std::vector<UINT8> Node(UINT8 type, UINT8 subType, std::vector<UINT8> body) {
  const UINT16 length = static_cast<UINT16>(4 + body.size());
  std::vector<UINT8> node{type, subType, static_cast<UINT8>(length), static_cast<UINT8>(length >> 8)};
  node.insert(node.end(), body.begin(), body.end());
  return node;
}

TEST(BootDeviceClass, FirstNodeGivesTheLookAndShortPathsAreDisks) {
  // The path is kept as raw bytes so that the last two cases can be malformed, which Node() cannot
  // produce: one has two of the four header bytes, the other claims 40 bytes and has six. The
  // latter carries device type 5, which would mean USB, so its hard disk result shows that the
  // length is checked before the body is used.
  struct Case {
    const char* what;
    std::vector<UINT8> path;
    BOOT_DEVICE_CLASS expected;
    UINT32 nodeId;
  };
  const Case cases[] = {
      {"BBS USB", Node(5, 1, {5, 0, 0, 0, 0}), BOOT_DEVICE_CLASS::Usb, boot_node::Usb},
      {"BBS floppy", Node(5, 1, {1, 0, 0, 0, 0}), BOOT_DEVICE_CLASS::Floppy, boot_node::Floppy},
      {"BBS CD-ROM", Node(5, 1, {3, 0, 0, 0, 0}), BOOT_DEVICE_CLASS::OpticalDisc, boot_node::OpticalDisc},
      {"BBS hard disk", Node(5, 1, {2, 0, 0, 0, 0}), BOOT_DEVICE_CLASS::HardDisk, boot_node::HardDisk},
      {"BBS network", Node(5, 1, {6, 0, 0, 0, 0}), BOOT_DEVICE_CLASS::HardDisk, boot_node::HardDisk},
      {"BBS node without a device type", Node(5, 1, {}), BOOT_DEVICE_CLASS::HardDisk, boot_node::HardDisk},
      {"media CD-ROM", Node(4, 2, std::vector<UINT8>(20)), BOOT_DEVICE_CLASS::OpticalDisc, boot_node::OpticalDisc},
      {"media hard drive", Node(4, 1, std::vector<UINT8>(38)), BOOT_DEVICE_CLASS::HardDisk, boot_node::HardDisk},
      {"PCI first", Node(1, 1, {0, 0}), BOOT_DEVICE_CLASS::HardDisk, boot_node::HardDisk},
      {"a cut header", {5, 1}, BOOT_DEVICE_CLASS::HardDisk, boot_node::HardDisk},
      {"a length past the bytes", {5, 1, 40, 0, 5, 0}, BOOT_DEVICE_CLASS::HardDisk, boot_node::HardDisk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The class and the node id are checked separately: BootEntryNodeId gets the expected class,
    // so a wrong class from the path does not also fail the second check.
    EXPECT_EQ(DeviceClassOfPath(c.path), c.expected);
    EXPECT_EQ(BootEntryNodeId(c.expected), c.nodeId);
  }
}

TEST(BootMenuLines, ALineNamesTheEnabledEntryCountedPastDisabledOnes) {
  const bool disabled[] = {true, false, true, false};
  EXPECT_EQ(BootEntryOfLine(disabled, 0), std::optional<UINT16>(1));
  EXPECT_EQ(BootEntryOfLine(disabled, 1), std::optional<UINT16>(3));
  EXPECT_EQ(BootEntryOfLine(disabled, 2), std::nullopt);
  const bool none[] = {true, true};
  EXPECT_EQ(BootEntryOfLine(none, 0), std::nullopt);
  EXPECT_EQ(BootEntryOfLine({}, 0), std::nullopt);
}

TEST(MonitorRotation, ElevenCallsRefreshEveryReadingAndTheTwelfthRedrawsFirst) {
  CInfoRotation rotation;
  const auto table = MonitorRotation();
  ASSERT_EQ(table.size(), 11u);
  // Two rounds are needed to see the redraw: the very first call has nothing to redraw, and only
  // the call that wraps round to entry 0 asks for it.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    for (size_t i = 0; i < table.size(); ++i) {
      const CInfoRotation::Step step = rotation.Next();
      EXPECT_EQ(step.redraw, round > 0 && i == 0);
      // Compares addresses, not contents: the rotation must hand out the entries of the very table
      // that MonitorRotation() returns.
      EXPECT_EQ(step.entry, &table[i]);
    }
  }
  // The readings the panel turns through are those its sections show, each value its label's.
  EXPECT_EQ(table[0].readingId, 2u);
  EXPECT_EQ(table[0].valueId, Str::MonitorCpuFrequencyValue);
  EXPECT_EQ(table[10].labelId, Str::MonitorVoltage33);
}

// A tip that fits keeps its x and goes 32 below the cursor, so y 20 becomes 52. On this 1024 by
// 768 screen x 908 and y 710 still fit, while y 711 does not. At x 950 the hot keys' tip is moved
// left to 899; another tip gets move = false and its coordinates back unchanged.
TEST(Tooltips, BelowTheCursorWhenTheyFitElseOnlyHotKeysMoveIn) {
  struct Case {
    const char* what;
    INT32 x, y;
    bool hotKeys;
    TOOLTIP_PLACE expected;
  };
  const Case cases[] = {
      {"room", 400, 20, false, {true, 400, 52}},
      {"right edge, hot keys", 950, 20, true, {true, 1024 - 125, 52}},
      {"right edge, another tip", 950, 20, false, {false, 950, 20}},
      {"just fits", 1024 - 116, 768 - 58, false, {true, 1024 - 116, 768 - 26}},
      {"bottom edge", 400, 768 - 57, false, {false, 400, 768 - 57}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TOOLTIP_PLACE place = PlaceTooltip(c.x, c.y, 1024, 768, c.hotKeys);
    EXPECT_EQ(place.move, c.expected.move);
    EXPECT_EQ(place.x, c.expected.x);
    EXPECT_EQ(place.y, c.expected.y);
  }
}

TEST(FormRows, EachControlKindGetsItsRowPromptAndValueCell) {
  // The first four values are the input of StyleControlRow, the rest the style expected. Type
  // alone does not settle the row: type 8 gets another prompt and loses its value cell with opcode
  // 0x02, the separator flag turns a text into a separator, and form 10075 has prompts of its own
  // for texts and subtitles. A separator looks the same on both forms.
  struct Case {
    const char* what;
    UINT16 type;
    UINT8 opcode;
    bool separator;
    UINT16 form;
    UINT32 row, prompt;
    WIDGET_TYPE widget;
    bool binds, arrow, value;
    UINT32 valueNode;
  };
  constexpr UINT16 kForm = 10004;
  const Case cases[] = {
      {"one-of", 6, 0x05, false, kForm, 0x10000, 0x1000B, WIDGET_TYPE::ValueLabel, false, false, true, 0},
      {"check box", 10, 0x06, false, kForm, 0x10000, 0x10009, WIDGET_TYPE::ValueLabel, false, false, true, 0},
      {"numeric", 11, 0x07, false, kForm, 0x10000, 0x10001, WIDGET_TYPE::ValueLabel, false, false, true, 0},
      {"subtitle opcode", 8, 0x02, false, kForm, 0x10020, 0x10005, WIDGET_TYPE::ValueLabel, false, false, false, 0},
      {"type 8 otherwise", 8, 0x03, false, kForm, 0x10020, 0x1000D, WIDGET_TYPE::ValueLabel, false, false, true, 0},
      {"text", 3, 0x03, false, kForm, 0x10020, 0x10006, WIDGET_TYPE::ValueLabel, false, false, true, 0},
      {"separator", 3, 0x03, true, kForm, 0x10020, 30789, WIDGET_TYPE::Separator, false, false, false, 0},
      {"link", 1, 0x0F, false, kForm, 0x10022, 0x10002, WIDGET_TYPE::Button, true, true, false, 0},
      {"password", 13, 0x08, false, kForm, 0x10000, 0x10002, WIDGET_TYPE::Button, true, false, false, 0},
      {"action", 27, 0x0C, false, kForm, 0x10000, 0x10002, WIDGET_TYPE::Button, true, false, true, 0},
      {"date", 4, 0x1A, false, kForm, 0x10021, 0x10001, WIDGET_TYPE::ValueLabel, false, false, true, 0},
      {"wide text", 3, 0x03, false, 10075, 0x10020, 0x1001E, WIDGET_TYPE::ValueLabel, false, false, true, 0x1001F},
      {"wide subtitle", 8, 0x02, false, 10075, 0x10020, 0x1001D, WIDGET_TYPE::ValueLabel, false, false, false, 0},
      {"separator on the wide form", 3, 0x03, true, 10075, 0x10020, 30789, WIDGET_TYPE::Separator, false, false, false,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CONTROL_ROW_STYLE style = StyleControlRow(c.type, c.opcode, c.separator, c.form);
    EXPECT_EQ(style.rowNodeId, c.row);
    EXPECT_EQ(style.promptNodeId, c.prompt);
    EXPECT_EQ(style.promptWidget, c.widget);
    EXPECT_EQ(style.promptBinds, c.binds);
    EXPECT_EQ(style.linkArrow, c.arrow);
    EXPECT_EQ(style.valueCell, c.value);
    // Zero where the style names no value node of its own, even for rows that have a value cell;
    // in these cases only the wide text names one.
    EXPECT_EQ(style.valueNodeId, c.valueNode);
  }
  // The prompt must match exactly: a trailing space or a missing colon makes it ordinary text, and
  // a null prompt is accepted and is no separator.
  EXPECT_TRUE(IsSeparatorPrompt(u":--:"));
  EXPECT_FALSE(IsSeparatorPrompt(u":--: "));
  EXPECT_FALSE(IsSeparatorPrompt(u":--"));
  EXPECT_FALSE(IsSeparatorPrompt(nullptr));
}

// The tuning forms' read-outs: one cell per column up to the kind, one wide cell above, and a
// prompt narrowed to match; only the board form's interactive one-of without an interval of
// its own is polled.
TEST(FormRows, ReadoutsTakeOneCellPerColumnAndThePromptGivesThemRoom) {
  struct Case {
    UINT8 kind;
    std::vector<READOUT_CELL> cells;
    UINT32 oneOfPrompt, prompt;
  };
  // For the column kinds, cell i has id 30783 + i and argument i, so kind 3 gives four cells,
  // 30783 to 30786. Kinds 4 and 0xFF give one cell whose argument is the kind itself. The prompts
  // step with the kind from 0x10018 and 0x10013, and 0xFF shares those of kind 4.
  const Case cases[] = {
      {0, {{30783, 0}}, 0x10018, 0x10013},
      {1, {{30783, 0}, {30784, 1}}, 0x10019, 0x10014},
      {3, {{30783, 0}, {30784, 1}, {30785, 2}, {30786, 3}}, 0x1001B, 0x10016},
      {4, {{30787, 4}}, 0x1001C, 0x10017},
      {0xFF, {{30788, 0xFF}}, 0x1001C, 0x10017},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    READOUT_CELL cells[kMaxReadoutCells] = {};
    const UINTN count = PlanReadouts(c.kind, cells);
    // Must stop the test on a mismatch, since the loop below indexes the expected cells with the
    // planned count.
    ASSERT_EQ(count, c.cells.size());
    for (UINTN i = 0; i < count; ++i) {
      EXPECT_EQ(cells[i].nodeId, c.cells[i].nodeId);
      EXPECT_EQ(cells[i].argument, c.cells[i].argument);
    }
    // Only the prompt ids 0x1000B and 0x10001 are exchanged for narrower ones here; 0x10009, the
    // check box's, comes back as given for each kind.
    EXPECT_EQ(ReadoutPromptNodeId(0x1000B, c.kind), c.oneOfPrompt);
    EXPECT_EQ(ReadoutPromptNodeId(0x10001, c.kind), c.prompt);
    EXPECT_EQ(ReadoutPromptNodeId(0x10009, c.kind), 0x10009u) << "another look keeps its id";
  }
  // Both the form and the control type count: type 11 fails on form 10009, where type 6 passes,
  // and type 6 fails on form 10010.
  EXPECT_TRUE(HasLiveReadouts(10009, 6));
  EXPECT_TRUE(HasLiveReadouts(10394, 19));
  EXPECT_FALSE(HasLiveReadouts(10009, 11));
  EXPECT_FALSE(HasLiveReadouts(10010, 6));

  // The third argument packs flags into its low byte and the interval above it: kInteractive | (5
  // << 8) is 0x520, interactive with interval 5. Each false case below differs from the true one
  // in a single argument, so each condition is tested alone.
  constexpr UINT32 kInteractive = 0x20;
  EXPECT_TRUE(IsPolledOneOf(10013, 6, kInteractive));
  EXPECT_FALSE(IsPolledOneOf(10013, 6, kInteractive | (5 << 8))) << "it has an interval of its own";
  EXPECT_FALSE(IsPolledOneOf(10013, 6, 0));
  EXPECT_FALSE(IsPolledOneOf(10013, 10, kInteractive));
  EXPECT_FALSE(IsPolledOneOf(10009, 6, kInteractive));
}

}  // namespace
