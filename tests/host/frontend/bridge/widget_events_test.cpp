// The widget event handler: values reach the value cache, dragged orders keep what was not
// shown, the date editor stays within the calendar, and action requests end with an empty
// visited list.

#include "frontend/bridge/widget_events.h"

#include "engine/forms/values/callbacks.h"
#include "frontend/bridge/action_requests.h"
#include "frontend/model/form_pages.h"
#include "frontend/model/setup_entry.h"
#include "frontend/model/widgets.h"
#include "tests/host/engine/forms/forms_fixture.h"
#include "toolkit/runtime/ui_system.h"

namespace {

TEST(DraggedOrderTest, OnlyTheShownEntriesMoveAndTheOthersKeepTheirPlaces) {
  struct Case {
    std::vector<UINT16> order;
    std::vector<UINT16> shown;  // in their new order
    std::vector<UINT16> expected;
  };
  const Case cases[] = {
      {{1, 2, 3, 4, 5}, {4, 2}, {1, 4, 3, 2, 5}},
      {{1, 2, 3}, {3, 2, 1}, {3, 2, 1}},
      {{7, 8, 9}, {}, {7, 8, 9}},
  };
  for (const Case& c : cases) {
    std::vector<UINT16> order = c.order;
    ApplyDraggedOrder(order.data(), order.size(), c.shown.data(), c.shown.size());
    EXPECT_EQ(order, c.expected);
  }
}

TEST(DateEditorTest, TypedFieldsStayWithinTheCalendar) {
  struct Case {
    EFI_TIME before;
    UINT32 kind;
    UINT16 value;
    UINT16 year, month, day, hour, minute;
  };
  const Case cases[] = {
      {{2020, 5, 10}, ITEM_DATE_YEAR, 1997, 1998, 5, 10, 0, 0},
      {{2020, 5, 10}, ITEM_DATE_YEAR, 2500, 2097, 5, 10, 0, 0},
      {{2024, 1, 31}, ITEM_DATE_MONTH, 2, 2024, 2, 29, 0, 0},
      {{2023, 1, 31}, ITEM_DATE_MONTH, 2, 2023, 2, 28, 0, 0},
      {{2023, 1, 31}, ITEM_DATE_MONTH, 13, 2023, 12, 31, 0, 0},
      {{2023, 4, 10}, ITEM_DATE_DAY, 31, 2023, 4, 30, 0, 0},
      {{2023, 4, 10}, ITEM_DATE_DAY, 0, 2023, 4, 1, 0, 0},
      {{2023, 4, 10, 5}, ITEM_TIME_HOUR, 24, 2023, 4, 10, 0, 0},
      {{2023, 4, 10, 5, 7}, ITEM_TIME_MINUTE, 60, 2023, 4, 10, 5, 0},
  };
  for (const Case& c : cases) {
    gEditedTime = c.before;
    StoreEditedTimeField(c.kind, c.value);
    EXPECT_EQ(gEditedTime.Year, c.year) << c.kind << " " << c.value;
    EXPECT_EQ(gEditedTime.Month, c.month) << c.kind << " " << c.value;
    EXPECT_EQ(gEditedTime.Day, c.day) << c.kind << " " << c.value;
    EXPECT_EQ(gEditedTime.Hour, c.hour) << c.kind << " " << c.value;
    EXPECT_EQ(gEditedTime.Minute, c.minute) << c.kind << " " << c.value;
  }
}

class ActionRequestTest : public FirmwareTest {};

// The two discard requests put the stored values back under the driver's callback, which must
// then not write its own value over them; the other requests leave the callback's value.
TEST_F(ActionRequestTest, OnlyTheDiscardRequestsKeepTheCallbacksValueOut) {
  for (UINTN request = 1; request <= 8; ++request) {
    gChangedByAction = 0;
    EXPECT_EQ(ProcessFrontEndActionRequest(request), EFI_SUCCESS);
    EXPECT_EQ(gChangedByAction, request == 5 || request == 7 ? 1 : 0) << request;
  }
  gChangedByAction = 0;
}

TEST_F(ActionRequestTest, AnyRequestEndsWithAnEmptyVisitedList) {
  for (const UINTN request : {UINTN{8}, UINTN{99}, UINTN{0}}) {
    MarkPageVisited(3);
    EXPECT_EQ(ProcessFrontEndActionRequest(request), EFI_SUCCESS);
    EXPECT_FALSE(IsPageVisited(3)) << request;
  }
}

class WidgetEventsTest : public FormsTest {
 protected:
  void TearDown() override {
    ReleaseDeferred();
    gFormPages = {};
    FormsTest::TearDown();
  }
};

// Choosing an option writes its value (not its index) at the question's place, and a question
// that needs a reset asks for one.
TEST_F(WidgetEventsTest, AChosenOptionReachesTheValueCache) {
  const UINT32 slot = AddVariable(u"Setup", 1, {0, 0, 0});
  auto option = [](UINT16 text, UINT8 value) { return Op(0x09, Cat({U16(text), {0, 0}, {value}})); };
  const auto ifr = Cat({OneOf(7, 2, true), option(20, 4), option(21, 9), End()});
  CONTROL_RECORD oneOf = {};
  oneOf.Type = CONTROL_TYPE_POPUP;
  oneOf.VariableSlot = slot;
  oneOf.Flags = CONTROL_FLAG_RESET_REQUIRED;
  AddControl(oneOf, ifr, 0);
  FinishPage(1);
  JoinTables();
  CONTROL_RECORD* control = nullptr;
  ASSERT_EQ(GetPageControl(1, 0, &control), EFI_SUCCESS);
  PAGE_ITEM* item = NewPageItem(ItemClass::Engine, ITEM_VALUE_CELL, control);
  ASSERT_NE(item, nullptr);

  UINT32 index = 1;
  const WIDGET_EVENT event = WIDGET_EVENT::Of(WidgetEventCode::Activated);
  HandleWidgetEvent(item, &event, &index);
  UINT8 bytes[3] = {};
  ASSERT_EQ(ReadCachedValue(slot, 0, sizeof(bytes), bytes, FALSE), EFI_SUCCESS);
  EXPECT_EQ(bytes[2], 9);
  EXPECT_EQ(bytes[0], 0);
  EXPECT_EQ(gResetRequired, 1);

  // An index past the options writes nothing.
  gResetRequired = 0;
  index = 5;
  HandleWidgetEvent(item, &event, &index);
  ASSERT_EQ(ReadCachedValue(slot, 0, sizeof(bytes), bytes, FALSE), EFI_SUCCESS);
  EXPECT_EQ(bytes[2], 9);
  EXPECT_EQ(gResetRequired, 0);
  FreePageItem(&item);
}

EFI_STATUS EFIAPI RefusingCallback(const EFI_HII_CONFIG_ACCESS_PROTOCOL*, EFI_BROWSER_ACTION action, EFI_QUESTION_ID,
                                   UINT8, EFI_IFR_TYPE_VALUE*, EFI_BROWSER_ACTION_REQUEST*) {
  return action == EFI_BROWSER_ACTION_CHANGING ? EFI_ACCESS_DENIED : EFI_SUCCESS;
}
EFI_STATUS EFIAPI NoExtract(const EFI_HII_CONFIG_ACCESS_PROTOCOL*, EFI_CONST_STRING, EFI_STRING*, EFI_STRING*) {
  return EFI_UNSUPPORTED;
}
EFI_STATUS EFIAPI NoRoute(const EFI_HII_CONFIG_ACCESS_PROTOCOL*, EFI_CONST_STRING, EFI_STRING*) {
  return EFI_UNSUPPORTED;
}

// A driver that refuses a chosen option leaves the old value in the cache, and the row is
// rebuilt from it at once (it does not go on showing the refused choice); nothing asks for a reset.
TEST_F(WidgetEventsTest, ARefusedOptionIsShownAgainFromTheCache) {
  EFI_HII_CONFIG_ACCESS_PROTOCOL driver = {NoExtract, NoRoute, RefusingCallback};
  EFI_HANDLE driverHandle = nullptr;
  ASSERT_EQ(firmware_.Handles().InstallProtocol(&driverHandle, &EFI_HII_CONFIG_ACCESS_PROTOCOL::kGuid, &driver),
            EFI_SUCCESS);
  firmware_.HiiDatabase().Find(reinterpret_cast<EFI_HII_HANDLE>(static_cast<UINTN>(handle_)))->driver = driverHandle;
  const UINT32 slot = AddVariable(u"Setup", 1, {0, 0, 4});
  auto option = [](UINT16 text, UINT8 value) { return Op(0x09, Cat({U16(text), {0, 0}, {value}})); };
  const auto ifr = Cat({OneOf(7, 2, true), option(20, 4), option(21, 9), End()});
  CONTROL_RECORD oneOf = {};
  oneOf.Type = CONTROL_TYPE_POPUP;
  oneOf.VariableSlot = slot;
  oneOf.QuestionId = 7;
  oneOf.Flags = CONTROL_FLAG_RESET_REQUIRED | CONTROL_FLAG_INTERACTIVE;
  AddControl(oneOf, ifr, 0);
  FinishPage(1);
  JoinTables();
  CONTROL_RECORD* control = nullptr;
  ASSERT_EQ(GetPageControl(1, 0, &control), EFI_SUCCESS);
  PAGE_ITEM* item = NewPageItem(ItemClass::Engine, ITEM_VALUE_CELL, control);
  ASSERT_NE(item, nullptr);
  PAGE_NODE* row = NewPageNode(item);
  ASSERT_NE(row, nullptr);
  row->pendingLevel = pending::kNone;
  gFormPages.currentFormPage = row;
  gFormPages.currentControlList = row;

  UINT32 index = 1;
  const WIDGET_EVENT event = WIDGET_EVENT::Of(WidgetEventCode::Activated);
  HandleWidgetEvent(item, &event, &index);
  UINT8 bytes[3] = {};
  ASSERT_EQ(ReadCachedValue(slot, 0, sizeof(bytes), bytes, FALSE), EFI_SUCCESS);
  EXPECT_EQ(bytes[2], 4) << "the refused value is not kept";
  EXPECT_EQ(row->pendingLevel, pending::kNone) << "the row was rebuilt from the cache";
  EXPECT_EQ(gResetRequired, 0);
  gFormPages = {};
  FreeNodeTree(&row);
}

}  // namespace

namespace {

// A dialogs module that notes what the handler asked of it.
class RecordingDialogs final : public CFrontEndDialogs {
 public:
  void Confirm(CONFIRMATION which, EXIT_ACTION action) override { confirmations.push_back({which, action}); }
  void AppendPasswordCharacter(PAGE_ITEM*, CHAR16 character) override { typed.push_back(character); }
  CHAR16* EditBoxText(UINT32*) override { return editBoxOpen ? editBox : nullptr; }
  std::vector<std::pair<CONFIRMATION, EXIT_ACTION>> confirmations;
  std::u16string typed;
  bool editBoxOpen = false;
  CHAR16 editBox[4] = {};
};

class RecordingPages final : public CFrontEndPages {
 public:
  void GoToFormPage(PAGE_NODE* page, PAGE_ITEM*) override { shown.push_back(page); }
  PAGE_NODE* FindFormPageNode(UINT16 pageNumber) override { return reinterpret_cast<PAGE_NODE*>(UINTN{pageNumber}); }
  UINT16 MenuPageIndex() override { return 3; }
  void MarkBackNavigation() override { ++backSteps; }
  std::vector<PAGE_NODE*> shown;
  int backSteps = 0;
};

class BridgeDialogsTest : public FirmwareTest {
 protected:
  void SetUp() override {
    SetFrontEndDialogs(&dialogs_);
    SetFrontEndPages(&pages_);
  }
  void TearDown() override {
    SetFrontEndDialogs(nullptr);
    SetFrontEndPages(nullptr);
    gFormPages = {};
  }
  RecordingDialogs dialogs_;
  RecordingPages pages_;
};

// Esc on a tab asks "Quit without saving?", whose Ok leaves Advanced Mode for the front page
// (setup goes on); on a sub-page it goes to the parent instead, a step back. The question is
// no step back, also on the favourites tab itself, so the next link counts as a step on.
TEST_F(BridgeDialogsTest, EscOnATabAsksAndOnASubPageGoesUp) {
  struct Case {
    UINT16 parent;
    bool asks;
  };
  gFormPages.fromFavorites = true;
  // The menu page is page 3: its children are the tabs.
  for (const Case c : {Case{0, true}, Case{1, true}, Case{3, true}, Case{5, false}}) {
    dialogs_.confirmations.clear();
    pages_.shown.clear();
    pages_.backSteps = 0;
    PAGE_RECORD page = {};
    page.ParentPage = c.parent;
    PAGE_ITEM listItem = {};
    listItem.itemClass = ItemClass::Engine;
    listItem.kind = ITEM_CONTROL_LIST;
    listItem.record = &page;
    PAGE_NODE list;
    list.item = &listItem;
    gFormPages.currentControlList = &list;
    PAGE_ITEM frame = {};
    frame.itemClass = ItemClass::FrontEnd;
    frame.kind = ITEM_FORM_PAGE_FRAME;
    const WIDGET_EVENT esc = WIDGET_EVENT::Of(WidgetEventCode::Cancelled);
    HandleWidgetEvent(&frame, &esc, nullptr);
    if (c.asks) {
      ASSERT_EQ(dialogs_.confirmations.size(), 1u) << c.parent;
      EXPECT_EQ(dialogs_.confirmations[0].first, CONFIRMATION::ExitWithoutSaving);
      EXPECT_EQ(dialogs_.confirmations[0].second, EXIT_ACTION::LeaveAdvancedMode);
      EXPECT_TRUE(pages_.shown.empty());
      EXPECT_EQ(pages_.backSteps, 0);
    } else {
      EXPECT_EQ(pages_.backSteps, 1);
      EXPECT_TRUE(dialogs_.confirmations.empty()) << c.parent;
      ASSERT_EQ(pages_.shown.size(), 1u);
      EXPECT_EQ(pages_.shown[0], reinterpret_cast<PAGE_NODE*>(UINTN{c.parent}));
    }
  }
}

// Esc in the edit box ends the box's own loop and leaves the page shown to the box, which
// shows the page it came from (a dialog that asked for a name). Without a box, Esc on a
// dialog root shows the page the user works on and ends no loop.
TEST_F(BridgeDialogsTest, EscInTheEditBoxEndsOnlyItsLoop) {
  CUISystem* ui = CUISystem::Instance();
  PAGE_ITEM root = {};
  root.itemClass = ItemClass::FrontEnd;
  root.kind = ITEM_DIALOG_ROOT;
  const WIDGET_EVENT esc = WIDGET_EVENT::Of(WidgetEventCode::Cancelled);
  for (const bool open : {true, false}) {
    dialogs_.editBoxOpen = open;
    gDialogPages.popupListModal = false;
    ui->quitModal = false;
    HandleWidgetEvent(&root, &esc, nullptr);
    EXPECT_EQ(ui->quitModal, open) << open;
    EXPECT_TRUE(dialogs_.confirmations.empty());
  }
  ui->quitModal = false;
}

// A password item passes printable characters and Backspace to its dialog; anything else is
// blanked out in the value and changes no password.
TEST_F(BridgeDialogsTest, APasswordItemTakesOnlyPrintableCharacters) {
  CONTROL_RECORD control = {};
  control.Type = CONTROL_TYPE_PASSWORD;
  PAGE_ITEM item = {};
  item.itemClass = ItemClass::Engine;
  item.kind = ITEM_VALUE_CELL;
  item.record = &control;
  struct Case {
    UINT32 action;
    CHAR16 character;
    bool passed;
  };
  const Case cases[] = {{40, u'a', true}, {40, u'~', true}, {12, 0x08, true}, {40, 0x07, false}, {40, 0x00E9, false}};
  for (const Case& c : cases) {
    dialogs_.typed.clear();
    CHAR16 value = c.character;
    const WIDGET_EVENT key = {c.action};
    HandleWidgetEvent(&item, &key, &value);
    EXPECT_EQ(dialogs_.typed.size(), c.passed ? 1u : 0u) << int(c.character);
    EXPECT_EQ(value, c.passed ? c.character : CHAR16{0x2000}) << int(c.character);
  }
}

// Pages that exist only once visited, as other drivers' form sets do: a link must ask for its
// destination by page number, so that the pages can build it, never for a node found first.
class UnbuiltPages final : public CFrontEndPages {
 public:
  void GoToFormPage(PAGE_NODE* page, PAGE_ITEM*) override { nodes.push_back(page); }
  void GoToFormPageIndex(UINT16 pageNumber) override { visited.push_back(pageNumber); }
  std::vector<PAGE_NODE*> nodes;
  std::vector<UINT16> visited;
};

TEST_F(BridgeDialogsTest, ALinkOpensItsDestinationEvenBeforeThatPageWasBuilt) {
  UnbuiltPages pages;
  SetFrontEndPages(&pages);
  CONTROL_RECORD control = {};
  control.Type = CONTROL_TYPE_SUBMENU;
  control.DestinationPage = 38;
  PAGE_ITEM item = {};
  item.itemClass = ItemClass::Engine;
  item.kind = ITEM_PROMPT_CELL;
  item.record = &control;
  const WIDGET_EVENT activated = WIDGET_EVENT::Of(WidgetEventCode::Activated);
  HandleWidgetEvent(&item, &activated, nullptr);
  // A link that leads nowhere stays put.
  control.DestinationPage = kNoDestinationPage;
  HandleWidgetEvent(&item, &activated, nullptr);
  EXPECT_EQ(pages.visited, (std::vector<UINT16>{38}));
  EXPECT_TRUE(pages.nodes.empty());
  ReleaseDeferred();
}

// A driver's request to leave its form (FORM_SUBMIT_EXIT, FORM_DISCARD_EXIT) shows the parent
// as a form page, which hides the page being left. On a tab's own page, one built at entry
// too, it asks "Quit without saving?".
TEST_F(BridgeDialogsTest, LeavingADriversFormShowsItsParentFormPage) {
  struct Case {
    UINT16 parent;
    bool builtAtEntry;
    EFI_STATUS status;
    std::vector<UINT16> visited;
    size_t questions;
  };
  const Case cases[] = {
      {36, false, EFI_UNSUPPORTED, {36}, 0},
      {36, true, EFI_UNSUPPORTED, {36}, 0},
      {0, true, EFI_SUCCESS, {}, 1},
      {1, false, EFI_SUCCESS, {}, 1},
  };
  for (const Case& c : cases) {
    UnbuiltPages pages;
    SetFrontEndPages(&pages);
    dialogs_.confirmations.clear();
    PAGE_RECORD form = {};
    form.Handle = 0x5000;
    form.PageNumber = 37;
    form.ParentPage = c.parent;
    PAGE_ITEM item = {};
    item.itemClass = ItemClass::Engine;
    item.kind = ITEM_FORM_PAGE;
    item.record = &form;
    PAGE_NODE node;
    node.item = &item;
    PAGE_NODE* list[] = {&node};
    gFormPages.dynamicPages = list;
    gFormPages.dynamicPageCount = 1;
    gFormPages.fixedPages = c.builtAtEntry ? list : nullptr;
    gFormPages.fixedPageCount = c.builtAtEntry ? 1 : 0;
    gFormPages.currentEnginePage = 37;
    EXPECT_EQ(ExitCurrentForm(nullptr), c.status) << c.parent;
    EXPECT_EQ(pages.visited, c.visited) << c.parent;
    EXPECT_TRUE(pages.nodes.empty());
    ASSERT_EQ(dialogs_.confirmations.size(), c.questions) << c.parent;
    if (c.questions != 0) EXPECT_EQ(dialogs_.confirmations[0].second, EXIT_ACTION::LeaveAdvancedMode);
    gFormPages = {};
  }
  SetFrontEndPages(&pages_);
}

}  // namespace
