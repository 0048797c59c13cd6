// Each box run again with its first, second, ... allocation failing: every run ends, with an
// answer or an error, and gives back everything it took (the fake pool checks at the end).

#include <string>
#include <vector>

#include "engine/core/text/popup_menu.h"
#include "engine/core/text/post_boxes.h"
#include "tests/host/engine/forms/textui/text_ui_fixture.h"

namespace {

class OutOfMemoryTest : public TextUiTest {
 protected:
  template <typename Run>
  void EachAllocationFailing(Run run) {
    for (UINTN n = 1; n <= 60; ++n) {
      firmware_.ConIn().Reset();
      Type({kEnter});
      firmware_.Pool().FailNth(n);
      run(n);
      firmware_.Pool().FailNth(0);
    }
  }
};

TEST_F(OutOfMemoryTest, AMessageBoxEitherAnswersOrSaysItWasNotShown) {
  EachAllocationFailing([](UINTN n) {
    const UINT8 answer = RunMessageBox(MessageBoxDescriptor(MessageBoxRow::ExitWithoutSaving), button_set::kYesNo);
    EXPECT_TRUE(answer == 0 || answer == kMessageBoxFailed) << "allocation " << n;
    EXPECT_EQ(gCurrentActionEvent, nullptr);
  });
}

TEST_F(OutOfMemoryTest, APopupMenuEndsAndReleasesEverything) {
  EachAllocationFailing([](UINTN n) {
    std::vector<POPUP_MENU_ITEM> items(5);
    for (UINTN i = 0; i < items.size(); ++i) items[i].StringId = static_cast<UINT16>(test_string::kFirstItem + i);
    UINT16 selection = 1;
    const EFI_STATUS status =
        ShowPopupMenuText(gEngineHiiHandle, test_string::kTitle, 0, items.data(), items.size(), &selection);
    EXPECT_TRUE(status == EFI_SUCCESS || status == EFI_OUT_OF_RESOURCES)
        << "allocation " << n << ": " << static_cast<UINTN>(status);
    EXPECT_EQ(gPopupMenuDepth, 0u);
  });
}

TEST_F(OutOfMemoryTest, ATextBoxEndsAndLeavesTheBufferWholeWhenItFails) {
  EachAllocationFailing([](UINTN n) {
    CHAR16 text[8] = u"42";
    TEXT_BOX_ITEM item = {test_string::kFirstItem, 6, static_cast<UINT8>(TextBoxInput::Digits), 0, {}, text};
    const EFI_STATUS status = ShowTextBoxText(gEngineHiiHandle, test_string::kTitle, &item, 1, nullptr);
    // A title that could not be read makes a box without a title, which is refused.
    EXPECT_TRUE(status == EFI_SUCCESS || status == EFI_OUT_OF_RESOURCES || status == EFI_UNSUPPORTED)
        << "allocation " << n << ": " << static_cast<UINTN>(status);
    EXPECT_EQ(std::u16string(text), u"42");
  });
}

TEST_F(OutOfMemoryTest, TheExtendedAndInformationBoxesEndAndReleaseEverything) {
  EachAllocationFailing([](UINTN n) {
    UINT8 selection = 7;
    const EFI_STATUS status = ShowMessageBoxExText(u"Title", u"Question", u"legend", 0, button_set::kYesNo, nullptr, 0,
                                                   nullptr, 0, &selection, nullptr);
    EXPECT_TRUE(status == EFI_SUCCESS || status == EFI_OUT_OF_RESOURCES) << "allocation " << n;
    EXPECT_TRUE(status != EFI_SUCCESS || selection == 0) << "allocation " << n;

    EFI_EVENT timer = nullptr;
    const EFI_STATUS info = ShowInfoBoxText(u"Info", u"Shown a while", 1, &timer);
    EXPECT_TRUE(info == EFI_SUCCESS || info == EFI_OUT_OF_RESOURCES) << "allocation " << n;
    EXPECT_EQ(gInfoBox != nullptr, info == EFI_SUCCESS) << "allocation " << n;
    CloseInfoBox();
  });
}

}  // namespace
