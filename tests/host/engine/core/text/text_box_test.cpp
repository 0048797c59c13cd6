// The POST services' text box: fields filtered by their kind, the mask, acceptance that copies
// every field back, and cancelling that leaves the caller's buffers alone.

#include <string.h>

#include <string>
#include <vector>

#include "engine/core/text/post_boxes.h"
#include "tests/host/engine/forms/textui/text_ui_fixture.h"

namespace {

// Each test describes its fields with Item, scripts the keys and runs the box to its end. The
// typed text reaches the caller's buffers when the box is accepted and not before, so the tests
// compare the buffers as well as the returned status.
class TextBoxTest : public TextUiTest {
 protected:
  // The buffer supplies the field's first text and receives the accepted one, so it has to outlive
  // the box and hold `maximum` characters and the terminator.
  TEXT_BOX_ITEM Item(EFI_STRING_ID label, UINT8 maximum, TextBoxInput kind, bool masked, CHAR16* buffer) {
    TEXT_BOX_ITEM item = {};
    item.LabelStringId = label;
    item.MaximumLength = maximum;
    item.InputKind = static_cast<UINT8>(kind);
    item.Masked = masked ? 1 : 0;
    item.Text = buffer;
    return item;
  }
  // Both buffers are set anew for each test, because the fixture object is built anew. The digits
  // field starts with text, so typed characters are added after "12".
  CHAR16 first_[16] = u"12";
  CHAR16 second_[16] = {};
};

TEST_F(TextBoxTest, EnterOnTheLastFieldAcceptsAndCopiesEveryFieldBack) {
  TEXT_BOX_ITEM items[] = {Item(test_string::kFirstItem, 6, TextBoxInput::Digits, false, first_),
                           Item(test_string::kPrompt, 4, TextBoxInput::LettersAndDigits, true, second_)};
  // Letters are refused in the digits field; the masked field stops at its maximum of 4.
  Type({Char(u'3'), Char(u'x'), kEnter, Char(u'a'), Char(u'B'), Char(u'c'), Char(u'1'), Char(u'9'), kEnter});
  // The digits field turns "12" into "123" and refuses x. The first Enter moves on to the second
  // field, which takes a, B, c and 1 and has no room for 9. Enter there, on the last field,
  // accepts the box.
  ASSERT_EQ(ShowTextBoxText(gEngineHiiHandle, test_string::kTitle, items, 2, nullptr), EFI_SUCCESS);
  EXPECT_EQ(std::u16string(first_), u"123");
  EXPECT_EQ(std::u16string(second_), u"aBc1");
}

TEST_F(TextBoxTest, TheMaskedFieldShowsStarsOnly) {
  TEXT_BOX_ITEM items[] = {Item(test_string::kPrompt, 4, TextBoxInput::LettersAndDigits, true, second_)};
  // Two characters typed into a field of four show as two stars and two blanks between the
  // brackets.
  Type({Char(u'a'), Char(u'b'), kEscape});
  ASSERT_EQ(ShowTextBoxText(gEngineHiiHandle, test_string::kTitle, items, 1, nullptr), EFI_ABORTED);
  // The field's last look before Esc.
  EXPECT_NE(ShownRow("[**  ]"), -1);
  EXPECT_EQ(ShownRow("ab"), -1);
}

TEST_F(TextBoxTest, EscCancelsAndLeavesTheBuffersAsTheyWere) {
  TEXT_BOX_ITEM items[] = {Item(test_string::kFirstItem, 6, TextBoxInput::Digits, false, first_)};
  Type({Char(u'5'), Char(u'6'), kEscape});
  EXPECT_EQ(ShowTextBoxText(gEngineHiiHandle, test_string::kTitle, items, 1, nullptr), EFI_ABORTED);
  // The field held "1256" when Esc came, but that text was the box's own copy.
  EXPECT_EQ(std::u16string(first_), u"12");
}

TEST_F(TextBoxTest, TheCallerDecidesForFieldsThatAskIt) {
  struct Vowels {
    // The callback receives the field's index and the typed character, and its answer decides
    // whether the character is taken. Here a and e pass in field 0.
    static BOOLEAN EFIAPI Accept(UINT64 field, UINT64 character, const CHAR16*) {
      return field == 0 && (character == u'a' || character == u'e') ? TRUE : FALSE;
    }
  };
  TEXT_BOX_ITEM items[] = {Item(test_string::kFirstItem, 6, TextBoxInput::AskCaller, false, second_)};
  Type({Char(u'a'), Char(u'b'), Char(u'e'), kEnter});
  ASSERT_EQ(ShowTextBoxText(gEngineHiiHandle, test_string::kTitle, items, 1, Vowels::Accept), EFI_SUCCESS);
  EXPECT_EQ(std::u16string(second_), u"ae");
}

// The cursor as the box showed it each time the caller was asked about a character.
std::vector<bool> gCursorShown;
// The box calls this while the field is being edited, so it sees the cursor as it stands between
// two keys.
BOOLEAN EFIAPI NoteCursorAndAccept(UINT64, UINT64, const CHAR16*) {
  gCursorShown.push_back(gST->ConOut->Mode->CursorVisible != FALSE);
  return TRUE;
}

TEST_F(TextBoxTest, TheCursorStaysVisibleAfterAFullField) {
  gCursorShown.clear();
  // With a maximum of 2 the caller is asked three times, the last time for c when the field is
  // already full. Its TRUE does not override the limit, and the text stays "ab".
  TEXT_BOX_ITEM items[] = {Item(test_string::kFirstItem, 2, TextBoxInput::AskCaller, false, second_)};
  Type({Char(u'a'), Char(u'b'), Char(u'c'), kEnter});
  ASSERT_EQ(ShowTextBoxText(gEngineHiiHandle, test_string::kTitle, items, 1, NoteCursorAndAccept), EFI_SUCCESS);
  EXPECT_EQ(gCursorShown, (std::vector<bool>{true, true, true})) << "empty, half full, full";
  EXPECT_EQ(std::u16string(second_), u"ab");
}

TEST_F(TextBoxTest, RefusedBoxesDrawNothing) {
  const std::string before = Screen();
  TEXT_BOX_ITEM wide[] = {Item(test_string::kLongLine, 60, TextBoxInput::Digits, false, first_)};
  // The field's maximum is 60 characters, more than first_ can hold, so it gets a buffer of its
  // own size class.
  CHAR16 big[80] = {};
  wide[0].Text = big;
  EXPECT_EQ(ShowTextBoxText(gEngineHiiHandle, test_string::kTitle, wide, 1, nullptr), EFI_UNSUPPORTED);
  TEXT_BOX_ITEM empty[] = {Item(test_string::kFirstItem, 0, TextBoxInput::Digits, false, first_)};
  EXPECT_EQ(ShowTextBoxText(gEngineHiiHandle, test_string::kTitle, empty, 1, nullptr), EFI_INVALID_PARAMETER);
  // The same zero-length field is passed again, yet the answer is EFI_UNSUPPORTED: the missing
  // handle is noticed before the field is checked.
  EXPECT_EQ(ShowTextBoxText(nullptr, test_string::kTitle, empty, 1, nullptr), EFI_UNSUPPORTED);
  EXPECT_EQ(Screen(), before);
}

TEST_F(TextBoxTest, APasswordTypedIntoTheBoxIsWipedFromEveryBufferThatIsFreed) {
  const std::u16string secret = u"Zq7";
  std::vector<UINT8> bytes(secret.size() * 2);
  memcpy(bytes.data(), secret.data(), bytes.size());
  // The watch must stand before the box opens. It looks for the six UTF-16 bytes of the password
  // in each pool buffer at the moment it is freed. second_ lives in the fixture and not in the
  // pool, so the accepted copy doesn't count.
  firmware_.Pool().WatchFreedFor(bytes);
  TEXT_BOX_ITEM items[] = {Item(test_string::kPrompt, 4, TextBoxInput::LettersAndDigits, true, second_)};
  Type({Char(u'Z'), Char(u'q'), Char(u'7'), kEnter});
  ASSERT_EQ(ShowTextBoxText(gEngineHiiHandle, test_string::kTitle, items, 1, nullptr), EFI_SUCCESS);
  EXPECT_EQ(std::u16string(second_), secret);
  EXPECT_EQ(firmware_.Pool().FreedWithWatched(), 0u);
}

}  // namespace
