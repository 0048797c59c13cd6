// The shared message dialog in its nested loop and the popup list over a caller's items: a
// phase hook stands in for the person and presses a button (or chooses a row) once the dialog
// is on screen.

#include "frontend/dialogs/message_dialog.h"

#include <functional>
#include <vector>

#include "engine/core/hii/hii_strings.h"
#include "engine/core/util/memory.h"
#include "frontend/dialogs/popup_list_dialog.h"
#include "frontend/dialogs/progress_dialog.h"
#include "frontend/model/form_pages.h"
#include "frontend/model/item_text.h"
#include "frontend/model/refresh.h"
#include "frontend/model/widgets.h"
#include "frontend/save/change_review.h"
#include "frontend/save/event_log.h"
#include "frontend/save/exit_actions.h"
#include "frontend/save/review_dialog.h"
#include "string_ids.h"
#include "tests/host/engine/forms/forms_fixture.h"
#include "toolkit/runtime/ui_system.h"
#include "toolkit/tree/component.h"
#include "toolkit/tree/compositor.h"
#include "toolkit/widgets/base/widget_host.h"

namespace {

// Runs its step at the first layout pass after it is armed.
class CPerson final : public CPhaseHook {
 public:
  void OnPhase(UINT32 phase, UINT32) override {
    // Layout runs again and again while a dialog is open, so an unarmed hook has to return
    // quietly; calling an empty std::function would throw.
    if (phase != phase::kLayout || !step) return;
    // The step is moved out and cleared before it runs. It therefore runs once, even if it causes
    // another layout pass, and it may arm a new step without destroying the function being
    // executed.
    auto run = std::move(step);
    step = nullptr;
    run();
  }
  std::function<void()> step;
};
// Lives for the whole process, because the UI system is given its address once and keeps calling
// it through later tests.
CPerson gPerson;
bool gPersonRegistered = false;

// Looks only at direct children. A null result is meaningful: tests use it to show that a button
// is absent from the dialog.
PAGE_NODE* Row(PAGE_NODE* root, UINT32 rowId) {
  for (PAGE_NODE* child = root->firstChild; child != nullptr; child = child->nextSibling) {
    if (child->rowId == rowId) return child;
  }
  return nullptr;
}

// Takes the action from the button's own item instead of naming one, so a button armed with the
// wrong action makes the test fail. The answer is passed separately and must match the row.
void Press(UINT32 rowId, ExitAnswer answer) {
  PAGE_NODE* button = Row(gDialogPages.messageDialog, rowId);
  ASSERT_NE(button, nullptr);
  RunExitAction(ArmedAction(button->item), answer);
}

constexpr EFI_GUID kOwnStringsGuid = {0x5A5A5A5A, 0x1234, 0x4321, {9, 9, 9, 9, 9, 9, 9, 9}};

// The dialogs over the program's own strings in one language.
class MessageDialogTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    StringPackage strings;
    strings.language = "en-US";
    strings.languageName = 1;
    // Id 1 is the language's name, as set above. Ids left out here, such as SaveAndExitTitle, are
    // compared only as ids. The two progress texts are placeholders that the progress test expects
    // to see replaced.
    strings.strings = {{1, u"English"},
                       {Str::Enabled, u"Enabled"},
                       {Str::Disabled, u"Disabled"},
                       {Str::ButtonYes, u"Yes"},
                       {Str::ButtonNo, u"No"},
                       {Str::ProgressBoxTitle, u"Title"},
                       {Str::ProgressBoxMessage, u"Text"}};
    const auto list = WritePackageList(kOwnStringsGuid, {WriteStringPackage(strings)});
    auto* database = firmware_.HiiDatabase().Protocol();
    ASSERT_EQ(database->NewPackageList(database, reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER*>(list.data()),
                                       nullptr, &gEngineHiiHandle),
              EFI_SUCCESS);
    CRootComponent::Instance()->Build(1024, 768);
    CUISystem::Instance()->OpenKeyboard();
    // The flag keeps a later test in the same process from adding the hook and the dirty region
    // phases a second time.
    if (!gPersonRegistered) {
      CDirtyRegionManager::Instance()->RegisterPhases();
      ASSERT_GE(CUISystem::Instance()->AddPhaseHook(&gPerson, phase::kLayout, 0), 0);
      gPersonRegistered = true;
    }
    ASSERT_NE(BuildMessageDialog(), nullptr);
  }
  void TearDown() override {
    // A step that never ran may hold references to locals of the finished test, so it must not
    // survive into the next one.
    gPerson.step = nullptr;
    ClearPopupList();
    // The trees are freed while the root component still stands; its teardown and the deferred
    // releases follow, and the base fixture ends last.
    FreeNodeTree(&gDialogPages.messageDialog);
    FreeNodeTree(&gDialogPages.popupListDialog);
    ResetPageDisplay();
    CRootComponent::Instance()->Teardown();
    ReleaseDeferred();
    gEngineHiiHandle = nullptr;
    FormsTest::TearDown();
  }
};

TEST_F(MessageDialogTest, YesAndNoAnswerAndTheNestedFlagComesBack) {
  const MESSAGE_BOX_DESCRIPTOR question = {0, Str::SaveAndExitTitle, ~UINT64{0}, Str::SaveAndExitQuestion};
  for (const auto& [answer, expected] : {std::pair{ExitAnswer::Yes, 0u}, std::pair{ExitAnswer::No, 1u}}) {
    // Starts from 0, so the 1 seen inside the step can only come from the dialog, and the 0
    // afterwards shows that it put the old value back.
    gPopupFlags.nested = 0;
    // The step must be armed before the dialog is shown, since ShowMessageDialog returns only
    // after its nested loop ends. The answer is captured by an initializer because C++17 does not
    // let a lambda capture a structured binding directly.
    gPerson.step = [&, answer = answer] {
      EXPECT_EQ(gPopupFlags.nested, 1);
      PAGE_NODE* root = gDialogPages.messageDialog;
      EXPECT_EQ(Row(root, 65)->item->Cells()->StringId(), Str::SaveAndExitTitle);
      EXPECT_EQ(Row(root, 67)->item->Cells()->StringId(), Str::ButtonYes);
      EXPECT_EQ(Row(root, 68)->item->Cells()->StringId(), Str::ButtonNo);
      // What the buttons show: their labels, not nothing.
      for (const auto& [rowId, label] : {std::pair{67u, u"Yes"}, std::pair{68u, u"No"}}) {
        void* text = nullptr;
        UINT32 length = 0;
        BuildItemText(Row(root, rowId)->item, &text, &length);
        EXPECT_EQ(std::u16string(text != nullptr ? static_cast<const CHAR16*>(text) : u""), label);
        // BuildItemText hands over a pool buffer that the caller has to free, so the text is
        // copied for the comparison first.
        IgnoreStatus(FreePoolAndClear(&text));
      }
      Press(answer == ExitAnswer::Yes ? 67 : 68, answer);
    };
    EXPECT_EQ(ShowMessageDialog(question, kMessageYesNo), expected);
    EXPECT_EQ(gPopupFlags.nested, 0);
  }
}

TEST_F(MessageDialogTest, OneButtonThenTwoAgainAndTheTextKeepsItsId) {
  std::vector<UINT16> textIds;
  for (const CHAR16* text : {u"First text", u"Second text"}) {
    gPerson.step = [&] {
      PAGE_NODE* root = gDialogPages.messageDialog;
      // With kMessageOk the second button is taken out of the tree, not just hidden. It is back
      // once the call returns, as the check after the call shows, so a later two-button question
      // finds it.
      EXPECT_EQ(Row(root, 68), nullptr);
      textIds.push_back(Row(root, 66)->item->Cells()->StringId());
      CHAR16* shown = GetLocalizedString(EngineStringsHandle(), textIds.back(), nullptr);
      EXPECT_EQ(std::u16string(shown != nullptr ? shown : u""), std::u16string(text));
      IgnoreStatus(FreePoolAndClear(&shown));
      Press(67, ExitAnswer::Yes);
    };
    // 9 is no possible answer, so reading 0 afterwards proves that the choice was written.
    UINT8 choice = 9;
    ASSERT_EQ(ShowMessageDialogText(Str::ErrorTitle, text, kMessageOk, &choice), EFI_SUCCESS);
    EXPECT_EQ(choice, 0);
    EXPECT_NE(Row(gDialogPages.messageDialog, 68), nullptr);
  }
  ASSERT_EQ(textIds.size(), 2u);
  // Both texts went through one string id: the second replaced the first instead of adding another
  // string.
  EXPECT_EQ(textIds[0], textIds[1]);
}

POPUP_MENU_ITEM Item(UINT16 token, MenuItemKind kind = MenuItemKind::Normal) {
  POPUP_MENU_ITEM item = {};
  item.StringId = token;
  item.Kind = kind;
  return item;
}

TEST_F(MessageDialogTest, PopupListAnswersTheCallersIndexAndNeverAnEarlierChoice) {
  std::vector<POPUP_MENU_ITEM> items = {Item(30, MenuItemKind::HiddenReported), Item(Str::Enabled), Item(Str::Disabled),
                                        Item(Str::Enabled)};
  // The second row is chosen.
  gPerson.step = [] {
    // Four items give three rows, because the hidden one at index 0 is not shown. Row 1 is
    // therefore the caller's item 2, which is the answer expected below.
    EXPECT_EQ(gFormPages.sharedStringCount, 3);
    gPopupFlags.selection = 1;
    gPopupFlags.choiceMade = 1;
    CUISystem::Instance()->quitModal = true;
  };
  UINT16 selection = 0;
  ASSERT_EQ(
      ShowPopupListDialog(EngineStringsHandle(), kNoStringId, kNoStringId, items.data(), items.size(), &selection),
      EFI_SUCCESS);
  EXPECT_EQ(selection, 2);
  // The third row has the first row's token: the first of equal tokens answers.
  gPerson.step = [] {
    // Row 2 is the caller's item 3, but the answer is found by its token. Item 1 carries the same
    // token and comes first, so 1 is returned.
    gPopupFlags.selection = 2;
    gPopupFlags.choiceMade = 1;
    CUISystem::Instance()->quitModal = true;
  };
  ASSERT_EQ(
      ShowPopupListDialog(EngineStringsHandle(), kNoStringId, kNoStringId, items.data(), items.size(), &selection),
      EFI_SUCCESS);
  EXPECT_EQ(selection, 1);
  // Ok closes without a choice, whatever the run before chose.
  for (UINT32 button : {22u, 23u}) {
    gPerson.step = [button] {
      PAGE_NODE* root = gDialogPages.popupListDialog;
      PAGE_NODE* found = FindNodeById(root, button);
      ASSERT_NE(found, nullptr);
      // Calls the button's activation handler directly with its item, so the handler itself has to
      // end the loop.
      found->item->Cells()->Activation()(found->item);
    };
    // 77 is no valid index. It must still be there afterwards, because a run without a choice
    // leaves the caller's value alone.
    selection = 77;
    EXPECT_EQ(
        ShowPopupListDialog(EngineStringsHandle(), kNoStringId, kNoStringId, items.data(), items.size(), &selection),
        EFI_UNSUPPORTED);
    EXPECT_EQ(selection, 77);
  }
  // A loop ended by something no button saw, after a run that chose: still no choice.
  gPopupFlags.choiceMade = 1;
  gPopupFlags.selection = 1;
  // Ends the loop without touching the flags, so the choice left from before would be reported if
  // the dialog did not clear it on opening.
  gPerson.step = [] { CUISystem::Instance()->quitModal = true; };
  EXPECT_EQ(
      ShowPopupListDialog(EngineStringsHandle(), kNoStringId, kNoStringId, items.data(), items.size(), &selection),
      EFI_UNSUPPORTED);
  // A null list with a count of 1 must be turned down before the loop starts; no step is armed
  // here that would close a dialog.
  EXPECT_EQ(ShowPopupListDialog(EngineStringsHandle(), 0, 0, nullptr, 1, &selection), EFI_INVALID_PARAMETER);
}

}  // namespace

namespace {

// Saving through the exit actions and the review's Ok over one setting of a fake store.
class SaveActionTest : public MessageDialogTest {
 protected:
  void SetUp() override {
    MessageDialogTest::SetUp();
    slot_ = AddVariable(u"Setup", 1, {1, 2, 3, 4});
    JoinTables();
    // The edit goes to the cache only. The store still holds 1, 2, 3, 4 until a save succeeds,
    // which lets the tests tell the two apart.
    const UINT8 changed = 9;
    ASSERT_EQ(WriteCachedValue(slot_, 0, 1, &changed), EFI_SUCCESS);
    // Both are globals that a successful save sets, so they are cleared here to keep an earlier
    // result from passing as this test's.
    CUISystem::Instance()->quit = false;
    gResetRequired = 0;
  }
  void TearDown() override {
    CUISystem::Instance()->quit = false;
    FreePendingLog();
    MessageDialogTest::TearDown();
  }
  std::vector<UINT8> Stored() {
    const auto variable = firmware_.Variables().Read(u"Setup", kFormsTestGuid);
    return variable ? variable->data : std::vector<UINT8>{};
  }
  // The one-button error that a refused store shows, then its Ok.
  void ExpectStoreError() {
    // Only arms the step, so it has to be called before the action that fails. The flag is cleared
    // first, and it stays false if no dialog appears.
    errorShown_ = false;
    gPerson.step = [this] {
      PAGE_NODE* root = gDialogPages.messageDialog;
      errorShown_ = Row(root, 65)->item->Cells()->StringId() == Str::ErrorTitle &&
                    Row(root, 66)->item->Cells()->StringId() != Str::Empty;
      EXPECT_EQ(Row(root, 68), nullptr);
      Press(67, ExitAnswer::Yes);
    };
  }
  UINT32 slot_ = 0;
  bool errorShown_ = false;
};

TEST_F(SaveActionTest, ARefusedStoreKeepsSetupRunningWithTheEdits) {
  // The failure stays on for both actions in the loop; setting EFI_SUCCESS further down turns it
  // off.
  firmware_.Variables().FailWrites(EFI_WRITE_PROTECTED);
  for (UINT32 action : {exit_action::kSaveAndExit, exit_action::kSaveAndReset}) {
    ExpectStoreError();
    RunExitAction(action, ExitAnswer::Yes);
    EXPECT_TRUE(errorShown_);
    EXPECT_FALSE(CUISystem::Instance()->quit);
    EXPECT_EQ(gResetRequired, 0);
  }
  UINT8 cached = 0;
  // The edit is still in the cache after two refused saves, so the same change can be saved later
  // without being entered again.
  ASSERT_EQ(ReadCachedValue(slot_, 0, 1, &cached, FALSE), EFI_SUCCESS);
  EXPECT_EQ(cached, 9);

  firmware_.Variables().FailWrites(EFI_SUCCESS);
  RunExitAction(exit_action::kSaveAndReset, ExitAnswer::Yes);
  EXPECT_TRUE(CUISystem::Instance()->quit);
  EXPECT_EQ(gResetRequired, 1);
  // Only byte 0 was edited, and the other three are written back as they were.
  EXPECT_EQ(Stored(), (std::vector<UINT8>{9, 2, 3, 4}));
}

TEST_F(SaveActionTest, TheReviewLogsOnlyWhatWasSaved) {
  CChangeLines lines;
  ASSERT_TRUE(lines.AddCopy(u"Boot Mode [Auto]->[Manual]"));
  // CommitSaveReview takes the log from gPendingLog, so it has to be filled and marked as having
  // changes before the first call.
  ASSERT_EQ(BuildEventLog(EFI_TIME{}, lines, &gPendingLog.Text, &gPendingLog.Size), EFI_SUCCESS);
  gPendingLog.HasChanges = true;
  // Only the first write fails, and that is the setting itself. The log must not be written after
  // it, or it would record a change that was not saved.
  firmware_.Variables().FailNthWrite(1, EFI_DEVICE_ERROR);
  ExpectStoreError();
  CommitSaveReview(nullptr);
  EXPECT_TRUE(errorShown_);
  EXPECT_FALSE(CUISystem::Instance()->quit);
  EXPECT_FALSE(firmware_.Variables().Read(kEventLogName, kEventLogGuid).has_value());

  // Cancel left the pending log; the next Ok saves and then logs.
  CommitSaveReview(nullptr);
  EXPECT_TRUE(CUISystem::Instance()->quit);
  EXPECT_EQ(gResetRequired, 1);
  EXPECT_EQ(Stored(), (std::vector<UINT8>{9, 2, 3, 4}));
  CChangeLines stored;
  ASSERT_EQ(ReadEventLog(&stored), EFI_SUCCESS);
  // One change gives two lines, because the log starts with a line of its own; the change is at
  // index 1.
  ASSERT_EQ(stored.Count(), 2u);
  EXPECT_EQ(std::u16string(stored.At(1)), u"Boot Mode [Auto]->[Manual]");
}

}  // namespace

// A download opens the progress box with its title and text and then reports only percentages:
// each step keeps what the box is about, and its line tells the step.
TEST_F(MessageDialogTest, AProgressStepWithoutTextsKeepsTheTitleAndTextOfTheOpening) {
  // Copies the string and frees the pool buffer at once, so the caller has nothing to release. A
  // missing string reads as empty.
  const auto shown = [](EFI_STRING_ID id) {
    CHAR16* text = GetLocalizedString(EngineStringsHandle(), id, nullptr);
    std::u16string copy = text != nullptr ? text : u"";
    IgnoreStatus(FreePoolAndClear(&text));
    return copy;
  };
  // Open fills this handle, and the updates and Close have to be given the same one.
  void* box = nullptr;
  ASSERT_EQ(UpdateProgressDialog(static_cast<UINTN>(ProgressAction::Open), u"PEXU Network", u"Downloading", 0, &box),
            EFI_SUCCESS);
  for (const UINTN percent : {UINTN{10}, UINTN{73}}) {
    ASSERT_EQ(UpdateProgressDialog(static_cast<UINTN>(ProgressAction::Update), nullptr, nullptr, percent, &box),
              EFI_SUCCESS);
    EXPECT_EQ(shown(Str::ProgressBoxTitle), u"PEXU Network");
    EXPECT_EQ(shown(Str::ProgressBoxMessage), u"Downloading");
    EXPECT_EQ(static_cast<UINTN>(ProgressBarValue()[0]), percent);
  }
  // A new opening without texts is a new box: nothing of the last one stays.
  ASSERT_EQ(UpdateProgressDialog(static_cast<UINTN>(ProgressAction::Close), nullptr, nullptr, 0, &box), EFI_SUCCESS);
  ASSERT_EQ(UpdateProgressDialog(static_cast<UINTN>(ProgressAction::Open), nullptr, nullptr, 0, &box), EFI_SUCCESS);
  // Empty means that neither the last download's title nor the placeholder from SetUp is shown.
  EXPECT_EQ(shown(Str::ProgressBoxTitle), u"");
  ASSERT_EQ(UpdateProgressDialog(static_cast<UINTN>(ProgressAction::Close), nullptr, nullptr, 0, &box), EFI_SUCCESS);
  // The fixture's TearDown frees the message and popup trees but not this one, so the test does
  // it.
  FreeNodeTree(&gDialogPages.progressDialog);
}
