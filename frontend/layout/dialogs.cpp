// The dialogs: each a panel with a title band, centred on the screen over the page it
// interrupts. The first button is the one the dialog proposes (filled accent), the second the
// way back. Places are relative to the parent node.

#include "frontend/layout/node_ids.h"
#include "frontend/layout/styles.h"
#include "frontend/layout/tables.h"

namespace layout {
namespace {

constexpr INT32 kMargin = 24;
constexpr INT32 kBand = 56;
constexpr INT32 kButtonWidth = 128;
constexpr INT32 kButtonGap = 8;

// The dialog's own box, centred on the 1024 x 768 design.
constexpr Style Centred(INT32 width, INT32 height) {
  return Box((Grid::ScreenWidth - width) / 2, (Grid::ScreenHeight - height) / 2, width, height) + Navigation(Nav::Wrap);
}
constexpr Style Frame(INT32 width, INT32 height, UINT16 picture) {
  return kHolder + Box(0, 0, width, height) + Picture(picture);
}
// The accent tick before the title, on the band's middle.
constexpr Style kMark = kHolder + Box(kMargin, 18, 4, 20) + Picture(Picture::TitleMark);
constexpr Style Title(INT32 width) { return kTitleText + kHolder + Box(40, 8, width - 64, 40); }
constexpr Style Paragraph(INT32 width, INT32 y, INT32 height) {
  return kBodyText + kHolder + Box(kMargin, y, width - 2 * kMargin, height) + Align(AlignH::Left, AlignV::Top) +
         On(Attr::TextWrap);
}
// Buttons stand on the bottom line, right-aligned with the text; `fromRight` counts from the
// last one.
constexpr Style ButtonAt(INT32 width, INT32 y, INT32 fromRight) {
  return Box(width - kMargin - kButtonWidth - fromRight * (kButtonWidth + kButtonGap), y, kButtonWidth, Grid::Control) +
         One(Attr::TextWidth, kButtonWidth);
}
constexpr Style kField = kBodyText + TextColours(kInteractiveText) + Fills(kControlFill) + Borders(kControlBorder) +
                         One(Attr::TextX, 8) + Selectable();

// The message: a text of up to fifteen lines (the hot-key list), its buttons centred as a pair so
// that a lone "Ok", which takes the middle of their two places, stands centred too.
namespace m = message_node;
constexpr INT32 kMessageWidth = 560;
constexpr INT32 kMessageHeight = 448;
constexpr INT32 kPairX = (kMessageWidth - 2 * kButtonWidth - 2 * kButtonGap) / 2;
constexpr INT32 kMessageButtonsY = kMessageHeight - kMargin - Grid::Control;
constexpr NodeStyle kMessage[] = {
    {m::Root, Centred(kMessageWidth, kMessageHeight)},
    {m::Frame, Frame(kMessageWidth, kMessageHeight, Picture::MessageFrame)},
    {m::Mark, kMark},
    {m::Title, Title(kMessageWidth)},
    {m::Text, Paragraph(kMessageWidth, kBand + 16, kMessageButtonsY - kBand - 32)},
    {m::FirstButton,
     kAccentButton + Box(kPairX, kMessageButtonsY, kButtonWidth, Grid::Control) + One(Attr::TextWidth, kButtonWidth)},
    {m::SecondButton, kButton +
                          Box(kPairX + kButtonWidth + 2 * kButtonGap, kMessageButtonsY, kButtonWidth, Grid::Control) +
                          One(Attr::TextWidth, kButtonWidth)},
};
constexpr auto kMessageRows = Flatten<RowCount(kMessage)>(kMessage);

// The popup list: title, legend and a rule over the choices, Ok and Cancel beneath them.
namespace l = popup_list_node;
constexpr INT32 kListWidth = 400;
constexpr INT32 kListHeight = 480;
constexpr INT32 kListInner = kListWidth - 2 * kMargin;
constexpr INT32 kChoicesHeight = 248;
constexpr NodeStyle kPopupList[] = {
    {l::Root, Centred(kListWidth, kListHeight)},
    {l::Frame, Frame(kListWidth, kListHeight, Picture::ListFrame)},
    {l::Panel, kHolder + Box(kMargin, 8, kListInner, kListHeight - 32) + PanelLayout(0, 0, 0, 8)},
    {l::Title, kTitleText + kHolder + Size(kListInner, 40)},
    // Up to three lines: the boot device list explains its keys there.
    {l::Legend,
     kSecondaryText + kHolder + Size(kListInner, 64) + Align(AlignH::Left, AlignV::Top) + On(Attr::TextWrap)},
    {l::Separator, kHolder + Size(kListInner, 8) + Foreground(Colour::Line)},
    {l::ListPage, Size(kListInner, kChoicesHeight + 8 + Grid::Control)},
    {l::List,
     kBodyText + kOptionLists + kListFrame + Box(0, 0, kListInner, kChoicesHeight) + On(Attr::CancelOnOutsideClick)},
    {l::Buttons, Box(0, kChoicesHeight + 8, kListInner, Grid::Control)},
    {l::Ok, kAccentButton + ButtonAt(kListInner + kMargin, 0, 1)},
    {l::Cancel, kButton + ButtonAt(kListInner + kMargin, 0, 0)},
};
constexpr auto kPopupListRows = Flatten<RowCount(kPopupList)>(kPopupList);

// The progress box: what runs, its line of percent and the bar. It has the size and place of
// the update's panels (512 x 320 at 256, 200), so a download's box covers the Note behind it.
namespace p = progress_node;
constexpr INT32 kProgressWidth = 512;
constexpr INT32 kProgressHeight = 320;
constexpr INT32 kProgressTop = 200;
constexpr INT32 kProgressInner = kProgressWidth - 2 * kMargin;
constexpr NodeStyle kProgress[] = {
    {p::Root, Box((Grid::ScreenWidth - kProgressWidth) / 2, kProgressTop, kProgressWidth, kProgressHeight) +
                  Navigation(Nav::Wrap)},
    {p::Frame, Frame(kProgressWidth, kProgressHeight, Picture::ProgressFrame)},
    {p::Mark, kMark},
    {p::Title, Title(kProgressWidth)},
    {p::Text, Paragraph(kProgressWidth, kBand + 24, 72)},
    {p::Percent, kSecondaryText + kHolder + Box(kMargin, 224, kProgressInner, 24)},
    {p::Bar, kHolder + Box(kMargin, 256, kProgressInner, 16) + Background(Colour::Line) + Foreground(Colour::Accent)},
};
constexpr auto kProgressRows = Flatten<RowCount(kProgress)>(kProgress);

// The edit box: a prompt over one field.
namespace e = edit_box_node;
constexpr INT32 kEditWidth = 480;
constexpr INT32 kEditHeight = 248;
constexpr INT32 kEditInner = kEditWidth - 2 * kMargin;
constexpr INT32 kEditButtonsY = kEditHeight - kMargin - Grid::Control;
constexpr NodeStyle kEditBox[] = {
    {e::Root, Centred(kEditWidth, kEditHeight)},
    {e::Frame, Frame(kEditWidth, kEditHeight, Picture::EditBoxFrame)},
    {e::Mark, kMark},
    {e::Title, Title(kEditWidth)},
    {e::Prompt, kSecondaryText + kHolder + Box(kMargin, kBand + 16, kEditInner, 24)},
    {e::Field, kField + Box(kMargin, kBand + 48, kEditInner, Grid::Control)},
    {e::Ok, kAccentButton + ButtonAt(kEditWidth, kEditButtonsY, 1)},
    {e::Cancel, kButton + ButtonAt(kEditWidth, kEditButtonsY, 0)},
};
constexpr auto kEditBoxRows = Flatten<RowCount(kEditBox)>(kEditBox);

// The password dialog: up to three labelled fields in a column; when no password is set the
// first group is not shown and the others move up.
namespace w = password_node;
constexpr INT32 kPasswordWidth = 480;
constexpr INT32 kPasswordHeight = 392;
constexpr INT32 kPasswordInner = kPasswordWidth - 2 * kMargin;
constexpr INT32 kGroupHeight = 24 + 4 + Grid::Control;
constexpr INT32 kPasswordButtonsY = kPasswordHeight - kMargin - Grid::Control;
constexpr Style kGroup = kHolder + Size(kPasswordInner, kGroupHeight) + PanelLayout(0, 0, 0, 4);
constexpr Style kGroupLabel = kSecondaryText + kHolder + Size(kPasswordInner, 24);
constexpr Style kGroupField = kField + Size(kPasswordInner, Grid::Control);
constexpr NodeStyle kPassword[] = {
    {w::Root, Centred(kPasswordWidth, kPasswordHeight)},
    {w::Frame, Frame(kPasswordWidth, kPasswordHeight, Picture::PasswordFrame)},
    {w::Mark, kMark},
    {w::Title, Title(kPasswordWidth)},
    {w::Fields, kHolder + Box(kMargin, kBand + 16, kPasswordInner, 3 * kGroupHeight + 2 * 16) + ListLayout(0, 16) +
                    One(Attr::Orientation, 1)},
    {w::CurrentGroup, kGroup},
    {w::CurrentGroup + 1, kGroupLabel},
    {w::CurrentGroup + 2, kGroupField},
    {w::CurrentGroup + w::FieldStep, kGroup},
    {w::CurrentGroup + w::FieldStep + 1, kGroupLabel},
    {w::CurrentGroup + w::FieldStep + 2, kGroupField},
    {w::CurrentGroup + 2 * w::FieldStep, kGroup},
    {w::CurrentGroup + 2 * w::FieldStep + 1, kGroupLabel},
    {w::CurrentGroup + 2 * w::FieldStep + 2, kGroupField},
    {w::Ok, kAccentButton + ButtonAt(kPasswordWidth, kPasswordButtonsY, 1)},
    {w::Cancel, kButton + ButtonAt(kPasswordWidth, kPasswordButtonsY, 0)},
};
constexpr auto kPasswordRows = Flatten<RowCount(kPassword)>(kPassword);

// The change review and the last-modified list: a title, a line of explanation and the list
// of "Prompt [Old]->[New]" lines, wide enough for a long prompt and both values.
constexpr INT32 kReviewWidth = 640;
constexpr INT32 kReviewHeight = 512;
constexpr INT32 kReviewInner = kReviewWidth - 2 * kMargin;
constexpr INT32 kReviewButtonsY = kReviewHeight - kMargin - Grid::Control;
constexpr Style kReviewPanel = kHolder + Box(kMargin, 8, kReviewInner, 424) + PanelLayout(0, 0, 0, 8);
// The panel starts at the margin: the title clears the mark by the same 16 pixels as elsewhere,
// and takes the band and its edge, so the question stands below the band.
constexpr Style kReviewTitle = kTitleText + kHolder + Size(kReviewInner, 48) + One(Attr::MarginX, 16);
constexpr Style kReviewText = kSecondaryText + kHolder + Size(kReviewInner, 24);
constexpr Style kReviewRule = kHolder + Size(kReviewInner, 8) + Foreground(Colour::Line);
constexpr Style kReviewList =
    kBodyText + kOptionLists + kListFrame + Size(kReviewInner, 320) + On(Attr::CancelOnOutsideClick);

namespace r = review_node;
constexpr NodeStyle kReview[] = {
    {r::Root, Centred(kReviewWidth, kReviewHeight)},
    {r::Frame, Frame(kReviewWidth, kReviewHeight, Picture::ReviewFrame)},
    {r::Mark, kMark},
    {r::Panel, kReviewPanel},
    {r::Title, kReviewTitle},
    {r::Question, kReviewText},
    {r::Separator, kReviewRule},
    {r::List, kReviewList},
    {r::Ok, kAccentButton + ButtonAt(kReviewWidth, kReviewButtonsY, 1)},
    {r::Cancel, kButton + ButtonAt(kReviewWidth, kReviewButtonsY, 0)},
};
constexpr auto kReviewRows = Flatten<RowCount(kReview)>(kReview);

namespace h = last_modified_node;
constexpr NodeStyle kLastModified[] = {
    {h::Root, Centred(kReviewWidth, kReviewHeight)},
    {h::Frame, Frame(kReviewWidth, kReviewHeight, Picture::ReviewFrame)},
    {h::Mark, kMark},
    {h::Panel, kReviewPanel},
    {h::Title, kReviewTitle},
    {h::Text, kReviewText},
    {h::Separator, kReviewRule},
    {h::List, kReviewList},
    {h::Cancel, kButton + ButtonAt(kReviewWidth, kReviewButtonsY, 0)},
};
constexpr auto kLastModifiedRows = Flatten<RowCount(kLastModified)>(kLastModified);

}  // namespace
}  // namespace layout

AttributeTable MessageDialogAttributes() { return layout::kMessageRows; }
AttributeTable PopupListDialogAttributes() { return layout::kPopupListRows; }
AttributeTable ProgressDialogAttributes() { return layout::kProgressRows; }
AttributeTable EditBoxDialogAttributes() { return layout::kEditBoxRows; }
AttributeTable PasswordDialogAttributes() { return layout::kPasswordRows; }
AttributeTable ReviewDialogAttributes() { return layout::kReviewRows; }
AttributeTable LastModifiedDialogAttributes() { return layout::kLastModifiedRows; }
