// Every fixed label of the pages and dialogs holds its text in every language the driver
// carries, at 768 and at 600 lines, in a face that has all its characters: measured with the
// front end's own fonts, in the face the label chooses for the text, in the box its attribute
// set gives.

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frontend/dashboard/dashboard_layout.h"
#include "frontend/dashboard/node_ids.h"
#include "frontend/fanpage/fan_page_layout.h"
#include "frontend/fanpage/node_ids.h"
#include "frontend/layout/look.h"
#include "frontend/layout/node_ids.h"
#include "frontend/layout/tables.h"
#include "string_ids.h"
#include "tests/fake/string_package.h"
#include "toolkit/gfx/font.h"
#include "toolkit/text/text_label.h"
#include "toolkit/text/text_layout.h"
#include "toolkit/widgets/base/attributes.h"

namespace {

using Strings = std::map<EFI_STRING_ID, std::u16string>;

// language -> strings, from the driver's package list as the build wrote it.
std::map<std::string, Strings> ReadPackageList(const std::vector<std::uint8_t>& list) {
  // Walks the packages one after another. A missing or damaged list gives an empty or shorter map
  // instead of an error, which the caller notices by counting the languages.
  std::map<std::string, Strings> languages;
  constexpr size_t kListHeader = 20;  // GUID, length
  size_t at = kListHeader;
  while (at + 4 <= list.size()) {
    // A package header is four bytes, lowest first: 24 bits of length, which include the header,
    // then 8 bits of type. Bytes 10 00 00 04 therefore mean a package of 16 bytes and type 4.
    const UINT32 header = list[at] | list[at + 1] << 8 | list[at + 2] << 16 | static_cast<UINT32>(list[at + 3]) << 24;
    const UINT32 length = header & 0xFFFFFF;
    const UINT8 type = static_cast<UINT8>(header >> 24);
    // A length below 4 would not get past the header and could loop forever, and one beyond the
    // list would read outside it. Type 0xDF is the end package.
    if (length < 4 || at + length > list.size() || type == 0xDF) break;
    // Type 0x04 is a string package, one for a language. Packages of other types, and string
    // packages that do not parse, are stepped over; a second package for the same language would
    // replace the first.
    if (type == 0x04) {
      const auto package = ParseStringPackage(std::span<const UINT8>(list.data() + at, length));
      if (package) languages[package->language] = package->strings;
    }
    at += length;
  }
  return languages;
}

// Puts the value together from its bytes, lowest first, so it does not depend on alignment. The
// last byte is widened before the shift, because 0x80 or more shifted by 24 does not fit a signed
// int.
UINT32 Word(const ATTRIBUTE_SET_ENTRY& row) {
  return row.value[0] | row.value[1] << 8 | row.value[2] << 16 | static_cast<UINT32>(row.value[3]) << 24;
}

// Collects one node's attributes as words, keyed by attribute. Node 0 ends the whole table, while
// attribute 0 ends only the set of its node. A node that is not in the table gives an empty map,
// and the test then fails on its zero width.
std::map<UINT32, UINT32> SetOf(AttributeTable table, UINT32 node) {
  std::map<UINT32, UINT32> set;
  for (const ATTRIBUTE_SET_ENTRY& row : table) {
    if (row.nodeId == 0) break;
    if (row.nodeId != node) continue;
    if (row.attributeId == 0) break;
    set[row.attributeId] = Word(row);
  }
  return set;
}

// The fallback applies only when the attribute is absent; one that is present with the value 0
// gives 0.
UINT32 Value(const std::map<UINT32, UINT32>& set, Attr id, UINT32 otherwise) {
  const auto found = set.find(static_cast<UINT32>(id));
  return found != set.end() ? found->second : otherwise;
}

// The font a node names; none names the first, the UI face.
EFI_GUID FaceOf(AttributeTable table, UINT32 node) {
  // Reads the rows itself instead of using SetOf, which keeps four bytes of each value while a
  // GUID has sixteen.
  EFI_GUID face = Font::Ui;
  for (const ATTRIBUTE_SET_ENTRY& row : table) {
    if (row.nodeId == 0) break;
    if (row.nodeId != node) continue;
    if (row.attributeId == 0) break;
    if (row.attributeId == static_cast<UINT32>(Attr::FontGuid)) std::memcpy(&face, row.value, sizeof(face));
  }
  return face;
}

// Decides both the wrap mode and the check: a One label is held to the box's width and its type
// size to the height, a Wrapped one to the height its lines take together.
enum class Lines { One, Wrapped };

// A label: where its look is, which node, which text, and whether it may wrap. A button's label
// is one line; a text block wraps inside its height.
struct Label {
  const char* where;
  // A function and not the table itself, so the attribute rows are fetched when a test runs.
  AttributeTable (*table)();
  UINT32 node;
  EFI_STRING_ID text;
  Lines lines;
};

namespace a = advanced_node;
namespace e = easy_node;
// One node may stand in several rows, because one attribute set serves several texts, such as the
// titles of the message dialog; each text has to fit the same box. A label without a row here is
// not measured, so a new fixed label needs its own.
const Label kLabels[] = {
    {"Advanced Mode", AdvancedModeAttributes, a::Language, Str::LanguageButton, Lines::One},
    {"Advanced Mode", AdvancedModeAttributes, a::Favorites, Str::FavoritesButton, Lines::One},
    {"Advanced Mode", AdvancedModeAttributes, a::Fan, Str::FanButton, Lines::One},
    {"Advanced Mode", AdvancedModeAttributes, a::HotKeys, Str::HotKeysButton, Lines::One},
    {"Advanced Mode", AdvancedModeAttributes, a::LastModified, Str::LastModifiedButton, Lines::One},
    {"Advanced Mode", AdvancedModeAttributes, a::EasyMode, Str::EasyModeButton, Lines::One},
    {"Advanced Mode", AdvancedModeAttributes, a::Faq, Str::FaqButton, Lines::One},
    {"Advanced Mode", AdvancedModeAttributes, a::MonitorTitle, Str::MonitorTitle, Lines::One},
    {"Advanced Mode", AdvancedModeAttributes, a::SectionTitle, Str::MonitorCpu, Lines::One},
    {"Advanced Mode", AdvancedModeAttributes, a::SectionTitle, Str::MonitorMemory, Lines::One},
    {"Advanced Mode", AdvancedModeAttributes, a::SectionTitle, Str::MonitorVoltages, Lines::One},
    {"Advanced Mode", AdvancedModeAttributes, a::ReadingLabel, Str::MonitorCpuFrequency, Lines::One},
    {"Advanced Mode", AdvancedModeAttributes, a::ReadingLabel, Str::MonitorCpuTemperature, Lines::One},
    {"Advanced Mode", AdvancedModeAttributes, a::ReadingLabel, Str::MonitorApuFrequency, Lines::One},
    {"Advanced Mode", AdvancedModeAttributes, a::ReadingLabel, Str::MonitorRatio, Lines::One},
    {"Advanced Mode", AdvancedModeAttributes, a::ReadingLabelLast, Str::MonitorCoreVoltage, Lines::One},
    {"Advanced Mode", AdvancedModeAttributes, a::ReadingLabel, Str::MonitorMemoryFrequency, Lines::One},
    {"Advanced Mode", AdvancedModeAttributes, a::ReadingLabel, Str::MonitorMemoryVoltage, Lines::One},
    {"Advanced Mode", AdvancedModeAttributes, a::ReadingLabelLast, Str::MonitorMemoryCapacity, Lines::One},
    {"Advanced Mode", AdvancedModeAttributes, a::ReadingLabel, Str::MonitorVoltage12, Lines::One},
    {"Advanced Mode", AdvancedModeAttributes, a::ReadingLabel, Str::MonitorVoltage5, Lines::One},
    {"Advanced Mode", AdvancedModeAttributes, a::ReadingLabelLast, Str::MonitorVoltage33, Lines::One},
    // A reading the board cannot give shows its translated "N/A" in the value's box.
    {"Advanced Mode", AdvancedModeAttributes, a::ReadingValue, Str::MonitorCpuFrequencyValue, Lines::One},
    {"Advanced Mode", AdvancedModeAttributes, a::ReadingValue, Str::MonitorCpuTemperatureValue, Lines::One},
    {"Advanced Mode", AdvancedModeAttributes, a::ReadingValue, Str::MonitorApuFrequencyValue, Lines::One},
    {"Advanced Mode", AdvancedModeAttributes, a::ReadingValue, Str::MonitorRatioValue, Lines::One},
    {"Advanced Mode", AdvancedModeAttributes, a::ReadingValueLast, Str::MonitorCoreVoltageValue, Lines::One},
    {"Advanced Mode", AdvancedModeAttributes, a::ReadingValue, Str::MonitorMemoryFrequencyValue, Lines::One},
    {"Advanced Mode", AdvancedModeAttributes, a::ReadingValue, Str::MonitorMemoryVoltageValue, Lines::One},
    {"Advanced Mode", AdvancedModeAttributes, a::ReadingValueLast, Str::MonitorMemoryCapacityValue, Lines::One},
    {"Advanced Mode", AdvancedModeAttributes, a::ReadingValue, Str::MonitorVoltage12Value, Lines::One},
    {"Advanced Mode", AdvancedModeAttributes, a::ReadingValue, Str::MonitorVoltage5Value, Lines::One},
    {"Advanced Mode", AdvancedModeAttributes, a::ReadingValueLast, Str::MonitorVoltage33Value, Lines::One},
    {"FAQ", FaqPanelAttributes, a::FaqText, Str::FaqText, Lines::Wrapped},
    {"easy-mode FAQ", EasyModeFaqPanelAttributes, easy_faq_node::Text, Str::FaqText, Lines::Wrapped},
    {"boot menu", BootMenuPopupAttributes, boot_menu_node::Title, Str::BootMenuTitle, Lines::One},
    {"boot menu", BootMenuPopupAttributes, boot_menu_node::Cancel, Str::ButtonCancel, Lines::One},
    {"message", MessageDialogAttributes, message_node::Title, Str::LoadPreviousValuesTitle, Lines::One},
    {"message", MessageDialogAttributes, message_node::Title, Str::LoadOptimizedDefaultsTitle, Lines::One},
    {"message", MessageDialogAttributes, message_node::Title, Str::SaveAndExitTitle, Lines::One},
    {"message", MessageDialogAttributes, message_node::Title, Str::ExitWithoutSavingTitle, Lines::One},
    {"message", MessageDialogAttributes, message_node::Title, Str::GeneralHelpTitle, Lines::One},
    {"message", MessageDialogAttributes, message_node::FirstButton, Str::ButtonYes, Lines::One},
    {"message", MessageDialogAttributes, message_node::SecondButton, Str::ButtonNo, Lines::One},
    {"message", MessageDialogAttributes, message_node::FirstButton, Str::ButtonOk, Lines::One},
    {"popup list", PopupListDialogAttributes, popup_list_node::Title, Str::SelectFileSystem, Lines::One},
    {"popup list", PopupListDialogAttributes, popup_list_node::Ok, Str::ButtonOk, Lines::One},
    {"popup list", PopupListDialogAttributes, popup_list_node::Cancel, Str::ButtonCancel, Lines::One},
    {"edit box", EditBoxDialogAttributes, edit_box_node::Title, Str::EditBoxTitle, Lines::One},
    {"edit box", EditBoxDialogAttributes, edit_box_node::Prompt, Str::EditBoxPrompt, Lines::Wrapped},
    {"edit box", EditBoxDialogAttributes, edit_box_node::Ok, Str::ButtonOk, Lines::One},
    {"edit box", EditBoxDialogAttributes, edit_box_node::Cancel, Str::ButtonCancel, Lines::One},
    {"password", PasswordDialogAttributes, password_node::Title, Str::EnterPassword, Lines::One},
    {"password", PasswordDialogAttributes, password_node::CurrentGroup + 1, Str::EnterCurrentPassword, Lines::One},
    {"password", PasswordDialogAttributes, password_node::CurrentGroup + 4, Str::CreateNewPassword, Lines::One},
    {"password", PasswordDialogAttributes, password_node::CurrentGroup + 7, Str::ConfirmNewPassword, Lines::One},
    {"password", PasswordDialogAttributes, password_node::Ok, Str::ButtonOk, Lines::One},
    {"password", PasswordDialogAttributes, password_node::Cancel, Str::ButtonCancel, Lines::One},
    {"review", ReviewDialogAttributes, review_node::Title, Str::SaveAndResetTitle, Lines::One},
    {"review", ReviewDialogAttributes, review_node::Question, Str::SaveAndResetQuestion, Lines::Wrapped},
    {"review", ReviewDialogAttributes, review_node::Ok, Str::ButtonOk, Lines::One},
    {"review", ReviewDialogAttributes, review_node::Cancel, Str::ButtonCancel, Lines::One},
    {"last modified", LastModifiedDialogAttributes, last_modified_node::Title, Str::LastModifiedTitle, Lines::One},
    {"last modified", LastModifiedDialogAttributes, last_modified_node::Text, Str::LastModifiedText, Lines::Wrapped},
    {"last modified", LastModifiedDialogAttributes, last_modified_node::Cancel, Str::ButtonCancel, Lines::One},
    {"dashboard", EasyModeAttributes, e::InfoTitle, Str::EasyInformation, Lines::One},
    {"dashboard", EasyModeAttributes, e::CpuTemperatureLabel, Str::EasyCpuTemperature, Lines::One},
    {"dashboard", EasyModeAttributes, e::CpuTemperatureValue, Str::EasyCpuTemperatureValue, Lines::One},
    {"dashboard", EasyModeAttributes, e::ReadingLabel, Str::EasyCoreVoltage, Lines::One},
    {"dashboard", EasyModeAttributes, e::ReadingValue, Str::EasyCoreVoltageValue, Lines::One},
    {"dashboard", EasyModeAttributes, e::ReadingLabel, Str::EasyBoardTemperature, Lines::One},
    {"dashboard", EasyModeAttributes, e::ReadingValue, Str::EasyBoardTemperatureValue, Lines::One},
    {"dashboard", EasyModeAttributes, e::DramTitle, Str::EasyDramStatus, Lines::One},
    {"dashboard", EasyModeAttributes, e::SataTitle, Str::EasySataInformation, Lines::One},
    {"dashboard", EasyModeAttributes, e::FanTitle, Str::EasyFanProfile, Lines::One},
    {"dashboard", EasyModeAttributes, e::FanName, Str::EasyCpuFan, Lines::One},
    {"dashboard", EasyModeAttributes, e::FanName, Str::EasyChassisFan1, Lines::One},
    {"dashboard", EasyModeAttributes, e::FanName, Str::EasyChassisFan2, Lines::One},
    {"dashboard", EasyModeAttributes, e::FanSpeed, Str::EasyCpuFanValue, Lines::One},
    {"dashboard", EasyModeAttributes, e::FanSpeed, Str::EasyChassisFan1Value, Lines::One},
    {"dashboard", EasyModeAttributes, e::FanSpeed, Str::EasyChassisFan2Value, Lines::One},
    {"dashboard", EasyModeAttributes, e::FanChartTitle, Str::EasyCpuFanChart, Lines::One},
    {"dashboard", EasyModeAttributes, e::FanPageButton, Str::EasyAerixControl, Lines::One},
    {"dashboard", EasyModeAttributes, e::SelectorTitle, Str::EasyTuningTitle, Lines::One},
    {"dashboard", EasyModeAttributes, e::SelectorText, Str::EasyTuningText, Lines::Wrapped},
    {"dashboard", EasyModeAttributes, e::SelectorEnergySaving, Str::EasyEnergySaving, Lines::One},
    {"dashboard", EasyModeAttributes, e::SelectorQuiet, Str::EasyQuiet, Lines::One},
    {"dashboard", EasyModeAttributes, e::SelectorPerformance, Str::EasyPerformance, Lines::One},
    {"dashboard", EasyModeAttributes, e::SelectorMode, Str::EasyModeNormal, Lines::One},
    {"dashboard", EasyModeAttributes, e::ProfileTitle, Str::EasyMemoryProfile, Lines::One},
    {"dashboard", EasyModeAttributes, e::ProfileText, Str::EasyProfileText, Lines::One},
    {"dashboard", EasyModeAttributes, e::BootTitle, Str::EasyBootPriority, Lines::One},
    {"dashboard", EasyModeAttributes, e::BootHint, Str::EasyBootPriorityHint, Lines::Wrapped},
    {"dashboard", EasyModeAttributes, e::BootMenu, Str::EasyBootMenu, Lines::One},
    {"dashboard", EasyModeAttributes, e::Defaults, Str::EasyDefault, Lines::One},
    {"dashboard", EasyModeAttributes, e::SaveExit, Str::EasySaveExit, Lines::One},
    {"dashboard", EasyModeAttributes, e::AdvancedMode, Str::EasyAdvancedMode, Lines::One},
    {"dashboard", EasyModeAttributes, e::Faq, Str::FaqButton, Lines::One},
    {"fan page", FanPageAttributes, fan_node::Standard, Str::FanProfileStandard, Lines::One},
    {"fan page", FanPageAttributes, fan_node::Silent, Str::FanProfileSilent, Lines::One},
    {"fan page", FanPageAttributes, fan_node::Turbo, Str::FanProfileTurbo, Lines::One},
    {"fan page", FanPageAttributes, fan_node::FullSpeed, Str::FanProfileFullSpeed, Lines::One},
    {"fan page", FanPageAttributes, fan_node::Manual, Str::FanProfileManual, Lines::One},
    {"fan page", FanPageAttributes, fan_node::OptimizeAll, Str::FanOptimizeAll, Lines::One},
    {"fan page", FanPageAttributes, fan_node::Undo, Str::FanUndo, Lines::One},
    {"fan page", FanPageAttributes, fan_node::Apply, Str::FanApply, Lines::One},
};

// The box a label lays its text out in, at a screen height: widths stay (the screen is always
// 1024 wide), heights and type sizes follow the height.
struct TextBox {
  // Width is in pixels of the 1024-wide screen at both heights; height and size are already
  // scaled.
  INT32 width;
  INT32 height;
  int size;
};

// Works out the box from the attribute table alone, without building a widget. For example, a
// width of 160 with a text x of 30 and a margin of 4 leaves 160 - 30 - 8 = 122 pixels for the
// text.
TextBox BoxAt(const Label& label, INT32 screenHeight) {
  const auto set = SetOf(label.table(), label.node);
  // Integer division rounds down, so at 600 lines a height of 32 becomes 25 and a type size of 18
  // becomes 14. The product is taken in 64 bits so that it cannot overflow before the division.
  const auto scale = [screenHeight](UINT32 v) {
    return static_cast<INT32>(static_cast<INT64>(v) * screenHeight / 768);
  };
  // A button's text starts at its text x (after its icon) and ends at its text width.
  const INT32 width = static_cast<INT32>(Value(set, Attr::TextWidth, Value(set, Attr::Width, 0))) -
                      static_cast<INT32>(Value(set, Attr::TextX, 0)) -
                      2 * static_cast<INT32>(Value(set, Attr::MarginX, 0));
  // The type size falls back to 18 when the node names none. A missing height stays 0, which the
  // test reports as a node without height.
  return {width, scale(Value(set, Attr::Height, 0)), scale(Value(set, Attr::FontSize, 18))};
}

// A file that cannot be opened gives an empty vector and no error, so callers have to check what
// they get.
std::vector<std::uint8_t> ReadFileBytes(const char* path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

class LabelFitTest : public ::testing::Test {
 protected:
  // The ASSERT lines stop the setup at the first missing font, and Google Test then skips the test
  // body, so the tests can use typeface_ without checking it again.
  void SetUp() override {
    uiFont_ = ReadFileBytes(SETUP_UI_FONT);
    ASSERT_FALSE(uiFont_.empty()) << SETUP_UI_FONT;
    typeface_ = gfx::Typeface::FromMemory(uiFont_);
    ASSERT_NE(typeface_, nullptr);
    figuresFont_ = ReadFileBytes(SETUP_FIGURES_FONT);
    figures_ = gfx::Typeface::FromMemory(figuresFont_);
    ASSERT_NE(figures_, nullptr) << SETUP_FIGURES_FONT;
    // In the driver's order: the UI face first.
    fonts_[0] = {Font::Ui, typeface_.get()};
    fonts_[1] = {Font::Figures, figures_.get()};
    // Has to come before any LabelTypeface call, since the label code picks its faces from this
    // table.
    SetLabelFonts(fonts_);
    languages_ = ReadPackageList(ReadFileBytes(SETUP_HII_PACKAGE));
  }
  // The typefaces die with the fixture, so the label code must not keep this table for the tests
  // that follow.
  void TearDown() override { SetLabelFonts({}); }

  // Members are destroyed in reverse order, so the typefaces further down go before the font bytes
  // they were made from. Keep the bytes declared first.
  std::vector<std::uint8_t> uiFont_;
  std::vector<std::uint8_t> figuresFont_;
  std::unique_ptr<gfx::Typeface> typeface_;
  std::unique_ptr<gfx::Typeface> figures_;
  LABEL_FONT fonts_[2] = {};
  std::map<std::string, Strings> languages_;
};

// Lays out each label's text for each language and both heights just as a label would, then
// compares the result with the box. Broken preconditions use ASSERT and end the test; texts that
// do not fit use EXPECT, so one run lists them all.
TEST_F(LabelFitTest, EveryFixedLabelHoldsItsTextInEveryLanguageAtBothHeights) {
  // Without this count an unreadable package would leave no languages to loop over, and the test
  // would pass without measuring anything.
  ASSERT_EQ(languages_.size(), 9u) << "the driver's nine languages";
  for (const INT32 screenHeight : {768, 600}) {
    for (const Label& label : kLabels) {
      // The box depends on the label and the height, not on the language, so it is worked out once
      // for all nine texts.
      const TextBox box = BoxAt(label, screenHeight);
      const EFI_GUID face = FaceOf(label.table(), label.node);
      ASSERT_GT(box.width, 0) << label.where << ", node " << label.node << " has no width";
      ASSERT_GT(box.height, 0) << label.where << ", node " << label.node << " has no height";
      for (const auto& [language, strings] : languages_) {
        const auto text = strings.find(label.text);
        // The iterator is dereferenced from here on, so a string that a language lacks has to end
        // the test.
        ASSERT_NE(text, strings.end()) << language << " lacks string " << label.text;
        TEXT_PAINT paint;
        // The face is chosen from the text as well as from the node's font, so two languages may
        // be measured in different faces for the same label.
        paint.typeface = LabelTypeface(&face, text->second.c_str(), text->second.size());
        paint.size = box.size;
        CTextLayout layout;
        layout.lineSpacing = 4;
        layout.wrapMode = label.lines == Lines::One ? wrap_mode::kOneLineWords : wrap_mode::kWords;
        layout.SetText(text->second.c_str(), text->second.size(), &paint);
        // The width is the label's own, because it decides where lines break. The height is
        // practically unlimited, so that the layout gives the text's full height, which is
        // compared with the real box below.
        layout.box = {0, 0, static_cast<float>(box.width), 1e6f};
        const std::string what = std::string(label.where) + ", node " + std::to_string(label.node) + ", string " +
                                 std::to_string(label.text) + ", " + language + ", " + std::to_string(screenHeight) +
                                 " lines";
        // The next check dereferences the typeface, so a null one has to stop the test here.
        ASSERT_NE(paint.typeface, nullptr) << what;
        EXPECT_TRUE(FaceCovers(*paint.typeface, text->second.data(), text->second.data() + text->second.size()))
            << what << ": set in a face without all its characters";
        const CHAR16* begin = layout.DisplayText();
        // Measures the whole display text as a single run, without line breaks. Only the One
        // branch compares this width; wrapped text is judged by its height.
        const INT32 wide = layout.MeasureText(begin, begin + layout.DisplayLength(), paint);
        if (label.lines == Lines::One) {
          EXPECT_LE(wide, box.width) << what << ": one line of " << wide << " pixels";
          // For a single line the type size stands for its height, without any line spacing: type
          // of 14 needs a box at least 14 high.
          EXPECT_LE(paint.size, box.height) << what;
        } else {
          // Wrapped lines keep their words whole: the widest word must fit, and so must the lines.
          layout.wrapMode = wrap_mode::kWords;
          // A translation that is too long shows up as extra lines and so as extra height. One
          // line spacing is taken off first, so that it does not count against the box.
          EXPECT_LE(layout.GetHeight() - layout.lineSpacing, static_cast<float>(box.height))
              << what << ": " << layout.CountLines() << " lines";
        }
      }
    }
  }
}

// The board's tab titles, from its translation files ("English" = "translation" lines), with
// the English as the ninth language.
std::map<std::string, std::map<std::string, std::string>> BoardTabTitles(const std::vector<std::string>& english) {
  // Outer key is the language, inner key the English title. English has no file of its own to rely
  // on here, so each title is entered as its own translation.
  std::map<std::string, std::map<std::string, std::string>> languages;
  for (const std::string& title : english) languages["en-US"][title] = title;
  // Matches only lines that begin with a quoted key, as in "Boot" = "...", so other lines in the
  // file are passed over. Neither part can contain a quote itself.
  const std::regex line(R"re(^"([^"]+)" = "([^"]*)")re");
  for (const auto& entry : std::filesystem::directory_iterator(BOARD_FORM_STRINGS)) {
    if (entry.path().extension() != ".strings") continue;
    // The file's name without its extension is the language key.
    auto& titles = languages[entry.path().stem().string()];
    // Filled with English first, so a title the file does not translate is still present and gets
    // measured in English.
    for (const std::string& title : english) titles[title] = title;
    std::ifstream file(entry.path());
    for (std::string text; std::getline(file, text);) {
      std::smatch match;
      // The count check keeps out the many possible strings that are not tab titles; without it
      // the assignment would add them to the map, and they would be measured as tabs.
      if (std::regex_search(text, match, line) && titles.count(match[1]) != 0) titles[match[1]] = match[2];
    }
  }
  return languages;
}

// Decodes UTF-8 into one UTF-16 unit a character, which covers code points up to U+FFFF, in
// sequences of one to three bytes.
std::u16string Utf16(const std::string& utf8) {
  std::u16string out;
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    // The lead byte tells how many bytes follow. For E4 B8 AD that is two: the lead gives 4, and
    // adding six bits from each of the others gives 0x138 and then 0x4E2D.
    const int extra = c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    char32_t point = extra == 2 ? c & 0x0F : extra == 1 ? c & 0x1F : c;
    // The bound on i + k keeps a sequence cut off at the end of the text from reading past it.
    for (int k = 1; k <= extra && i + k < utf8.size(); ++k) point = point << 6 | (utf8[i + k] & 0x3F);
    out.push_back(static_cast<char16_t>(point));
    i += 1 + extra;
  }
  return out;
}

// The reference board's eight tabs share the strip at one width: each title of each language
// stands on one line inside its tab, clear of the focus border's pixel on either side.
TEST_F(LabelFitTest, EveryTabTitleOfTheBoardFitsItsTab) {
  // These must match the keys in the translation files letter for letter. A title spelt
  // differently would find no translation and be measured in English for each language.
  const std::vector<std::string> english = {"My Favorites", "Main", "Tuning", "Advanced",
                                            "Monitor",      "Boot", "Tool",   "Exit"};
  const auto languages = BoardTabTitles(english);
  // English and eight translation files; a missing file would otherwise go unnoticed.
  ASSERT_EQ(languages.size(), 9u);
  // Serves only to get the box from BoxAt, which does not look at the text, so the string
  // identifier can be 0.
  const Label tab = {"Advanced Mode", AdvancedModeAttributes, advanced_node::Tab, 0, Lines::One};
  for (const INT32 screenHeight : {768, 600}) {
    const TextBox box = BoxAt(tab, screenHeight);
    for (const auto& [language, titles] : languages) {
      for (const auto& [title, text] : titles) {
        const std::u16string wide = Utf16(text);
        TEXT_PAINT paint;
        // Tab titles are measured in the UI face directly, not in one chosen for the text as in
        // the label test.
        paint.typeface = typeface_.get();
        paint.size = box.size;
        CTextLayout layout;
        // The layout is used only to measure, so it needs no text, box or wrap mode of its own.
        const INT32 width = layout.MeasureText(wide.data(), wide.data() + wide.size(), paint);
        // The 2 is one pixel for each side, so a tab 100 wide takes a title of at most 98. The
        // width is the same at both heights and only the type size changes.
        EXPECT_LE(width + 2, box.width) << language << " \"" << text << "\", " << screenHeight;
      }
    }
  }
}

}  // namespace
