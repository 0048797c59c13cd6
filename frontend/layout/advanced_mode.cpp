// Advanced Mode's frame (docs/look.md has the sketch), its monitor panel, the FAQ notes and the
// language popup. Places are relative to the parent node.

#include "frontend/layout/node_ids.h"
#include "frontend/layout/styles.h"
#include "frontend/layout/tables.h"

namespace layout {
namespace {

namespace n = advanced_node;

// Tool buttons of the top bar and the footer: quiet until focused, an icon before the text,
// and they tell their handlers when the pointer enters and leaves (for the tooltips).
constexpr Style kTool = kQuietButton + Align(AlignH::Left, AlignV::Middle) + One(Attr::TextX, 40);
constexpr Style Tool(INT32 width, UINT16 icon, UINT16 focused) {
  return kTool + Size(width, Grid::Control) + One(Attr::TextWidth, width) + Icon(icon, focused, 24) +
         On(Attr::ReportHover);
}
constexpr INT32 kTabWidth = 88;
// Tabs stand on the strip's raised band: at rest they are the band, hovered a shade lighter;
// the tab of the page shown has its name in the accent.
constexpr Style kTab = kQuietButton +
                       Fills({Colour::PanelRaised, Colour::FocusFill, Colour::Line, Colour::PanelRaised}) +
                       Borders({Colour::PanelRaised, Colour::Accent, Colour::Line, Colour::PanelRaised}) +
                       One(Attr::ButtonTextColor, Colour::Accent);
constexpr Style kDividerVertical = kHolder + Size(1, Grid::Control) + Picture(Picture::DividerVertical);

// Readings stand two to a line, label over value; an odd last one takes the whole line.
constexpr INT32 kMonitorInner = 200;
constexpr INT32 kReadingWidth = 96;
constexpr Style kReadingLabel = kSecondaryText + kHolder;
constexpr Style kReadingValue = kFigures + kHolder + Align(AlignH::Left, AlignV::Middle);

constexpr NodeStyle kAdvancedMode[] = {
    {n::Root, kScreenPage + Navigation(Nav::WrapAtRoot)},
    {n::Container, kHolder + Box(0, 0, 1, 1)},
    {n::Background, ScreenPicture(Picture::AdvancedBackground)},
    {n::TopShade, kHolder + Box(0, 63, Grid::ScreenWidth, 1) + Picture(Picture::DividerHorizontal)},
    {n::Brand, kHolder + Box(24, 736, 4, 16) + Picture(Picture::TitleMark)},
    {n::MonitorMark, kDividerVertical + Pos(464, 724)},
    // The UI face: the line's word "Version" is translated, and the monospaced face has only Latin.
    {n::VersionLine, kSecondaryText + kHolder + Box(40, 724, 416, Grid::Control)},
    {n::PageFrame, Box(16, 72, 752, 640) + One(Attr::Clip, 1)},
    {n::Tabs, Box(8, 4, 736, Grid::Control) + ListLayout(0, 4) + On(Attr::ActivateOnMove) + On(Attr::HighlightEnabled)},
    {n::FormArea, Box(0, 56, 752, 464) + One(Attr::Clip, 1)},
    {n::HelpDivider, kHolder + Box(16, 528, 720, 1) + Picture(Picture::DividerHorizontal)},
    {n::Help, kSecondaryText + kHolder + Box(16, 536, 720, 96) + Align(AlignH::Left, AlignV::Top) + On(Attr::TextWrap)},
    // Eight tabs share the strip: body text, so that the longest name of the board's tabs fits.
    {n::Tab, kTab + Size(kTabWidth, Grid::Control) + One(Attr::TextWidth, kTabWidth)},
    {n::TopLeft, kHolder + Box(0, 0, Grid::ScreenWidth, Grid::TopBar)},
    {n::ClockFrame, kHolder + Box(32, 8, 336, 48)},
    // The clock lays out its own date, time and weekday in fixed widths; the figures face is too
    // wide for them, the UI face fits.
    {n::Clock, kBodyText + Text(Type::Clock) + Box(8, 0, 328, 48) + Align(AlignH::Left, AlignV::Middle) +
                   TextColours({Colour::Accent, Colour::Text, Colour::Text, Colour::TextGreyed})},
    {n::ClockMark, kHolder + Box(24, 22, 4, 20) + Picture(Picture::TitleMark)},
    {n::TopDivider, kDividerVertical + Pos(376, 12)},
    {n::TopButtons, Box(384, 12, 624, Grid::Control) + ListLayout(0, 8)},
    {n::Language, Tool(136, Picture::Language, Picture::LanguageFocused)},
    {n::Favorites, Tool(160, Picture::Favorite, Picture::FavoriteFocused)},
    {n::Fan, Tool(184, Picture::Fan, Picture::FanFocused)},
    {n::HotKeys, Tool(120, Picture::HotKeys, Picture::HotKeysFocused)},
    // Pinned from the right, the panel keeps 10 pixels at its edge and 15 between neighbours:
    // its width is what the three buttons and two dividers take, so none wraps below the screen.
    {n::BottomButtons, Box(472, 724, 536, Grid::Control) + PanelMode(Pinning::RightToLeft) + PanelLayout(0, 0, 8, 0)},
    {n::LastModified, Tool(160, Picture::History, Picture::HistoryFocused)},
    {n::BottomDivider, kDividerVertical},
    {n::EasyMode, Tool(144, Picture::EasyMode, Picture::EasyModeFocused)},
    {n::Faq, Tool(160, Picture::Help, Picture::HelpFocused)},
    // Ten ticks: the panel refreshes one reading a second.
    {n::Monitor, kHolder + Box(776, 72, 232, 640) + PageTimer(10) + Navigation(Nav::PassUp)},
    {n::MonitorBody, kHolder + Box(0, 0, 232, 640) + PanelLayout(16, 16, 8, 8)},
    {n::MonitorTitleBlock, kHolder + Size(kMonitorInner, 32) + PanelLayout(0, 4, 8, 0)},
    {n::MonitorTitleIcon, kHolder + Size(24, 24) + Picture(Picture::Monitor)},
    {n::MonitorTitle, kTitleText + kHolder + Size(168, 24)},
    {n::SectionTitle, kBodyText + kHolder + Foreground(Colour::Accent) + Size(168, 24)},
    {n::Reading, kHolder + Size(kReadingWidth, 48) + PanelLayout(0, 0, 0, 2)},
    {n::ReadingLast, kHolder + Size(kMonitorInner, 48) + PanelLayout(0, 0, 0, 2)},
    {n::ReadingLabel, kReadingLabel + Size(kReadingWidth, 20)},
    {n::ReadingLabelLast, kReadingLabel + Size(kMonitorInner, 20)},
    {n::ReadingValue, kReadingValue + Size(kReadingWidth, 24)},
    {n::ReadingValueLast, kReadingValue + Size(kMonitorInner, 24)},
    {n::SectionDivider, kHolder + Size(kMonitorInner, Grid::Unit) + Picture(Picture::SectionDivider)},
};
constexpr auto kAdvancedModeRows = Flatten<RowCount(kAdvancedMode)>(kAdvancedMode);

// The FAQ note: a bordered panel over the page near its button, a help icon and one line.
constexpr Style kFaqFrame = kHolder + Box(0, 0, 336, 96) + Picture(Picture::FaqPanel);
constexpr Style kFaqBody = kHolder + Box(16, 16, 304, 64);
constexpr Style kFaqIcon = kHolder + Box(0, 20, 24, 24) + Picture(Picture::HelpFocused);
constexpr Style kFaqText = kBodyText + kHolder + Box(40, 0, 264, 64) + On(Attr::TextWrap);

constexpr NodeStyle kFaq[] = {
    {n::FaqRoot, kHolder + Box(672, 620, 336, 96)},
    {n::FaqFrame, kFaqFrame},
    {n::FaqBody, kFaqBody},
    {n::FaqIcon, kFaqIcon},
    {n::FaqText, kFaqText},
};
constexpr auto kFaqRows = Flatten<RowCount(kFaq)>(kFaq);

constexpr NodeStyle kEasyFaq[] = {
    {easy_faq_node::Root, kHolder + Box(672, 560, 336, 96)},
    {easy_faq_node::Frame, kFaqFrame},
    {easy_faq_node::Body, kFaqBody},
    {easy_faq_node::Icon, kFaqIcon},
    {easy_faq_node::Text, kFaqText},
};
constexpr auto kEasyFaqRows = Flatten<RowCount(kEasyFaq)>(kEasyFaq);

// The language list drops below its button (the page code places the root there) on a
// bordered panel that holds the nine languages' rows; a click outside it closes it.
constexpr NodeStyle kLanguagePopup[] = {
    {language_node::Root, kDialogPanel + Size(200, 224) + Navigation(Nav::Wrap)},
    {language_node::List,
     kBodyText + kOptionLists +
         Fills({Colour::PanelRaised, Colour::PanelRaised, Colour::PanelRaised, Colour::PanelRaised}) +
         Borders({Colour::PanelRaised, Colour::PanelRaised, Colour::PanelRaised, Colour::PanelRaised}) +
         Box(4, 4, 192, 216) + On(Attr::CancelOnOutsideClick)},
};
constexpr auto kLanguagePopupRows = Flatten<RowCount(kLanguagePopup)>(kLanguagePopup);

}  // namespace
}  // namespace layout

AttributeTable AdvancedModeAttributes() { return layout::kAdvancedModeRows; }
AttributeTable FaqPanelAttributes() { return layout::kFaqRows; }
AttributeTable EasyModeFaqPanelAttributes() { return layout::kEasyFaqRows; }
AttributeTable LanguagePopupAttributes() { return layout::kLanguagePopupRows; }
