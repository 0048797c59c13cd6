// The attribute tables as a whole: every row reaches a node's list, the text stays readable on
// what it is drawn over, and nothing sticks out of the box it is placed in.

#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frontend/dashboard/dashboard_layout.h"
#include "frontend/dashboard/node_ids.h"
#include "frontend/layout/look.h"
#include "frontend/layout/node_ids.h"
#include "frontend/layout/tables.h"
#include "frontend/model/attribute_sets.h"
#include "toolkit/widgets/base/attributes.h"

namespace {

// Checks the attribute tables as plain data, with nothing drawn. A table is a flat run of rows, so
// SetsOf folds it into one map per node, and Get, BoxOf and ValueOf read single values or whole
// rectangles out of those maps. The structure and contrast tests walk every entry of kTables,
// while the geometry tests name the tables and nodes whose arithmetic they check. No test leaves
// state behind for another, so they can run in any order. A table added to the program gets the
// structure and contrast checks once it is listed in kTables.
struct NamedTable {
  const char* name;
  AttributeTable (*table)();
};

// The entries hold functions, not tables, so a table is fetched when a test reaches it. The name
// only labels failures.
const NamedTable kTables[] = {
    {"front page", FrontPageAttributes},
    {"boot page", BootPageAttributes},
    {"main page", MainPageAttributes},
    {"Advanced Mode", AdvancedModeAttributes},
    {"form page", FormPageAttributes},
    {"boot menu", BootMenuPopupAttributes},
    {"FAQ", FaqPanelAttributes},
    {"easy-mode FAQ", EasyModeFaqPanelAttributes},
    {"language popup", LanguagePopupAttributes},
    {"message", MessageDialogAttributes},
    {"popup list", PopupListDialogAttributes},
    {"progress", ProgressDialogAttributes},
    {"edit box", EditBoxDialogAttributes},
    {"password", PasswordDialogAttributes},
    {"review", ReviewDialogAttributes},
    {"last modified", LastModifiedDialogAttributes},
};

using NodeSet = std::map<UINT32, UINT32>;  // attribute id -> value (the first 4 bytes)

// Puts the value together with its lowest byte first: the bytes 10 27 00 00 (hex) give 0x2710,
// which is 10000. The top byte is widened to unsigned before the shift, because a byte of 0x80 or
// more shifted by 24 would not fit a signed int.
UINT32 Word(const ATTRIBUTE_SET_ENTRY& row) {
  return row.value[0] | row.value[1] << 8 | row.value[2] << 16 | static_cast<UINT32>(row.value[3]) << 24;
}

// Rows with attribute id 0 only close a set and carry no value, so they are left out, and a node
// with nothing but such a row gets no entry at all. If an attribute is repeated within a node, the
// later row wins. Two sets for the same node would be merged here, which is why their uniqueness
// is tested on the raw rows.
std::map<UINT32, NodeSet> SetsOf(AttributeTable table) {
  std::map<UINT32, NodeSet> sets;
  for (const ATTRIBUTE_SET_ENTRY& row : table) {
    if (row.nodeId == 0) break;
    if (row.attributeId != 0) sets[row.nodeId][row.attributeId] = Word(row);
  }
  return sets;
}

// An absent attribute comes back as nullopt, not as zero, so callers can either skip it or choose
// a default with value_or.
std::optional<UINT32> Get(const NodeSet& set, Attr id) {
  const auto found = set.find(static_cast<UINT32>(id));
  if (found == set.end()) return std::nullopt;
  return found->second;
}

// The set that the attach finds for a node: the first one, scanning up to the end row.
const ATTRIBUTE_SET_ENTRY* FirstSetOf(AttributeTable table, UINT32 node) {
  // Reaching the row with node id 0 ends the search even if rows follow it, so a set placed after
  // that row counts as not found.
  for (const ATTRIBUTE_SET_ENTRY& row : table) {
    if (row.nodeId == 0) return nullptr;
    if (row.nodeId == node) return &row;
  }
  return nullptr;
}

// A set can only be found once, each ends in its own end row, every attribute survives the
// copy into a node's list, and the table ends where it says.
TEST(AttributeTables, EverySetIsWholeFoundOnceAndCopied) {
  for (const NamedTable& named : kTables) {
    SCOPED_TRACE(named.name);
    const AttributeTable table = named.table();
    // This has to be an assertion that stops the test, since back() on the next line needs at
    // least one row.
    ASSERT_FALSE(table.empty());
    EXPECT_EQ(table.back().nodeId, 0u) << "the table's end row";
    std::set<UINT32> seen;
    // The node whose set is being read, or 0 between sets. For the rows (5,x) (5,0) (7,y) (7,0)
    // (0,0) it goes 5, 0, 7, 0, and the final row is not visited.
    UINT32 open = 0;
    // Stops short of the last row, which was checked above. Writing it as i + 1 < size also avoids
    // subtracting from an unsigned size.
    for (size_t i = 0; i + 1 < table.size(); ++i) {
      const ATTRIBUTE_SET_ENTRY& row = table[i];
      ASSERT_NE(row.nodeId, 0u) << "an end row before the table's end, at " << i;
      if (open == 0) {
        // insert reports false when the node already opened a set earlier in the table. The lookup
        // stops at the first match, so the later set's attributes would have no effect.
        EXPECT_TRUE(seen.insert(row.nodeId).second) << "node " << row.nodeId << " has a second set, never found";
        // Compares addresses, not contents, so the lookup must land on this very row. FirstSetOf
        // takes the table by value, so this relies on copies of an AttributeTable referring to the
        // same rows.
        EXPECT_EQ(FirstSetOf(table, row.nodeId), &row);
        open = row.nodeId;
      }
      // A row of another node while a set is still open means the closing row was left out. The
      // open node is kept, so the following rows of that other node are reported too.
      EXPECT_EQ(row.nodeId, open) << "a set without its end row, at " << i;
      if (row.attributeId == 0) {
        // The closing row carries its own node's id with attribute id 0. Resetting here makes the
        // next row start a new set.
        open = 0;
      } else {
        // A width of 0 bytes is how AttributeWidth answers for an id that the copy would drop.
        EXPECT_NE(AttributeWidth(row.attributeId).bytes, 0)
            << "attribute " << row.attributeId << " of node " << row.nodeId << " is not copied into a node's list";
      }
    }
    // Inside the loop a missing closing row shows only when another node follows, so the last set
    // needs its own check.
    EXPECT_EQ(open, 0u) << "the last set has no end row";
  }
}

// Relative luminance as WCAG defines it, from 0 for black to 1 for white. The alpha byte is
// ignored, so a translucent colour is measured as if it were opaque.
double Luminance(UINT32 argb) {
  double sum = 0;
  const double weights[] = {0.2126, 0.7152, 0.0722};
  for (int c = 0; c < 3; ++c) {
    // The shift is 16, 8 and 0 for red, green and blue, matching the order of the weights.
    const double v = ((argb >> (16 - 8 * c)) & 0xFF) / 255.0;
    // Undoes the sRGB curve before weighting. Very dark channels use the straight segment and the
    // rest the power curve: a channel of 128 is 0.502 and becomes about 0.216, not one half.
    sum += weights[c] * (v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
  }
  return sum;
}

// The lighter colour goes on top whichever way round the arguments come, so text and background
// can be swapped. The result runs from 1 for equal colours to 21 for black on white (1.05 / 0.05),
// and the 0.05 also keeps the divisor above zero.
double Contrast(UINT32 a, UINT32 b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Text is drawn over its own fill when it has one, else over whatever surface of the look it
// stands on: the contrast must hold over each.
TEST(AttributeTables, TextIsReadableInEveryLook) {
  const UINT32 surfaces[] = {Colour::Ground, Colour::Panel, Colour::PanelRaised};
  struct LookIds {
    const char* look;
    Attr text;
    Attr fill;
  };
  const LookIds looks[] = {{"normal", Attr::FgColor, Attr::FillColor},
                           {"focused", Attr::FgColorFocused, Attr::FillColorFocused},
                           {"hover", Attr::FgColorHover, Attr::FillColorHover},
                           {"greyed", Attr::FgColorGreyed, Attr::FillColorGreyed}};
  // Lists and rows carry their own foreground and background pairs, apart from the four looks
  // above. A pair is compared only when a node sets both halves.
  const std::pair<Attr, Attr> listPairs[] = {{Attr::ListFgColor, Attr::ListBgColor},
                                             {Attr::ListFgColorFocused, Attr::ListBgColorFocused},
                                             {Attr::ListFgColorHover, Attr::ListBgColorHover},
                                             {Attr::RowFgColor, Attr::RowBgColor},
                                             {Attr::RowFgColorFocused, Attr::RowBgColorFocused},
                                             {Attr::RowFgColorHover, Attr::RowBgColorHover},
                                             {Attr::RowFgColorHoverFocused, Attr::RowBgColorHoverFocused}};
  // Counts the texts that were really compared, so that the test cannot pass by finding nothing to
  // check.
  int checked = 0;
  for (const NamedTable& named : kTables) {
    for (const auto& [node, set] : SetsOf(named.table())) {
      SCOPED_TRACE(std::string(named.name) + ", node " + std::to_string(node));
      // A fill colour counts only when the node also switches filling on. Without DrawFill the
      // text is judged against the surfaces, even if a fill colour is present.
      const bool filled = Get(set, Attr::DrawFill).value_or(0) != 0;
      for (const LookIds& look : looks) {
        const auto text = Get(set, look.text);
        // A colour of 0 is treated like an absent one. These skips come before the counter, so
        // dividers and unset looks do not add to it.
        if (!text || *text == 0 || *text == Colour::Line) continue;  // a divider's line, not text
        SCOPED_TRACE(look.look);
        if (filled) {
          // 4.5 is the WCAG AA minimum for normal-sized text. A filled node with no fill colour
          // for this look is measured against 0, which is black here.
          EXPECT_GE(Contrast(*text, Get(set, look.fill).value_or(0)), 4.5);
        } else {
          for (UINT32 surface : surfaces) EXPECT_GE(Contrast(*text, surface), 4.5);
        }
        ++checked;
      }
      for (const auto& [fg, bg] : listPairs) {
        const auto text = Get(set, fg), back = Get(set, bg);
        if (text && back) EXPECT_GE(Contrast(*text, *back), 4.5);
      }
      // Only nodes that state a font size are held to the body size as a minimum.
      if (const auto size = Get(set, Attr::FontSize)) EXPECT_GE(*size, Type::Body);
    }
  }
  EXPECT_GT(checked, 40);
}

// A rectangle in its parent's coordinates. The fields are signed so that a position left of or
// above the parent shows up as negative.
struct Box {
  INT32 x, y, width, height;
};

// Values are stored unsigned and turned back to signed here, so 0xFFFFFFFC reads as -4. An
// attribute the node does not set reads as 0, which the callers' checks for a positive width and
// height then catch.
Box BoxOf(AttributeTable table, UINT32 node) {
  const auto sets = SetsOf(table);
  const auto found = sets.find(node);
  // Records the failure without stopping, because gtest's fatal assertions cannot be used in a
  // function that returns a value. The caller carries on with an all-zero box.
  EXPECT_NE(found, sets.end()) << "node " << node << " has no set";
  if (found == sets.end()) return {};
  const NodeSet& set = found->second;
  return {static_cast<INT32>(Get(set, Attr::X).value_or(0)), static_cast<INT32>(Get(set, Attr::Y).value_or(0)),
          static_cast<INT32>(Get(set, Attr::Width).value_or(0)),
          static_cast<INT32>(Get(set, Attr::Height).value_or(0))};
}

INT32 WidthOf(AttributeTable table, UINT32 node) { return BoxOf(table, node).width; }
// Indexing the temporary map adds an empty set for an unknown node, so a missing node quietly
// yields 0 here, while BoxOf reports it.
UINT32 ValueOf(AttributeTable table, UINT32 node, Attr id) { return Get(SetsOf(table)[node], id).value_or(0); }

// Children placed by the parent's own coordinates stay inside it: (table, parent, child), with
// the screen as parent 0.
TEST(AttributeTables, PlacedChildrenStayInsideTheirParents) {
  namespace a = advanced_node;
  // Both ids are looked up in the same table, so a pair can only be listed if that table holds a
  // set for each of them. Parent 0 is free to mean the screen because no set can have node id 0.
  struct Nesting {
    AttributeTable (*table)();
    UINT32 parent;
    UINT32 child;
  };
  const Nesting nestings[] = {
      {AdvancedModeAttributes, 0, a::PageFrame},
      {AdvancedModeAttributes, 0, a::Monitor},
      {AdvancedModeAttributes, 0, a::BottomButtons},
      {AdvancedModeAttributes, 0, a::VersionLine},
      {AdvancedModeAttributes, 0, a::TopLeft},
      {AdvancedModeAttributes, a::TopLeft, a::ClockFrame},
      {AdvancedModeAttributes, a::ClockFrame, a::Clock},
      {AdvancedModeAttributes, a::TopLeft, a::TopButtons},
      {AdvancedModeAttributes, a::PageFrame, a::Tabs},
      {AdvancedModeAttributes, a::PageFrame, a::FormArea},
      {AdvancedModeAttributes, a::PageFrame, a::Help},
      {AdvancedModeAttributes, a::PageFrame, a::HelpDivider},
      {AdvancedModeAttributes, a::Monitor, a::MonitorBody},
      {FormPageAttributes, a::FormPage, a::ControlList},
      {FaqPanelAttributes, a::FaqRoot, a::FaqBody},
      {FaqPanelAttributes, a::FaqBody, a::FaqText},
      {FaqPanelAttributes, 0, a::FaqRoot},
      {EasyModeFaqPanelAttributes, 0, easy_faq_node::Root},
      {BootMenuPopupAttributes, 0, boot_menu_node::Root},
      {BootMenuPopupAttributes, boot_menu_node::Root, boot_menu_node::Panel},
      {BootMenuPopupAttributes, boot_menu_node::Root, boot_menu_node::Cancel},
      {FrontPageAttributes, 0, front_node::Blocks},
      {FrontPageAttributes, 0, front_node::Footer},
      {BootPageAttributes, 0, boot_node::Order},
      {BootPageAttributes, 0, boot_node::SaveExit},
      {MainPageAttributes, 0, menu_node::Entries},
      {MessageDialogAttributes, 0, message_node::Root},
      {MessageDialogAttributes, message_node::Root, message_node::Frame},
      {MessageDialogAttributes, message_node::Root, message_node::Title},
      {MessageDialogAttributes, message_node::Root, message_node::Text},
      {MessageDialogAttributes, message_node::Root, message_node::FirstButton},
      {MessageDialogAttributes, message_node::Root, message_node::SecondButton},
      {PopupListDialogAttributes, 0, popup_list_node::Root},
      {PopupListDialogAttributes, popup_list_node::Root, popup_list_node::Panel},
      {PopupListDialogAttributes, popup_list_node::ListPage, popup_list_node::List},
      {PopupListDialogAttributes, popup_list_node::ListPage, popup_list_node::Buttons},
      {PopupListDialogAttributes, popup_list_node::Buttons, popup_list_node::Ok},
      {PopupListDialogAttributes, popup_list_node::Buttons, popup_list_node::Cancel},
      {ProgressDialogAttributes, 0, progress_node::Root},
      {ProgressDialogAttributes, progress_node::Root, progress_node::Text},
      {ProgressDialogAttributes, progress_node::Root, progress_node::Percent},
      {ProgressDialogAttributes, progress_node::Root, progress_node::Bar},
      {EditBoxDialogAttributes, 0, edit_box_node::Root},
      {EditBoxDialogAttributes, edit_box_node::Root, edit_box_node::Field},
      {EditBoxDialogAttributes, edit_box_node::Root, edit_box_node::Ok},
      {EditBoxDialogAttributes, edit_box_node::Root, edit_box_node::Cancel},
      {PasswordDialogAttributes, 0, password_node::Root},
      {PasswordDialogAttributes, password_node::Root, password_node::Fields},
      {PasswordDialogAttributes, password_node::Root, password_node::Ok},
      {PasswordDialogAttributes, password_node::Root, password_node::Cancel},
      {ReviewDialogAttributes, 0, review_node::Root},
      {ReviewDialogAttributes, review_node::Root, review_node::Panel},
      {ReviewDialogAttributes, review_node::Root, review_node::Ok},
      {ReviewDialogAttributes, review_node::Root, review_node::Cancel},
      {LastModifiedDialogAttributes, 0, last_modified_node::Root},
      {LastModifiedDialogAttributes, last_modified_node::Root, last_modified_node::Cancel},
  };
  for (const Nesting& nesting : nestings) {
    SCOPED_TRACE("node " + std::to_string(nesting.child) + " in " + std::to_string(nesting.parent));
    const AttributeTable table = nesting.table();
    // The screen has no set of its own, so its box is built from the grid's constants and BoxOf is
    // not asked for node 0.
    const Box parent =
        nesting.parent == 0 ? Box{0, 0, Grid::ScreenWidth, Grid::ScreenHeight} : BoxOf(table, nesting.parent);
    const Box child = BoxOf(table, nesting.child);
    EXPECT_GT(child.width, 0);
    EXPECT_GT(child.height, 0);
    EXPECT_GE(child.x, 0);
    EXPECT_GE(child.y, 0);
    // Touching the far edge is allowed: in a parent 400 wide, a child at x 380 may be 20 wide but
    // not 21.
    EXPECT_LE(child.x + child.width, parent.width);
    EXPECT_LE(child.y + child.height, parent.height);
  }
  // The panels beside each other in the frame do not overlap.
  const Box frame = BoxOf(AdvancedModeAttributes(), a::PageFrame),
            monitor = BoxOf(AdvancedModeAttributes(), a::Monitor);
  // Both boxes are placed directly on the screen, so their x values can be compared. The version
  // line and bottom buttons below are compared in the same way.
  EXPECT_LE(frame.x + frame.width, monitor.x);
  const Box version = BoxOf(AdvancedModeAttributes(), a::VersionLine);
  EXPECT_LE(version.x + version.width, BoxOf(AdvancedModeAttributes(), a::BottomButtons).x);
}

// The dashboard's tuning panel places every part by its own coordinates, closely: each stands
// inside the panel and clear of every other.
TEST(AttributeTables, TheTuningPanelsPartsStandApartInsideIt) {
  namespace e = easy_node;
  const AttributeTable table = EasyModeAttributes();
  const Box panel = BoxOf(table, e::Selector);
  const UINT32 parts[] = {e::SelectorTitle,       e::SelectorText,     e::SelectorEnergySaving, e::SelectorQuiet,
                          e::SelectorPerformance, e::SelectorPrevious, e::SelectorDial,         e::SelectorMark,
                          e::SelectorNext,        e::SelectorMode,     e::ProfileTitle,         e::ProfileText,
                          e::ProfileSelector};
  // Kept in step with parts, one box per id, so that an index into either names the same node. The
  // checks in the loop do not stop the test, so a failing part still gets its entry.
  std::vector<Box> boxes;
  for (const UINT32 part : parts) {
    SCOPED_TRACE("node " + std::to_string(part));
    const Box box = BoxOf(table, part);
    EXPECT_GT(box.width, 0);
    EXPECT_GT(box.height, 0);
    EXPECT_GE(box.x, 0);
    EXPECT_GE(box.y, 0);
    EXPECT_LE(box.x + box.width, panel.width);
    EXPECT_LE(box.y + box.height, panel.height);
    boxes.push_back(box);
  }
  for (size_t i = 0; i < boxes.size(); ++i) {
    // Starting after i compares each pair once and no part with itself: 13 parts make 78 pairs.
    for (size_t j = i + 1; j < boxes.size(); ++j) {
      const Box& a = boxes[i];
      const Box& b = boxes[j];
      // Two rectangles are clear of each other if one ends before the other starts along at least
      // one axis. Shared edges count as apart, so parts may touch.
      const bool apart = a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y || b.y + b.height <= a.y;
      EXPECT_TRUE(apart) << "nodes " << parts[i] << " and " << parts[j] << " overlap";
    }
  }
}

// Rows and lists that flow their children: what they hold, with margins and gaps, fits.
TEST(AttributeTables, FlowedChildrenFitTheirRowsAndLists) {
  namespace a = advanced_node;
  const AttributeTable advanced = AdvancedModeAttributes();
  // Adds up a margin at both ends, the children's widths and one gap between neighbours. Eight
  // tabs of width w need 2 * margin + 8 * w + 7 * gap. The list must hold at least one child,
  // since the gap count is its size minus one. Margin and gap are passed in because lists and
  // layouts keep them under different attributes.
  const auto fits = [](AttributeTable table, UINT32 holder, std::vector<UINT32> children, Attr margin, Attr gap) {
    SCOPED_TRACE("children of node " + std::to_string(holder));
    INT32 used = 2 * static_cast<INT32>(ValueOf(table, holder, margin));
    for (UINT32 child : children) used += WidthOf(table, child);
    used += static_cast<INT32>(children.size() - 1) * static_cast<INT32>(ValueOf(table, holder, gap));
    EXPECT_LE(used, WidthOf(table, holder));
  };
  fits(advanced, a::TopButtons, {a::Language, a::Favorites, a::Fan, a::HotKeys}, Attr::ListMargin, Attr::ListSpacing);
  // The reference board's eight tabs share the strip.
  fits(advanced, a::Tabs, std::vector<UINT32>(8, a::Tab), Attr::ListMargin, Attr::ListSpacing);
  // The divider is one node in the table but is placed twice in the row, so its width has to be
  // counted twice. The pair of readings below is listed twice for the same reason.
  fits(advanced, a::BottomButtons, {a::LastModified, a::BottomDivider, a::EasyMode, a::BottomDivider, a::Faq},
       Attr::LayoutMarginX, Attr::LayoutSpacingX);
  fits(advanced, a::Reading, {a::ReadingLabel}, Attr::LayoutMarginX, Attr::LayoutSpacingX);
  fits(advanced, a::MonitorBody, {a::Reading, a::Reading}, Attr::LayoutMarginX, Attr::LayoutSpacingX);
  fits(advanced, a::MonitorBody, {a::ReadingLast}, Attr::LayoutMarginX, Attr::LayoutSpacingX);
  fits(advanced, a::MonitorTitleBlock, {a::MonitorTitleIcon, a::MonitorTitle}, Attr::LayoutMarginX,
       Attr::LayoutSpacingX);
  const AttributeTable form = FormPageAttributes();
  // Each kind of prompt takes its turn in the same row beside the same value cell, so the widest
  // of them decides whether the row is still wide enough.
  for (UINT32 prompt : {cell_id::kPrompt, cell_id::kOneOfPrompt, cell_id::kCheckBoxPrompt, cell_id::kTextPrompt}) {
    fits(form, cell_id::kRow, {prompt, cell_id::kOneOfValue}, Attr::LayoutMarginX, Attr::LayoutSpacingX);
  }
  fits(form, cell_id::kRow, {row_node::WideTextPrompt, row_node::WideTextValue}, Attr::LayoutMarginX,
       Attr::LayoutSpacingX);
  fits(form, row_node::LinkRow, {cell_id::kLinkPrompt, a::LinkArrow}, Attr::LayoutMarginX, Attr::LayoutSpacingX);
  fits(form, a::BackRow, {a::BackArrow, a::BackButton}, Attr::LayoutMarginX, Attr::LayoutSpacingX);
  // A prompt with k + 1 read-out columns still leaves room for the value.
  for (UINT32 k = 0; k < 4; ++k) {
    // Relies on consecutive node ids. For k = 0 the cells are the first read-out prompt, one
    // column and the value; for k = 3 they are the fourth prompt, four columns and the value. Each
    // k has a prompt node of its own.
    std::vector<UINT32> cells{row_node::ReadoutPromptFirst + k};
    for (UINT32 column = 0; column <= k; ++column) cells.push_back(a::ReadoutFirst + column);
    cells.push_back(cell_id::kOneOfValue);
    fits(form, cell_id::kRow, cells, Attr::LayoutMarginX, Attr::LayoutSpacingX);
  }
  // Dialog panels that stack their texts, rule and list hold them all, gaps included.
  const auto stacks = [](AttributeTable table, UINT32 holder, std::vector<UINT32> children) {
    SCOPED_TRACE("column of node " + std::to_string(holder));
    // The same sum as for rows, but down the column: top and bottom margin, the children's heights
    // and the gaps between them.
    INT32 used = 2 * static_cast<INT32>(ValueOf(table, holder, Attr::LayoutMarginY));
    for (UINT32 child : children) {
      used += BoxOf(table, child).height;
      // Stacked children do not share the width, so each is compared with the holder's full width
      // by itself.
      EXPECT_LE(WidthOf(table, child), WidthOf(table, holder));
    }
    used += static_cast<INT32>(children.size() - 1) * static_cast<INT32>(ValueOf(table, holder, Attr::LayoutSpacingY));
    EXPECT_LE(used, BoxOf(table, holder).height);
  };
  namespace l = popup_list_node;
  stacks(PopupListDialogAttributes(), l::Panel, {l::Title, l::Legend, l::Separator, l::ListPage});
  namespace r = review_node;
  stacks(ReviewDialogAttributes(), r::Panel, {r::Title, r::Question, r::Separator, r::List});
  namespace w = password_node;
  for (UINT32 group = 0; group < 3; ++group) {
    // The three groups have ids FieldStep apart, and the two children of each follow directly
    // after the group's own id. Renumbering the nodes must keep that pattern.
    const UINT32 first = w::CurrentGroup + group * w::FieldStep;
    stacks(PasswordDialogAttributes(), first, {first + 1, first + 2});
  }
  // A drop-down's text gets what its arrow button leaves of the field.
  EXPECT_LE(static_cast<INT32>(ValueOf(form, cell_id::kOneOfValue, Attr::DropdownButtonWidth)) + 64,
            WidthOf(form, cell_id::kOneOfValue));
  // Every row fits the list it is appended to.
  for (UINT32 row : {cell_id::kRow, row_node::SubtitleRow, row_node::DateTimeRow, row_node::LinkRow, a::BackRow}) {
    EXPECT_LE(WidthOf(form, row), WidthOf(form, a::ControlList));
  }
}

// A dialog's buttons stand apart on one line below everything else with their labels, and a lone message
// button (which takes the middle of the pair's two places) is centred in the dialog.
TEST(AttributeTables, DialogButtonsStandApartBelowTheirText) {
  // The field lowest names the node whose bottom edge the buttons must clear. It and both buttons
  // are placed by the dialog root's coordinates, so their y values can be compared directly.
  struct Buttons {
    AttributeTable (*table)();
    UINT32 first, second, lowest;
  };
  const Buttons dialogs[] = {
      {MessageDialogAttributes, message_node::FirstButton, message_node::SecondButton, message_node::Text},
      {EditBoxDialogAttributes, edit_box_node::Ok, edit_box_node::Cancel, edit_box_node::Field},
      {PasswordDialogAttributes, password_node::Ok, password_node::Cancel, password_node::Fields},
      {ReviewDialogAttributes, review_node::Ok, review_node::Cancel, review_node::Panel},
  };
  for (const Buttons& d : dialogs) {
    SCOPED_TRACE("buttons " + std::to_string(d.first));
    const Box first = BoxOf(d.table(), d.first), second = BoxOf(d.table(), d.second),
              above = BoxOf(d.table(), d.lowest);
    EXPECT_EQ(first.y, second.y);
    // Strictly less, so the buttons need at least one unit between them, whereas the text above
    // may end exactly where they begin.
    EXPECT_LT(first.x + first.width, second.x);
    EXPECT_LE(above.y + above.height, first.y);
    // A button lays its text out over its text width: without one the label stays empty.
    EXPECT_EQ(ValueOf(d.table(), d.first, Attr::TextWidth), static_cast<UINT32>(first.width));
    EXPECT_EQ(ValueOf(d.table(), d.second, Attr::TextWidth), static_cast<UINT32>(second.width));
  }
  const Box dialog = BoxOf(MessageDialogAttributes(), message_node::Root);
  const Box first = BoxOf(MessageDialogAttributes(), message_node::FirstButton),
            second = BoxOf(MessageDialogAttributes(), message_node::SecondButton);
  // Halfway between the two left edges. With buttons 150 wide at 140 and 310 this gives 225, and
  // 225 + 75 = 300 is the middle of a dialog 600 wide. Halves are rounded down, so odd sizes or
  // positions can make the exact comparison below fail by one.
  const INT32 lone = (first.x + second.x) / 2;
  EXPECT_EQ(lone + first.width / 2, dialog.width / 2);
}

}  // namespace
