// The boot menu popup: a centred panel with its title band, the list of bootable entries and
// Cancel.

#include "frontend/layout/node_ids.h"
#include "frontend/layout/styles.h"
#include "frontend/layout/tables.h"

namespace layout {
namespace {

namespace b = boot_menu_node;

constexpr NodeStyle kBootMenu[] = {
    {b::Root, Box(272, 168, 480, 432) + Navigation(Nav::Wrap)},
    {b::Shade, kHolder + Box(0, 0, 480, 432) + Picture(Picture::BootMenuFrame)},
    {b::Frame, kHolder + Box(24, 18, 4, 20) + Picture(Picture::TitleMark)},
    // The panel's flow places its children at its left edge: the panel starts where the title
    // does, clear of the tick.
    {b::Panel, Box(40, 8, 416, 352) + PanelLayout(0, 0, 0, 8)},
    {b::Title, kTitleText + kHolder + Size(416, 40)},
    {b::Separator, kHolder + Size(416, 8) + Foreground(Colour::Line)},
    {b::List, kBodyText + kOptionLists + kListFrame + Size(416, 288) + On(Attr::CancelOnOutsideClick)},
    {b::Cancel, kButton + Box(320, 376, 136, Grid::Control) + One(Attr::TextWidth, 136)},
};
constexpr auto kBootMenuRows = Flatten<RowCount(kBootMenu)>(kBootMenu);

}  // namespace
}  // namespace layout

AttributeTable BootMenuPopupAttributes() { return layout::kBootMenuRows; }
