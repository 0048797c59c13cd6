// The clocks of Advanced Mode and the dashboard show every weekday name of every language the
// driver carries beside the time, at 768 and at 600 lines: the real widget, given its node's
// attribute set as the page code copies it, with the driver's strings and its UI face.

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "engine/core/hii/hii_strings.h"
#include "engine/core/util/memory.h"
#include "frontend/dashboard/dashboard_layout.h"
#include "frontend/dashboard/node_ids.h"
#include "frontend/layout/look.h"
#include "frontend/layout/node_ids.h"
#include "frontend/layout/tables.h"
#include "frontend/model/attribute_sets.h"
#include "frontend/session/session.h"
#include "string_ids.h"
#include "tests/host/toolkit/widgets/base/widget_test.h"
#include "toolkit/text/text_label.h"
#include "toolkit/widgets/base/widget_host.h"
#include "toolkit/widgets/display/clock.h"

namespace {

struct ClockPlace {
  const char* where;
  AttributeTable (*table)();
  UINT32 node;
};
const ClockPlace kClocks[] = {
    {"Advanced Mode", AdvancedModeAttributes, advanced_node::Clock},
    {"dashboard", EasyModeAttributes, easy_node::Clock},
};

const ATTRIBUTE_SET_ENTRY* SetOf(AttributeTable table, UINT32 node) {
  for (const ATTRIBUTE_SET_ENTRY& row : table) {
    if (row.nodeId == 0) break;
    if (row.nodeId == node) return &row;
  }
  return nullptr;
}

// A node's place in its parent, from the table: x, y, width, height.
struct Box {
  INT32 x, y, width, height;
};
Box BoxOf(AttributeTable table, UINT32 node) {
  Box box = {};
  for (const ATTRIBUTE_SET_ENTRY& row : table) {
    if (row.nodeId != node || row.attributeId == 0) continue;
    INT32 value;
    std::memcpy(&value, row.value, sizeof(value));
    if (row.attributeId == static_cast<UINT32>(Attr::X)) box.x = value;
    if (row.attributeId == static_cast<UINT32>(Attr::Y)) box.y = value;
    if (row.attributeId == static_cast<UINT32>(Attr::Width)) box.width = value;
    if (row.attributeId == static_cast<UINT32>(Attr::Height)) box.height = value;
  }
  return box;
}

// What a label's text covers across the widget: its first and last pixel column.
struct Span {
  INT32 left, right;
};

class ClockFitTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    fontBytes_ = ReadFileBytes(SETUP_UI_FONT);
    ASSERT_FALSE(fontBytes_.empty()) << SETUP_UI_FONT;
    font_ = gfx::Typeface::FromMemory(fontBytes_);
    ASSERT_NE(font_, nullptr);
    fonts_[0] = {Font::Ui, font_.get()};
    SetLabelFonts(fonts_);
    ASSERT_EQ(LocateHiiProtocols(), EFI_SUCCESS);
    packages_ = ReadFileBytes(SETUP_HII_PACKAGE);
    ASSERT_FALSE(packages_.empty()) << SETUP_HII_PACKAGE;
    auto* database = firmware_.HiiDatabase().Protocol();
    ASSERT_EQ(database->NewPackageList(database, reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER*>(packages_.data()),
                                       nullptr, &gEngineHiiHandle),
              EFI_SUCCESS);
  }
  void TearDown() override {
    SetScreenHeight(768);
    std::memset(gCurrentLanguage, 0, sizeof(gCurrentLanguage));
    gEngineHiiHandle = nullptr;
    gHiiDatabase = nullptr;
    gHiiString = nullptr;
    gHiiConfigRouting = nullptr;
    gHiiFont = nullptr;
    WidgetTest::TearDown();
  }

  static void SetScreenHeight(INT32 lines) {
    gScaleX = 1.0f;
    gScaleY = static_cast<float>(lines) / 768.0f;
    SetWidgetScale(gScaleX, gScaleY);
    SetLabelScaleY(gScaleY);
  }
  // 2024-01-07 was a Sunday.
  void ShowDay(UINT8 weekday) {
    EFI_TIME time = {};
    time.Year = 2024;
    time.Month = 1;
    time.Day = static_cast<UINT8>(7 + weekday);
    time.Hour = 20;
    time.Minute = 48;
    firmware_.Time().Set(time);
    CTimerService::Instance()->Tick();
  }
  CClock* Make(const ClockPlace& place) {
    auto* clock = Adopt(new CClock(MakeParent()->GetNode()));
    const ATTRIBUTE_SET_ENTRY* set = SetOf(place.table(), place.node);
    EXPECT_NE(set, nullptr) << place.where;
    const LAYOUT_ATTRIBUTE* attributes = nullptr;
    if (set != nullptr) EXPECT_EQ(CopyNodeAttributes(&attributes, set), EFI_SUCCESS);
    clock->ApplyAttributes(attributes);
    FreeNodeAttributes(&attributes);
    return clock;
  }
  // Where the label's text lands: the labels centre their one line on their node.
  static Span InkOf(CTextLabel* label) {
    CRenderNode* node = label->GetNode();
    const INT32 wide = label->LineWidth(label->Text());
    const INT32 left = node->GetX() + node->GetWidth() / 2 - wide / 2;
    return {left, left + wide};
  }

  std::vector<std::uint8_t> fontBytes_;
  std::unique_ptr<gfx::Typeface> font_;
  LABEL_FONT fonts_[1] = {};
  std::vector<std::uint8_t> packages_;
};

TEST_F(ClockFitTest, EveryWeekdayNameOfEveryLanguageStandsClearOfTheTime) {
  CHAR8* languages = GetSupportedLanguages(gEngineHiiHandle);
  ASSERT_NE(languages, nullptr);
  std::string list(reinterpret_cast<const char*>(languages));
  IgnoreStatus(FreePoolAndClear(&languages));
  std::set<std::u16string> mondays;
  for (const INT32 lines : {768, 600}) {
    SetScreenHeight(lines);
    for (const ClockPlace& place : kClocks) {
      CClock* clock = Make(place);
      const INT32 width = clock->GetNode()->GetWidth();
      for (size_t at = 0; at < list.size();) {
        const size_t end = std::min(list.find(';', at), list.size());
        const std::string language = list.substr(at, end - at);
        at = end + 1;
        std::strncpy(reinterpret_cast<char*>(gCurrentLanguage), language.c_str(), kLanguageCodeSize - 1);
        for (UINT8 day = 0; day < 7; ++day) {
          ShowDay(day);
          const std::string what = std::string(place.where) + ", " + language + ", day " + std::to_string(day) + ", " +
                                   std::to_string(lines) + " lines";
          if (day == 1) mondays.insert(reinterpret_cast<const char16_t*>(clock->WeekdayLabel()->Text()));
          const Span weekday = InkOf(clock->WeekdayLabel());
          const Span date = InkOf(clock->DateLabel());
          const Span time = InkOf(clock->TimeLabel());
          CRenderNode* weekdayNode = clock->WeekdayLabel()->GetNode();
          EXPECT_GE(weekday.left, weekdayNode->GetX()) << what << ": the name is wider than its place";
          EXPECT_LE(weekday.right, weekdayNode->GetX() + weekdayNode->GetWidth()) << what;
          // A few pixels apart, the small texts and the large digits read as two columns.
          EXPECT_LE(weekday.right + 4, time.left) << what << ": the name runs into the time";
          EXPECT_LE(date.right + 4, time.left) << what << ": the date runs into the time";
          EXPECT_GE(std::min(weekday.left, date.left), 0) << what;
          EXPECT_LE(time.right, width) << what;
        }
      }
    }
  }
  // The names are the translations: the two Chinese languages share theirs.
  EXPECT_EQ(mondays.size(), 8u) << list;
}

// In the dashboard the clock stands at the right end of the top bar, after the language tool.
TEST_F(ClockFitTest, TheDashboardClockKeepsClearOfTheLanguageTool) {
  const Box language = BoxOf(EasyModeAttributes(), easy_node::Language);
  const Box clock = BoxOf(EasyModeAttributes(), easy_node::Clock);
  EXPECT_LT(language.x + language.width, clock.x);
  EXPECT_LE(clock.x + clock.width, Grid::ScreenWidth - 16) << "ends where the panels end";
}

}  // namespace
