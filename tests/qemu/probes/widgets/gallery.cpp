// A gallery of the widgets in OVMF: every widget class the page factory makes, in its looks
// (normal, focused, under the pointer, greyed), on the product's dark panel. Each is made and
// bound the way the page code binds it: attributes, value type, data record, value, state.
// It tells its state on the debug console (port 0x402) and stays up for a while.

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "engine/core/util/memory.h"
#include "platform/runtime/entry.h"
#include "platform/runtime/services.h"
#include "platform/uefi/graphics_output.h"
#include "tests/qemu/probes/screen/probe_screen.h"
#include "toolkit/io/file_stream.h"
#include "toolkit/runtime/timer_service.h"
#include "toolkit/runtime/ui_system.h"
#include "toolkit/text/text_label.h"
#include "toolkit/tree/compositor.h"
#include "toolkit/tree/focus.h"
#include "toolkit/widgets/base/widget_host.h"
#include "toolkit/widgets/buttons/button.h"
#include "toolkit/widgets/buttons/toggle_switch.h"
#include "toolkit/widgets/choice/drop_down_list.h"
#include "toolkit/widgets/choice/option_list.h"
#include "toolkit/widgets/containers/dialog_frame.h"
#include "toolkit/widgets/containers/horizontal_list_container.h"
#include "toolkit/widgets/containers/vertical_list_container.h"
#include "toolkit/widgets/display/busy_indicator.h"
#include "toolkit/widgets/display/clock.h"
#include "toolkit/widgets/display/icon_value_item.h"
#include "toolkit/widgets/display/keyboard_panel.h"
#include "toolkit/widgets/display/line_graph.h"
#include "toolkit/widgets/display/progress_bar.h"
#include "toolkit/widgets/display/scale_gauge.h"
#include "toolkit/widgets/display/separator.h"
#include "toolkit/widgets/layout/tree_node_container.h"
#include "toolkit/widgets/text/edit_box.h"
#include "toolkit/widgets/text/text_edit_box.h"
#include "toolkit/widgets/text/value_label.h"
#include "toolkit/widgets/time/date_picker.h"
#include "toolkit/widgets/time/time_picker.h"

// Builds one panel of sample widgets by hand and lets the toolkit's own loop lay it out, paint it
// and run it. DriverMain sets the video mode, label font and widget scale before the first widget
// exists, then calls one function for each section of the panel. A section takes an attribute list
// from Geometry or Framed and a pool copy of the value from Text, Number, Options or Moment, and
// in most cases passes both to Bind. The attribute lists, the item number and the keyboard driver
// are globals, so they outlast the function that hands them to a widget. CUISystem::Run then keeps
// control until GalleryClock, called from a timer, sets the quit flag.
extern "C" const std::uint8_t gallery_font[], gallery_font_end[];

namespace {

// Both limits count calls of GalleryClock. It is registered with the same period as the clock of
// the scene probe, where 40 ticks are 4 s, so these are about 3 s and 2 minutes.
constexpr UINT32 kReadyTick = 30;
constexpr UINT32 kQuitTick = 1200;
constexpr UINT32 kGround = 0xFF101418;
constexpr UINT32 kPanel = 0xFF1B2127;
constexpr UINT32 kText = 0xFFF2F5F7;
constexpr UINT32 kSecondary = 0xFF9AA7B2;
constexpr UINT32 kAccent = 0xFF1CECFE;
constexpr UINT32 kWarning = 0xFFFF0037;
constexpr UINT32 kField = 0xFF262E36;

// The node is 6 pixels higher than the font size, so the default 15 gives a height of 21. Release
// gives up the reference held here; the label then lives on through the tree under its parent, so
// callers get no pointer and have nothing to free.
void Caption(CRenderNode* parent, int x, int y, int w, const CHAR16* text, UINT32 color = kSecondary, int size = 15) {
  auto* label = new CTextLabel(parent);
  CRenderNode* node = label->GetNode();
  node->SetX(x);
  node->SetY(y);
  node->SetWidth(w);
  node->SetHeight(size + 6);
  node->SetForegroundColor(color);
  label->fontSize = size;
  label->SetText(text);
  label->Release();
}

// The attribute lists stay alive as long as their widgets, as the page code's do.
AttributeList gLists[64];
// Index of the next unused list. It only grows, because a list stays with its widget and is not
// handed out again.
int gUsed = 0;

// Takes the next list and puts the four bounds in first; callers append further attributes through
// the returned reference before they apply it. The sections take 39 lists in all. Slots 0 to 62
// are given out once each, and any call after those gets slot 63 and appends to what it already
// holds, so a gallery that needs more lists must enlarge the array and both limits here.
AttributeList& Geometry(int x, int y, int w, int h) {
  AttributeList& list = gLists[gUsed < 63 ? gUsed++ : 63];
  list.AppendU32(Attr::X, static_cast<UINT32>(x));
  list.AppendU32(Attr::Y, static_cast<UINT32>(y));
  list.AppendU32(Attr::Width, static_cast<UINT32>(w));
  list.AppendU32(Attr::Height, static_cast<UINT32>(h));
  return list;
}

// The product's look for a framed control: text, a field fill, the accent on focus and hover.
AttributeList& Framed(int x, int y, int w, int h) {
  // Builds on Geometry, so each framed control uses up one list as well. A caller may append an
  // attribute that is already set here, as Rows and OpenPicker do for the focused text colour.
  AttributeList& list = Geometry(x, y, w, h);
  list.AppendU32(Attr::FgColor, kText);
  list.AppendU32(Attr::FgColorFocused, kText);
  list.AppendU32(Attr::FgColorHover, kText);
  list.AppendU32(Attr::FgColorGreyed, kSecondary);
  list.AppendU32(Attr::BorderColor, 0xFF3A4550);
  list.AppendU32(Attr::BorderColorFocused, kAccent);
  list.AppendU32(Attr::BorderColorHover, kAccent);
  list.AppendU32(Attr::BorderColorHoverFocused, kAccent);
  list.AppendU32(Attr::FillColor, kField);
  list.AppendU32(Attr::FillColorFocused, kField);
  list.AppendU32(Attr::FillColorHover, 0xFF2E3842);
  list.AppendU32(Attr::FillColorGreyed, 0xFF1F262D);
  list.AppendU8(Attr::DrawFill, 1);
  list.AppendU8(Attr::DrawBorder, 1);
  list.AppendU32(Attr::FontSize, 16);
  return list;
}

// Copies a literal into a pool block, terminator included: "Save" takes (4 + 1) * 2 = 10 bytes.
// The result is null if the pool is exhausted, and Bind then leaves the widget without a value.
CHAR16* Text(const CHAR16* text) {
  const UINTN size = (std::char_traits<char16_t>::length(reinterpret_cast<const char16_t*>(text)) + 1) * 2;
  auto* copy = static_cast<CHAR16*>(PoolAlloc(size));
  if (copy != nullptr) std::memcpy(copy, text, size);
  return copy;
}

// Reserves 8 zeroed bytes whatever T is, so T may be at most 8 bytes wide. Number<UINT8>(150)
// gives the byte 150 followed by seven zero bytes. Like Text, it returns null when the allocation
// fails.
template <typename T>
T* Number(T value) {
  auto* buffer = static_cast<T*>(PoolAllocZero(sizeof(UINT64)));
  if (buffer != nullptr) *buffer = value;
  return buffer;
}

// An option list record with its texts in the block of its entries.
DATA_RECORD* Options(std::initializer_list<const CHAR16*> texts) {
  // The count is kept in one byte, so a list can have at most 255 texts.
  const UINT8 count = static_cast<UINT8>(texts.size());
  UINTN textBytes = 0;
  for (const CHAR16* text : texts) {
    // The first pass only measures, so that one allocation can hold the entries and all texts. For
    // "Auto", "Enabled" and "Disabled" it adds up 10 + 16 + 18 = 44 bytes, terminators included.
    textBytes += (std::char_traits<char16_t>::length(reinterpret_cast<const char16_t*>(text)) + 1) * 2;
  }
  auto* record = static_cast<OPTION_LIST_RECORD*>(PoolAllocZero(sizeof(OPTION_LIST_RECORD)));
  auto* entries = static_cast<OPTION_ENTRY*>(PoolAllocZero(count * sizeof(OPTION_ENTRY) + textBytes));
  if (record == nullptr || entries == nullptr) return nullptr;
  record->Kind = DataKind::OptionList;
  record->Count = count;
  record->Entries = entries;
  // The texts start right behind the last entry. In the three-text example they lie at byte
  // offsets 0, 10 and 26 from here, and each entry points at its own. Entries and texts are one
  // block, so the texts must not be freed on their own.
  auto* cursor = reinterpret_cast<CHAR16*>(entries + count);
  UINT8 i = 0;
  for (const CHAR16* text : texts) {
    const UINTN chars = std::char_traits<char16_t>::length(reinterpret_cast<const char16_t*>(text)) + 1;
    std::memcpy(cursor, text, chars * 2);
    entries[i++] = {DataKind::Option, 0, VALUE_TYPE::String, cursor};
    cursor += chars;
  }
  return reinterpret_cast<DATA_RECORD*>(record);
}

// One number serves as the item data of every widget that gets any. Nothing here reads or changes
// it; the widgets merely need an address to hold.
int gItem = 1;
// Does nothing with an event, so a key or click may change a widget but has no further effect in
// the gallery.
void Ignore(void*, const WIDGET_EVENT*, void*) {}

// Binds a widget in the page code's order and shows it in a look.
enum class Shown { Normal, Focused, Hover, Greyed };
// Works for any widget class that has these methods and fields. The kind and record go in before
// the value type and value, so the widget already knows how to read the value when it arrives. A
// null record or value is skipped, which is how the separator and the clock are bound. The
// reference of the caller's new is released at the end, yet Rows and OpenPicker go on using the
// widget, so they rely on the tree under its parent to keep it alive.
template <typename Widget>
Widget* Bind(Widget* widget, const AttributeList& list, VALUE_TYPE type, DataKind kind, DATA_RECORD* record,
             void* value, UINTN size, Shown look) {
  widget->SetItemData(&gItem);
  widget->ApplyAttributes(list.First());
  widget->SetEventHandler(Ignore);
  widget->SetDataKind(kind);
  if (record != nullptr) widget->SetDataRecord(record);
  widget->SetValueType(type);
  if (value != nullptr) widget->SetValue(value, size);
  widget->SetSelectable(true);
  widget->SetState(look == Shown::Greyed ? WIDGET_STATE::Greyed : WIDGET_STATE::Active);
  // The flags are set directly and not through CUISystem::SetFocus, so many widgets can show the
  // focused look at the same time without holding the real focus.
  if (look == Shown::Focused) widget->focused = true;
  if (look == Shown::Hover) widget->hover = 1;
  // Comes after the state and both flags, since the style is to be worked out from them.
  widget->UpdateStateStyle();
  widget->Release();
  return widget;
}

// Runs parallel to kLookNames: index i must mean the same look in both, because Buttons draws
// kLooks[i] and writes kLookNames[i] below it.
constexpr Shown kLooks[] = {Shown::Normal, Shown::Focused, Shown::Hover, Shown::Greyed};
constexpr const CHAR16* kLookNames[] = {u"normal", u"focused", u"hover", u"greyed"};

void Buttons(CRenderNode* panel, int top) {
  Caption(panel, 24, top, 200, u"Button", kText, 18);
  for (int i = 0; i < 4; ++i) {
    // The step of 150 leaves 18 pixels between buttons 132 wide; they start at 24, 174, 324 and
    // 474.
    const int x = 24 + i * 150;
    Bind(new CButton(panel), Framed(x, top + 28, 132, 34), VALUE_TYPE::String, DataKind::None, nullptr, Text(u"Save"),
         10, kLooks[i]);
    Caption(panel, x, top + 66, 132, kLookNames[i]);
  }
  Caption(panel, 640, top, 200, u"Toggle switch", kText, 18);
  Bind(new CToggleSwitch(panel), Framed(640, top + 28, 100, 34), VALUE_TYPE::Boolean, DataKind::None, nullptr,
       Number<UINT8>(1), 1, Shown::Normal);
  Bind(new CToggleSwitch(panel), Framed(752, top + 28, 100, 34), VALUE_TYPE::Boolean, DataKind::None, nullptr,
       Number<UINT8>(0), 1, Shown::Focused);
}

void Fields(CRenderNode* panel, int top) {
  Caption(panel, 24, top, 200, u"Value label", kText, 18);
  Bind(new CValueLabel(panel), Framed(24, top + 28, 180, 30), VALUE_TYPE::String, DataKind::None, nullptr,
       Text(u"3600 MHz"), 20, Shown::Normal);
  Caption(panel, 224, top, 200, u"Edit box", kText, 18);
  // The record is in the pool and seen by the widget through a DATA_RECORD pointer. Its first
  // field names its kind, and the kind passed to Bind must agree with it.
  auto* range = static_cast<RANGE_U8_RECORD*>(PoolAllocZero(sizeof(RANGE_U8_RECORD)));
  *range = {DataKind::RangeU8, 10, 200, 5, 0};
  Bind(new CEditBox(panel), Framed(224, top + 28, 120, 30), VALUE_TYPE::U8, DataKind::RangeU8,
       reinterpret_cast<DATA_RECORD*>(range), Number<UINT8>(150), 1, Shown::Focused);
  Caption(panel, 364, top, 200, u"Drop-down list", kText, 18);
  Bind(new CDropDownList(panel), Framed(364, top + 28, 180, 30), VALUE_TYPE::U8, DataKind::OptionList,
       Options({u"Auto", u"Enabled", u"Disabled"}), Number<UINT8>(1), 1, Shown::Hover);
  Caption(panel, 564, top, 200, u"Option list", kText, 18);
  Bind(new COptionList(panel), Framed(564, top + 28, 160, 96), VALUE_TYPE::U8, DataKind::OptionList,
       Options({u"Fast", u"Normal", u"Quiet", u"Full speed"}), Number<UINT8>(2), 1, Shown::Focused);
  Caption(panel, 744, top, 140, u"Separator", kText, 18);
  AttributeList& line = Geometry(744, top + 36, 128, 12);
  line.AppendU32(Attr::FgColor, kAccent);
  Bind(new CSeparator(panel), line, VALUE_TYPE::None, DataKind::None, nullptr, nullptr, 0, Shown::Normal);
}

void Rows(CRenderNode* panel, int top) {
  Caption(panel, 24, top, 200, u"Tree rows", kText, 18);
  // The height given here is for the parent row alone; it is replaced once the children are in and
  // the row is expanded.
  AttributeList& rowList = Geometry(24, top + 28, 300, 23);
  rowList.AppendU8(static_cast<Attr>(348), 1);
  auto* row = new CTreeNodeContainer(panel);
  Bind(row, rowList, VALUE_TYPE::String, DataKind::None, nullptr, Text(u"Advanced CPU settings"), 40, Shown::Focused);
  for (const CHAR16* name : {u"Core performance boost", u"Global C-state control"}) {
    AttributeList& childList = Geometry(0, 0, 300, 23);
    // The children hang from the row's content node and not from the panel, so they belong to the
    // row. Their lists put both at 0, 0, which leaves it to the container to stack them.
    auto* child = new CTreeNodeContainer(row->GetContentNode());
    Bind(child, childList, VALUE_TYPE::String, DataKind::None, nullptr, Text(name), 60, Shown::Normal);
  }
  row->Expand();
  // Room for the parent row and its two children. A third child would need this factor raised to
  // 4.
  row->GetNode()->SetHeight(3 * CTreeNodeContainer::kRowHeight);
  row->GetNode()->Invalidate();

  Caption(panel, 364, top, 240, u"Icon value item", kText, 18);
  for (int i = 0; i < 3; ++i) {
    AttributeList& item = Framed(364, top + 28 + i * 34, 240, 30);
    // Framed has already appended kText for this attribute, so the list now holds it twice. The
    // accent colour relies on the later entry taking effect, and so this line must stay after the
    // call of Framed.
    item.AppendU32(Attr::FgColorFocused, kAccent);
    item.AppendU32(Attr::BgColorFocused, 0xFF24303A);
    item.AppendU32(Attr::TextAlignV, 1);
    item.AppendU32(Attr::TextX, 8);
    Bind(new CIconValueItem(panel), item, VALUE_TYPE::String, DataKind::None, nullptr,
         Text(i == 0   ? u"UEFI: USB stick"
              : i == 1 ? u"Windows Boot Manager"
                       : u"Network boot"),
         60, kLooks[i]);
  }

  Caption(panel, 640, top, 240, u"Clock", kText, 18);
  AttributeList& clock = Geometry(640, top + 28, 180, 60);
  clock.AppendU32(Attr::FgColor, kText);
  Bind(new CClock(panel), clock, VALUE_TYPE::None, DataKind::None, nullptr, nullptr, 0, Shown::Normal);
}

// These widgets are set up without Bind, each with only the calls it needs: none of them gets item
// data, an event handler or a state.
void Meters(CRenderNode* panel, int top) {
  Caption(panel, 24, top, 200, u"Progress bar", kText, 18);
  auto* bar = new CProgressBar(panel);
  bar->ApplyAttributes(Geometry(24, top + 30, 202, 14).First());
  // Static, because the bar is given its address; the number must still be there when the bar is
  // painted, long after this function has returned.
  static UINT32 level = 60;
  bar->SetValue(&level, 100);
  bar->Release();

  Caption(panel, 24, top + 52, 200, u"Busy indicator", kText, 18);
  auto* busy = new CBusyIndicator(panel);
  busy->ApplyAttributes(Geometry(180, top + 52, 24, 24).First());
  busy->SetStyle(0);
  busy->SetRunning(true);
  busy->Release();

  Caption(panel, 260, top, 200, u"Scale gauge", kText, 18);
  AttributeList& dial = Geometry(260, top + 24, 200, 200);
  dial.AppendU32(static_cast<Attr>(517), 135);
  dial.AppendU32(static_cast<Attr>(518), 405);
  auto* gauge = new CScaleGauge(panel);
  gauge->ApplyAttributes(dial.First());
  // The type comes before the value, in the same order as in Bind, so that the two bytes are taken
  // as a UINT16.
  gauge->SetValueType(VALUE_TYPE::U16);
  gauge->SetValue(Number<UINT16>(450), 2);
  gauge->Release();

  Caption(panel, 500, top, 200, u"Line graph", kText, 18);
  static UINT8 header[CLineGraph::kHeaderSize] = {};
  const UINT16 maximum = 100;
  // Copied bytewise to offset 6, because a UINT8 array gives no promise of alignment for a UINT16.
  // The rest of the header stays zero.
  std::memcpy(header + 6, &maximum, sizeof(maximum));
  AttributeList& graph = Geometry(500, top + 28, 200, 80);
  const UINT8* headerAddress = header;
  // The attribute carries the 8 bytes of the pointer and not the header itself. That is why the
  // header is static: its address goes into the list and must stay valid. The two attributes of
  // the second graph work the same way.
  graph.Append(static_cast<Attr>(387), {reinterpret_cast<const UINT8*>(&headerAddress), sizeof(headerAddress)});
  graph.AppendU32(Attr::BgColor, kField);
  auto* history = new CLineGraph(panel);
  history->ApplyAttributes(graph.First());
  // The samples are written straight into the widget's buffer, after the attributes have been
  // applied. The product is taken before the division, so the middle term runs from 0 to 880 / 23
  // = 38 and the last takes off at most 12. Each sample thus lies between 38 and 88, under the
  // maximum of 100, and the unsigned arithmetic cannot go below zero. The first five are 50, 59,
  // 68, 77 and 46.
  for (UINT64 i = 0; i < history->SampleCount(); ++i) {
    history->Samples()[i] = static_cast<UINT16>(50 + 40 * ((i * 7) % 23) / 23 - (i % 5) * 3);
  }
  // The widget was not told of the samples written into its buffer, so a layout is asked for by
  // hand.
  history->GetNode()->RequestLayout();
  history->Release();

  // Differs from the first header in its leading byte, 1 instead of 0, and this graph gets a curve
  // block in place of samples.
  static UINT8 curveHeader[CLineGraph::kHeaderSize] = {1};
  static UINT8 curve[CLineGraph::kCurveBlockSize] = {};
  const INT32 xs[5] = {20, 60, 100, 140, 180};
  const INT32 ys[5] = {70, 60, 40, 20, 8};
  // Five INT32 take 20 bytes, so the x values fill bytes 16 to 35 and the y values follow directly
  // in 36 to 55. The points run from (20, 70) to (180, 8), inside the 200 by 80 area of the graph.
  // Another number of points would shift the second offset.
  std::memcpy(curve + 16, xs, sizeof(xs));
  std::memcpy(curve + 36, ys, sizeof(ys));
  AttributeList& fan = Geometry(500, top + 124, 200, 80);
  const UINT8* curveHeaderAddress = curveHeader;
  const UINT8* curveAddress = curve;
  fan.Append(static_cast<Attr>(387), {reinterpret_cast<const UINT8*>(&curveHeaderAddress), sizeof(curveHeaderAddress)});
  fan.Append(static_cast<Attr>(361), {reinterpret_cast<const UINT8*>(&curveAddress), sizeof(curveAddress)});
  fan.AppendU32(Attr::BgColor, kField);
  auto* chart = new CLineGraph(panel);
  chart->ApplyAttributes(fan.First());
  chart->Release();
}

// A vertical list holding tree rows, scrolled by its own viewport, with the second row focused.
void Lists(CRenderNode* panel, int top) {
  Caption(panel, 24, top, 200, u"Vertical list", kText, 18);
  // The view is four rows high while six rows go in, each 2 pixels apart, so the content is taller
  // than the view and has to scroll.
  AttributeList& listAttributes = Geometry(24, top + 26, 210, 4 * CTreeNodeContainer::kRowHeight);
  listAttributes.AppendU32(Attr::ListSpacing, 2);
  auto* list = new CVerticalListContainer(panel);
  list->ApplyAttributes(listAttributes.First());
  CRenderNode* content = list->GetContentNode();
  CTreeNodeContainer* focus = nullptr;
  for (const CHAR16* name : {u"Main", u"Advanced", u"Boot", u"Security", u"Save and exit", u"Tools"}) {
    auto* row = new CTreeNodeContainer(content);
    row->SetItemData(&gItem);
    row->ApplyAttributes(Geometry(0, 0, 210, CTreeNodeContainer::kRowHeight).First());
    row->SetEventHandler(Ignore);
    row->SetValueType(VALUE_TYPE::String);
    row->SetValue(Text(name), 32);
    row->SetSelectable(true);
    row->SetState(WIDGET_STATE::Active);
    // Unlike the widgets shown through Bind, these rows are registered for the focus, since one of
    // them is to receive it through the UI system.
    row->RegisterFocusable();
    // Picks "Advanced", the first name that starts with A. A new name with that letter placed
    // before it would take the focus instead.
    if (focus == nullptr && name[0] == u'A') focus = row;
    row->Release();
  }
  list->Release();
  // Done after the loop, when all rows are in the list. The row's own reference is already
  // released, so the pointer is good because the list's tree holds the row.
  if (focus != nullptr) CUISystem::Instance()->SetFocus(focus->GetNode());
}

// Containers and the multi-line field, in the right-hand column.
void Containers(CRenderNode* panel, int left, int top) {
  Caption(panel, left, top, 200, u"Horizontal list", kText, 18);
  AttributeList& rowAttributes = Geometry(left, top + 26, 180, 34);
  rowAttributes.AppendU32(Attr::ListSpacing, 6);
  auto* row = new CHorizontalListContainer(panel);
  row->ApplyAttributes(rowAttributes.First());
  int i = 0;
  for (const CHAR16* name : {u"Main", u"OC", u"Boot"}) {
    // The container places the buttons, so they all start at 0, 0. Three of 54 with two gaps of 6
    // take 174 of the 180 pixels. The counter gives the second button, "OC", the focused look.
    Bind(new CButton(row->GetContentNode()), Framed(0, 0, 54, 30), VALUE_TYPE::String, DataKind::None, nullptr,
         Text(name), 10, i++ == 1 ? Shown::Focused : Shown::Normal);
  }
  row->Release();

  Caption(panel, left, top + 70, 200, u"Text edit box", kText, 18);
  auto* limits = static_cast<TEXT_LIMITS_RECORD*>(PoolAllocZero(sizeof(TEXT_LIMITS_RECORD)));
  *limits = {DataKind::TextLimits, 0, 64};
  // 65 characters are the limit of 64 from the record plus the terminator. Bind is given the size
  // of the whole buffer and not the length of the note, so the field has room to grow. The note
  // with its terminator fills 27 of them.
  auto* buffer = static_cast<CHAR16*>(PoolAllocZero(65 * sizeof(CHAR16)));
  static constexpr CHAR16 kNote[] = u"Asset tag:\nRack 4, slot 12";
  if (buffer != nullptr) std::memcpy(buffer, kNote, sizeof(kNote));
  Bind(new CTextEditBox(panel), Framed(left, top + 96, 180, 66), VALUE_TYPE::String, DataKind::TextLimits,
       reinterpret_cast<DATA_RECORD*>(limits), buffer, 65 * sizeof(CHAR16), Shown::Normal);

  Caption(panel, left, top + 172, 200, u"Dialog frame", kText, 18);
  AttributeList& frameAttributes = Framed(left, top + 198, 180, 44);
  auto* frame = new CDialogFrame(panel);
  frame->ApplyAttributes(frameAttributes.First());
  frame->SetState(WIDGET_STATE::Active);
  frame->UpdateStateStyle();
  // The label is a child of the frame's content node, so 10, 12 counts from there and the text
  // moves with the frame.
  Caption(frame->GetContentNode(), 10, 12, 160, u"Save changes?", kText, 16);
  frame->Release();
}

// Gives a new block on each call, so no two pickers share a value and a change in one cannot show
// in another. The time is a leap day with a one-digit hour and minute. If the pool is exhausted
// the result is null, and Bind sets no value.
EFI_TIME* Moment() {
  auto* time = static_cast<EFI_TIME*>(PoolAllocZero(sizeof(EFI_TIME)));
  if (time == nullptr) return nullptr;
  *time = {2024, 2, 29, 9, 5, 30, 0, 0, 0, 0, 0};
  return time;
}

// A closed date and time picker, and a date picker opened as Enter opens it.
void Pickers(CRenderNode* panel, int left, int top) {
  Caption(panel, left, top, 200, u"Date and time pickers", kText, 18);
  AttributeList& date = Framed(left, top + 24, 140, 28);
  Bind(new CDatePicker(panel), date, VALUE_TYPE::Date, DataKind::None, nullptr, Moment(), sizeof(EFI_TIME),
       Shown::Normal);
  AttributeList& time = Framed(left + 150, top + 24, 140, 28);
  Bind(new CTimePicker(panel), time, VALUE_TYPE::Time, DataKind::None, nullptr, Moment(), sizeof(EFI_TIME),
       Shown::Focused);
}

// The picker is given the real focus and then the select action is passed straight to OnKey,
// without any input from a keyboard. The order matters: it must be bound and registered as
// focusable before SetFocus, and have the focus before the key arrives.
void OpenPicker(CRenderNode* panel, int left, int top) {
  AttributeList& list = Framed(left, top, 150, 90);
  list.AppendU32(Attr::FgColorFocused, kAccent);
  list.AppendU32(Attr::BgColor, kField);
  list.AppendU32(picker_attr::kFieldWidth, 48);
  list.AppendU32(picker_attr::kFieldHeight, 26);
  auto* picker = new CDatePicker(panel);
  picker->SetFrameInsets(0, 0);
  Bind(picker, list, VALUE_TYPE::Date, DataKind::None, nullptr, Moment(), sizeof(EFI_TIME), Shown::Normal);
  picker->GetNode()->SetWidth(150);
  for (UINT32 field = 0; field < CFieldPicker::kFields; ++field) {
    picker->UpButton(field)->SetText(u"\u2191");
    picker->DownButton(field)->SetText(u"\u2193");
  }
  picker->RegisterFocusable();
  CUISystem::Instance()->SetFocus(picker->GetNode());
  picker->OnKey(ActionSelect);
}

// The on-screen keyboard's driver, as far as the panel asks it: a strip of keys.
struct GalleryKeyboard {
  // Stands in for a driver with fixed answers. The panel sees only the protocol pointer, and the
  // static functions get back to the position through From.
  static constexpr UINT32 kWidth = 440;
  static constexpr UINT32 kHeight = 31;
  SCREEN_KEYBOARD_PROTOCOL protocol = {};
  UINT32 left = 0;
  UINT32 top = 0;

  // The cast holds only while protocol is the first member and the struct has no virtual
  // functions, because then both have the same address. A member placed before it would make left
  // and top read from the wrong place.
  static GalleryKeyboard* From(SCREEN_KEYBOARD_PROTOCOL* self) { return reinterpret_cast<GalleryKeyboard*>(self); }
  static EFI_STATUS EFIAPI GetWindowSize(SCREEN_KEYBOARD_PROTOCOL*, UINT32* width, UINT32* height) {
    *width = kWidth;
    *height = kHeight;
    return EFI_SUCCESS;
  }
  // The position is passed as top first and left second, here and in SetWindowPosition, whereas
  // the size is width first.
  static EFI_STATUS EFIAPI GetWindowPosition(SCREEN_KEYBOARD_PROTOCOL* self, UINTN, UINT32* top, UINT32* left) {
    *top = From(self)->top;
    *left = From(self)->left;
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI SetWindowPosition(SCREEN_KEYBOARD_PROTOCOL* self, UINTN, UINT32 top, UINT32 left) {
    From(self)->top = top;
    From(self)->left = left;
    return EFI_SUCCESS;
  }
  // Fills memory that the caller provides: *buffer must have room for 440 * 31 = 13640 pixels,
  // stored row by row without padding.
  static EFI_STATUS EFIAPI GetWindowPixels(SCREEN_KEYBOARD_PROTOCOL*, UINT32** buffer) {
    for (UINT32 y = 0; y < kHeight; ++y) {
      for (UINT32 x = 0; x < kWidth; ++x) {
        // Draws 20 keys, one for every 22 columns: 2 columns of gap, then 20 of key. Rows 0 to 2
        // and 28 to 30 stay in the light colour, so the keys are 25 rows high.
        const bool key = y >= 3 && y < kHeight - 3 && (x % 22) >= 2;
        (*buffer)[y * kWidth + x] = key ? 0xFF4A5560 : 0xFFEFEFEF;
      }
    }
    return EFI_SUCCESS;
  }
};
GalleryKeyboard gKeyboard;

// The four functions and the position have to be in place before UpdateFromDriver, which asks the
// driver through them. Other members of the protocol stay zero. The driver is a global, so its
// address remains valid for as long as the panel uses it.
void KeyboardPanel(CRenderNode* content, int left, int top) {
  gKeyboard.protocol.GetWindowSize = GalleryKeyboard::GetWindowSize;
  gKeyboard.protocol.GetWindowPosition = GalleryKeyboard::GetWindowPosition;
  gKeyboard.protocol.SetWindowPosition = GalleryKeyboard::SetWindowPosition;
  gKeyboard.protocol.GetWindowPixels = GalleryKeyboard::GetWindowPixels;
  gKeyboard.left = static_cast<UINT32>(left);
  gKeyboard.top = static_cast<UINT32>(top);
  auto* panel = new COnScreenKeyboardPanel(content);
  panel->SetFrameInsets(0, 0);
  panel->SetInterface(&gKeyboard.protocol);
  panel->UpdateFromDriver(true, nullptr, 0);
  panel->Release();
}

// Each tick number is compared for equality, so the ready line is told once and the quit flag is
// set once.
class GalleryClock : public CTimerCallback {
 public:
  void OnTimerTick() override {
    ++ticks_;
    if (ticks_ == kReadyTick) {
      char line[128];
      std::snprintf(line, sizeof(line), "widget gallery: ready, %llu frames",
                    static_cast<unsigned long long>(CDirtyRegionManager::Instance()->Frame()));
      Tell(line);
    }
    if (ticks_ == kQuitTick) CUISystem::Instance()->quit = true;
  }

 private:
  UINT32 ticks_ = 0;
};

}  // namespace

EFI_STATUS DriverMain(EFI_HANDLE imageHandle, EFI_SYSTEM_TABLE* systemTable) {
  auto* gop = LocateProtocol<EFI_GRAPHICS_OUTPUT_PROTOCOL>();
  if (gop == nullptr) {
    Tell("widget gallery: no Graphics Output");
    return EFI_UNSUPPORTED;
  }
  ChooseMode1024(gop);
  // Read back from the current mode and not assumed to be 1024 by 768; the scale and the centring
  // below both follow from it.
  const UINT32 width = gop->Mode->Info->HorizontalResolution;
  const UINT32 height = gop->Mode->Info->VerticalResolution;
  auto typeface = gfx::Typeface::FromMemory({gallery_font, static_cast<size_t>(gallery_font_end - gallery_font)});
  if (!typeface) {
    Tell("widget gallery: no typeface");
    return EFI_NOT_FOUND;
  }
  static LABEL_FONT fonts[1];
  // The font table holds a plain pointer, while the typeface belongs to the local variable above.
  // It must therefore live until DriverMain returns, after the loop has painted its last frame.
  fonts[0] = {{}, typeface.get()};
  SetLabelFonts(fonts);
  // The factors are 1.0 at 1024 by 768. Set before any widget is made, so that all attributes are
  // applied with the same scale.
  SetWidgetScale(static_cast<float>(width) / 1024, static_cast<float>(height) / 768);

  CRootComponent* root = OpenProbeScreen(gop);

  CRenderNode* content = root->ContentNode();
  content->SetBackgroundColor(kGround);
  content->SetOpaque(true);
  // The cast comes before the division, so a screen narrower than the panel gives a negative
  // offset and not a huge one: 1024 gives 56, 800 gives -56.
  const int left = static_cast<int>(width - 912) / 2;
  const int top = static_cast<int>(height - 740) / 2;
  CRenderNode* panel = Panel(content, left, top, 912, 740, kPanel);
  Panel(panel, 0, 0, 912, 4, kAccent);
  Caption(panel, 24, 16, 600, u"Widget gallery", kText, 28);
  Caption(panel, 640, 24, 260, u"warnings in this colour", kWarning, 15);
  Buttons(panel, 64);
  Fields(panel, 164);
  Rows(panel, 310);
  Meters(panel, 470);
  Lists(panel, 560);
  Containers(panel, 716, 470);
  Pickers(panel, 610, 402);
  // Comes after Lists, which calls SetFocus as well. The picker's call is the later one, and it
  // must be followed directly by the picker's select action.
  OpenPicker(panel, 748, 214);
  Caption(panel, 24, 712, 200, u"Keyboard panel", kText, 18);
  // The keyboard's parent is the full-screen content node, so the panel's own offset is added. At
  // 1024 by 768 it lies at 308, 720 and ends at row 751, just inside the panel, whose lower edge
  // is at 754.
  KeyboardPanel(content, left + 250 + 2, top + 700 + 6);

  // Lives on this stack frame, which is enough because Run returns before DriverMain does. If no
  // timer slot is free the gallery is still shown, but without the ready line and the timed end.
  GalleryClock clock;
  if (CTimerService::Instance()->AddCallbackTimer(&clock, 1) == -1) Tell("widget gallery: no timer slot");
  char line[96];
  std::snprintf(line, sizeof(line), "widget gallery: running on %ux%u", static_cast<unsigned>(width),
                static_cast<unsigned>(height));
  Tell(line);
  CUISystem::Instance()->Run();
  IgnoreStatus(CScreenBlitter::Instance()->RestoreScreen());
  Tell("widget gallery: done");
  return EFI_SUCCESS;
}
