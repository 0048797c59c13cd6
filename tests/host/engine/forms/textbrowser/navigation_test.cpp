#include "tests/host/engine/forms/textbrowser/browser_fixture.h"

#include "engine/core/values/value_cache.h"
#include "engine/forms/frontend_calls.h"
#include "engine/forms/loading/notifications.h"
#include "engine/forms/textbrowser/navigation_controls.h"
#include "engine/forms/values/special_controls.h"

namespace {

// Three top-level pages and a sub page of the second, reached through a submenu line.
class NavigationTest : public BrowserTest {
 protected:
  void BuildPages(UINT16 parentOfSub = 2) {
    AddVariables();
    AddControl(CONTROL_TYPE_POPUP, OneOfWithOptions(String(u"Main Choice"), 1, 0, {{String(u"Off"), 0}}));
    FinishPage(u"Main");
    AddControl(CONTROL_TYPE_SUBMENU, Op(0x0F, Prompted(String(u"Storage Setup"), 2, 0)), 2, {}, 0, 4);
    FinishPage(u"Advanced");
    AddControl(CONTROL_TYPE_POPUP, OneOfWithOptions(String(u"Boot Choice"), 3, 1, {{String(u"On"), 0}}));
    FinishPage(u"Boot");
    AddControl(CONTROL_TYPE_POPUP, OneOfWithOptions(String(u"Drive Mode"), 4, 2, {{String(u"AHCI"), 0}}));
    FinishPage(u"Storage", parentOfSub);
  }
};

TEST_F(NavigationTest, TabsSwitchPagesAndASubmenuReturnsWithEsc) {
  BuildPages();
  Start();
  Browse();
  EXPECT_NE(Row(1).find("Main  Advanced  Boot"), std::string::npos) << Row(1);
  EXPECT_EQ(AttributeAt(Find("Main ")), 0x71);
  EXPECT_NE(Screen().find("Main Choice"), std::string::npos);

  Browse({kRight});
  EXPECT_EQ(gApplication->CurrentPage, 2u);
  EXPECT_NE(Screen().find("\u25BA Storage Setup"), std::string::npos);
  EXPECT_EQ(AttributeAt(Find("Advanced ")), 0x71);

  Browse({kEnter});
  EXPECT_EQ(gApplication->CurrentPage, 4u);
  EXPECT_NE(Screen().find("Drive Mode"), std::string::npos);
  // A sub page shows only its top-level ancestor's tab, and Left and Right stay on it.
  EXPECT_EQ(Row(1).find("Main"), std::string::npos) << Row(1);
  EXPECT_NE(Row(1).find("Advanced"), std::string::npos);
  Browse({kLeft});
  EXPECT_EQ(gApplication->CurrentPage, 4u);

  Browse({kEscape});
  EXPECT_EQ(gApplication->CurrentPage, 2u);
  EXPECT_NE(Screen().find("Storage Setup"), std::string::npos);

  // Left from the first tab wraps to the last.
  Browse({kLeft});
  EXPECT_EQ(gApplication->CurrentPage, 1u);
  Browse({kLeft});
  EXPECT_EQ(gApplication->CurrentPage, 3u);
}

TEST_F(NavigationTest, TheHelpAreaFollowsTheFocus) {
  BuildPages();
  Start(2);
  Browse();
  // The submenu's help is its prompt here; it stands in the help area's first row.
  EXPECT_NE(Row(3).substr(60).find("Storage Setup"), std::string::npos) << Row(3);
}

TEST_F(NavigationTest, LockKeysAndEmptyKeysAreConsumedAndOtherKeysAreNot) {
  BuildPages();
  Start();
  ACTION_EVENT& event = *gApplication->Event;
  struct Case {
    UINT16 scanCode;
    CHAR16 character;
    UINT32 physicalKey;
    bool consumed;
  };
  const Case cases[] = {{0, 0, 31, true}, {0, 0, 85, true}, {0, 0, 103, true}, {0, 0, 0, true}, {0, u'q', 0, false}};
  for (const Case& c : cases) {
    event.ClearAction();
    event.Kind = ActionKind::Key;
    event.Payload.Key.ScanCode = c.scanCode;
    event.Payload.Key.UnicodeChar = c.character;
    event.Payload.Key.PhysicalKey = c.physicalKey;
    EXPECT_EQ(gApplication->HandleAction(event) == EFI_SUCCESS, c.consumed)
        << c.physicalKey << " " << static_cast<int>(c.character);
  }
}

TEST_F(NavigationTest, AModalPageKeepsItsEsc) {
  AddVariables();
  AddControl(CONTROL_TYPE_POPUP, OneOfWithOptions(String(u"Main Choice"), 1, 0, {{String(u"Off"), 0}}));
  FinishPage(u"Main");
  AddControl(CONTROL_TYPE_POPUP, OneOfWithOptions(String(u"Modal Choice"), 2, 1, {{String(u"On"), 0}}));
  FinishPage(u"Modal", 1, PAGE_FLAG_MODAL);
  Start(2);
  Browse({kEscape, kLeft});
  EXPECT_EQ(gApplication->CurrentPage, 2u);
}

TEST_F(NavigationTest, APageThatIsItsOwnParentEndsTheParentWalk) {
  BuildPages(/*parentOfSub=*/4);
  FinishPage(u"Loop A", 6);
  FinishPage(u"Loop B", 5);
  Start(4);
  // Neither a page that is its own parent nor two pages that are each other's parent lead to
  // a top-level page: the strip marks no tab, and shows none.
  for (UINT32 page : {4u, 5u}) {
    gApplication->CurrentPage = page;
    Browse();
    auto* tabs =
        static_cast<PAGE_TABS_CONTROL*>(gApplication->CurrentPageObject()->Area(PageAreaKind::PageTabs)->Control(0));
    EXPECT_EQ(tabs->SubPage, 1) << page;
    EXPECT_EQ(tabs->TabCount, 3) << page;
    EXPECT_EQ(tabs->CurrentTab, PAGE_TABS_CONTROL::kNoTab) << page;
    EXPECT_EQ(Row(1).find_first_not_of(' '), std::string::npos) << page << ": " << Row(1);
    Browse({kLeft, kRight});
    EXPECT_EQ(gApplication->CurrentPage, page);
  }
  // Esc on a page whose parent is itself stays there.
  gApplication->CurrentPage = 4;
  Browse({kEscape});
  EXPECT_EQ(gApplication->CurrentPage, 4u);
}

// A tab wider than the strip fills a screenful of its own and is cut where the strip ends.
TEST_F(NavigationTest, AWideLastTabIsCutAtTheEndOfTheStrip) {
  AddVariables();
  FinishPage(u"Main");
  std::u16string wide;
  for (int i = 0; i < 120; ++i) wide += static_cast<char16_t>(u'0' + i % 10);
  FinishPage(wide);
  Start(2);
  Browse();
  const std::string row = Row(1);
  EXPECT_EQ(Find("\u25C4"), std::make_pair(2, 1)) << row;
  EXPECT_EQ(row.find("Main"), std::string::npos) << row;
  // The strip is 98 columns from column 2: the title starts at column 4 and keeps 88 of its
  // columns, so the "..." ends at column 94 and the rest of the strip stays blank.
  std::string kept;
  for (int i = 0; i < 88; ++i) kept += static_cast<char>('0' + i % 10);
  EXPECT_EQ(Find(kept + "..."), std::make_pair(4, 1)) << row;
  EXPECT_TRUE(row.ends_with(kept + "...")) << row;
  EXPECT_EQ(AttributeAt({4, 1}), 0x71);
  EXPECT_EQ(AttributeAt({95, 1}), 0x71);
  EXPECT_EQ(AttributeAt({96, 1}), 0x17);
}

// Screenfuls after the first start two columns in, for the left arrow: a tab that would fit
// after the first tab of the first screenful starts a screenful of its own after the second.
TEST_F(NavigationTest, EachScreenfulAfterTheFirstKeepsRoomForItsArrow) {
  AddVariables();
  FinishPage(u"Wide" + std::u16string(84, u'w'));  // 90 columns with its blanks
  FinishPage(u"Boot");                             // 6: the first screenful's 96 are reached
  FinishPage(u"Tall" + std::u16string(82, u't'));  // 88: with Boot's 6 and the arrow's 2, 96
  Start(2);
  Browse();
  EXPECT_EQ(Find(" Boot "), std::make_pair(3, 1)) << Row(1);
  EXPECT_EQ(Find("\u25C4"), std::make_pair(2, 1)) << Row(1);
  EXPECT_EQ(Find("\u25BA"), std::make_pair(99, 1)) << Row(1);
  EXPECT_EQ(Row(1).find("Tall"), std::string::npos) << Row(1);

  Browse({kRight});
  EXPECT_EQ(gApplication->CurrentPage, 3u);
  EXPECT_EQ(Find(" Tall"), std::make_pair(3, 1)) << Row(1);
  EXPECT_EQ(Find("\u25C4"), std::make_pair(2, 1)) << Row(1);
  EXPECT_EQ(Row(1).find("\u25BA"), std::string::npos) << Row(1);
  EXPECT_EQ(Row(1).find("Boot"), std::string::npos) << Row(1);
}

// Form sets that drivers publish while a page is shown reach the tables once a page action is
// over, never from inside a driver's callback.
TEST_F(NavigationTest, QueuedNotificationsWaitForTheEndOfADriverCallback) {
  BuildPages();
  Start();
  Browse();
  PAGE* page = gApplication->CurrentPageObject();
  ACTION_EVENT& event = *gApplication->Event;
  auto offerUntakenKey = [&] {
    event.ClearAction();
    event.Kind = ActionKind::Key;
    event.Payload.Key.UnicodeChar = u'q';
    return page->HandleAction(event);
  };
  gPackagesChanged = 1;
  gInDriverCallback = 1;
  const EFI_STATUS inCallback = offerUntakenKey();
  gInDriverCallback = 0;
  EXPECT_EQ(inCallback, EFI_SUCCESS);
  EXPECT_EQ(gPackagesChanged, 1) << "left for after the callback";
  EXPECT_EQ(gApplyingPackageNotifications, 0);

  EXPECT_EQ(offerUntakenKey(), EFI_NOT_FOUND) << "the queue was empty";
  EXPECT_EQ(gPackagesChanged, 0);
  EXPECT_EQ(gApplyingPackageNotifications, 0);
  EXPECT_EQ(offerUntakenKey(), EFI_UNSUPPORTED);
}

TEST_F(NavigationTest, EmptyTabListsAndOptionListsDoNotCrash) {
  AddVariables();
  FinishPage(u"Hidden", 0, PAGE_FLAG_NOT_A_TAB);
  AddControl(CONTROL_TYPE_POPUP, OneOfWithOptions(String(u"No Options"), 1, 0, {}));
  FinishPage(u"Empty", 0, PAGE_FLAG_NOT_A_TAB);
  Start();
  Browse({kLeft, kRight, kDown, kUp});
  EXPECT_EQ(gApplication->CurrentPage, 1u);
  EXPECT_EQ(ControlsArea()->Count(), 0u);

  gApplication->CurrentPage = 2;
  Browse({kEnter, Char(u'+'), Char(u'-'), kEnter});
  EXPECT_NE(Row(3).find("No Options"), std::string::npos) << Row(3);
  EXPECT_NE(Row(3).find("[]"), std::string::npos) << Row(3);
  EXPECT_EQ(Stored(2, 0, 1)[0], 0);
}

TEST_F(NavigationTest, TheRootPageOffersTheSixCommands) {
  const std::pair<UINT16, std::u16string> titles[] = {{Str::LoadFailSafeDefaultsTitle, u"Load Fail-Safe Defaults"},
                                                      {Str::LoadOptimizedDefaultsTitle, u"Load Optimized Defaults"},
                                                      {Str::SaveAndExitTitle, u"Save & Exit Setup"},
                                                      {Str::ExitWithoutSavingTitle, u"Exit Without Saving"},
                                                      {Str::SaveAndResetTitle, u"Save & reset"},
                                                      {Str::ResetWithoutSavingTitle, u"Reset Without Saving"}};
  for (const auto& [id, text] : titles) EngineString(id, text);
  BuildPages();
  Start(0);
  Browse();
  int row = 3;
  for (const char* line : {"Load Fail-Safe Defaults", "Load Optimized Defaults", "Save & Exit Setup",
                           "Exit Without Saving", "Save & reset", "Reset Without Saving"}) {
    EXPECT_EQ(Find(line), std::make_pair(3, row++)) << line;
  }
  // None of the root page's own questions is there.
  EXPECT_EQ(Screen().find("Main Choice"), std::string::npos);
  EXPECT_EQ(ControlsArea()->Count(), 6u);
  EXPECT_EQ(ControlsArea()->Current, 0u);
  Browse({kDown, kDown});
  EXPECT_EQ(ControlsArea()->Current, 2u);
  // The commands do nothing of their own yet: Enter leaves everything as it was.
  Browse({kEnter});
  EXPECT_EQ(gApplication->CurrentPage, 0u);
  EXPECT_FALSE(gApplication->Exit);
}

// Thirty one-line questions in an area of 26 rows: the window scrolls and the bar follows.
class ScrollingTest : public BrowserTest {
 protected:
  void BuildLongPage() {
    AddVariables(std::vector<UINT8>(64, 0));
    for (UINT16 i = 0; i < 30; ++i) {
      std::u16string prompt = u"Question ";
      prompt += static_cast<char16_t>(u'A' + i % 26);
      prompt += static_cast<char16_t>(u'0' + i / 26);
      AddControl(CONTROL_TYPE_POPUP,
                 OneOfWithOptions(String(prompt), static_cast<UINT16>(10 + i), i, {{String(u"Off"), 0}}));
    }
    FinishPage(u"Long");
  }
};

TEST_F(ScrollingTest, DownPastTheWindowScrollsAndUpFromTheTopWrapsToTheEnd) {
  BuildLongPage();
  Start();
  Browse();
  EXPECT_NE(Screen().find("Question A0"), std::string::npos);
  EXPECT_EQ(Screen().find("Question D1"), std::string::npos);
  EXPECT_EQ(firmware_.ConOut().RowText(3).find("\u25B2") != std::string::npos, true) << Row(3);
  EXPECT_NE(Row(27).find("\u25BC"), std::string::npos) << Row(27);

  std::vector<TypedKey> downs(26, kDown);
  Browse(downs);
  EXPECT_EQ(ControlsArea()->Current, 26u);
  EXPECT_NE(Screen().find("Question A1"), std::string::npos);
  EXPECT_GT(ControlsArea()->FirstShown, 0u);

  Browse({Scan(scan_code::kHome)});
  EXPECT_EQ(ControlsArea()->FirstShown, 0u);
  Browse({kUp});
  EXPECT_EQ(ControlsArea()->Current, 29u);
  EXPECT_NE(Screen().find("Question D1"), std::string::npos);
  Browse({kDown});
  EXPECT_EQ(ControlsArea()->Current, 0u);
  EXPECT_EQ(ControlsArea()->FirstShown, 0u);
}

TEST_F(ScrollingTest, TheSmallGridHasItsOwnAreasAndEscLeavesASubPage) {
  gTextColumns = 80;
  gTextRows = 24;
  ASSERT_EQ(gST->ConOut->SetMode(gST->ConOut, 0), EFI_SUCCESS);
  gPageAreaLayout = gPageAreaLayout80x24;
  gLabelColumn = 24;
  BuildLongPage();
  AddControl(CONTROL_TYPE_POPUP, OneOfWithOptions(String(u"Inner Choice"), 60, 40, {{String(u"On"), 0}}));
  FinishPage(u"Inner", 1);
  AddControl(CONTROL_TYPE_POPUP, OneOfWithOptions(String(u"Other Choice"), 61, 41, {{String(u"On"), 0}}));
  FinishPage(u"Other");
  Start();
  Browse();
  // The controls area starts at column 3 with 20 rows; the help column at 54.
  EXPECT_EQ(Find("Question A0"), std::make_pair(3, 3));
  EXPECT_NE(Screen().find("Question P0"), std::string::npos);
  EXPECT_EQ(Screen().find("Question T0"), std::string::npos);
  EXPECT_EQ(Find("\u2192\u2190: Select Screen").first, 54);
  EXPECT_EQ(Find(" Long  Other"), std::make_pair(3, 1)) << Row(1);

  // Down past the window's last row scrolls it; the focused line stays inside the area.
  Browse(std::vector<TypedKey>(19, kDown));
  EXPECT_EQ(ControlsArea()->Current, 19u);
  EXPECT_GT(ControlsArea()->FirstShown, 0u);
  EXPECT_EQ(Screen().find("Question A0"), std::string::npos);
  const int focusedRow = Find("Question T0").second;
  EXPECT_GE(focusedRow, 3);
  EXPECT_LE(focusedRow, 22);

  Browse({kRight});
  EXPECT_EQ(gApplication->CurrentPage, 3u);
  EXPECT_EQ(Find("Other Choice"), std::make_pair(3, 3));
  Browse({kLeft});
  EXPECT_EQ(gApplication->CurrentPage, 1u);

  // The sub page shows only its ancestor's tab, keeps Left and Right, and Esc leaves it.
  gApplication->CurrentPage = 2;
  Browse({kLeft, kRight});
  EXPECT_EQ(gApplication->CurrentPage, 2u);
  EXPECT_EQ(Find(" Long"), std::make_pair(3, 1)) << Row(1);
  EXPECT_EQ(Row(1).find("Other"), std::string::npos) << Row(1);
  Browse({kEscape});
  EXPECT_EQ(gApplication->CurrentPage, 1u);
}

// A submenu line that stands for an item of an engine list does that item's action on Enter.
TEST_F(NavigationTest, EnterOnAListItemRunsItsAction) {
  constexpr EFI_GUID kListGuid = {0x3C9D41B7, 0x5E02, 0x4A8F, {0x91, 0x6B, 0x27, 0xD4, 0x08, 0xE3, 0x5A, 0xC1}};
  constexpr UINT16 kListQuestion = 0x10;
  constexpr UINT16 kExitItem = 0;
  static std::vector<UINT16> run;
  run.clear();
  gFrontEnd.RunExitItem = [](UINT16 id) {
    run.push_back(id);
    return EFI_SUCCESS;
  };
  std::vector<UINT8> special(8 + sizeof(SPECIAL_GUID_RECORD));
  const UINT32 header[2] = {1, 8};
  memcpy(special.data(), header, sizeof(header));
  SPECIAL_GUID_RECORD record = {};
  record.Guid = kListGuid;
  record.Kind = 2;  // the exit items
  record.Flags = SPECIAL_FLAG_RUN_ACTION;
  memcpy(special.data() + 8, &record, sizeof(record));
  gSpecialGuidList = reinterpret_cast<OFFSET_LIST*>(special.data());
  gTableBounds.SpecialGuidListSize = special.size();

  AddVariables();
  const UINT32 listSlot = AddVariable(u"List", 0x40, {0, 0});
  GetVariableRecord(listSlot)->Guid = kListGuid;
  AddControl(CONTROL_TYPE_POPUP, OneOfWithOptions(String(u"List"), kListQuestion, 0, {{String(u"Zero"), 0}}), listSlot);
  // The item is the line shown while the list's question holds its value.
  const auto chain = Cat({Op(0x0A, {}, true), Op(0x17), Op(0x12, Cat({U16(kListQuestion), U16(kExitItem)})), End()});
  AddControl(CONTROL_TYPE_SUBMENU, Cat({chain, Op(0x0F, Prompted(String(u"Leave Setup"), 2, 0))}));
  const UINT8* bytes = ifr_.back().data();
  FinishPage(u"Exit");
  JoinTables();
  CONTROL_RECORD* item = nullptr;
  ASSERT_EQ(GetPageControl(1, 1, &item), EFI_SUCCESS);
  item->ConditionChain = reinterpret_cast<UINTN>(bytes);
  item->Opcode = reinterpret_cast<UINTN>(bytes + chain.size());
  StartApplication();
  Browse({kDown, kEnter});
  EXPECT_EQ(run, std::vector<UINT16>{kExitItem});

  gFrontEnd.RunExitItem = nullptr;
  gSpecialGuidList = nullptr;
  gTableBounds.SpecialGuidListSize = 0;
}

// A greyed control taller than the rest of the area fills a window of its own: a move onto it
// takes the window there and leaves no focus behind outside it.
TEST_F(ScrollingTest, AGreyedControlScrolledIntoViewTakesTheFocusAwayFromTheOldWindow) {
  AddVariables();
  AddControl(CONTROL_TYPE_POPUP, OneOfWithOptions(String(u"Above"), 1, 0, {{String(u"Off"), 0}}));
  std::vector<UINT8> list = Op(0x23, Cat({Prompted(String(u"Locked Order"), 2, 8), {25, 0}}), true);
  for (UINT8 i = 0; i < 25; ++i) {
    const auto option = Op(0x09, Cat({U16(String(u"Entry")), {0, 0, i}}));
    list.insert(list.end(), option.begin(), option.end());
  }
  const auto end = End();
  list.insert(list.end(), end.begin(), end.end());
  AddControl(CONTROL_TYPE_ORDERED_LIST, list, 2, {}, kAccessGreyedForUser << 1);
  AddControl(CONTROL_TYPE_POPUP, OneOfWithOptions(String(u"Below"), 3, 1, {{String(u"Off"), 0}}));
  FinishPage(u"Long");
  gAccessLevel = kUserAccessLevel;
  Start();
  Browse();
  EXPECT_EQ(ControlsArea()->Current, 0u);

  const struct {
    TypedKey key;
    UINT32 current;
    UINT32 first;
  } steps[] = {{kDown, kNoControl, 1}, {kDown, 2, 2}, {kUp, kNoControl, 1}};
  for (const auto& step : steps) {
    Browse({step.key});
    EXPECT_EQ(ControlsArea()->FirstShown, step.first);
    EXPECT_EQ(ControlsArea()->Current, step.current);
    for (UINT32 i : {0u, 2u}) EXPECT_EQ(ControlsArea()->Control(i)->Focused != 0, step.current == i) << i;
  }
  gAccessLevel = 0;
}

// Home and End on a window that already shows the first or the last control move nothing.
TEST_F(ScrollingTest, HomeAndEndKeepTheFocusWhenTheWindowIsAlreadyThere) {
  AddVariables();
  for (UINT16 i = 0; i < 3; ++i) {
    AddControl(CONTROL_TYPE_POPUP,
               OneOfWithOptions(String(u"Short"), static_cast<UINT16>(1 + i), i, {{String(u"Off"), 0}}));
  }
  FinishPage(u"Short");
  Start();
  Browse({kDown});
  ASSERT_EQ(ControlsArea()->Current, 1u);
  Browse({Scan(scan_code::kHome)});
  EXPECT_EQ(ControlsArea()->Current, 1u);
  Browse({Scan(scan_code::kEnd)});
  EXPECT_EQ(ControlsArea()->Current, 1u);
}

TEST_F(NavigationTest, LegendClicksDoWhatTheirLinesSay) {
  BuildPages();
  Start(4);
  Browse();
  const auto legend = Find("ESC: Exit");
  ASSERT_NE(legend.second, -1);
  // The first lines name keys and do nothing when clicked.
  Click(70, 16);
  EXPECT_EQ(gApplication->CurrentPage, 4u);
  // "ESC: Exit" leaves the sub page.
  Click(70, static_cast<UINT32>(legend.second));
  EXPECT_EQ(gApplication->CurrentPage, 2u);
  // A click on the controls area with the pointer's Esc code asks the exit question.
  Type({Char(u'y'), kEnter});
  Click(10, 5, 1);
  EXPECT_NE(ShownRow("Quit without saving?"), -1);
}

}  // namespace
