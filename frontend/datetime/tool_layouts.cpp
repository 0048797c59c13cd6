// Both are panels centred over the page they interrupt: a title, what to do, and the one
// action they propose beside the way back.

#include "frontend/datetime/tool_layouts.h"

#include "frontend/layout/styles.h"

namespace {

using namespace layout;

constexpr INT32 kMargin = 24;
constexpr Style Centred(INT32 width, INT32 height) {
  return Box((Grid::ScreenWidth - width) / 2, (Grid::ScreenHeight - height) / 2, width, height) +
         Background(Colour::Panel) + Navigation(Nav::Wrap);
}
constexpr Style Shade(INT32 width, INT32 height) { return kHolder + Box(0, 0, width, height) + kDialogPanel; }

constexpr INT32 kDriveWidth = 480;
constexpr INT32 kDriveHeight = 360;
constexpr NodeStyle kDriveChoice[] = {
    {40960, Centred(kDriveWidth, kDriveHeight)},
    {40961, Shade(kDriveWidth, kDriveHeight)},
    {40963, Box(kMargin, 16, kDriveWidth - 2 * kMargin, 256) + PanelLayout(0, 0, 0, 8)},
    {40964, kTitleText + kHolder + Size(kDriveWidth - 2 * kMargin, 40)},
    {40966, kHolder + Size(kDriveWidth - 2 * kMargin, 8) + Foreground(Colour::Line)},
    {40967, kBodyText + kOptionLists + Size(kDriveWidth - 2 * kMargin, 192) + Selectable()},
    {40969, kButton + Box(kDriveWidth - kMargin - 128, kDriveHeight - kMargin - Grid::Control, 128, Grid::Control)},
};
constexpr auto kDriveChoiceRows = Flatten<RowCount(kDriveChoice)>(kDriveChoice);

// Month / day / year over hour : minute : second, each field under its name.
constexpr INT32 kDateWidth = 560;
constexpr INT32 kDateHeight = 400;
constexpr INT32 kFieldWidth = 96;
constexpr INT32 kColumn = kFieldWidth + 40;
constexpr Style kField = kBodyText + TextColours(kInteractiveText) + Fills(kControlFill) + Borders(kControlBorder) +
                         Align(AlignH::Centre, AlignV::Middle) + Selectable();
constexpr Style Name(INT32 column) { return kSecondaryText + kHolder + Box(column * kColumn, 0, kFieldWidth, 24); }
constexpr Style Field(INT32 column) { return kField + Box(column * kColumn, 28, kFieldWidth, Grid::Control); }
constexpr Style Separator(INT32 column) {
  return kBodyText + kHolder + Box(column * kColumn + kFieldWidth, 28, 40, Grid::Control) +
         Align(AlignH::Centre, AlignV::Middle);
}
constexpr Style Group(INT32 y) { return Box(kMargin + 40, y, 3 * kColumn, 72); }
constexpr NodeStyle kDateTime[] = {
    {40960, Centred(kDateWidth, kDateHeight)},
    {40961, Shade(kDateWidth, kDateHeight)},
    {40963, kTitleText + kHolder + Box(kMargin, 8, kDateWidth - 2 * kMargin, 40)},
    {40964, kSecondaryText + kHolder + Box(kMargin, 48, kDateWidth - 2 * kMargin, 48) + On(Attr::TextWrap)},
    {40965, Group(112)},
    {40969, Name(0)},
    {40972, Name(1)},
    {40966, Name(2)},
    {40970, Field(0)},
    {40971, Separator(0)},
    {40973, Field(1)},
    {40974, Separator(1)},
    {40967, Field(2)},
    {40975, Group(200)},
    {40976, Name(0)},
    {40979, Name(1)},
    {40982, Name(2)},
    {40977, Field(0)},
    {40978, Separator(0)},
    {40980, Field(1)},
    {40981, Separator(1)},
    {40983, Field(2)},
    {40984, Box(0, kDateHeight - kMargin - Grid::Control, kDateWidth, Grid::Control)},
    {40985, kAccentButton + Box(kDateWidth - kMargin - 2 * 128 - 8, 0, 128, Grid::Control)},
    {40986, kButton + Box(kDateWidth - kMargin - 128, 0, 128, Grid::Control)},
};
constexpr auto kDateTimeRows = Flatten<RowCount(kDateTime)>(kDateTime);

}  // namespace

const ATTRIBUTE_SET_ENTRY* DriveChoiceAttributes() { return kDriveChoiceRows.data(); }
const ATTRIBUTE_SET_ENTRY* DateTimeDialogAttributes() { return kDateTimeRows.data(); }
