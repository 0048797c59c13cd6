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
constexpr INT32 kValueWidth = 88;
// The bottom bar: the boot menu stands apart; the four actions end where the panels end, wide
// enough that the longest translations ("Enregistrer et quitter(F10)") keep room at their ends.
constexpr INT32 kBottomBarY = 720;
constexpr INT32 kPanelsEnd = 1008;
constexpr INT32 kActionWidth = 192;
constexpr INT32 kActionGap = 8;
constexpr INT32 kActionCount = 4;
constexpr Style Action(INT32 index) {
  const INT32 first = kPanelsEnd - kActionCount * kActionWidth - (kActionCount - 1) * kActionGap;
  return Box(first + index * (kActionWidth + kActionGap), kBottomBarY, kActionWidth, Grid::Control);
}
constexpr Style kBootEntry = kQuietButton + Size(624, Grid::Control) + Align(AlignH::Left, AlignV::Middle) +
                             One(Attr::TextX, 48) + One(Attr::TextWidth, 560) + Borders(kControlBorder);
constexpr Style BootDevice(UINT16 icon, UINT16 focused) { return kBootEntry + Icon(icon, focused, 24); }
// The drop-down of the memory profile, as Advanced Mode's: the arrow takes the field's end.
constexpr INT32 kDropButton = 24;
constexpr Style kProfileField =
    kBodyText + TextColours(kInteractiveText) + Fills(kControlFill) + Borders(kControlBorder) + One(Attr::TextX, 8) +
    One(Attr::MarginY, 6) + Selectable() + kOptionLists + One(Attr::DropdownButtonWidth, kDropButton) +
    One(Attr::DropdownButtonHeight, kDropButton) + On(Attr::DropdownMayOpenUp) + On(Attr::CancelOnOutsideClick);
constexpr Style kLiveMark = kHolder + Size(24, 24);
// The tuning panel, top down: its text (four lines in the longest language), the scale's
// captions, the pictures with the arrows on their middle, the mode's name, the frame's rule
// at 221 and the memory profile. The drop-down keeps the room below it to open downwards.
constexpr INT32 kScaleY = 126;
constexpr INT32 kScaleLine = 20;
constexpr INT32 kScaleEnd = 108;  // each end's caption takes the room beside the middle one
constexpr INT32 kScaleMiddle = 72;
constexpr INT32 kPicturesY = kScaleY + kScaleLine;
constexpr INT32 kPicture = 48;
constexpr INT32 kModeY = kPicturesY + kPicture;
constexpr INT32 kProfileY = 224;

// The two bottom panels: tuning on the left, boot priority on the right. Enlarged, the boot
// panel takes the tuning panel's place too and its list the width that comes with it.
constexpr EASY_BOOT_LAYOUT kBootNormal = {296, 352, 408, 656, 296, 624, 196};
constexpr EASY_BOOT_LAYOUT kBootEnlarged = {0, 16, 408, 992, 296, 960, 196};

constexpr NodeStyle kEasyMode[] = {
    // Ten ticks: one reading a second, the graph every fifth.
    {n::Root, kScreenPage + Navigation(Nav::Wrap) + PageTimer(10)},
    {n::Background, ScreenPicture(Picture::EasyBackground)},
    {n::TitleMark, kHolder + Box(24, 22, 4, 20) + Picture(Picture::TitleMark)},
    {n::BoardLine, kTitleText + kHolder + Box(40, 12, 560, 40)},
    // The readings are live while these move: before the language tool, apart from the title.
    {n::LiveTrace, kLiveMark + Pos(616, 20) + Picture(Picture::EasyLiveTrace)},
    {n::LivePulse, kLiveMark + Pos(648, 20) + Picture(Picture::EasyLivePulse)},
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
    {n::CpuTemperatureValue, kValue + Box(232, 208, kValueWidth, kLine)},
    {n::CpuTemperatureGraph, kHolder + Box(32, 236, 288, 48) + Background(Colour::PanelRaised)},
    {n::Readings, kHolder + Box(32, 296, 288, 88) + PanelLayout(0, 0, 0, 8)},
    {n::ReadingLabel, kLabel + Size(200, kLine)},
    {n::ReadingValue, kValue + Size(kValueWidth, kLine)},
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
    // Icon, name and speed across the row. The speed's box is the readings' (five figures and
    // the unit); the name has the rest, for the longest translation ("Вентилятор корпуса 1").
    {n::FanRow, kHolder + Size(288, 26) + PanelLayout(0, 1, 8, 0)},
    {n::FanIcon, kHolder + Size(24, 24) + Picture(Picture::EasyFanStopped)},
    {n::FanName, kLabel + Size(160, kLine)},
    {n::FanSpeed, kValue + Size(kValueWidth, kLine)},
    {n::FanChartTitle, kPanelTitle + Box(704, 216, 288, 28)},
    {n::FanChart, kHolder + Box(720, 256, 256, 128) + Picture(Picture::EasyFanChart)},
    {n::FanPageButton, kQuietButton + Box(832, 214, 160, 32) + On(Attr::ReportHover)},
    // Tuning and the memory profile share the bottom left panel.
    {n::Selector, kHolder + Box(16, kBootNormal.panelY, 320, kBootNormal.selectorHeight)},
    {n::SelectorTitle, kPanelTitle + Box(16, 8, 288, 28)},
    {n::SelectorText,
     kSecondaryText + kHolder + Box(16, 44, 288, 76) + Align(AlignH::Left, AlignV::Top) + On(Attr::TextWrap)},
    // The scale's captions stand over the arrows that step towards them, the middle one over
    // the pictures.
    {n::SelectorEnergySaving, kLabel + Box(16, kScaleY, kScaleEnd, kScaleLine) + Align(AlignH::Left, AlignV::Middle)},
    {n::SelectorQuiet,
     kLabel + Box(16 + kScaleEnd, kScaleY, kScaleMiddle, kScaleLine) + Align(AlignH::Centre, AlignV::Middle)},
    {n::SelectorPerformance, kLabel + Box(16 + kScaleEnd + kScaleMiddle, kScaleY, kScaleEnd, kScaleLine) +
                                 Align(AlignH::Right, AlignV::Middle)},
    {n::SelectorPrevious, kButton + Box(16, kPicturesY + 4, Grid::Control, Grid::Control) +
                              Icon(Picture::ChevronLeft, Picture::ChevronLeftFocused, 24, IconPlace::Above)},
    // The dial and the mode's mark: a click steps on.
    {n::SelectorDial, Box(96, kPicturesY, kPicture, kPicture) + Picture(Picture::EasyDialNormal)},
    {n::SelectorMark, Box(176, kPicturesY, kPicture, kPicture) + Picture(Picture::EasyMarkNormal)},
    {n::SelectorNext, kButton + Box(264, kPicturesY + 4, Grid::Control, Grid::Control) +
                          Icon(Picture::Chevron, Picture::ChevronFocused, 24, IconPlace::Above)},
    {n::SelectorMode, kTitleText + kHolder + Box(16, kModeY, 288, 24) + Align(AlignH::Centre, AlignV::Middle)},
    {n::ProfileTitle, kLabel + Box(16, kProfileY, 120, kLine)},
    // The profile's name is translated text ("Disabled"), which only the UI face carries.
    {n::ProfileText, kLineText + Box(136, kProfileY, 168, kLine) + Align(AlignH::Right, AlignV::Middle)},
    {n::ProfileSelector, kProfileField + Box(16, kProfileY + kLine, 288, 32)},
    // Boot priority.
    {n::BootPanel,
     kHolder + Box(kBootNormal.panelX, kBootNormal.panelY, kBootNormal.panelWidth, kBootNormal.panelHeight)},
    {n::BootTitle, kPanelTitle + Box(16, 8, 232, 28)},
    {n::BootHint, kSecondaryText + kHolder + Box(16, 252, 624, 36) + Align(AlignH::Left, AlignV::Middle)},
    // The panel's own rule: the frame's line would not follow the panel when it grows.
    {n::BootRule, kHolder + Box(16, 39, kBootNormal.listWidth, 1) + Picture(Picture::DividerHorizontal)},
    {n::BootSwitchAll, kQuietButton + Box(472, 4, 168, 32) + One(Attr::TextWidth, 152)},
    {n::BootList, Box(16, 48, kBootNormal.listWidth, kBootNormal.listHeight) + ListLayout(0, 8) +
                      One(Attr::Orientation, 0) + One(Attr::Clip, 1)},
    {n::BootHardDisk, BootDevice(Picture::HardDisk, Picture::HardDiskFocused)},
    {n::BootUsb, BootDevice(Picture::UsbDevice, Picture::UsbDeviceFocused)},
    {n::BootOptical, BootDevice(Picture::OpticalDisc, Picture::OpticalDiscFocused)},
    {n::BootFloppy, BootDevice(Picture::Floppy, Picture::FloppyFocused)},
    // The bottom bar.
    // The FAQ note stands above the last button, which shows it while the pointer is on it.
    {n::BootMenu, kButton + Box(16, kBottomBarY, 176, Grid::Control)},
    {n::Defaults, kButton + Action(0)},
    {n::SaveExit, kAccentButton + Action(1)},
    {n::AdvancedMode, kButton + Action(2)},
    {n::Faq, kButton + Action(3) + On(Attr::ReportHover)},
};
constexpr auto kEasyModeRows = Flatten<RowCount(kEasyMode)>(kEasyMode);

}  // namespace
}  // namespace layout

AttributeTable EasyModeAttributes() { return layout::kEasyModeRows; }
EASY_BOOT_LAYOUT EasyBootLayout(bool enlarged) { return enlarged ? layout::kBootEnlarged : layout::kBootNormal; }
