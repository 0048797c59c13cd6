// The update utility's page and the profile dialog. The utility: the running firmware and the
// chosen file's details on the left, the drive and folder lists on the right, the key help and
// Exit along the bottom.

#include "update/ui/utility_layout.h"
#include "frontend/layout/styles.h"
#include "update/ui/utility_nodes.h"

namespace layout {
namespace {

namespace u = utility_node;

constexpr INT32 kLeftX = 48;
constexpr INT32 kLeftWidth = 280;
constexpr INT32 kRightX = 352;
constexpr INT32 kRightWidth = 624;
constexpr INT32 kDriveWidth = 176;
constexpr INT32 kFolderX = kRightX + kDriveWidth + Grid::Gap;
constexpr INT32 kFolderWidth = kRightWidth - kDriveWidth - Grid::Gap;
constexpr INT32 kListsY = 216;
constexpr INT32 kListsHeight = 432;
constexpr INT32 kLine = 32;

constexpr Style Line(INT32 x, INT32 y, INT32 width) { return kBodyText + kHolder + Box(x, y, width, kLine); }
constexpr Style SecondaryLine(INT32 x, INT32 y, INT32 width) {
  return kSecondaryText + kHolder + Box(x, y, width, kLine);
}
constexpr Style Mark(INT32 x, INT32 y, UINT16 icon) { return kHolder + Box(x, y, 24, 24) + Picture(icon); }
// Both lists wear the dialogs' list frame in every state: an empty folder list that has the focus
// would otherwise show the bare list's own black fill and white frame.
constexpr Style kList =
    kBodyText + kOptionLists + kListFrame + Box(0, 0, 0, kListsHeight) + Background(Colour::PanelRaised) + Selectable();

constexpr NodeStyle kUtility[] = {
    {u::Root, kScreenPage + Navigation(Nav::Wrap)},
    {u::Background, kHolder + Box(0, 0, Grid::ScreenWidth, 80) + Background(Colour::Panel)},
    {u::Brand, kHolder + Box(kLeftX, 30, 4, 28) + Picture(Picture::TitleMark)},
    {u::TopDivider, kHolder + Box(kLeftX, 80, 928, 1) + Picture(Picture::DividerHorizontal)},
    {u::Title, kHeadingText + kHolder + Box(kLeftX + 16, 24, 640, 40)},
    {u::FlashMark, Mark(kLeftX, 108, Picture::Cpu)},
    {u::FlashHeading, kTitleText + kHolder + Box(kLeftX + 32, 104, kLeftWidth - 32, kLine)},
    {u::RunningModel, SecondaryLine(kLeftX, 144, kLeftWidth)},
    {u::RunningVersion, SecondaryLine(kLeftX, 176, kLeftWidth)},
    {u::RunningDate, SecondaryLine(kLeftX, 208, kLeftWidth)},
    {u::FileInfo, kHolder + Box(kLeftX, 264, kLeftWidth, 144)},
    {u::FileMark, Mark(0, 4, Picture::Memory)},
    {u::FileHeading, kTitleText + kHolder + Box(32, 0, kLeftWidth - 32, kLine)},
    {u::NewModel, SecondaryLine(0, 40, kLeftWidth)},
    {u::NewVersion, SecondaryLine(0, 72, kLeftWidth)},
    {u::NewDate, SecondaryLine(0, 104, kLeftWidth)},
    {u::Help, kHolder + Box(kLeftX, 440, kLeftWidth, 72)},
    {u::HelpMark, Mark(0, 4, Picture::Help)},
    {u::HelpHeading, kTitleText + kHolder + Box(32, 0, kLeftWidth - 32, kLine)},
    {u::KeyHelp, kSecondaryText + kHolder + Box(0, 272, 760, kLine)},
    {u::FilePath, Line(kRightX, 104, kRightWidth)},
    {u::Separator, kHolder + Box(kRightX, 140, kRightWidth, 1) + Picture(Picture::DividerHorizontal)},
    {u::StorageGroup, kHolder + Box(kRightX, 148, kRightWidth, kLine)},
    {u::StorageMark, Mark(0, 4, Picture::UsbDevice)},
    {u::StorageHeading, kTitleText + kHolder + Box(32, 0, kRightWidth - 32, kLine)},
    {u::DriveHeading, SecondaryLine(kRightX, 184, kDriveWidth)},
    {u::FolderHeading, SecondaryLine(kFolderX, 184, kFolderWidth)},
    {u::DriveFrame, Box(kRightX, kListsY, kDriveWidth, kListsHeight) + Background(Colour::PanelRaised)},
    {u::FolderFrame, Box(kFolderX, kListsY, kFolderWidth, kListsHeight) + Background(Colour::PanelRaised)},
    {u::DriveList, kList + Size(kDriveWidth, kListsHeight)},
    {u::FileList, kList + Size(kFolderWidth, kListsHeight)},
    // While an image is written these two stand where the help was.
    {u::ProgressText, Line(kLeftX, 440, kLeftWidth)},
    {u::ProgressBar,
     kHolder + Box(kLeftX, 480, kLeftWidth, 16) + Background(Colour::Line) + Foreground(Colour::Accent)},
    {u::ExitGroup, kHolder + Box(832, 712, 144, Grid::Control)},
    {u::Exit, kButton + Box(0, 0, 144, Grid::Control)},
    {u::InternetGroup, kHolder + Box(776, 20, 200, Grid::Control)},
    {u::Internet, kButton + Box(0, 0, 200, Grid::Control)},
};
constexpr auto kUtilityRows = Flatten<RowCount(kUtility)>(kUtility);

namespace p = profile_node;

// The profile dialog: the same frame, the description under the title, the three key lines
// along the bottom.
constexpr NodeStyle kProfile[] = {
    {p::Root, kScreenPage + Navigation(Nav::Wrap)},
    {p::Background, kHolder + Box(0, 0, Grid::ScreenWidth, 80) + Background(Colour::Panel)},
    {p::Brand, kHolder + Box(kLeftX, 30, 4, 28) + Picture(Picture::TitleMark)},
    {p::TopDivider, kHolder + Box(kLeftX, 80, 928, 1) + Picture(Picture::DividerHorizontal)},
    {p::Description, kTitleText + kHolder + Box(kLeftX + 16, 24, 928, 40)},
    {p::FlashMark, Mark(kLeftX, 108, Picture::Cpu)},
    {p::FlashHeading, kTitleText + kHolder + Box(kLeftX + 32, 104, kLeftWidth - 32, kLine)},
    {p::Model, SecondaryLine(kLeftX, 144, kLeftWidth)},
    {p::Version, SecondaryLine(kLeftX, 176, kLeftWidth)},
    {p::Date, SecondaryLine(kLeftX, 208, kLeftWidth)},
    {p::FilePath, Line(kRightX, 104, kRightWidth)},
    {p::DriveHeading, SecondaryLine(kRightX, 184, kDriveWidth)},
    {p::FolderHeading, SecondaryLine(kFolderX, 184, kFolderWidth)},
    {p::DriveFrame, Box(kRightX, kListsY, kDriveWidth, kListsHeight) + Background(Colour::PanelRaised)},
    {p::FolderFrame, Box(kFolderX, kListsY, kFolderWidth, kListsHeight) + Background(Colour::PanelRaised)},
    {p::DriveList, kList + Size(kDriveWidth, kListsHeight)},
    {p::FileList, kList + Size(kFolderWidth, kListsHeight)},
    {p::Help, kHolder + Box(kLeftX, 264, kLeftWidth, 40)},
    {p::HelpMark, Mark(0, 4, Picture::Help)},
    {p::HelpHeading, kTitleText + kHolder + Box(32, 0, kLeftWidth - 32, kLine)},
    {p::KeyHelp, kSecondaryText + kHolder + Box(0, 400, 760, 96) + Align(AlignH::Left, AlignV::Top)},
    {p::ExitGroup, kHolder + Box(832, 712, 144, Grid::Control)},
    {p::Exit, kButton + Box(0, 0, 144, Grid::Control)},
};
constexpr auto kProfileRows = Flatten<RowCount(kProfile)>(kProfile);

namespace n = network_node;

// The connection page: one panel in the middle of the screen at a time.
constexpr INT32 kPanelWidth = 512;
constexpr INT32 kInner = kPanelWidth - 48;
constexpr INT32 kHalf = (kInner - Grid::Gap) / 2;
constexpr Style kNetworkPanel = Box(256, 200, kPanelWidth, 320) + Background(Colour::Panel);
constexpr Style kLeftButton = Box(24, 256, kHalf, Grid::Control);
constexpr Style kRightButton = Box(24 + kHalf + Grid::Gap, 256, kHalf, Grid::Control);
constexpr INT32 kLabelWidth = 136;
constexpr Style kEntryField = kBodyText + TextColours(kInteractiveText) + Fills(kControlFill) +
                              Borders(kControlBorder) + Align(AlignH::Left, AlignV::Middle) + Selectable();
constexpr Style kOctetField = kEntryField + Align(AlignH::Centre, AlignV::Middle);
constexpr Style kFixedPanel = Box(256, 168, kPanelWidth, 384) + Background(Colour::Panel);
constexpr INT32 kOctetX = 24 + 176;
constexpr INT32 kOctetWidth = 56;
constexpr INT32 kDotWidth = 16;

// One row of a fixed-address line: the label, then octet, dot, octet, dot, octet, dot, octet.
constexpr NodeStyle FixedLine(UINT32 line, UINT32 row) {
  const INT32 y = 112 + static_cast<INT32>(line) * 48;
  if (row == 0) return {n::FixedLabel(line), kBodyText + kHolder + Box(24, y, 176, Grid::Control)};
  const INT32 column = static_cast<INT32>((row - 1) / 2);
  const INT32 x = kOctetX + column * (kOctetWidth + kDotWidth);
  if (row % 2 == 1) return {n::Octet(line, column), kOctetField + Box(x, y, kOctetWidth, Grid::Control)};
  return {n::OctetDot(line, column), kBodyText + kHolder + Box(x + kOctetWidth, y, kDotWidth, Grid::Control) +
                                         Align(AlignH::Centre, AlignV::Middle)};
}

constexpr NodeStyle kConnection[] = {
    {n::Root, kScreenPage + Navigation(Nav::Wrap)},
    {n::Background, kHolder + Box(0, 0, Grid::ScreenWidth, 80) + Background(Colour::Panel)},
    {n::TypePanel, kNetworkPanel},
    {n::TypeTitle, kTitleText + kHolder + Box(24, 16, kInner, kLine)},
    {n::TypePrompt, kSecondaryText + kHolder + Box(24, 56, kInner, kLine)},
    {n::TypeSeparator, kHolder + Box(24, 96, kInner, 1) + Picture(Picture::DividerHorizontal)},
    {n::Dhcp, kButton + Box(24, 112, kInner, Grid::Control)},
    {n::Pppoe, kButton + Box(24, 160, kInner, Grid::Control)},
    {n::FixedIp, kButton + Box(24, 208, kInner, Grid::Control)},
    {n::Next, kAccentButton + Box(24, 264, kHalf, Grid::Control)},
    {n::Cancel, kButton + Box(24 + kHalf + Grid::Gap, 264, kHalf, Grid::Control)},
    {n::PppoePanel, kNetworkPanel},
    {n::PppoeTitle, kTitleText + kHolder + Box(24, 16, kInner, kLine)},
    {n::PppoePrompt, kSecondaryText + kHolder + Box(24, 56, kInner, kLine)},
    {n::PppoeSeparator, kHolder + Box(24, 96, kInner, 1) + Picture(Picture::DividerHorizontal)},
    {n::AccountLabel, kBodyText + kHolder + Box(24, 120, kLabelWidth, Grid::Control)},
    {n::Account, kEntryField + Box(24 + kLabelWidth, 120, kInner - kLabelWidth, Grid::Control)},
    {n::PasswordLabel, kBodyText + kHolder + Box(24, 176, kLabelWidth, Grid::Control)},
    {n::Password, kEntryField + Box(24 + kLabelWidth, 176, kInner - kLabelWidth, Grid::Control)},
    {n::PppoeBack, kButton + kLeftButton},
    {n::PppoeOk, kAccentButton + kRightButton},
    {n::FixedPanel, kFixedPanel},
    {n::FixedTitle, kTitleText + kHolder + Box(24, 16, kInner, kLine)},
    {n::FixedPrompt, kSecondaryText + kHolder + Box(24, 56, kInner, kLine)},
    {n::FixedSeparator, kHolder + Box(24, 96, kInner, 1) + Picture(Picture::DividerHorizontal)},
    FixedLine(0, 0),
    FixedLine(0, 1),
    FixedLine(0, 2),
    FixedLine(0, 3),
    FixedLine(0, 4),
    FixedLine(0, 5),
    FixedLine(0, 6),
    FixedLine(0, 7),
    FixedLine(1, 0),
    FixedLine(1, 1),
    FixedLine(1, 2),
    FixedLine(1, 3),
    FixedLine(1, 4),
    FixedLine(1, 5),
    FixedLine(1, 6),
    FixedLine(1, 7),
    FixedLine(2, 0),
    FixedLine(2, 1),
    FixedLine(2, 2),
    FixedLine(2, 3),
    FixedLine(2, 4),
    FixedLine(2, 5),
    FixedLine(2, 6),
    FixedLine(2, 7),
    FixedLine(3, 0),
    FixedLine(3, 1),
    FixedLine(3, 2),
    FixedLine(3, 3),
    FixedLine(3, 4),
    FixedLine(3, 5),
    FixedLine(3, 6),
    FixedLine(3, 7),
    {n::FixedBack, kButton + Box(24, 320, kHalf, Grid::Control)},
    {n::FixedOk, kAccentButton + Box(24 + kHalf + Grid::Gap, 320, kHalf, Grid::Control)},
    {n::FilePanel, kNetworkPanel},
    {n::FileMark, Mark(24, 20, Picture::Memory)},
    {n::FileNote, kTitleText + kHolder + Box(56, 16, kInner - 32, kLine)},
    {n::FileHeading, kSecondaryText + kHolder + Box(24, 56, kInner, kLine)},
    {n::FileName, kBodyText + kHolder + Box(24, 88, kInner, kLine) + Foreground(Colour::Accent)},
    {n::FileQuestion, kBodyText + kHolder + Box(24, 128, kInner, 56) + Align(AlignH::Left, AlignV::Top)},
    {n::Downloading, kSecondaryText + kHolder + Box(24, 200, kInner, kLine)},
    {n::FileOk, kAccentButton + kLeftButton},
    {n::FileCancel, kButton + kRightButton},
    {n::MessagePanel, kNetworkPanel},
    {n::MessageTitle, kTitleText + kHolder + Box(24, 16, kInner, kLine)},
    {n::MessageText, kBodyText + kHolder + Box(24, 56, kInner, 120) + Align(AlignH::Left, AlignV::Top)},
    {n::MessageOk, kAccentButton + kRightButton},
};
constexpr auto kConnectionRows = Flatten<RowCount(kConnection)>(kConnection);

namespace m = method_node;

// The update-method page: one panel like the connection page's, the two ways one above the
// other, Next under them.
constexpr NodeStyle kMethod[] = {
    {m::Root, kScreenPage + Navigation(Nav::Wrap)},
    {m::Background, kHolder + Box(0, 0, Grid::ScreenWidth, 80) + Background(Colour::Panel)},
    {m::Panel, kNetworkPanel},
    {m::Title, kTitleText + kHolder + Box(24, 16, kInner, kLine)},
    {m::Prompt, kSecondaryText + kHolder + Box(24, 56, kInner, kLine)},
    {m::Separator, kHolder + Box(24, 96, kInner, 1) + Picture(Picture::DividerHorizontal)},
    {m::Choices, kHolder + Box(24, 120, kInner, 2 * Grid::Control + Grid::Gap)},
    {m::Storage, kButton + Box(0, 0, kInner, Grid::Control)},
    {m::ChoiceDivider,
     kHolder + Box(0, Grid::Control + Grid::Gap / 2, kInner, 1) + Picture(Picture::DividerHorizontal)},
    {m::Internet, kButton + Box(0, Grid::Control + Grid::Gap, kInner, Grid::Control)},
    {m::Next, kAccentButton + kRightButton},
};
constexpr auto kMethodRows = Flatten<RowCount(kMethod)>(kMethod);

}  // namespace
}  // namespace layout

std::span<const ATTRIBUTE_SET_ENTRY> UpdateUtilityAttributes() { return layout::kUtilityRows; }
std::span<const ATTRIBUTE_SET_ENTRY> ProfileDialogAttributes() { return layout::kProfileRows; }
std::span<const ATTRIBUTE_SET_ENTRY> ConnectionPageAttributes() { return layout::kConnectionRows; }
std::span<const ATTRIBUTE_SET_ENTRY> UpdateMethodAttributes() { return layout::kMethodRows; }
