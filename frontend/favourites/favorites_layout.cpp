// Three columns on the ground: the setup pages, the map of the chosen page with its paging
// buttons, and the favourites with the buttons that act on all of them and the help beneath.

#include "frontend/favourites/favorites_layout.h"

#include "frontend/favourites/node_ids.h"
#include "frontend/layout/styles.h"

namespace {

using namespace layout;
namespace n = fav_node;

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
    {n::Root, kScreenPage + Navigation(Nav::Wrap)},
    {n::TreeTitle, kTitleText + kHolder + Box(kPagesX, 24, kPagesWidth + 8 + kTreeWidth, 40)},
    {n::ListTitle, kTitleText + kHolder + Box(kListX, 24, kListWidth, 40)},
    {n::PageFrame, kColumn + Box(kPagesX, kTop, kPagesWidth, kColumnHeight)},
    {n::PageList, Box(0, 0, kPagesWidth, kColumnHeight) + ListLayout(8, 4)},
    {n::PageButton, kEntryButton + Size(kPagesWidth - 16, Grid::Control)},
    {n::TreeArea, kColumn + Box(kTreeX, kTop, kTreeWidth, kColumnHeight - 48)},
    {n::TreePage, Box(0, 0, kTreeWidth, kColumnHeight - 48) + ListLayout(8, 2)},
    {n::BranchEntry, kEntryButton + Size(kTreeWidth - 16, kEntry)},
    {n::TreeEntry, kEntryButton + Size(kTreeWidth - 16, kEntry)},
    {n::TreeButtons, Box(kTreeX, kTop + kColumnHeight - Grid::Control, kTreeWidth, Grid::Control)},
    {n::TreeUp, kButton + Box(0, 0, Grid::Control, Grid::Control) + Icon(Picture::PageUp, Picture::PageUpFocused, 24)},
    {n::TreeDown,
     kButton + Box(48, 0, Grid::Control, Grid::Control) + Icon(Picture::PageDown, Picture::PageDownFocused, 24)},
    // The switch's face is its picture; the page gives it the other pair when it flips. Hovered
    // and focused, it keeps the focused picture it shows.
    {n::Toggle,
     kButton + Box(96, 0, Grid::Control, Grid::Control) +
         Style{GuidValue(Attr::ImageResGuid, SETUP_RESOURCE_FILE_GUID), Number(Attr::ImageIndex, Picture::ExpandAll),
               GuidValue(Attr::ImageResGuidFocused, SETUP_RESOURCE_FILE_GUID),
               Number(Attr::ImageIndexFocused, Picture::ExpandAllFocused),
               GuidValue(Attr::ImageResGuidHover, SETUP_RESOURCE_FILE_GUID),
               Number(Attr::ImageIndexHover, Picture::ExpandAll)}},
    {n::ToggleLabel, kSecondaryText + kHolder + Box(144, 0, 200, Grid::Control)},
    {n::ListFrame, kColumn + Box(kListX, kTop, kListWidth, kListHeight)},
    {n::List, Box(0, 0, kListWidth, kListHeight) + ListLayout(8, 4)},
    {n::ListEntry, kEntryButton + Size(kListWidth - 16, kEntry)},
    {n::ListButtons, Box(kListX, kTop + kListHeight + 8, kListWidth, Grid::Control)},
    {n::Recover, kButton + Box(0, 0, 112, Grid::Control)},
    {n::DeleteAll, kButton + Box(120, 0, 112, Grid::Control)},
    {n::Exit, kButton + Box(240, 0, 120, Grid::Control)},
    {n::Help, kSecondaryText + kHolder + Box(kPagesX, kTop + kColumnHeight + 16, 960, 120) + On(Attr::TextWrap) +
                  Align(AlignH::Left, AlignV::Top)},
};
constexpr auto kFavoritesRows = Flatten<RowCount(kFavorites)>(kFavorites);

}  // namespace

const ATTRIBUTE_SET_ENTRY* FavoritesPageAttributes() { return kFavoritesRows.data(); }
