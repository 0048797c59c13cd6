// The start screen, the boot page and the boot menu page.

#include "frontend/layout/node_ids.h"
#include "frontend/layout/styles.h"
#include "frontend/layout/tables.h"

namespace layout {
namespace {

// The start screen: five blocks of 160 x 176 in a row, icon above the name.
constexpr Style kBlock = kButton + Size(160, 176) + Align(AlignH::Centre, AlignV::Bottom) + Text(Type::Title) +
                         One(Attr::TextWidth, 160) + One(Attr::TextNodeAutoSize, 0);
constexpr Style Block(UINT16 icon, UINT16 focused) { return kBlock + Icon(icon, focused, 48, IconPlace::Above); }

constexpr NodeStyle kFrontPage[] = {
    {front_node::Root, kScreenPage + Navigation(Nav::Wrap)},
    {front_node::Background, ScreenPicture(Picture::FrontBackground)},
    {front_node::Blocks, Box(64, 248, 896, 224) + ListLayout(0, 24) + One(Attr::Orientation, 0)},
    {front_node::Footer, kSecondaryText + kHolder + Box(64, 728, 896, 32)},
    {front_node::Heading, kHeadingText + kHolder + Box(80, 32, 600, 32)},
    {front_node::EnterSetup, Block(Picture::BlockSetup, Picture::BlockSetupFocused)},
    {front_node::Exit, Block(Picture::BlockExit, Picture::BlockExitFocused)},
    {front_node::Shell, Block(Picture::BlockShell, Picture::BlockShellFocused)},
    {front_node::BootPage, Block(Picture::BlockBoot, Picture::BlockBootFocused)},
    {front_node::BootMenu, Block(Picture::BlockMenu, Picture::BlockMenuFocused)},
};
constexpr auto kFrontPageRows = Flatten<RowCount(kFrontPage)>(kFrontPage);

// A list entry of the boot and boot menu pages: a row of the list panel, its device icon left.
constexpr Style kListEntry = kQuietButton + Size(608, Grid::Control) + Align(AlignH::Left, AlignV::Middle) +
                             One(Attr::TextX, 16) + One(Attr::TextWidth, 560);
constexpr Style Device(UINT16 icon, UINT16 focused) { return kListEntry + Icon(icon, focused, 24); }
constexpr Style kSaveExit = kAccentButton + Box(832, 728, 160, 32);

constexpr NodeStyle kBootPage[] = {
    {boot_node::Root, kScreenPage + Navigation(Nav::Wrap)},
    {boot_node::Background, ScreenPicture(Picture::ListPageBackground)},
    {boot_node::SaveExit, kSaveExit},
    {boot_node::Heading, kHeadingText + kHolder + Box(80, 32, 600, 32)},
    {boot_node::Header, Box(208, 136, 608, 48) + kHolder},
    {boot_node::HeaderButton, kTitleText + kHolder + Size(608, 48) + Foreground(Colour::TextSecondary)},
    {boot_node::Order, Box(208, 192, 608, 480) + ListLayout(0, 8) + One(Attr::Orientation, 1) + One(Attr::Clip, 1)},
    {boot_node::HardDisk, Device(Picture::HardDisk, Picture::HardDiskFocused)},
    {boot_node::Usb, Device(Picture::UsbDevice, Picture::UsbDeviceFocused)},
    {boot_node::OpticalDisc, Device(Picture::OpticalDisc, Picture::OpticalDiscFocused)},
    {boot_node::Floppy, Device(Picture::Floppy, Picture::FloppyFocused)},
};
constexpr auto kBootPageRows = Flatten<RowCount(kBootPage)>(kBootPage);

constexpr NodeStyle kMainPage[] = {
    {menu_node::Root, kScreenPage + Navigation(Nav::Wrap)},
    {menu_node::Background, ScreenPicture(Picture::ListPageBackground)},
    {menu_node::SaveExit, kSaveExit},
    {menu_node::Heading, kHeadingText + kHolder + Box(80, 32, 600, 32)},
    {menu_node::Entries, Box(208, 144, 608, 528) + ListLayout(0, 8) + One(Attr::Clip, 1)},
    {menu_node::Entry, kListEntry + Icon(Picture::Chevron, Picture::ChevronFocused, 24, IconPlace::Right)},
};
constexpr auto kMainPageRows = Flatten<RowCount(kMainPage)>(kMainPage);

}  // namespace
}  // namespace layout

AttributeTable FrontPageAttributes() { return layout::kFrontPageRows; }
AttributeTable BootPageAttributes() { return layout::kBootPageRows; }
AttributeTable MainPageAttributes() { return layout::kMainPageRows; }
