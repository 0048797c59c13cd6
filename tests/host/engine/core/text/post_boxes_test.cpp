// The POST services' message, information and progress boxes, and the boot flow's message.

#include "engine/core/text/post_boxes.h"

#include <string>
#include <vector>

#include "engine/core/post/post_calls.h"
#include "tests/host/engine/forms/textui/text_ui_fixture.h"

namespace {

// The fake clock's Advance counts in microseconds.
constexpr UINT64 kSecond = 1'000'000;

// The message boxes here run until a key ends them, so their keys are scripted with Type
// beforehand. The information, progress and boot flow boxes return at once and stay on the screen;
// the tests move the fake clock or call again to change or remove them.
class PostBoxesTest : public TextUiTest {
 protected:
  void TearDown() override {
    // An information box without a time limit would outlast its test, so it is closed while the
    // fixture is still up.
    CloseInfoBox();
    TextUiTest::TearDown();
  }
};

TEST_F(PostBoxesTest, AMessageBoxShowsTheCallersTextsAndAnswersTheButton) {
  // Right moves from Yes to No, and Enter answers that button's index, 1.
  Type({kRight, kEnter});
  // 9 is no button's index, so the 1 expected below must have been written by the box.
  UINT8 selection = 9;
  ASSERT_EQ(RunTextMessageBox(u"Drive", u"Format the drive?", button_set::kYesNo, &selection), EFI_SUCCESS);
  EXPECT_EQ(selection, 1);
  EXPECT_EQ(ShownRow(" Drive ") + 2, ShownRow("Format the drive?"));
  // The strings are reused: a second box shows the new texts.
  Type({kEscape});
  ASSERT_EQ(RunTextMessageBox(u"Fan", u"Stopped", button_set::kOk, &selection), EFI_SUCCESS);
  EXPECT_NE(Find("Stopped").second, -1);
  EXPECT_EQ(Find("Format the drive?").second, -1);
}

TEST_F(PostBoxesTest, TheExtendedBoxChecksItsArgumentsAndEndsOnAListedKey) {
  // Passing all five buttons is refused as unsupported. The later calls pass the same array with a
  // count of 3, so just Yes, No and Ok are used.
  const UINT16 five[] = {Str::ButtonYes, Str::ButtonNo, Str::ButtonOk, Str::ButtonCancel, Str::ButtonYes};
  UINT8 selection = 0;
  KEY_ENTRY pressed = {};
  EXPECT_EQ(ShowMessageBoxExText(u"T", u"M", nullptr, 0, button_set::kOwn, five, 5, nullptr, 0, &selection, &pressed),
            EFI_UNSUPPORTED);
  // Own buttons are asked for but none are given, which is a wrong argument and not an unsupported
  // box; a null title is answered the same way.
  EXPECT_EQ(
      ShowMessageBoxExText(u"T", u"M", nullptr, 0, button_set::kOwn, nullptr, 0, nullptr, 0, &selection, &pressed),
      EFI_INVALID_PARAMETER);
  EXPECT_EQ(ShowMessageBoxExText(nullptr, u"M", nullptr, 0, 0, nullptr, 0, nullptr, 0, &selection, &pressed),
            EFI_INVALID_PARAMETER);

  const KEY_ENTRY keys[] = {{scan_code::kF1, 0, 0}, {scan_code::kEscape, 0, 0}};
  // Two presses of Right highlight button 2, and F1 ends the box because it stands in keys.
  Type({kRight, kRight, Scan(scan_code::kF1)});
  ASSERT_EQ(ShowMessageBoxExText(u"Title", u"Choose", u"F1: help", 0, button_set::kOwn, five, 3, keys, 2, &selection,
                                 &pressed),
            EFI_SUCCESS);
  EXPECT_EQ(pressed.ScanCode, scan_code::kF1);
  EXPECT_EQ(selection, 2) << "the highlighted button when the key came";
  const int buttons = ShownRow("Yes");
  EXPECT_NE(buttons, -1) << "own buttons are drawn";
  EXPECT_EQ(ShownRow("Ok"), buttons);
  EXPECT_EQ(ShownRow("Cancel"), -1) << "only the three given";

  // Esc ends any box by itself; when it is listed, the caller still hears which key it was.
  pressed = {};
  Type({Scan(scan_code::kEscape)});
  ASSERT_EQ(
      ShowMessageBoxExText(u"Title", u"Choose", nullptr, 0, button_set::kOwn, five, 3, keys, 2, &selection, &pressed),
      EFI_SUCCESS);
  // pressed was zeroed before this run, so the code can't be the F1 of the box before.
  EXPECT_EQ(pressed.ScanCode, scan_code::kEscape);
}

TEST_F(PostBoxesTest, AnInformationBoxGoesAfterItsTimeAndANewerOneIsNotTakenByTheOlderTimer) {
  EFI_EVENT first = nullptr;
  ASSERT_EQ(ShowInfoBoxText(u"Info", u"First box", 3, &first), EFI_SUCCESS);
  EXPECT_NE(Find("First box").second, -1);
  // The first box is due at 3 s. The second opens at 1 s and is due at 6 s. The check at 4 s falls
  // after the first timer and before the second; the one at 6 s meets the second.
  firmware_.Advance(1 * kSecond);
  EFI_EVENT second = nullptr;
  ASSERT_EQ(ShowInfoBoxText(u"Info", u"Second box", 5, &second), EFI_SUCCESS);
  EXPECT_EQ(Find("First box").second, -1) << "the newer box replaced it";
  firmware_.Advance(3 * kSecond);
  EXPECT_NE(gInfoBox, nullptr) << "the first box's timer left the second alone";
  EXPECT_NE(Find("Second box").second, -1);
  firmware_.Advance(2 * kSecond);
  EXPECT_EQ(gInfoBox, nullptr);
  EXPECT_EQ(Find("Second box").second, -1) << "what it covered is back";

  // A time of 0 sets no limit, and the event pointer may then be null.
  ASSERT_EQ(ShowInfoBoxText(u"Info", u"Stays", 0, nullptr), EFI_SUCCESS);
  firmware_.Advance(60 * kSecond);
  EXPECT_NE(Find("Stays").second, -1);
}

TEST_F(PostBoxesTest, AProgressBoxTakesNewTextsAndReportsAKeyPressedDuringAnUpdate) {
  void* box = nullptr;
  // The open call fills in box, updates pass it back, and the close call sets it to null.
  ASSERT_EQ(ShowProgressBoxText(progress_box::kOpen, u"Flash", u"Erasing", u"Do not turn off", 0, &box, nullptr),
            EFI_SUCCESS);
  ASSERT_NE(box, nullptr);
  EXPECT_NE(Find("Erasing").second, -1);
  EXPECT_NE(Find("0%").second, -1);
  EXPECT_NE(Find("Do not turn off").second, -1);

  KEY_ENTRY key = {};
  // An update doesn't wait for input; it hands back a key that is already there, so the key is
  // pushed before the call.
  firmware_.ConIn().PushKey(0, scan_code::kEscape);
  EXPECT_EQ(ShowProgressBoxText(progress_box::kUpdate, nullptr, u"Writing", nullptr, 40, &box, &key), EFI_SUCCESS);
  EXPECT_EQ(key.ScanCode, scan_code::kEscape);
  EXPECT_NE(Find("Writing").second, -1);
  EXPECT_NE(Find("40%").second, -1);

  EXPECT_EQ(ShowProgressBoxText(progress_box::kClose, nullptr, nullptr, nullptr, 0, &box, nullptr), EFI_SUCCESS);
  EXPECT_EQ(box, nullptr);
  // box is null after the close, and an update without an open box is refused.
  EXPECT_EQ(ShowProgressBoxText(progress_box::kUpdate, nullptr, nullptr, nullptr, 50, &box, &key), EFI_UNSUPPORTED);
}

TEST_F(PostBoxesTest, TheBootFlowMessageStandsUntilItIsClosed) {
  ASSERT_EQ(ShowBootFlowMessage(Str::ExitWithoutSavingQuestion), EFI_SUCCESS);
  EXPECT_NE(Find("Quit without saving?").second, -1);
  EXPECT_EQ(Find("Ok").second, -1) << "no buttons";
  // TearDown closes just the information box, so this message has to be taken down by the test.
  CloseBootFlowMessage();
}

}  // namespace
