/*
 * Drives the text browser's controls with typed keys and checks both the bytes that end up in the
 * value cache and the text drawn on the screen. A test first adds the variables, then the controls
 * over hand-built IFR, then closes the page and starts the application, since joining the tables
 * builds the cache from the variables added so far. Questions live in variable slot 2 at the
 * offset given in their header. Tests that loop over cases call TearDown and SetUp for each one,
 * because tables, caches and application are globals that would otherwise carry over.
 */
#include <algorithm>

#include "tests/host/engine/forms/textbrowser/browser_fixture.h"

#include "engine/core/hii/languages.h"
#include "engine/core/values/save.h"
#include "engine/forms/parser/parser.h"
#include "engine/forms/parser/refresh.h"
#include "engine/forms/textbrowser/choice_controls.h"
#include "engine/forms/textbrowser/edit_controls.h"
#include "engine/forms/textbrowser/store_values.h"

namespace {

// Gives the low `width` bytes of the value, lowest first, as IFR and the variables hold them:
// Bytes(0x00020000, 4) is 00 00 02 00.
std::vector<UINT8> Bytes(UINT64 value, UINTN width) {
  std::vector<UINT8> bytes(width);
  for (UINTN i = 0; i < width; ++i) bytes[i] = static_cast<UINT8>(value >> (8 * i));
  return bytes;
}

// A numeric question of 1 << size bytes with its display flags, range and step.
std::vector<UINT8> Numeric(UINT16 prompt, UINT16 offset, UINT8 size, UINT8 display, UINT64 min, UINT64 max,
                           UINT64 step) {
  // The size is a power of two, and the range and step all take that width: size 1 means two bytes
  // each, six in all. The size also shares the flags byte with the display format, which is why
  // the two are combined with an OR.
  const UINTN width = 1u << size;
  return Op(0x07, Cat({Prompted(prompt, 30, offset),
                       {static_cast<UINT8>(size | display)},
                       Bytes(min, width),
                       Bytes(max, width),
                       Bytes(step, width)}));
}

class ControlsTest : public BrowserTest {};

TEST_F(ControlsTest, OneOfStepsWithPlusAndMinusAndChoosesFromItsList) {
  AddVariables();
  AddControl(CONTROL_TYPE_POPUP,
             OneOfWithOptions(String(u"Fan Mode"), 1, 4,
                              {{String(u"Quiet"), 0}, {String(u"Normal"), 1}, {String(u"Turbo"), 2}}));
  FinishPage(u"Main");
  Start();
  Browse();
  EXPECT_NE(Screen().find("Fan Mode"), std::string::npos);
  // Find gives the column first and the row second. The value stands gLabelColumn (37) columns to
  // the right of column 3, where the prompt begins.
  EXPECT_EQ(Find("[Quiet]").first, 3 + 37);

  Browse({Char(u'+')});
  EXPECT_EQ(Stored(2, 4, 1)[0], 1);
  EXPECT_NE(Screen().find("[Normal]"), std::string::npos);
  // The value is 1 here, so the first '-' gives 0 and the second wraps to 2.
  Browse({Char(u'-'), Char(u'-')});
  EXPECT_EQ(Stored(2, 4, 1)[0], 2) << "'-' on the first option wraps to the last";

  // The list opens on the current choice, Turbo, so one step up reaches Normal.
  Browse({kEnter, kUp, kEnter});
  EXPECT_EQ(Stored(2, 4, 1)[0], 1);
  EXPECT_EQ(ControlsArea()->CurrentControl()->Editing, 0);
}

// An event of type EVT_NOTIFY_SIGNAL needs a notify function, even when it exists only to signal
// its group.
void EFIAPI Unnoticed(EFI_EVENT, void*) {}

TEST_F(ControlsTest, ARefreshEventRereadsTheValueAndRedrawsOnlyItsShownPage) {
  AddVariables();
  AddControl(CONTROL_TYPE_POPUP,
             OneOfWithOptions(String(u"Fan Mode"), 1, 4, {{String(u"Quiet"), 0}, {String(u"Turbo"), 2}}));
  FinishPage(u"Main");
  FinishPage(u"Other");
  Start();
  constexpr EFI_GUID kGroup = {0x51515151, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
  // RegisterRefreshEvent is passed the control alone; the event group comes from this global, so
  // it has to be set first.
  gRefreshEventGuid = kGroup;
  CONTROL_RECORD* control = nullptr;
  ASSERT_EQ(GetPageControl(1, 0, &control), EFI_SUCCESS);
  ASSERT_EQ(RegisterRefreshEvent(control), EFI_SUCCESS);
  EFI_EVENT signal = nullptr;
  // Signalling one event of a group signals them all, so this one sets off the refresh event
  // registered above.
  ASSERT_EQ(gBS->CreateEventEx(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, Unnoticed, nullptr, &kGroup, &signal), EFI_SUCCESS);
  // Page 2 comes first: the value must be reread while its control is out of sight, but without a
  // redraw. The second round stores 1, which is no option of the list, so the checks run before
  // another draw could replace it.
  for (const UINT32 shown : {2u, 1u}) {
    gApplication->CurrentPage = shown;
    // Drawing clears Redraw, so a flag found set below comes from the signal.
    DrawPage();
    std::vector<UINT8> bytes(64, 0);
    bytes[4] = static_cast<UINT8>(shown);
    // This goes to the store and not to the cache, so the cached byte changes only if the refresh
    // reads the variable again.
    firmware_.Variables().Write(u"Var2", kFormsTestGuid, 7, bytes);
    ASSERT_EQ(gBS->SignalEvent(signal), EFI_SUCCESS);
    EXPECT_EQ(Stored(2, 4, 1)[0], shown) << "the store's new value is read";
    EXPECT_EQ(gApplication->Redraw, shown == 1 ? 1 : 0) << "page " << shown;
  }
  IgnoreStatus(gBS->CloseEvent(signal));
  FreeRefreshEvents();
}

// A one-of wider than two bytes whose stored value matches no option: the default (or the
// smallest option) is found and written at the question's whole width.
TEST_F(ControlsTest, WideOneOfFallsBackAtItsWholeWidth) {
  struct Case {
    bool hasDefault;
    UINT64 expected;
  };
  // The low halves of the stored value and of both options are zero, so code that looked at two
  // bytes only could not tell them apart. Without a default the smallest option wins, although it
  // is listed second.
  const Case cases[] = {{true, 0x00020000}, {false, 0x00010000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    TearDown();
    SetUp();
    std::vector<UINT8> store(64, 0);
    store[6] = 0x03;  // 0x00030000 at offset 4: no option
    AddVariables(store);
    // The defaults are the manufacturing and the standard value at four bytes each; AddControl
    // takes half of the eight bytes as DefaultSize.
    AddControl(CONTROL_TYPE_POPUP,
               OneOfWithOptions(String(u"Wide"), 1, 4, {{String(u"Two"), 0x00020000}, {String(u"One"), 0x00010000}}, 2),
               2, c.hasDefault ? Cat({Bytes(0, 4), Bytes(0x00020000, 4)}) : std::vector<UINT8>{});
    FinishPage(u"Main");
    JoinTables();
    // This copies the current values, so it needs the cache that JoinTables builds, and it must be
    // done before the first draw looks for the default.
    if (c.hasDefault) SetStandardDefault(2, 4, Bytes(0x00020000, 4));
    StartApplication();
    Browse();
    EXPECT_EQ(Stored(2, 4, 4), Bytes(c.expected, 4));
  }
}

TEST_F(ControlsTest, NumericEntriesAreCheckedAsTypedAndShownInTheirBase) {
  struct Case {
    const char* name;
    UINT8 size;
    UINT8 display;
    UINT64 min, max, step;
    std::vector<TypedKey> keys;
    UINT64 stored;
    const char* shown;
  };
  // The stored value starts at 5 in every case: a step of 10 gives 15, and with a maximum of 5 the
  // '+' has nowhere to go. In the signed case 0x9C is -100, so the range runs from -100 to 100,
  // and the second Enter closes the message.
  const Case cases[] = {
      {"typed digits replace the value", 0, 0x10, 0, 200, 1, {Char(u'4'), Char(u'2'), kEnter}, 42, "42"},
      // 300 would fit a byte as 44: it is out of range as typed, and the message is shown.
      {"a signed entry too wide for its byte",
       0,
       0x00,
       0x9C,
       100,
       1,
       {Char(u'3'), Char(u'0'), Char(u'0'), kEnter, kEnter},
       5,
       "5"},
      {"'+' steps", 0, 0x10, 0, 200, 10, {Char(u'+')}, 15, "15"},
      {"'+' at the maximum changes nothing", 0, 0x10, 0, 5, 1, {Char(u'+')}, 5, "5"},
      {"hexadecimal", 1, 0x20, 0, 0xFFFF, 1, {Char(u'a'), Char(u'B'), kEnter}, 0xAB, "ab"},
      {"Esc commits the entry", 0, 0x10, 0, 200, 1, {Char(u'7'), kEscape}, 7, "7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    EngineString(Str::ButtonOk, u"Ok");
    std::vector<UINT8> store(64, 0);
    store[8] = 5;
    AddVariables(store);
    AddControl(CONTROL_TYPE_NUMERIC, Numeric(String(u"Ratio"), 8, c.size, c.display, c.min, c.max, c.step));
    AddControl(CONTROL_TYPE_POPUP, OneOfWithOptions(String(u"Below"), 2, 20, {{String(u"Off"), 0}}));
    FinishPage(u"Main");
    Start();
    Browse(c.keys);
    // The whole width is compared, so the hexadecimal case also checks that the high byte stays
    // zero: AB 00.
    EXPECT_EQ(Stored(2, 8, 1u << c.size), Bytes(c.stored, 1u << c.size));
    EXPECT_EQ(Row(3).substr(Row(3).find("Ratio") + 37, strlen(c.shown)), c.shown) << Row(3);
  }
}

TEST_F(ControlsTest, LargeUnsignedValuesPrintUnsigned) {
  std::vector<UINT8> store(64, 0);
  for (int i = 8; i < 16; ++i) store[i] = 0xFF;
  // Lowest byte first this is 0xFFFFFFFFFFFFFFF0, or 2^64 - 16; printed as signed it would read
  // -16.
  store[8] = 0xF0;
  AddVariables(store);
  AddControl(CONTROL_TYPE_NUMERIC, Numeric(String(u"Ratio"), 8, 3, 0x10, 0, ~UINT64{0}, 1));
  FinishPage(u"Main");
  Start();
  Browse();
  EXPECT_NE(Row(3).find("18446744073709551600"), std::string::npos) << Row(3);
}

TEST_F(ControlsTest, StringEntryStoresTheTextAndRefusesAShortOne) {
  AddVariables();
  // The text must have 2 to 12 characters. At two bytes each, the longest takes 24 bytes, from
  // offset 24 up to 48.
  AddControl(CONTROL_TYPE_STRING, Op(0x1C, Cat({Prompted(String(u"Asset Tag"), 5, 24), {2, 12, 0}})));
  FinishPage(u"Main");
  Start();
  Browse({kEnter, Char(u'a'), Char(u'b'), Char(u'c'), kEnter});
  EXPECT_EQ(Stored(2, 24, 6), (std::vector<UINT8>{'a', 0, 'b', 0, 'c', 0}));
  EXPECT_NE(Screen().find("abc"), std::string::npos);

  // Defaults put back a longer text; a refused entry restores all of it.
  const char16_t longer[] = u"abcdefghij";
  // Ten characters of two bytes each, without the terminator; this writes the cache directly, past
  // the control.
  ASSERT_EQ(WriteCachedValue(2, 24, 20, longer), EFI_SUCCESS);
  EngineString(Str::ButtonOk, u"Ok");
  // Enter opens the entry, ten backspaces empty it, and 'x' alone is shorter than the minimum of
  // 2. The next Enter is refused and the last one closes the message.
  std::vector<TypedKey> keys = {kEnter};
  keys.insert(keys.end(), 10, kBackspace);
  keys.insert(keys.end(), {Char(u'x'), kEnter, kEnter});
  Browse(keys);
  EXPECT_NE(ShownRow("Invalid Input Range"), -1);
  const auto* bytes = reinterpret_cast<const UINT8*>(longer);
  EXPECT_EQ(Stored(2, 24, 20), std::vector<UINT8>(bytes, bytes + 20));
}
const std::vector<std::pair<std::u16string, UINT8>> kOrderOptions = {
    {u"Disk", 1}, {u"Net", 2}, {u"Usb", 3}, {u"Fdd", 4}, {u"Cd", 5}};

class OrderedListTest : public ControlsTest {
 protected:
  // An ordered list of MaxContainers 4 one-byte entries at offset 40, with the first options
  // of kOrderOptions, over these stored bytes.
  void BuildOrderedList(UINTN optionCount, const std::vector<UINT8>& stored) {
    std::vector<UINT8> store(64, 0);
    std::copy(stored.begin(), stored.end(), store.begin() + 40);
    AddVariables(store);
    // The list opens a scope that holds its options, so it needs the END appended after them.
    std::vector<UINT8> ifr = Op(0x23, Cat({Prompted(String(u"Order"), 6, 40), {4, 0}}), true);
    for (UINTN i = 0; i < optionCount; ++i) {
      const auto option = Op(0x09, Cat({U16(String(kOrderOptions[i].first)), {0, 0, kOrderOptions[i].second}}));
      ifr.insert(ifr.end(), option.begin(), option.end());
    }
    const auto end = End();
    ifr.insert(ifr.end(), end.begin(), end.end());
    AddControl(CONTROL_TYPE_ORDERED_LIST, ifr);
    FinishPage(u"Main");
    Start();
  }
};

// MaxContainers 4: the whole order goes back at the question's size, a short list filled with
// zeros, a long one cut at four entries; the byte after the order (44) is never written.
TEST_F(OrderedListTest, OrderedListMovesEntriesAndWritesTheWholeOrder) {
  // In the first case 0x77 matches no option, so the order has three entries and the fourth byte
  // is written as zero. In the second, Cd (5) is not in the stored order and has no room among
  // four entries. 0x5A at offset 44 guards the byte after the order.
  const struct {
    const char* name;
    UINTN optionCount;
    std::vector<UINT8> stored;
    std::vector<UINT8> moved;
  } cases[] = {
      {"fewer options than entries", 3, {3, 1, 2, 0x77, 0x5A}, {1, 3, 2, 0, 0x5A}},
      {"more options than entries", 5, {3, 1, 2, 4, 0x5A}, {1, 3, 2, 4, 0x5A}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    BuildOrderedList(c.optionCount, c.stored);
    Browse();
    EXPECT_EQ(Find("[Usb]").second, 3);
    EXPECT_EQ(Find("[Disk]").second, 4);
    EXPECT_EQ(Find("[Net]").second, 5);

    // Down selects the second entry, Disk, and '+' moves it above Usb: 3, 1, 2 becomes 1, 3, 2.
    Browse({kEnter, kDown, Char(u'+'), kEnter});
    EXPECT_EQ(Stored(2, 40, 5), c.moved);
    Browse({kEnter, Char(u'+'), kEnter});
    EXPECT_EQ(Stored(2, 40, 5), c.moved) << "the first entry cannot move up";
    // Esc ends the list as Enter does: the new order is written.
    std::vector<UINT8> back = c.moved;
    // Usb is second now, so moving it up gives 3, 1, 2 again; the fourth byte keeps what the first
    // write left there.
    std::swap(back[0], back[1]);
    Browse({kEnter, kDown, Char(u'+'), kEscape});
    EXPECT_EQ(Stored(2, 40, 5), back);
  }
}

// With no options there is no list to open and no order to write: the stored bytes stay.
TEST_F(OrderedListTest, AnOrderedListWithoutOptionsLeavesTheStoredOrder) {
  BuildOrderedList(0, {3, 1, 2, 0x77, 0x5A});
  Browse({kEnter, kDown, Char(u'+'), kEnter, kEnter, kEscape});
  EXPECT_EQ(Stored(2, 40, 5), std::vector<UINT8>({3, 1, 2, 0x77, 0x5A}));
  EXPECT_EQ(ControlsArea()->CurrentControl()->Editing, 0);
}

TEST_F(ControlsTest, TheResetButtonLoadsItsStoresDefaultsIntoThePage) {
  std::vector<UINT8> store(64, 0);
  // The starting value is the same as the default of store 0x0101, and the other two defaults are
  // 0, so a result of 1 can come only from store 1.
  store[4] = 2;
  AddVariables(store);
  // Defaults: manufacturing 0, standard 0, store 0x0101 -> 2, store 1 -> 1.
  AddControl(CONTROL_TYPE_POPUP,
             OneOfWithOptions(String(u"Mode"), 1, 4, {{String(u"A"), 0}, {String(u"B"), 1}, {String(u"C"), 2}}), 2,
             {0, 0, 0x01, 0x01, 2, 0x01, 0x00, 1}, 0, 0, 1, 2);
  // The last field is the default store that the button loads, here 1.
  AddControl(CONTROL_TYPE_RESET_BUTTON, Op(0x0D, Cat({U16(String(u"Restore Mode")), U16(0), U16(1)})));
  FinishPage(u"Main");
  Start();
  Browse({kDown, kEnter});
  EXPECT_EQ(Stored(2, 4, 1)[0], 1);
  EXPECT_NE(Screen().find("[B]"), std::string::npos);
}

// A default that an expression gives goes into the page for every store, and into the
// standard defaults for the standard store (1) only.
TEST_F(ControlsTest, ADefaultGivenByAnExpressionIsLoadedForEveryStore) {
  AddVariables();
  std::vector<UINT8> mode = OneOfWithOptions(String(u"Mode"), 1, 6, {{String(u"A"), 0}, {String(u"D"), 3}});
  // Takes off the END that closes the one-of, so that the default lands inside its scope; the last
  // of the three ENDs below closes it again.
  mode.resize(mode.size() - End().size());
  // ONE_OF { ...options, DEFAULT { VALUE { 2 + 1 } } }
  mode = Cat({mode, Op(0x5B, Cat({U16(0), {0}}), true), Op(0x5A, {}, true), Op(0x42, {2}), Op(0x42, {1}), Op(0x3A),
              End(), End(), End()});
  // The record's own defaults are both 0, so a value of 3 shows that the expression was evaluated.
  AddControl(CONTROL_TYPE_POPUP, mode, 2, {0, 0}, CONTROL_FLAG_DEFAULT_BY_EXPRESSION);
  FinishPage(u"Main");
  JoinTables();
  IgnoreStatus(LoadDefaultsCaches());
  ASSERT_TRUE(gStandardDefaults);
  CONTROL_RECORD* control = nullptr;
  ASSERT_EQ(GetPageControl(1, 0, &control), EFI_SUCCESS);
  // No application is started in this test, so the current page is set by hand.
  gCurrentPage = 1;
  // The byte starts as 0xEE so that a read which leaves it untouched cannot pass for 0 or 3.
  const auto standard = [] {
    UINT8 byte = 0xEE;
    EXPECT_EQ(AccessCacheBytes(CacheAccess::Read, gStandardDefaults, 2, 6, 1, &byte), EFI_SUCCESS);
    return byte;
  };
  const UINT8 before = standard();

  ASSERT_EQ(LoadStoreDefaults(control, 5), EFI_SUCCESS);
  EXPECT_EQ(Stored(2, 6, 1)[0], 3);
  EXPECT_EQ(standard(), before) << "another store leaves the standard defaults alone";
  const UINT8 zero = 0;
  // Puts the value back to 0; otherwise the 3 from the load before would satisfy the next check.
  ASSERT_EQ(WriteCachedValue(2, 6, 1, &zero), EFI_SUCCESS);
  ASSERT_EQ(LoadStoreDefaults(control, 1), EFI_SUCCESS);
  EXPECT_EQ(Stored(2, 6, 1)[0], 3);
  EXPECT_EQ(standard(), 3);

  // A page of no form set takes no defaults.
  ASSERT_EQ(WriteCachedValue(2, 6, 1, &zero), EFI_SUCCESS);
  PageAt(1)->Handle = kNoFormSet;
  EXPECT_EQ(LoadStoreDefaults(control, 1), EFI_UNSUPPORTED);
  EXPECT_EQ(Stored(2, 6, 1)[0], 0);
}

// Values that change under the page (discarded, defaults loaded, the language written through)
// draw it again; the first two also end an edit under way, so that the new value is shown.
TEST_F(ControlsTest, ValuesChangedBehindThePageRedrawIt) {
  LANGUAGE_ENTRY languages[2] = {{const_cast<CHAR8*>("en-US"), nullptr, nullptr, 0},
                                 {const_cast<CHAR8*>("fr-FR"), nullptr, nullptr, 0}};
  struct Case {
    const char* name;
    void (*change)();
    UINT8 editing;  // left by the change
    const char* shown;
  };
  const Case cases[] = {
      {"changes discarded", [] { EXPECT_EQ(DiscardChanges(FALSE), 0u); }, 0, "9"},
      {"defaults loaded", [] { LoadValuesFromCache(gStandardDefaults, nullptr); }, 0, "7"},
      {"the language written",
       [] {
         // An index into gLanguageList, where entry 1 is fr-FR.
         const UINT16 french = 1;
         EXPECT_EQ(WriteCachedValue(slot::kPlatformLanguage, 0, sizeof(french), &french), EFI_SUCCESS);
       },
       1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    gLanguageList = languages;
    gLanguageCount = 2;
    std::vector<UINT8> store(64, 0);
    store[8] = 5;
    AddVariables(store);
    AddControl(CONTROL_TYPE_NUMERIC, Numeric(String(u"Ratio"), 8, 0, 0x10, 0, 200, 1));
    FinishPage(u"Main");
    Start();
    // The default of 7 differs from the 5 in the cache and from the 9 written to the store later,
    // so the digit shown tells which source was used.
    SetStandardDefault(2, 8, {7});
    // There is no Enter after the digit, so the edit is still open when the change comes, and the
    // draw after the key has cleared Redraw.
    Browse({Char(u'4')});
    ASSERT_EQ(ControlsArea()->CurrentControl()->Editing, 1);
    ASSERT_EQ(gApplication->Redraw, 0);
    store[8] = 9;
    // The cache still holds the old bytes; discarding the changes has to read the store again to
    // show 9.
    firmware_.Variables().Write(u"Var2", kFormsTestGuid, 7, store);

    c.change();
    EXPECT_EQ(gApplication->Redraw, 1);
    EXPECT_EQ(ControlsArea()->CurrentControl()->Editing, c.editing);
    if (c.shown != nullptr) {
      Browse();
      EXPECT_EQ(Row(3).substr(Row(3).find("Ratio") + 37, 1), c.shown) << Row(3);
    }
    // The list is a local of this test, so the global must not go on pointing to it.
    gLanguageList = nullptr;
    gLanguageCount = 0;
  }
}

}  // namespace
