#pragma once
// The page-node tree: every page and dialog of the front end is a tree of PAGE_NODEs. A node
// says which widget class stands for it, what it shows (its PAGE_ITEM: an engine control or
// page, or a front-end element with its own small record), how its widget is laid out (its
// attribute list) and what the next refresh must do to its widget (its pending level).

#include <span>

#include "engine/forms/tables/records.h"
#include "platform/uefi/types.h"
#include "toolkit/widgets/base/attributes.h"
#include "toolkit/widgets/base/value_types.h"
#include "toolkit/widgets/base/widget_event.h"

class CControl;
class CRenderNode;
struct PAGE_ITEM;
struct PAGE_NODE;

// The widget class that the factory makes for a node.
enum class WIDGET_TYPE : UINT32 {
  None = 0,
  ValueLabel = 1001,
  Button = 1002,
  ToggleSwitch = 1003,
  OptionList = 1004,
  StateImage = 1005,
  EditBox = 1006,
  BareNode = 1007,  // a screen-sized render node without widget, never bound
  DropDownList = 1008,
  ScaleGauge = 1009,
  DatePicker = 1010,
  TimePicker = 1011,
  ProgressBar = 1012,
  ChoiceRow = 1013,
  TextEditBox = 1014,
  Clock = 1015,
  LineGraph = 1016,
  LabeledImage = 1017,
  Separator = 1018,
  BusyIndicator = 1019,
  AnimatedButton = 1020,
  ActionButton = 1021,
  IconValueItem = 1022,
  PageContainer = 2001,
  VerticalList = 2002,
  HorizontalList = 2003,
  LayoutPanel = 2004,
  SlidingPanel = 2005,
  FlowContainer = 2006,
  ScrollContainer = 2007,
  TreeNode = 2008,
  FanCurveChart = 2009,
  DialogFrame = 2010,
  SetupPageContainer = 2011,
};

enum class ItemClass : UINT32 { Engine = 0x1000, FrontEnd = 0x1001 };

// What an item stands for. Engine-backed kinds carry an engine record; front-end kinds carry
// the record of the page that made them.
enum ITEM_KIND : UINT32 {
  ITEM_NONE = 0,
  // Engine-backed.
  ITEM_PROMPT_CELL = 0x10000,
  ITEM_HELP_TEXT = 0x10001,
  ITEM_VALUE_CELL = 0x10002,
  ITEM_BOARD_INFO_LINE = 0x10005,
  ITEM_FORM_PAGE = 0x10010,
  ITEM_CONTROL_LIST = 0x10011,
  ITEM_CONTROL_ROW = 0x10012,
  // Front-end.
  ITEM_FORM_LINK = 0x10004,
  ITEM_ADVANCED_TAB = 0x1000F,
  ITEM_TITLE_LINE = 0x10013,
  ITEM_FORM_PAGE_FRAME = 0x10014,  // the Advanced Mode frame around the form pages
  ITEM_TEXT_LINE = 0x10015,
  ITEM_ADVANCED_BUTTON = 0x10016,
  ITEM_FAN_CHART_POINT = 0x10017,  // follows the pointer only: never selectable, no text
  ITEM_FORM_TITLE_PATH = 0x10018,
  ITEM_INFO_PANEL = 0x10019,
  ITEM_EASY_PANEL = 0x1001A,
  ITEM_FAN_DIALOG = 0x1001B,
  ITEM_FAVORITES_PAGE = 0x1001C,
  ITEM_POPUP_OPTIONS = 0x1001E,
  ITEM_EDIT_BOX_TEXT = 0x1001F,
  ITEM_DATE_YEAR = 0x10020,
  ITEM_DATE_MONTH = 0x10021,
  ITEM_DATE_DAY = 0x10022,
  ITEM_TIME_HOUR = 0x10023,
  ITEM_TIME_MINUTE = 0x10024,
  ITEM_TIME_SECOND = 0x10025,
  ITEM_EASY_DECORATION = 0x10026,
  ITEM_FAN_TAB = 0x10027,  // its handler hears the focus come and go
  ITEM_HOVER_BUTTON = 0x10028,
  ITEM_HANDLED_OPTIONS = 0x10029,
  ITEM_LANGUAGE_SELECTOR = 0x1002A,
  ITEM_STRING_LINE = 0x10030,
  ITEM_FRONT_BLOCK_ORDER = 0x10031,
  ITEM_FRONT_ENTER_SETUP = 0x10032,  // the front page's five blocks, in table order
  ITEM_FRONT_EXIT = 0x10033,
  ITEM_FRONT_SHELL = 0x10034,
  ITEM_FRONT_BOOT_PAGE = 0x10035,
  ITEM_FRONT_BOOT_MENU = 0x10036,
  ITEM_FRONT_PAGE_LAST = 0x10037,
  ITEM_FAN_CHART = 0x10038,
  ITEM_PPPOE_USER = 0x10039,
  ITEM_PPPOE_PASSWORD = 0x1003A,
  ITEM_ADDRESS_OCTET_FIRST = 0x1003B,
  ITEM_ADDRESS_OCTET_LAST = 0x1004A,
  ITEM_BOOT_PAGE_SAVE = 0x10050,
  ITEM_BOOT_PAGE_SAVE_BUTTON = 0x10051,
  ITEM_BOOT_PAGE_HEADER = 0x10052,
  ITEM_BOOT_ORDER_LIST = 0x10053,
  ITEM_BOOT_ORDER_ENTRY = 0x10054,
  ITEM_MAIN_PAGE_SAVE_BUTTON = 0x10070,
  ITEM_MAIN_PAGE_SAVE = 0x10071,
  ITEM_MAIN_BOOT_ENTRIES = 0x10072,
  ITEM_MAIN_BOOT_ENTRY = 0x10073,
  ITEM_DIALOG_ROOT = 0x10100,
  ITEM_PROGRESS_TITLE = 0x10120,
  ITEM_PROGRESS_TEXT = 0x10121,
  ITEM_PASSWORD_DIALOG = 0x10140,
  ITEM_PASSWORD_FIELD = 0x10141,
  ITEM_LIST_DIALOG = 0x10160,
  ITEM_FAVORITE_ENTRY = 0x41001,
  ITEM_SELECTOR = 0x41002,
  ITEM_BYTE_SETTING = 0x41003,
  ITEM_BYTE_SETTING_ARG = 0x41004,
  ITEM_UPDATE_FILE = 0x41006,
  ITEM_PROFILE_FILE = 0x41007,
  ITEM_SCREENSHOT = 0x41008,
};
// The largest value of an octet of the fixed network addresses (address, mask, gateway, name
// server, four octets each): the first octet of an address, gateway or name server stays below
// the multicast range; a mask's may be 255.
inline UINT16 AddressOctetMaximum(UINT32 kind) {
  constexpr UINT32 kOctets = 4;
  const UINT32 octet = kind - ITEM_ADDRESS_OCTET_FIRST;
  const bool first = octet % kOctets == 0 && octet / kOctets != 1;
  return first ? 223 : 255;
}
// The longest PPPoE user name or password the connection page takes.
inline constexpr UINT16 kPppoeCredentialChars = 40;

// Work for the next ApplyNodeUpdates; other values are cleared without work.
namespace pending {
inline constexpr UINT8 kNone = 0;
inline constexpr UINT8 kState = 1;
inline constexpr UINT8 kText = 2;     // text and state
inline constexpr UINT8 kValue = 4;    // value, text, focusability and state
inline constexpr UINT8 kRebuild = 8;  // the widget and its subtree are made anew
}  // namespace pending

// Node ids of the cells of engine-backed rows (the keys of their attribute sets).
namespace cell_id {
inline constexpr UINT32 kRow = 0x10000;
inline constexpr UINT32 kPrompt = 0x10001;
inline constexpr UINT32 kLinkPrompt = 0x10002;  // also the value cell of links and actions
inline constexpr UINT32 kCheckBoxValue = 0x10004;
inline constexpr UINT32 kSubtitlePrompt = 0x10005;
inline constexpr UINT32 kTextPrompt = 0x10006;
inline constexpr UINT32 kTextValue = 0x10007;
inline constexpr UINT32 kCheckBoxPrompt = 0x10009;
inline constexpr UINT32 kOneOfValue = 0x1000A;
inline constexpr UINT32 kOneOfPrompt = 0x1000B;
inline constexpr UINT32 kPasswordValue = 0x1000C;
inline constexpr UINT32 kDateValue = 0x1000F;
inline constexpr UINT32 kTimeValue = 0x10010;
inline constexpr UINT32 kListHeader = 0x10011;  // the first child of a control list, when present
inline constexpr UINT32 kEditValue = 0x10012;   // numeric and string value cells
}  // namespace cell_id

// Node ids that the session and the refresh know.
inline constexpr UINT32 kEmptyPageNodeId = 0x1100;
inline constexpr UINT32 kFormListNodeId = 0x1003;
// A row whose option list is the shared string list of the form pages.
inline constexpr UINT32 kSharedStringListRowId = 21;

// One option of an engine one-of: its string in the control's package and its value.
struct OPTION_PAIR {
  UINT16 stringId;
  UINT64 value;
};
struct OPTION_PAIRS {
  UINT16 count;
  OPTION_PAIR* pairs;
  UINT64 hiiHandle;
};
void FreeOptionPairs(OPTION_PAIRS** pairs);

using ItemHandler = void (*)(PAGE_ITEM* item);
using ItemValueHandler = void (*)(PAGE_ITEM* item, void* value);
// Called when the focus enters or leaves an engine control row (the help text follows it).
// The value is NULL when it enters, the panel's own value when it leaves.
using RowHandler = void (*)(PAGE_ITEM* item, void* value);

// The record of a front-end item: four cells. Cell 0 holds a string id of the program's own
// package (for some kinds also an index); the option-list kinds keep their option strings
// there and their option count in cell 1. Cell 1 is the activation handler (or the row's data
// word), cell 2 the value handler, cell 3 the notification handler; an empty cell is skipped.
struct ITEM_RECORD {
  UINT64 cell0;
  UINT64 cell1;
  ItemValueHandler valueHandler;
  ItemValueHandler notifyHandler;  // called with a null value where no value is given

  UINT16 StringId() const { return static_cast<UINT16>(cell0); }
  ItemHandler Activation() const { return reinterpret_cast<ItemHandler>(static_cast<UINTN>(cell1)); }
  CHAR16* const* OptionStrings() const { return reinterpret_cast<CHAR16* const*>(static_cast<UINTN>(cell0)); }
  UINT16 OptionCount() const { return static_cast<UINT16>(cell1); }
  void SetActivation(ItemHandler handler) { cell1 = reinterpret_cast<UINTN>(handler); }
  void SetOptionStrings(CHAR16** strings, UINT16 count) {
    cell0 = reinterpret_cast<UINTN>(strings);
    cell1 = count;
  }
};

// The record of a selector (ITEM_SELECTOR): a chosen index among texts given either as
// strings of the program's package or as the record's own texts.
struct SELECTOR_RECORD {
  UINT16 selectedIndex;
  UINT16 titleId;           // 0: the title is `title`
  const UINT16* stringIds;  // none: the entries are `texts`
  const CHAR16* title;
  const CHAR16* const* texts;
  UINT8 count;
  ItemHandler changeHandler;
};

// The record of a one-byte setting (ITEM_BYTE_SETTING, ITEM_BYTE_SETTING_ARG).
struct BYTE_SETTING_RECORD {
  UINT16 value;
  ItemValueHandler handler;  // ITEM_BYTE_SETTING calls it with a null value, the other with 0
};

// The record of a live read-out beside an engine row: the prompt it belongs to, the form, the
// read-out column (or kind) and the control.
struct READOUT_RECORD {
  UINT16 providerId;
  UINT16 pageId;
  UINT8 argument;
  CONTROL_RECORD* control;
};

// The record of a favourite entry: cell 0 the prompt's string id in the control's package,
// cell 1 the engine control.
inline CONTROL_RECORD* FavoriteControl(const ITEM_RECORD& record) {
  return reinterpret_cast<CONTROL_RECORD*>(static_cast<UINTN>(record.cell1));
}

// The control row a form page last showed the help of, so that the page can focus it again
// when its rows were made anew. Rows copied from one list control share its identifiers; the
// row's place among those that do tells the entries apart.
struct REMEMBERED_CONTROL {
  UINT16 firstId;   // the control record's bytes 36..37
  UINT16 secondId;  // the control record's bytes 34..35
  UINT16 place;
  bool valid;
};

struct PAGE_ITEM {
  ItemClass itemClass;
  UINT32 kind;
  OPTION_PAIRS* optionPairs;  // engine one-ofs: rebuilt on every value or text refresh
  void* record;               // engine: CONTROL_RECORD or PAGE_RECORD; front end: its own
  WIDGET_STATE state;         // last applied
  void* text;                 // text or value bytes last built for the widget (pool)
  UINT32 textLength;          // bytes
  UINT8 refreshCountdown;     // page-timer ticks until an engine control is reloaded
  UINT8 refreshReload;        // 0: derived from the control's interval
  RowHandler rowHandler;
  UINT16 enginePageId;            // form pages: the engine page number
  UINT16 formId;                  // form pages: the form id
  REMEMBERED_CONTROL remembered;  // form pages
  bool ownsControlCopy;           // the record is a control copy of a list entry, freed with the item

  bool IsEngine() const { return itemClass == ItemClass::Engine; }
  bool IsFrontEnd() const { return itemClass == ItemClass::FrontEnd; }
  // A read-out's record names the control it stands beside: it answers for that control.
  CONTROL_RECORD* Control() const {
    if (kind == ITEM_BOARD_INFO_LINE && record != nullptr) return static_cast<READOUT_RECORD*>(record)->control;
    return static_cast<CONTROL_RECORD*>(record);
  }
  PAGE_RECORD* Page() const { return static_cast<PAGE_RECORD*>(record); }
  ITEM_RECORD* Cells() const { return static_cast<ITEM_RECORD*>(record); }
};

// Item pointer of a node that stands for nothing.
inline PAGE_ITEM* const kNoItem = reinterpret_cast<PAGE_ITEM*>(~static_cast<UINTN>(0));
inline bool HasItem(const PAGE_NODE* node);

struct PAGE_NODE {
  PAGE_ITEM* item = kNoItem;
  VALUE_TYPE valueType = VALUE_TYPE::None;  // None: the node gets no text
  DataKind dataKind = DataKind::None;       // None: no value record
  WIDGET_TYPE widgetType = WIDGET_TYPE::None;
  CControl* widget = nullptr;
  CRenderNode* bareNode = nullptr;  // BareNode only, in place of a widget
  UINT32 widgetSession = 0;         // the setup session whose screen holds them
  const LAYOUT_ATTRIBUTE* attributes = nullptr;
  UINT8 pendingLevel = 0;
  UINT8 bindHandler = 0;  // 1: the widget reports to HandleWidgetEvent
  UINT32 nodeId = 0;
  UINT32 rowId = 0;
  PAGE_NODE* parent = nullptr;
  PAGE_NODE* firstChild = nullptr;
  PAGE_NODE* nextSibling = nullptr;
  PAGE_NODE* prevSibling = nullptr;

  // The render node that the widget (or the bare node) has; none without one.
  CRenderNode* RenderNode() const;
  void RaiseLevel(UINT8 level) {
    if (pendingLevel < level) pendingLevel = level;
  }
};

inline bool HasItem(const PAGE_NODE* node) { return node->item != nullptr && node->item != kNoItem; }

// One row of a static page or dialog table.
struct PAGE_TABLE_ROW {
  ItemHandler handler;  // none: the row's node gets no event handler
  UINT64 data;          // a word of the builder's choosing
  UINT16 stringId;      // program's own package; 0 = none
  VALUE_TYPE valueType;
  WIDGET_TYPE widgetType;
  UINT32 parentRowId;  // 0 for the root row
  UINT32 rowId;
  UINT32 nodeId;
};

// One entry of a static attribute table: the entries of one node's set stand together and end
// with attribute id 0 (same node id); the table ends with node id 0.
struct ATTRIBUTE_SET_ENTRY {
  UINT32 nodeId;
  UINT32 attributeId;
  UINT8 value[16];  // read as the attribute's width from the start
};

// Tree operations.

// Links the child as the parent's last child; answers the previous last child (none when it had none).
PAGE_NODE* AppendChildNode(PAGE_NODE* parent, PAGE_NODE* child);
// Unlinks the child from the parent's list when it is there; the child's own links stay.
void RemoveChildNode(PAGE_NODE* parent, PAGE_NODE* child);
// The first descendant (pre-order, the root itself not tested) with the node id.
PAGE_NODE* FindNodeById(PAGE_NODE* root, UINT32 id);
// The first node (pre-order, the root included) whose item is `item`.
PAGE_NODE* FindNodeByItem(const PAGE_ITEM* item, PAGE_NODE* root);
// Appends a record with a copy of `length` bytes of the value at the end of the list.
EFI_STATUS AppendLayoutAttribute(const LAYOUT_ATTRIBUTE** head, UINT32 id, UINT16 length, const void* value);
// Frees the records from the head until none or a record that looks already freed; the head
// pointer is the caller's to clear.
void FreeNodeAttributes(const LAYOUT_ATTRIBUTE** head);
// Takes the row with row id `*key` out of a table whose used rows end at a row of row id 0.
EFI_STATUS RemovePageTableRow(PAGE_TABLE_ROW* rows, UINTN* count, const UINT32* key);

// Visits the subtree in pre-order without recursion (tables and forms decide the depth); the
// visitor answers whether to go below the node. A node without a parent ends the walk.
template <typename Visit>
void ForEachPreOrder(PAGE_NODE* root, Visit visit) {
  for (PAGE_NODE* node = root; node != nullptr;) {
    const bool descend = visit(node);
    if (descend && node->firstChild != nullptr) {
      node = node->firstChild;
      continue;
    }
    while (node != nullptr && node != root && node->nextSibling == nullptr) node = node->parent;
    node = node == nullptr || node == root ? nullptr : node->nextSibling;
  }
}

// A zero-filled pool item of the class and kind; none when the pool is short.
PAGE_ITEM* NewPageItem(ItemClass itemClass, UINT32 kind, void* record);
// A zero-filled pool item with a fresh four-cell record.
PAGE_ITEM* NewFrontEndItem(UINT32 kind);
// A pool node with the item (kNoItem for none), pending level 4.
PAGE_NODE* NewPageNode(PAGE_ITEM* item);
// Frees the item's text, option pairs and the item itself. Its record stays its owner's, but for
// a list entry's control copy, which the item owns.
void FreePageItem(PAGE_ITEM** item);
// A list entry's control copy and its IFR bytes, which start at its condition chain, or at its
// opcode when it has none (also once a choice builder has moved both into a buffer of its own).
void FreeControlCopy(CONTROL_RECORD** control);
void* ControlCopyBytes(const CONTROL_RECORD* copy);

// Derives the kind of a row's item from its row id (the page's own rule).
using RowKindRule = UINT32 (*)(const PAGE_TABLE_ROW& row);
// The common rule: one node per row, each with a front-end item whose record holds the row's
// string id in cell 0 and its handler (or data word) in cell 1; pending level 4; each node
// appended under the row whose row id is its parent row id; then the attribute table attached.
// Answers the root (the row with parent row id 0), or none when the pool ran short (nothing
// is left behind then).
PAGE_NODE* BuildNodeTree(const PAGE_TABLE_ROW* rows, UINTN count, RowKindRule kindOf,
                         const ATTRIBUTE_SET_ENTRY* attributeTable);
// A button of a page table that reports its activation to its handler, by node id.
struct BUTTON_HANDLER {
  UINT32 nodeId;
  ItemValueHandler handler;
};
// Gives each listed node of the tree its handler; a node the tree lacks, or one without an
// item, is passed over.
void BindButtonHandlers(PAGE_NODE* root, std::span<const BUTTON_HANDLER> buttons);
// Frees a tree built by BuildNodeTree or by the engine rows (children first): each node's
// widget is detached, its item and the item's own four-cell record freed (engine records
// stay), its attribute list freed.
void FreeNodeTree(PAGE_NODE** root);

// A page kept across a nested loop, such as the page a dialog shows again when it closes. A
// handler run inside the loop may free that page's tree; freeing a tree clears every hold on
// one of its nodes, so the holder finds nothing rather than a freed node. A hold is linked
// into the list of holds while it holds a page.
struct PAGE_HOLD {
  PAGE_NODE* page = nullptr;
  PAGE_HOLD* next = nullptr;
  bool linked = false;
};
void HoldPage(PAGE_HOLD* hold, PAGE_NODE* page);
void ReleasePageHold(PAGE_HOLD* hold);

// A hold for the length of one call.
class CPageHold {
 public:
  explicit CPageHold(PAGE_NODE* page) { HoldPage(&hold_, page); }
  ~CPageHold() { ReleasePageHold(&hold_); }
  CPageHold(const CPageHold&) = delete;
  CPageHold& operator=(const CPageHold&) = delete;
  PAGE_NODE* Page() const { return hold_.page; }

 private:
  PAGE_HOLD hold_;
};
