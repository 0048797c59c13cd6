#pragma once
// The shared looks of every page and dialog (docs/look.md). Tables take one of these and add
// the node's place: `kRowPrompt + Box(16, 0, 400, 40)`.

#include "frontend/layout/look.h"
#include "frontend/layout/style.h"
#include "picture_ids.h"

namespace layout {

// A node that only holds others, or a picture: never focused.
inline constexpr Style kHolder = NotSelectable();
// A full-screen page: the ground, clipped so that a slide never paints outside.
inline constexpr Style kScreenPage =
    Box(0, 0, Grid::ScreenWidth, Grid::ScreenHeight) + Background(Colour::Ground) + One(Attr::Clip, 1);
constexpr Style ScreenPicture(UINT16 picture) {
  return kHolder + Box(0, 0, Grid::ScreenWidth, Grid::ScreenHeight) + Picture(picture);
}

// Texts.
inline constexpr Style kBodyText =
    Text(Type::Body) + Face(Font::Ui) + Foreground(Colour::Text) + Align(AlignH::Left, AlignV::Middle);
inline constexpr Style kSecondaryText = kBodyText + Foreground(Colour::TextSecondary);
inline constexpr Style kTitleText = kBodyText + Text(Type::Title);
inline constexpr Style kHeadingText = kBodyText + Text(Type::Heading);
inline constexpr Style kFigures =
    Face(Font::Figures) + Text(Type::Body) + Foreground(Colour::Text) + Align(AlignH::Right, AlignV::Middle);

// The colours of anything that takes the focus: the text stays light, the accent marks it.
inline constexpr Looks kInteractiveText{Colour::Text, Colour::Text, Colour::Text, Colour::TextGreyed};
inline constexpr Looks kControlFill{Colour::PanelRaised, Colour::FocusFill, Colour::PanelRaised, Colour::Panel};
// A greyed control keeps its frame, so that it still reads as a control that will come back.
inline constexpr Looks kControlBorder{Colour::Line, Colour::Accent, Colour::TextSecondary, Colour::Line};
inline constexpr Looks kQuietFill{Colour::Panel, Colour::FocusFill, Colour::PanelRaised, Colour::Panel};
inline constexpr Looks kQuietBorder{Colour::Panel, Colour::Accent, Colour::PanelRaised, Colour::Panel};

// A framed button: tool buttons, dialog buttons, the start screen's blocks.
inline constexpr Style kButton = kBodyText + TextColours(kInteractiveText) + Fills(kControlFill) +
                                 Borders(kControlBorder) + Align(AlignH::Centre, AlignV::Middle) + Selectable();
// A button that only shows itself when focused or hovered: tabs, top-bar tools, list entries.
inline constexpr Style kQuietButton = kButton + Fills(kQuietFill) + Borders(kQuietBorder);
// A filled accent button for the one action a dialog proposes.
inline constexpr Style kAccentButton =
    kButton + TextColours({Colour::OnAccent, Colour::OnAccent, Colour::OnAccent, Colour::TextGreyed}) +
    Fills({Colour::Accent, Colour::Accent, Colour::Accent, Colour::Panel}) +
    Borders({Colour::Accent, Colour::Text, Colour::Text, Colour::Line});

// A form row: a quiet panel the width of the form column, 40 high.
inline constexpr INT32 kRowWidth = 720;
inline constexpr INT32 kPromptWidth = 400;
inline constexpr INT32 kValueX = 432;
inline constexpr INT32 kValueWidth = 272;
inline constexpr Style kRowPanel = Size(kRowWidth, Grid::Control) + Fills(kQuietFill) + Borders(kQuietBorder) +
                                   PanelLayout(16, 0, 16, 0) + Selectable();
inline constexpr Style kRowPrompt =
    kBodyText + TextColours(kInteractiveText) + Box(16, 0, kPromptWidth, Grid::Control) + kHolder;
inline constexpr Style kRowValue = kBodyText +
                                   TextColours({Colour::Accent, Colour::Accent, Colour::Accent, Colour::TextGreyed}) +
                                   Box(kValueX, 4, kValueWidth, 32);
// The lists that drop-downs and option lists open: panel raised, the chosen row in focus fill.
inline constexpr Style kOptionLists = Style{Number(Attr::ListFgColor, Colour::Text),
                                            Number(Attr::ListBgColor, Colour::PanelRaised),
                                            Number(Attr::ListFgColorFocused, Colour::Text),
                                            Number(Attr::ListBgColorFocused, Colour::FocusFill),
                                            Number(Attr::ListFgColorHover, Colour::Text),
                                            Number(Attr::ListBgColorHover, Colour::Line),
                                            Number(Attr::RowFgColor, Colour::Text),
                                            Number(Attr::RowBgColor, Colour::PanelRaised),
                                            Number(Attr::RowFgColorFocused, Colour::Text),
                                            Number(Attr::RowBgColorFocused, Colour::FocusFill),
                                            Number(Attr::RowFgColorHover, Colour::Text),
                                            Number(Attr::RowBgColorHover, Colour::Line),
                                            Number(Attr::RowFgColorHoverFocused, Colour::Text),
                                            Number(Attr::RowBgColorHoverFocused, Colour::FocusFill)};

// The ground and frame of a list that stands in a dialog: a line, the accent while it has the focus.
inline constexpr Style kListFrame =
    Fills({Colour::PanelRaised, Colour::PanelRaised, Colour::PanelRaised, Colour::PanelRaised}) +
    Borders({Colour::Line, Colour::Accent, Colour::Line, Colour::Line});

// A dialog's frame over a darkened screen.
inline constexpr Style kDialogPanel = Fills({Colour::Panel, Colour::Panel, Colour::Panel, Colour::Panel}) +
                                      Borders({Colour::Line, Colour::Line, Colour::Line, Colour::Line});

}  // namespace layout
