// A form page of Advanced Mode and the rows made from the engine's controls: 40-pixel rows of a
// prompt column and a value column, cells 32 high on the row's middle.

#include "frontend/layout/node_ids.h"
#include "frontend/layout/styles.h"
#include "frontend/layout/tables.h"

namespace layout {
namespace {

namespace n = advanced_node;
namespace r = row_node;

constexpr INT32 kCell = 32;
constexpr INT32 kDropButton = 24;
constexpr INT32 kWideColumn = 336;
constexpr INT32 kFullWidth = kRowWidth - 32;
// Read-out columns stand between prompt and value; the prompt gives up their room.
constexpr INT32 kReadoutWidth = 64;
constexpr INT32 kReadoutStep = kReadoutWidth + 16;
constexpr Style kRow = kRowPanel + PanelLayout(16, 4, 16, 0);
// A link, action or password prompt is a button whose frame shows on focus: its text stands 8
// inside the frame, as a value field's does, not on the frame's edge.
constexpr Style kPressablePrompt = kQuietButton + Align(AlignH::Left, AlignV::Middle) + One(Attr::MarginX, 8);
// A link's arrow (24) and the gap before it (16) follow the prompt.
constexpr INT32 kLinkWidth = kFullWidth - 32;
// The back row: its arrow (24) and the gap after it (8) come before the button.
constexpr INT32 kBackWidth = kFullWidth - 32;
constexpr Style kPrompt = kBodyText + TextColours(kInteractiveText) + kHolder + Size(kPromptWidth, kCell);
constexpr Style kTitle = kBodyText + kHolder + Foreground(Colour::Accent) + Size(kFullWidth, kCell);
constexpr Style kValueText = kRowValue + Size(kValueWidth, kCell);
// The field's text stands on the middle of its 32 pixels: a body line is 19 high.
constexpr Style kField = kBodyText + TextColours(kInteractiveText) + Fills(kControlFill) + Borders(kControlBorder) +
                         Size(kValueWidth, kCell) + One(Attr::TextX, 8) + One(Attr::MarginY, 6) + Selectable();
constexpr Style kReadout = kFigures + kHolder + Foreground(Colour::Accent) + Size(kReadoutWidth, kCell);
constexpr Style ReadoutPrompt(UINT32 columns) {
  return kPrompt + Size(kPromptWidth - static_cast<INT32>(columns) * kReadoutStep, kCell);
}

constexpr NodeStyle kFormPage[] = {
    {n::FormPage, Box(0, 0, 752, 464) + Navigation(Nav::WrapAtRoot) + One(Attr::Clip, 1)},
    {n::FormTitle, kHolder + Box(0, 14, 4, 20) + Picture(Picture::TitleMark)},
    // Eleven whole rows: with room for a twelfth's first pixels, a row scrolled just out of view
    // left the top of its arrow and field under the list on a 600-line screen.
    {n::ControlList, Box(16, 8, kRowWidth, 11 * Grid::Control) + ListLayout(0, 0) + One(Attr::Clip, 1)},
    // A sub-page's first row leads back to its parent.
    {n::BackRow, kRowPanel + kHolder + PanelLayout(16, 8, 8, 0)},
    {n::BackArrow, kHolder + Size(24, 24) + Picture(Picture::Back)},
    // The path to the page takes the rest of the row, so that a deep one is shown whole.
    {n::BackButton, kPressablePrompt + Size(kBackWidth, kCell) + One(Attr::TextWidth, kBackWidth)},
    {cell_id::kRow, kRow},
    {r::SubtitleRow, kHolder + Size(kRowWidth, Grid::Control) + PanelLayout(16, 8, 0, 0)},
    {r::DateTimeRow, kRow},
    // A link's frame starts 8 further left than the rows' texts, so that its text, 8 inside the
    // frame, stands where the other prompts stand.
    {r::LinkRow, kRowPanel + PanelLayout(8, 4, 16, 0)},
    {cell_id::kPrompt, kPrompt},
    {cell_id::kLinkPrompt, kPressablePrompt + Size(kLinkWidth, kCell) + One(Attr::TextWidth, kLinkWidth)},
    {n::LinkArrow, kHolder + Size(24, 24) + Picture(Picture::Chevron)},
    {cell_id::kSubtitlePrompt, kTitle},
    {r::TypeEightPrompt, kTitle},
    {cell_id::kTextPrompt, kPrompt + Foreground(Colour::TextSecondary)},
    {cell_id::kCheckBoxPrompt, kPrompt},
    {cell_id::kOneOfPrompt, kPrompt},
    {cell_id::kTextValue, kValueText + Foreground(Colour::TextSecondary)},
    {cell_id::kDateValue, kValueText + Face(Font::Figures)},
    {cell_id::kTimeValue, kValueText + Face(Font::Figures)},
    {cell_id::kCheckBoxValue,
     kBodyText + Size(48, kCell) + Selectable() +
         TogglePictures(Picture::ToggleOn, Picture::ToggleOff, Picture::ToggleOnFocused, Picture::ToggleOffFocused)},
    // The drop-down's own button is its arrow at the right end; the chosen option's text takes
    // the rest of the field.
    {cell_id::kOneOfValue, kField + kOptionLists + One(Attr::DropdownButtonWidth, kDropButton) +
                               One(Attr::DropdownButtonHeight, kDropButton) + On(Attr::DropdownMayOpenUp) +
                               On(Attr::CancelOnOutsideClick)},
    {cell_id::kEditValue, kField},
    {cell_id::kPasswordValue, kField},
    {r::ReadoutPromptFirst + 0, ReadoutPrompt(1)},
    {r::ReadoutPromptFirst + 1, ReadoutPrompt(2)},
    {r::ReadoutPromptFirst + 2, ReadoutPrompt(3)},
    {r::ReadoutPromptFirst + 3, ReadoutPrompt(4)},
    {r::ReadoutPromptFirst + 4, ReadoutPrompt(2)},
    {r::ReadoutOneOfFirst + 0, ReadoutPrompt(1)},
    {r::ReadoutOneOfFirst + 1, ReadoutPrompt(2)},
    {r::ReadoutOneOfFirst + 2, ReadoutPrompt(3)},
    {r::ReadoutOneOfFirst + 3, ReadoutPrompt(4)},
    {r::ReadoutOneOfFirst + 4, ReadoutPrompt(2)},
    {n::ReadoutFirst + 0, kReadout},
    {n::ReadoutFirst + 1, kReadout},
    {n::ReadoutFirst + 2, kReadout},
    {n::ReadoutFirst + 3, kReadout},
    {n::ReadoutSingle, kReadout + Size(2 * kReadoutWidth + 16, kCell)},
    {n::ReadoutVoltage, kReadout + Size(2 * kReadoutWidth + 16, kCell)},
    {n::Separator, kHolder + Size(kFullWidth, kCell) + Foreground(Colour::Line)},
    {r::WideSubtitlePrompt, kTitle},
    {r::WideTextPrompt, kPrompt + Size(kWideColumn, kCell)},
    {r::WideTextValue, kValueText + Size(kWideColumn, kCell) + Foreground(Colour::TextSecondary)},
};
constexpr auto kFormPageRows = Flatten<RowCount(kFormPage)>(kFormPage);

}  // namespace
}  // namespace layout

AttributeTable FormPageAttributes() { return layout::kFormPageRows; }
