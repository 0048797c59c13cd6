// The fan tuning page's look: a panel over the shaded screen, the fan tabs on the left, the
// chart on its ground picture in the middle and the profile and action buttons below it.
// Places are relative to the parent node.

#include "frontend/fanpage/fan_page_layout.h"

#include "frontend/fanpage/fan_curve_chart.h"
#include "frontend/fanpage/node_ids.h"
#include "frontend/layout/styles.h"
#include "picture_ids.h"

namespace layout {
namespace {

namespace n = fan_node;

constexpr INT32 kSideWidth = 144;
constexpr Style kProfileButton =
    kQuietButton + Size(80, 47) + Align(AlignH::Centre, AlignV::Bottom) + On(Attr::ActivateOnFocus);
constexpr Style kActionButton = kButton + Size(130, 35);
constexpr Style kPoint =
    kHolder + Size(21, 21) + Picture(Picture::FanPoint, Picture::FanPointFocused, Picture::FanPointHover);

constexpr NodeStyle kFanPage[] = {
    {n::Root, Box(0, 0, Grid::ScreenWidth, Grid::ScreenHeight) + One(Attr::Clip, 1) + Navigation(Nav::PassUp)},
    {n::Shade, kHolder + Box(0, 0, Grid::ScreenWidth, Grid::ScreenHeight) + Background(Colour::Ground)},
    {n::Panel, kHolder + Box(0, 94, Grid::ScreenWidth, 610) + Background(Colour::Panel)},
    {n::ChartGround, kHolder + Box(304, 233, 546, 289) + Picture(Picture::FanChart)},
    {n::ChartGroundGreyed, kHolder + Box(304, 233, 546, 289) + Picture(Picture::FanChartGreyed)},
    {n::Title, kTitleText + kHolder + Box(130, 100, 400, 24) + Align(AlignH::Left)},
    {n::Description,
     kSecondaryText + kHolder + Box(130, 128, 761, 64) + Align(AlignH::Left, AlignV::Top) + On(Attr::TextWrap)},
    // The side column is wide enough for "Optimize All" in every language with room to spare:
    // the button sets its icon and text from its left edge, and the longest text is German.
    {n::SidePanel, kHolder + Box(117, 239, kSideWidth, 332)},
    {n::OptimizeAll, kButton + Size(kSideWidth, 30) + Icon(Picture::Optimize, Picture::OptimizeFocused, 18)},
    {n::SideSeparator, kHolder + Box(0, 38, kSideWidth, 1) + Background(Colour::Line)},
    {n::Divider, kHolder + Box(269, 230, 1, 390) + Background(Colour::Line)},
    {n::Tabs, kHolder + Box(0, 45, kSideWidth, 287) + ListLayout(0, 4) + On(Attr::HighlightEnabled)},
    {n::Tab, kQuietButton + Size(kSideWidth, 32)},
    {n::TypeRow, kHolder + Box(331, 197, 496, 37)},
    // "PWM" and "DC" written over the halves of the pictures.
    {n::TypeSwitch, kBodyText + TextColours(kInteractiveText) + Align(AlignH::Centre, AlignV::Middle) + Selectable() +
                        Box(303, 4, 188, 29) +
                        TogglePictures(Picture::FanSwitchPwm, Picture::FanSwitchDc, Picture::FanSwitchPwmFocused,
                                       Picture::FanSwitchDcFocused) +
                        One(Attr::ToggleMode, 2)},
    {n::ChartHost, kHolder + Box(325, 244, 515, 266)},
    {n::Controls, kHolder + Box(285, 555, 739, 149) + Navigation(Nav::Wrap)},
    {n::Profiles, kHolder + Box(4, 4, 700, 85) + On(Attr::HighlightEnabled) + Navigation(Nav::DownLeaves)},
    {n::ProfileScale, kHolder + Box(39, 17, 341, 15) + Picture(Picture::FanProfileScale)},
    {n::Standard, kProfileButton + Pos(0, 11)},
    {n::Silent, kProfileButton + Pos(83, 11)},
    {n::Turbo, kProfileButton + Pos(168, 11)},
    {n::FullSpeed, kProfileButton + Pos(253, 11)},
    {n::Manual, kProfileButton + Pos(338, 11)},
    {n::FanOffBox, Selectable() + Box(476, 36, 18, 18) +
                       Picture(Picture::CheckOff, Picture::CheckOffFocused, Picture::CheckOn) +
                       One(Attr::ImageIndexHoverFocused, Picture::CheckOnFocused)},
    {n::FanOffLabel, kBodyText + kHolder + Box(504, 33, 120, 24) + Align(AlignH::Left) +
                         TextColours({Colour::Text, Colour::Text, Colour::Text, Colour::TextGreyed})},
    {n::Actions, kHolder + Box(4, 85, 711, 64) + Navigation(Nav::UpLeaves)},
    {n::Undo, kActionButton + Pos(14, 19)},
    {n::Apply, kAccentButton + Box(338, 19, 130, 35)},
    {n::Exit, kActionButton + Pos(476, 19)},
    {n::Chart, kHolder + Box(0, 0, 515, 266) + One(kAttrChartOriginX, 10) + One(kAttrChartOriginY, 10)},
    {n::FirstPoint + 0, kPoint},
    {n::FirstPoint + 1, kPoint},
    {n::FirstPoint + 2, kPoint},
    {n::FirstPoint + 3, kPoint},
    {n::FirstPoint + 4, kPoint},
};
constexpr auto kFanPageRows = Flatten<RowCount(kFanPage)>(kFanPage);

}  // namespace
}  // namespace layout

AttributeTable FanPageAttributes() { return layout::kFanPageRows; }
