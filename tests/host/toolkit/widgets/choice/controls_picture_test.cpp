// The controls on one screen: every change they make to themselves repaints incrementally
// exactly as a full repaint would, and the screen is kept as a picture to look at.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/host/toolkit/widgets/choice/option_records.h"
#include "tests/host/toolkit/widgets/text/controls_test.h"
#include "toolkit/widgets/buttons/button.h"
#include "toolkit/widgets/buttons/toggle_switch.h"
#include "toolkit/widgets/choice/drop_down_list.h"
#include "toolkit/widgets/text/edit_box.h"

namespace {

constexpr UINT32 kGround = 0xFF101418;
constexpr UINT32 kText = 0xFFF2F5F7;
constexpr UINT32 kAccent = 0xFF1CECFE;

class ControlsPictureTest : public ControlsTest {
 protected:
  // Position and size are set before the attributes are applied, and the creating reference is
  // dropped last, so the returned pointer is kept alive by the tree alone.
  template <typename Widget>
  Widget* Place(Widget* widget, INT32 x, INT32 y, INT32 width, INT32 height, const AttributeList& list) {
    widget->Node()->SetX(x);
    widget->Node()->SetY(y);
    widget->Node()->SetWidth(width);
    widget->Node()->SetHeight(height);
    widget->ApplyAttributes(list.First());
    return Adopt(widget);
  }
};

// Each step is followed by its own named comparison, so that a difference points to the one change
// that caused it rather than to the sum of them.
TEST_F(ControlsPictureTest, OpeningTypingAndFocusRepaintAsAFullRepaintWould) {
  EventRecorder* page = MakeParent();
  page->GetNode()->SetBackgroundColor(kGround);
  AttributeList colours;
  colours.AppendU32(Attr::FgColor, kText);
  colours.AppendU32(Attr::FgColorFocused, kAccent);

  auto* button = Place(new CButton(page->GetNode()), 8, 8, 100, 28, colours);
  // Binds the recording handler and makes the node selectable; the state set further down then
  // makes the button active.
  MakeInteractive(button);
  button->SetValueType(VALUE_TYPE::String);
  button->SetValue(PoolText(u"Save"), 10);
  button->SetState(WIDGET_STATE::Active);

  auto* toggle = Place(new CToggleSwitch(page->GetNode()), 120, 8, 100, 28, colours);
  MakeInteractive(toggle);
  toggle->SetValue(PoolValue<UINT8>(1), 1);
  toggle->SetState(WIDGET_STATE::Active);

  auto* box = Place(new CEditBox(page->GetNode()), 8, 48, 100, 28, colours);
  const RANGE_U8_RECORD range = {DataKind::RangeU8, 10, 200, 5, 0};
  // The current value is a separate one-byte buffer, bound next to the range record that describes
  // what may be entered.
  Bind(box, DataKind::RangeU8, PoolRecord(range), VALUE_TYPE::U8, PoolValue<UINT8>(100), 1);

  // The drop-down gets a list of its own, because its rows take colours that the other controls do
  // not use.
  AttributeList listColours;
  listColours.AppendU32(Attr::FgColor, kText);
  listColours.AppendU32(Attr::RowBgColorFocused, 0xFF1B2127);
  listColours.AppendU32(Attr::RowFgColorFocused, kAccent);
  auto* dropDown = Place(new CDropDownList(page->GetNode()), 120, 48, 110, 28, listColours);
  // Index 1 selects "Manual", so the list opens with its middle row chosen and Down still has a
  // row to move to.
  Bind(dropDown, DataKind::OptionList, MakeOptions({u"Auto", u"Manual", u"Off"}), VALUE_TYPE::Text,
       PoolValue<UINT16>(1), 2);
  PaintAndCompare("built");

  Focus(box);
  PaintAndCompare("edit box focused");
  Press(u'\b');
  Type(u"5");
  PaintAndCompare("typed");
  Focus(dropDown);
  Press(u'\r');
  // The next two pictures are meant to show the open list. If it stayed closed they could still
  // compare equal and prove nothing, so the test stops here.
  ASSERT_TRUE(dropDown->IsOpen());
  PaintAndCompare("list open");
  Press(0, scan_code::kDown);
  PaintAndCompare("row highlighted");
  // Must come before Escape, as this picture is the one with the open list. Nothing is written
  // unless the environment variable is set; its value is passed on to WritePicture.
  if (const char* keep = std::getenv("CONTROLS_PICTURE_OPEN")) WritePicture(*compositor_->ScreenBitmap(), keep);
  // Escape closes the list without choosing the highlighted row, so the area it covered has to be
  // repainted while the bound index stays 1.
  Press(0, scan_code::kEscape);
  PaintAndCompare("list closed");
  // The same arrangement for the final screen, under a variable of its own, so either picture can
  // be kept without the other.
  if (const char* keep = std::getenv("CONTROLS_PICTURE")) WritePicture(*compositor_->ScreenBitmap(), keep);
}

}  // namespace
