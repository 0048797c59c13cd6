#include "toolkit/widgets/display/clock.h"

#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "engine/core/hii/hii_strings.h"
#include "string_ids.h"
#include "tests/fake/string_package.h"
#include "tests/host/toolkit/widgets/base/widget_test.h"
#include "toolkit/widgets/buttons/button.h"

namespace {

class ClockTest : public WidgetTest {
 protected:
  CClock* Make() {
    auto* clock = Adopt(new CClock(MakeParent()->GetNode()));
    list_.AppendU32(Attr::Width, 180);
    list_.AppendU32(Attr::Height, 60);
    clock->ApplyAttributes(list_.First());
    return clock;
  }
  void SetTime(UINT16 year, UINT8 month, UINT8 day, UINT8 hour, UINT8 minute) {
    EFI_TIME time = {};
    time.Year = year;
    time.Month = month;
    time.Day = day;
    time.Hour = hour;
    time.Minute = minute;
    firmware_.Time().Set(time);
  }
  static std::u16string Text(CTextLabel* label) {
    return label != nullptr && label->Text() != nullptr
               ? std::u16string(reinterpret_cast<const char16_t*>(label->Text()))
               : u"<none>";
  }
  AttributeList list_;
};

TEST_F(ClockTest, ShowsTheDateTimeAndWeekdayAndFollowsTheClock) {
  SetTime(2024, 1, 1, 9, 5);
  CClock* clock = Make();
  EXPECT_EQ(Text(clock->DateLabel()), u"01/01/2024");
  EXPECT_EQ(Text(clock->TimeLabel()), u"09:05");
  EXPECT_EQ(Text(clock->WeekdayLabel()), u"Monday");
  EXPECT_EQ(clock->GetContentNode(), clock->DateLabel()->GetNode());

  // The timer service calls it every tick; it reads the clock again.
  SetTime(2024, 2, 29, 23, 59);
  CTimerService::Instance()->Tick();
  EXPECT_EQ(Text(clock->DateLabel()), u"02/29/2024");
  EXPECT_EQ(Text(clock->TimeLabel()), u"23:59");
  EXPECT_EQ(Text(clock->WeekdayLabel()), u"Thursday");

  const INT32 timer = clock->TimerId();
  ASSERT_NE(timer, -1);
  EXPECT_TRUE(CTimerService::Instance()->InUse(timer));
  root_->RemoveChild(clock->GetNode()->GetParent());
  EXPECT_FALSE(CTimerService::Instance()->InUse(timer)) << "a destroyed clock leaves no timer";
  CTimerService::Instance()->Tick();
}

// The weekday is the program's own string in the current language, and follows a change of
// language at the next tick.
TEST_F(ClockTest, TheWeekdayIsTheProgramsDayNameInTheCurrentLanguage) {
  ASSERT_EQ(LocateHiiProtocols(), EFI_SUCCESS);
  const auto package = [](const char* language, std::u16string monday, std::u16string tuesday) {
    StringPackage strings;
    strings.language = language;
    strings.strings = {{Str::Monday, monday}, {Str::Tuesday, tuesday}};
    return WriteStringPackage(strings);
  };
  constexpr EFI_GUID kOwnStrings = {0x3C1D5E7A, 0x4B2F, 0x4A61, {1, 2, 3, 4, 5, 6, 7, 8}};
  const auto list = WritePackageList(
      kOwnStrings, {package("en-US", u"Monday", u"Tuesday"), package("de-DE", u"Montag", u"Dienstag")});
  auto* database = firmware_.HiiDatabase().Protocol();
  ASSERT_EQ(database->NewPackageList(database, reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER*>(list.data()),
                                     nullptr, &gEngineHiiHandle),
            EFI_SUCCESS);
  strcpy(gCurrentLanguage, "de-DE");
  SetTime(2024, 1, 1, 9, 5);
  CClock* clock = Make();
  EXPECT_EQ(Text(clock->WeekdayLabel()), u"Montag");
  SetTime(2024, 1, 2, 9, 5);
  CTimerService::Instance()->Tick();
  EXPECT_EQ(Text(clock->WeekdayLabel()), u"Dienstag");
  strcpy(gCurrentLanguage, "en-US");
  CTimerService::Instance()->Tick();
  EXPECT_EQ(Text(clock->WeekdayLabel()), u"Tuesday");
  // A day the strings lack keeps its English name.
  SetTime(2024, 1, 3, 9, 5);
  CTimerService::Instance()->Tick();
  EXPECT_EQ(Text(clock->WeekdayLabel()), u"Wednesday");

  memset(gCurrentLanguage, 0, sizeof(gCurrentLanguage));
  gEngineHiiHandle = nullptr;
  gHiiDatabase = nullptr;
  gHiiString = nullptr;
  gHiiConfigRouting = nullptr;
  gHiiFont = nullptr;
}

TEST_F(ClockTest, ActivationNeedsAnItemAndASelectableNodeAndIgnoresTheButtonsHover) {
  CClock* clock = Make();
  clock->SetEventHandler(Record);
  EXPECT_TRUE(clock->OnKey(ActionSelect));
  EXPECT_TRUE(calls.empty()) << "no item data";
  clock->SetItemData(&item_);
  clock->SetSelectable(false);
  clock->OnClick(5, 5, 0, nullptr);
  EXPECT_TRUE(calls.empty()) << "not selectable";
  clock->SetSelectable(true);
  clock->OnClick(5, 5, 0, nullptr);
  EXPECT_TRUE(clock->OnKey(ActionSelect));
  EXPECT_EQ(calls.size(), 2u);

  CButton* button = clock->Button();
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->GetItemData(), clock);
  calls.clear();
  for (WidgetEventCode code :
       {WidgetEventCode::PointerEntered, WidgetEventCode::PointerLeft, WidgetEventCode::Activated}) {
    const WIDGET_EVENT event = WIDGET_EVENT::Of(code);
    button->eventHandler(button->GetItemData(), &event, nullptr);
  }
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].code, 9u);
  EXPECT_EQ(calls[0].item, &item_);
  EXPECT_EQ(calls[0].value, nullptr);

  clock->SetState(WIDGET_STATE::Hidden);
  EXPECT_FALSE(clock->GetNode()->IsVisible());
  EXPECT_EQ(button->GetState(), WIDGET_STATE::Hidden);
}

TEST_F(ClockTest, TheHoverColourWinsOverTheFocusedOne) {
  list_.AppendU32(Attr::FgColor, 0xFF111111);
  list_.AppendU32(Attr::FgColorFocused, 0xFF222222);
  list_.AppendU32(Attr::FgColorHover, 0xFF333333);
  CClock* clock = Make();
  clock->OnFocus();
  EXPECT_EQ(clock->TimeLabel()->GetNode()->GetForegroundColor(), 0xFF222222u);
  clock->OnPointerOver(1, 1, 0, nullptr);
  EXPECT_EQ(clock->DateLabel()->GetNode()->GetForegroundColor(), 0xFF333333u);
  clock->OnPointerLeave(1, 1, 0, nullptr);
  clock->OnBlur();
  EXPECT_EQ(clock->WeekdayLabel()->GetNode()->GetForegroundColor(), 0xFF111111u);
}

TEST_F(ClockTest, TheButtonPictureComesFromItsPairOfIds) {
  constexpr EFI_GUID kFile = {0xABCD, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
  // The fifth pair's ids (381, 386) show the third pair (379, 384).
  list_.AppendGuid(AttrAt(Attr::ExtraImageGuid, 2), kFile);
  list_.AppendU16(AttrAt(Attr::ExtraImageIndex, 2), kCursorHandImage);
  list_.AppendU16(AttrAt(Attr::ExtraImageIndex, 4), kCursorArrowImage);
  CClock* clock = Make();
  const gfx::Bitmap* picture = clock->Button()->GetNode()->GetImage();
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->Width(), 2);
}

}  // namespace
