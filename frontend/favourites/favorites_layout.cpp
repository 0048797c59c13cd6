// Three columns on the ground: the setup pages, the map of the chosen page with its paging
// buttons, and the favourites with the buttons that act on all of them and the help beneath.

#include "frontend/favourites/favorites_layout.h"

#include "frontend/layout/styles.h"

namespace {

using namespace layout;

constexpr INT32 kTop = 72;
constexpr INT32 kPagesX = 32;
constexpr INT32 kPagesWidth = 176;
constexpr INT32 kTreeX = 216;
constexpr INT32 kTreeWidth = 400;
constexpr INT32 kListX = 632;
constexpr INT32 kListWidth = 360;
constexpr INT32 kColumnHeight = 560;
constexpr INT32 kListHeight = 472;
constexpr INT32 kEntry = 36;

constexpr Style kColumn = Background(Colour::Panel) + NotSelectable();
constexpr Style kEntryButton = kQuietButton + Align(AlignH::Left, AlignV::Middle) + One(Attr::TextX, 12);

constexpr NodeStyle kFavorites[] = {
    {38912, kScreenPage + Navigation(Nav::Wrap)},
    {38916, kTitleText + kHolder + Box(kPagesX, 24, kPagesWidth + 8 + kTreeWidth, 40)},
    {38917, kTitleText + kHolder + Box(kListX, 24, kListWidth, 40)},
    {38918, kColumn + Box(kPagesX, kTop, kPagesWidth, kColumnHeight)},
    {38919, Box(0, 0, kPagesWidth, kColumnHeight) + ListLayout(8, 4)},
    {38920, kEntryButton + Size(kPagesWidth - 16, Grid::Control)},
    {38921, kColumn + Box(kTreeX, kTop, kTreeWidth, kColumnHeight - 48)},
    {38922, Box(0, 0, kTreeWidth, kColumnHeight - 48) + ListLayout(8, 2)},
    {38942, kEntryButton + Size(kTreeWidth - 16, kEntry)},
    {38943, kEntryButton + Size(kTreeWidth - 16, kEntry)},
    {38926, Box(kTreeX, kTop + kColumnHeight - Grid::Control, kTreeWidth, Grid::Control)},
    {38928, kButton + Box(0, 0, Grid::Control, Grid::Control) + Icon(Picture::PageUp, Picture::PageUpFocused, 24)},
    {38929, kButton + Box(48, 0, Grid::Control, Grid::Control) + Icon(Picture::PageDown, Picture::PageDownFocused, 24)},
    // The switch's face is its picture; the page gives it the other pair when it flips. Hovered
    // and focused, it keeps the focused picture it shows.
    {38930,
     kButton + Box(96, 0, Grid::Control, Grid::Control) +
         Style{GuidValue(Attr::ImageResGuid, SETUP_RESOURCE_FILE_GUID), Number(Attr::ImageIndex, Picture::ExpandAll),
               GuidValue(Attr::ImageResGuidFocused, SETUP_RESOURCE_FILE_GUID),
               Number(Attr::ImageIndexFocused, Picture::ExpandAllFocused),
               GuidValue(Attr::ImageResGuidHover, SETUP_RESOURCE_FILE_GUID),
               Number(Attr::ImageIndexHover, Picture::ExpandAll)}},
    {38931, kSecondaryText + kHolder + Box(144, 0, 200, Grid::Control)},
    {38923, kColumn + Box(kListX, kTop, kListWidth, kListHeight)},
    {38924, Box(0, 0, kListWidth, kListHeight) + ListLayout(8, 4)},
    {38925, kEntryButton + Size(kListWidth - 16, kEntry)},
    {38937, Box(kListX, kTop + kListHeight + 8, kListWidth, Grid::Control)},
    {38939, kButton + Box(0, 0, 112, Grid::Control)},
    {38940, kButton + Box(120, 0, 112, Grid::Control)},
    {38941, kButton + Box(240, 0, 120, Grid::Control)},
    {38938, kSecondaryText + kHolder + Box(kPagesX, kTop + kColumnHeight + 16, 960, 120) + On(Attr::TextWrap) +
                Align(AlignH::Left, AlignV::Top)},
};
constexpr auto kFavoritesRows = Flatten<RowCount(kFavorites)>(kFavorites);

}  // namespace

const ATTRIBUTE_SET_ENTRY* FavoritesPageAttributes() { return kFavoritesRows.data(); }
