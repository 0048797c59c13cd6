// The dashboard's look: five panels on the ground (their frame is one picture), readings as
// label and figure pairs, the fans with their turning icons, and a bottom bar of actions.
// Places are relative to the parent node.

#include "frontend/dashboard/dashboard_layout.h"

#include "frontend/dashboard/node_ids.h"
#include "frontend/layout/styles.h"
#include "picture_ids.h"

namespace layout {
namespace {

namespace n = easy_node;

constexpr INT32 kLine = 24;
constexpr Style kPanelTitle = kTitleText + kHolder + Foreground(Colour::Accent);
constexpr Style kLineText = kBodyText + kHolder;
constexpr Style kLabel = kSecondaryText + kHolder;
constexpr Style kValue = kFigures + kHolder;
constexpr Style kBottomButton = kButton + Size(176, Grid::Control);
constexpr Style kBootEntry = kQuietButton + Size(624, Grid::Control) + Align(AlignH::Left, AlignV::Middle) +
                             One(Attr::TextX, 48) + One(Attr::TextWidth, 560) + Borders(kControlBorder);
constexpr Style BootDevice(UINT16 icon, UINT16 focused) { return kBootEntry + Icon(icon, focused, 24); }

constexpr NodeStyle kEasyMode[] = {
    // Ten ticks: one reading a second, the graph every fifth.
    {n::Root, kScreenPage + Navigation(Nav::Wrap) + PageTimer(10)},
    {n::Background, ScreenPicture(Picture::EasyBackground)},
    {n::TitleMark, kHolder + Box(24, 22, 4, 20) + Picture(Picture::TitleMark)},
    {n::BoardLine, kTitleText + kHolder + Box(40, 12, 600, 40)},
    // The language tool as Advanced Mode shows it, before the clock.
    {n::Language, kQuietButton + Align(AlignH::Left, AlignV::Middle) + One(Attr::TextX, 40) +
                      Box(688, 12, 136, Grid::Control) + One(Attr::TextWidth, 136) +
                      Icon(Picture::Language, Picture::LanguageFocused, 24) + On(Attr::ReportHover)},
    // The clock as Advanced Mode shows it, ending where the panels end: room for the longest
    // day name of any language before the time.
    {n::Clock, kBodyText + Text(Type::Clock) + Box(832, 8, 176, 48) + Align(AlignH::Right, AlignV::Middle) +
                   TextColours({Colour::Accent, Colour::Text, Colour::Text, Colour::TextGreyed})},
    // Information.
    {n::InfoTitle, kPanelTitle + Box(32, 88, 288, 28)},
    {n::ProcessorLine, kLineText + Box(32, 128, 288, kLine)},
    {n::SpeedLine, kLineText + Box(32, 152, 288, kLine)},
    {n::MemoryLine, kLineText + Box(32, 176, 288, kLine)},
    {n::CpuTemperatureLabel, kLabel + Box(32, 208, 200, kLine)},
    {n::CpuTemperatureValue, kValue + Box(232, 208, 88, kLine)},
    {n::CpuTemperatureGraph, kHolder + Box(32, 236, 288, 48) + Background(Colour::PanelRaised)},
    {n::Readings, kHolder + Box(32, 296, 288, 88) + PanelLayout(0, 0, 0, 8)},
    {n::ReadingLabel, kLabel + Size(200, kLine)},
    {n::ReadingValue, kValue + Size(88, kLine)},
    // DRAM and SATA.
    {n::DramTitle, kPanelTitle + Box(368, 88, 288, 28)},
    {n::DramSlots, kHolder + Box(360, 126, 304, 88) + ListLayout(0, 2)},
    {n::DramSlot, kLineText + Size(304, 20)},
    {n::SataTitle, kPanelTitle + Box(368, 216, 288, 28)},
    {n::SataList, kHolder + Box(360, 254, 304, 134) + ListLayout(0, 1)},
    {n::SataLine, kLineText + Size(304, 18)},
    // Fans.
    {n::FanTitle, kPanelTitle + Box(704, 88, 288, 28)},
    {n::FanRows, kHolder + Box(704, 124, 288, 92) + ListLayout(0, 4)},
    {n::FanRow, kHolder + Size(288, 26) + PanelLayout(0, 1, 8, 0)},
    {n::FanIcon, kHolder + Size(24, 24) + Picture(Picture::EasyFanStopped)},
    {n::FanName, kLabel + Size(120, kLine)},
    {n::FanSpeed, kValue + Size(128, kLine)},
    {n::FanChartTitle, kPanelTitle + Box(704, 216, 288, 28)},
    {n::FanChart, kHolder + Box(720, 256, 256, 128) + Picture(Picture::EasyFanChart)},
    {n::FanPageButton, kQuietButton + Box(832, 214, 160, 32) + On(Attr::ReportHover)},
    // Tuning and the memory profile.
    {n::Selector, kHolder + Box(16, 408, 320, 224)},
    {n::SelectorTitle, kPanelTitle + Box(16, 8, 288, 28)},
    {n::SelectorText,
     kSecondaryText + kHolder + Box(16, 48, 288, 72) + Align(AlignH::Left, AlignV::Top) + On(Attr::TextWrap)},
    {n::SelectorPrevious, kButton + Box(16, 144, Grid::Control, Grid::Control) +
                              Icon(Picture::ChevronLeft, Picture::ChevronLeftFocused, 24, IconPlace::Above)},
    {n::SelectorMode, kTitleText + kHolder + Box(64, 144, 192, Grid::Control) + Align(AlignH::Centre, AlignV::Middle)},
    {n::SelectorNext, kButton + Box(264, 144, Grid::Control, Grid::Control) +
                          Icon(Picture::Chevron, Picture::ChevronFocused, 24, IconPlace::Above)},
    {n::ProfileTitle, kLabel + Box(32, 648, 120, kLine)},
    {n::ProfileText, kValue + Box(152, 648, 168, kLine)},
    // Boot priority.
    {n::BootPanel, kHolder + Box(352, 408, 656, 296)},
    {n::BootTitle, kPanelTitle + Box(16, 8, 300, 28)},
    {n::BootHint, kSecondaryText + kHolder + Box(320, 8, 320, 28) + Align(AlignH::Right, AlignV::Middle)},
    {n::BootList, Box(16, 48, 624, 240) + ListLayout(0, 8) + One(Attr::Orientation, 0) + One(Attr::Clip, 1)},
    {n::BootHardDisk, BootDevice(Picture::HardDisk, Picture::HardDiskFocused)},
    {n::BootUsb, BootDevice(Picture::UsbDevice, Picture::UsbDeviceFocused)},
    {n::BootOptical, BootDevice(Picture::OpticalDisc, Picture::OpticalDiscFocused)},
    {n::BootFloppy, BootDevice(Picture::Floppy, Picture::FloppyFocused)},
    // The bottom bar.
    // The FAQ note stands above the last button, which shows it while the pointer is on it.
    {n::BootMenu, kBottomButton + Pos(16, 720)},
    {n::Defaults, kBottomButton + Pos(280, 720)},
    {n::SaveExit, kAccentButton + Size(176, Grid::Control) + Pos(464, 720)},
    {n::AdvancedMode, kBottomButton + Pos(648, 720)},
    {n::Faq, kBottomButton + Pos(832, 720) + On(Attr::ReportHover)},
};
constexpr auto kEasyModeRows = Flatten<RowCount(kEasyMode)>(kEasyMode);

}  // namespace
}  // namespace layout

AttributeTable EasyModeAttributes() { return layout::kEasyModeRows; }
