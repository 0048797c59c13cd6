// Engine controls as rows: the widget and value record of each kind of question, list controls
// expanded per entry, one-of values repaired at the question's width, refresh countdowns.

#include "frontend/model/control_items.h"

#include "frontend/model/form_pages.h"

#include "engine/forms/parser/parser.h"
#include "engine/forms/tables/tables.h"
#include "frontend/model/item_text.h"
#include "frontend/model/widgets.h"
#include "tests/host/engine/forms/forms_fixture.h"

namespace {

constexpr EFI_GUID kListGuid = {0x052E6EB0, 0xF240, 0x42C5, {0x83, 0x09, 0x45, 0x87, 0x45, 0x45, 0xC6, 0xB4}};
constexpr UINT16 kListQuestion = 0x10;

std::vector<UINT8> Numeric(UINT8 flags, UINT8 width) {
  std::vector<UINT8> body = Cat({Question(1, 1, 0), {flags}});
  for (int part = 0; part < 3; ++part) {
    // The step is 0xF4 in one byte and 500 (0x01F4) in wider questions.
    for (UINT8 i = 0; i < width; ++i) body.push_back(part == 1 ? 0x7F : part == 2 ? (i == 0 ? 0xF4 : i == 1) : 0);
  }
  return Op(0x07, body);
}

class ControlStyleTest : public FirmwareTest {};

CONTROL_RECORD ControlOver(const std::vector<UINT8>& ifr, UINT16 type) {
  CONTROL_RECORD control = {};
  control.Type = type;
  control.Opcode = reinterpret_cast<UINTN>(ifr.data());
  return control;
}

TEST_F(ControlStyleTest, ANumericGetsTheTypeRangeAndStepOfItsWidthAndDisplay) {
  struct Case {
    UINT8 flags;  // size bits and display bits of the NUMERIC opcode
    UINT8 width;
    VALUE_TYPE valueType;
    DataKind dataKind;
    UINT8 display;
  };
  const Case cases[] = {
      {0x02 | 0x30, 4, VALUE_TYPE::U32, DataKind::RangeU32, 16},
      {0x01 | 0x20, 2, VALUE_TYPE::U16, DataKind::RangeU16, 32},
      {0x03 | 0x00, 8, VALUE_TYPE::S64, DataKind::RangeS64, 0},
      {0x00 | 0x10, 1, VALUE_TYPE::U8, DataKind::RangeU8, 16},
      {0x00 | 0x00, 1, VALUE_TYPE::S8, DataKind::RangeS8, 0},
  };
  for (const Case& c : cases) {
    const std::vector<UINT8> ifr = Numeric(c.flags, c.width);
    const CONTROL_RECORD control = ControlOver(ifr, CONTROL_TYPE_NUMERIC);
    PAGE_NODE node;
    MapControlToItemStyle(&node, &control);
    EXPECT_EQ(node.valueType, c.valueType) << int(c.flags);
    EXPECT_EQ(node.dataKind, c.dataKind) << int(c.flags);
    EXPECT_EQ(node.widgetType, WIDGET_TYPE::EditBox);
    EXPECT_EQ(node.nodeId, cell_id::kEditValue);
    DATA_RECORD* record = NewNumericRange(reinterpret_cast<const UINT8*>(control.Opcode), c.width);
    NUMERIC_RANGE range;
    ASSERT_TRUE(ReadNumericRange(record, &range));
    EXPECT_EQ(record->Kind, c.dataKind);
    EXPECT_EQ(range.display, c.display) << int(c.flags);
    EXPECT_EQ(range.step, c.width == 1 ? 0xF4u : 500u) << "steps keep the question's width";
    EXPECT_EQ(
        range.maximum,
        c.width == 1 ? 0x7Fu : 0x7F7Fu + (c.width > 2 ? 0x7F7F0000u : 0) + (c.width > 4 ? 0x7F7F7F7F00000000ull : 0));
    FreeDataRecord(record, record->Kind);
  }
}

TEST_F(ControlStyleTest, ARefreshIntervalShorterThanATickStillRefreshes) {
  struct Case {
    UINT16 type;
    UINT32 ticks;  // the interval in engine ticks
    UINT8 reload;
    UINT8 expected;
  };
  const Case cases[] = {
      {CONTROL_TYPE_NUMERIC, 1, 0, 1},  // 1 / 10 would never fire
      {CONTROL_TYPE_NUMERIC, 30, 0, 3}, {CONTROL_TYPE_NUMERIC, 30, 7, 7},
      {CONTROL_TYPE_DATE, 25, 0, 5},    {CONTROL_TYPE_DATE, 2, 0, 1},
      {CONTROL_TYPE_ACTION, 3, 0, 3},   {CONTROL_TYPE_NUMERIC, 0, 0, 0},  // no interval: no refresh
  };
  for (const Case& c : cases) {
    CONTROL_RECORD control = {};
    control.Type = c.type;
    control.Flags = c.ticks << 8;
    EXPECT_EQ(RefreshCountdownFor(&control, c.reload), c.expected) << c.type << " " << c.ticks;
  }
}

TEST_F(ControlStyleTest, AnEntryPromptIsNeverReadAsAFormat) {
  struct Case {
    const char16_t* prompt;
    UINTN number;
    std::u16string expected;
  };
  const Case cases[] = {
      {u"Boot Option #%d", 3, u"Boot Option #3"},
      {u"%s takes %n then %d and %d", 12, u"%s takes %n then 12 and %d"},
      {u"Plain", 1, u"Plain"},
      {u"%", 1, u"%"},
  };
  for (const Case& c : cases) {
    CHAR16* text = FormatEntryPrompt(c.prompt, c.number);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::u16string(text), c.expected);
    IgnoreStatus(FreePoolAndClear(&text));
  }
}

class ControlItemsTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    special_.resize(8 + sizeof(SPECIAL_GUID_RECORD));
    const UINT32 header[2] = {1, 8};
    memcpy(special_.data(), header, sizeof(header));
    SPECIAL_GUID_RECORD record = {};
    record.Guid = kListGuid;
    memcpy(special_.data() + 8, &record, sizeof(record));
    gSpecialGuidList = reinterpret_cast<OFFSET_LIST*>(special_.data());
    gTableBounds.SpecialGuidListSize = special_.size();
  }
  void TearDown() override {
    ReleaseDeferred();
    gSpecialGuidList = nullptr;
    gTableBounds.SpecialGuidListSize = 0;
    FormsTest::TearDown();
  }
  // Page 1: the list's count question, then the list control whose copies are its entries.
  void BuildListPage(UINT8 count) {
    FreeTableBlocks();
    ASSERT_EQ(StartParseTables(), EFI_SUCCESS);
    const PAGE_RECORD root = {};
    ASSERT_EQ(AppendToOffsetList(&gParseTables.RootPage, &root, sizeof(root)), EFI_SUCCESS);
    const UINT32 setupSlot = AddVariable(u"Setup", 1, {0, 0});
    const UINT32 listSlot = AddVariable(u"BootNowCount", 2, {count, 0});
    GetVariableRecord(listSlot)->Guid = kListGuid;
    firmware_.Variables().Write(u"BootNowCount", kListGuid, 7, {count, 0});
    CONTROL_RECORD list = {};
    list.Type = CONTROL_TYPE_NUMERIC;
    list.QuestionId = kListQuestion;
    list.VariableSlot = listSlot;
    AddControl(list, Op(0x07, Question(kListQuestion, 2, 0)), 0);
    const auto chain = Cat({Op(0x0A, {}, true), Op(0x12, Cat({U16(kListQuestion), U16(0xFFFF)})), End()});
    CONTROL_RECORD entry = {};
    entry.Type = CONTROL_TYPE_CHECKBOX;
    entry.QuestionId = 0x30;
    entry.VariableSlot = setupSlot;
    AddControl(entry, Cat({chain, Op(0x06, Cat({Question(0x30, 1, 0), {0}}))}), chain.size(), {}, 0);
    FinishPage(1);
    JoinTables();
  }
  CONTROL_RECORD* Control(UINT32 page, UINT32 index) {
    CONTROL_RECORD* control = nullptr;
    EXPECT_EQ(GetPageControl(page, index, &control), EFI_SUCCESS);
    return control;
  }
  std::vector<UINT8> special_;
};

// The list's count lives in the u16 at offset 0 of the variable that the template tests.
TEST_F(ControlItemsTest, AListControlGetsOneRowPerEntryOfItsCount) {
  for (const UINT8 count : {UINT8{3}, UINT8{0}}) {
    ASSERT_NO_FATAL_FAILURE(BuildListPage(count));

    PAGE_NODE listNode;
    PAGE_NODE* cursor = &listNode;
    const SPECIAL_GUID_RECORD* special = nullptr;
    ASSERT_EQ(GetSpecialControlIndex(Control(1, 1), &special), kSpecialListTemplate);
    BuildControlItems(&cursor, Control(1, 1), special, true);
    UINT16 expected = 0;
    for (PAGE_NODE* row = listNode.firstChild; row != nullptr; row = row->nextSibling) {
      EXPECT_EQ(row->item->kind, ITEM_CONTROL_ROW);
      EXPECT_TRUE(row->item->ownsControlCopy);
      // Each copy is the entry it stands for.
      EXPECT_EQ(GetSpecialControlIndex(row->item->Control(), nullptr), expected++);
      ASSERT_NE(row->firstChild, nullptr);
      ASSERT_NE(row->firstChild->nextSibling, nullptr);
      EXPECT_EQ(row->firstChild->nextSibling->widgetType, WIDGET_TYPE::ToggleSwitch);
    }
    EXPECT_EQ(expected, count);
    // The template itself still stands for the whole list.
    EXPECT_EQ(GetSpecialControlIndex(Control(1, 1), nullptr), kSpecialListTemplate);
    while (listNode.firstChild != nullptr) {
      PAGE_NODE* row = listNode.firstChild;
      RemoveChildNode(&listNode, row);
      FreeNodeTree(&row);
    }
    ReleaseDeferred();
    FreeValueCache(&gCurrentValues);
  }
}

// A form set parsed anew (its driver updated its forms) takes its parent from the page that
// lists the other form sets: building that list makes its page the default parent, also while
// it lists none, and re-pointing its rows does not.
TEST_F(ControlItemsTest, TheListOfOtherFormSetsMakesItsPageTheirDefaultParent) {
  constexpr UINT32 kOtherFormSets = 14;
  reinterpret_cast<SPECIAL_GUID_RECORD*>(special_.data() + 8)->Kind = kOtherFormSets;
  ASSERT_NO_FATAL_FAILURE(BuildListPage(0));
  const SPECIAL_GUID_RECORD* special = nullptr;
  ASSERT_EQ(GetSpecialControlIndex(Control(1, 1), &special), kSpecialListTemplate);
  gDefaultParentPage = 0;
  PAGE_NODE listNode;
  PAGE_NODE* cursor = &listNode;
  BuildControlItems(&cursor, Control(1, 1), special, false);
  EXPECT_EQ(gDefaultParentPage, 0);
  BuildControlItems(&cursor, Control(1, 1), special, true);
  EXPECT_EQ(gDefaultParentPage, 1);
  EXPECT_EQ(listNode.firstChild, nullptr);
  gDefaultParentPage = 0;
  ReleaseDeferred();
  FreeValueCache(&gCurrentValues);
}

TEST_F(ControlItemsTest, RowsHaveTheCellsOfTheirControl) {
  const UINT32 slot = AddVariable(u"Setup", 1, {0, 0});
  CONTROL_RECORD subtitle = {};
  subtitle.Type = CONTROL_TYPE_SUBTITLE;
  AddControl(subtitle, Op(0x02, Cat({U16(2), U16(3), {0}})), 0);
  CONTROL_RECORD link = {};
  link.Type = CONTROL_TYPE_SUBMENU;
  AddControl(link, Op(0x0F, Cat({Question(5, 0, 0), U16(2)})), 0);
  CONTROL_RECORD oneOf = {};
  oneOf.Type = CONTROL_TYPE_POPUP;
  oneOf.VariableSlot = slot;
  AddControl(oneOf, Cat({OneOf(6, 0, true), End()}), 0);
  FinishPage(1);
  JoinTables();

  struct Case {
    UINT32 index;
    UINT32 promptId;
    WIDGET_TYPE promptWidget;
    bool hasValue;
  };
  const Case cases[] = {
      {0, cell_id::kSubtitlePrompt, WIDGET_TYPE::ValueLabel, false},
      {1, cell_id::kLinkPrompt, WIDGET_TYPE::Button, false},
      {2, cell_id::kOneOfPrompt, WIDGET_TYPE::ValueLabel, true},
  };
  PAGE_NODE list;
  for (const Case& c : cases) {
    PAGE_NODE* row = BuildControlRowPair(&list, Control(1, c.index));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->widgetType, WIDGET_TYPE::LayoutPanel);
    EXPECT_EQ(row->firstChild->nodeId, c.promptId) << c.index;
    EXPECT_EQ(row->firstChild->widgetType, c.promptWidget) << c.index;
    EXPECT_EQ(row->firstChild->nextSibling != nullptr, c.hasValue) << c.index;
  }
  PAGE_NODE* value = list.firstChild->nextSibling->nextSibling->firstChild->nextSibling;
  EXPECT_EQ(value->nodeId, cell_id::kOneOfValue);
  EXPECT_EQ(value->widgetType, WIDGET_TYPE::DropDownList);
  EXPECT_EQ(value->dataKind, DataKind::OptionList);
  while (list.firstChild != nullptr) {
    PAGE_NODE* row = list.firstChild;
    FreeNodeTree(&row);
  }
}

// A stored value that names no option, without a default: the smallest option is written at
// the question's whole width, so no stale upper bytes are left behind.
TEST_F(ControlItemsTest, AOneOfNamingNoOptionIsRepairedAtItsWidth) {
  const UINT32 slot = AddVariable(u"Wide", 1, {0x78, 0x56, 0x34, 0x12});
  auto option = [](UINT16 text, UINT32 value) {
    return Op(0x09, Cat({U16(text), {0, 2}, U16(static_cast<UINT16>(value)), U16(static_cast<UINT16>(value >> 16))}));
  };
  const auto ifr = Cat({Op(0x05, Cat({Question(7, 1, 0), {0x02}, std::vector<UINT8>(12, 0)}), true), option(20, 5),
                        option(21, 2), option(22, 9), End()});
  CONTROL_RECORD oneOf = {};
  oneOf.Type = CONTROL_TYPE_POPUP;
  oneOf.VariableSlot = slot;
  AddControl(oneOf, ifr, 0);
  FinishPage(1);
  JoinTables();

  PAGE_ITEM* item = NewPageItem(ItemClass::Engine, ITEM_VALUE_CELL, Control(1, 0));
  ASSERT_NE(item, nullptr);
  UINT64 index = 99;
  ASSERT_TRUE(ResolveOneOfIndex(item, &index));
  EXPECT_EQ(index, 1u);
  UINT32 stored = 0;
  ASSERT_EQ(ReadCachedValue(slot, 0, sizeof(stored), &stored, FALSE), EFI_SUCCESS);
  EXPECT_EQ(stored, 2u);
  // Now it names an option: nothing more is written.
  ASSERT_TRUE(ResolveOneOfIndex(item, &index));
  EXPECT_EQ(index, 1u);
  FreePageItem(&item);
  ReleaseDeferred();
}

// After the engine made its tables anew no row points into the old ones: a page whose number
// holds the same questions follows the new records, its read-outs too; one whose rows no
// longer pair with its controls (another question, a row left over) loses its engine rows
// and stands for nothing until it is built again.
TEST_F(ControlItemsTest, RebindingLeavesNoRowOnARecordOfTheOldTables) {
  const UINT32 slot = AddVariable(u"Setup", 1, {0, 0});
  for (const UINT16 question : {0x30, 0x30, 0x31}) {  // pages 1 to 3, all of form id 1
    CONTROL_RECORD box = {};
    box.Type = CONTROL_TYPE_CHECKBOX;
    box.QuestionId = question;
    box.VariableSlot = slot;
    AddControl(box, Op(0x06, Cat({Question(question, 1, 0), {0}})), 0);
    CONTROL_RECORD oneOf = {};
    oneOf.Type = CONTROL_TYPE_POPUP;
    oneOf.QuestionId = 6;
    oneOf.VariableSlot = slot;
    AddControl(oneOf, Cat({OneOf(6, 0, true), End()}), 0);
    FinishPage(1);
  }
  JoinTables();

  struct Case {
    UINT16 number;  // the page the form's number holds after the new parse
    bool extraRow;  // a row of another page's control, as My Favorites has
    bool kept;
  };
  const Case cases[] = {{2, false, true}, {3, false, false}, {2, true, false}};
  for (const Case& c : cases) {
    PAGE_RECORD* built = PageAt(1);
    PAGE_NODE* page = NewPageNode(NewPageItem(ItemClass::Engine, ITEM_FORM_PAGE, built));
    PAGE_NODE* list = NewPageNode(NewPageItem(ItemClass::Engine, ITEM_CONTROL_LIST, built));
    ASSERT_TRUE(page != nullptr && list != nullptr);
    AppendChildNode(page, list);
    BuildPageControlRows(list, built);
    if (c.extraRow) ASSERT_NE(BuildControlRowPair(list, Control(3, 0)), nullptr);
    auto* readout = static_cast<READOUT_RECORD*>(PoolAllocZero(sizeof(READOUT_RECORD)));
    ASSERT_NE(readout, nullptr);
    readout->control = Control(1, 1);
    PAGE_NODE* oneOfRow = list->firstChild->nextSibling;
    AppendChildNode(oneOfRow, NewPageNode(NewPageItem(ItemClass::Engine, ITEM_BOARD_INFO_LINE, readout)));
    page->item->enginePageId = c.number;
    page->item->formId = 1;
    PAGE_NODE* pages[] = {page};
    gFormPages.dynamicPages = pages;
    gFormPages.dynamicPageCount = 1;

    EXPECT_EQ(RebindFormPages(nullptr), EFI_SUCCESS);
    gFormPages.dynamicPages = nullptr;
    gFormPages.dynamicPageCount = 0;
    if (c.kept) {
      EXPECT_EQ(page->item->Page(), PageAt(c.number));
      EXPECT_EQ(list->item->Page(), PageAt(c.number));
      UINT32 index = 0;
      for (PAGE_NODE* row = list->firstChild; row != nullptr; row = row->nextSibling, ++index) {
        for (PAGE_NODE* node = row; node != nullptr; node = node == row ? row->firstChild : node->nextSibling) {
          EXPECT_EQ(node->item->Control(), Control(c.number, index)) << c.number << " row " << index;
        }
      }
      EXPECT_EQ(readout->control, Control(c.number, 1));
    } else {
      EXPECT_EQ(page->item->record, nullptr) << c.number;
      EXPECT_EQ(list->item->record, nullptr) << c.number;
      EXPECT_EQ(list->firstChild, nullptr) << c.number << ": the rows went with their old records";
    }
    FreeNodeTree(&page);
    ReleaseDeferred();
  }
}

TEST(CalendarTest, FebruaryFollowsTheLeapYearRule) {
  EXPECT_EQ(DaysInMonth(2100, 2), 28);
  EXPECT_EQ(DaysInMonth(2000, 2), 29);
  EXPECT_EQ(DaysInMonth(2024, 2), 29);
  EXPECT_EQ(DaysInMonth(2023, 4), 30);
}

// The sixteen octets of the fixed addresses: address, mask, gateway and name server. Only the
// first octet of an address, a gateway or a name server stays at or below 223.
TEST_F(ControlStyleTest, AddressOctetsGetTheRangeOfTheirPlace) {
  constexpr UINT16 kFirstOctetMaximum = 223;
  for (UINT32 kind = ITEM_ADDRESS_OCTET_FIRST; kind <= ITEM_ADDRESS_OCTET_LAST; ++kind) {
    SCOPED_TRACE(kind - ITEM_ADDRESS_OCTET_FIRST);
    const UINT32 octet = kind - ITEM_ADDRESS_OCTET_FIRST;
    const bool first = octet == 0 || octet == 8 || octet == 12;
    PAGE_ITEM* item = NewFrontEndItem(kind);
    ASSERT_NE(item, nullptr);
    PAGE_NODE node = {};
    node.item = item;
    node.dataKind = static_cast<DataKind>(111);
    DATA_RECORD* record = nullptr;
    BuildValueDescriptors(&node, &record);
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->Kind, DataKind::RangeS16);
    const auto* range = reinterpret_cast<const RANGE_S16_RECORD*>(record);
    EXPECT_EQ(range->Minimum, 0);
    EXPECT_EQ(range->Maximum, first ? kFirstOctetMaximum : 255);
    EXPECT_EQ(AddressOctetMaximum(kind), first ? kFirstOctetMaximum : 255);
    FreeDataRecord(record, record->Kind);
    IgnoreStatus(FreePoolAndClear(&item->record));
    FreePageItem(&item);
  }
}

}  // namespace
