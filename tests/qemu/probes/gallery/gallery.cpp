// The widgets in OVMF: one screen of containers and controls, each made and bound in the
// order the page code binds a widget (item data, attributes, handler, value, selectable,
// state, focus registration), in the product's colours. A focused row, a greyed row and a
// highlighted panel show their looks. It tells its state on the debug console (port 0x402)
// and keeps the screen up for a while.

#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/core/util/memory.h"
#include "platform/hardware/hardware.h"
#include "platform/runtime/entry.h"
#include "platform/runtime/services.h"
#include "platform/uefi/graphics_output.h"
#include "toolkit/io/file_stream.h"
#include "toolkit/runtime/timer_service.h"
#include "toolkit/runtime/ui_system.h"
#include "toolkit/text/text_label.h"
#include "toolkit/tree/compositor.h"
#include "toolkit/widgets/base/widget_host.h"
#include "toolkit/widgets/buttons/button.h"
#include "toolkit/widgets/buttons/toggle_switch.h"
#include "toolkit/widgets/containers/dialog_frame.h"
#include "toolkit/widgets/containers/flow_container.h"
#include "toolkit/widgets/containers/horizontal_list_container.h"
#include "toolkit/widgets/containers/layout_panel.h"
#include "toolkit/widgets/containers/page_container.h"
#include "toolkit/widgets/containers/vertical_list_container.h"
#include "toolkit/widgets/display/progress_bar.h"
#include "toolkit/widgets/display/separator.h"
#include "toolkit/widgets/layout/tree_node_container.h"
#include "toolkit/widgets/text/value_label.h"

// Brings up a 1024 by 768 screen if it can, loads an embedded font, builds a tree of panels and
// widgets, and runs the UI loop until a timer callback asks it to quit. DriverMain sets the fonts,
// the scale, the blitter and the root node before Containers and Controls create any widget. Those
// two build the left and right halves through a few small helpers: one creates and places a
// widget, another gives it text and focus. GalleryClock then counts ticks while the loop runs, and
// its quit flag leads back to DriverMain, which restores the saved screen.
extern "C" const std::uint8_t gallery_font[], gallery_font_end[];

namespace {

constexpr UINT16 kDebugConsolePort = 0x402;
constexpr UINT32 kReadyTick = 30;   // 3 s: every slide is over
constexpr UINT32 kQuitTick = 1200;  // 2 minutes on screen

constexpr UINT32 kGround = 0xFF101418;
constexpr UINT32 kPanel = 0xFF1B2127;
constexpr UINT32 kText = 0xFFF2F5F7;
constexpr UINT32 kSecondary = 0xFF9AA7B2;
constexpr UINT32 kAccent = 0xFF1CECFE;

// Make passes only the address of this item, and its value is not read here, so one variable can
// serve for all widgets.
int gItem = 0;  // the page item every interactive widget reports

void Tell(const char* line) {
  for (const char* c = line; *c != '\0'; ++c) IoWrite8(kDebugConsolePort, static_cast<UINT8>(*c));
  IoWrite8(kDebugConsolePort, '\n');
}

void Ignore(void*, const WIDGET_EVENT*, void*) {}

// Leaves the current mode in place when none is 1024 by 768, so DriverMain reads the resolution
// only after this call and scales the widgets to it.
void ChooseMode(EFI_GRAPHICS_OUTPUT_PROTOCOL* gop) {
  for (UINT32 mode = 0; mode < gop->Mode->MaxMode; ++mode) {
    UINTN size = 0;
    EFI_GRAPHICS_OUTPUT_MODE_INFORMATION* info = nullptr;
    // A mode that cannot be queried has filled in no info block, so there is nothing to free
    // before going on to the next.
    if (EFI_ERROR(gop->QueryMode(gop, mode, &size, &info))) continue;
    // The answer is kept in a bool because QueryMode allocates the info block for the caller, who
    // frees it on the next line whether or not the mode fits.
    const bool wanted = info->HorizontalResolution == 1024 && info->VerticalResolution == 768;
    IgnoreStatus(gBS->FreePool(info));
    if (wanted) {
      IgnoreStatus(gop->SetMode(gop, mode));
      return;
    }
  }
}

// Copies the text with its terminator: "Main" has length 4, so 5 characters or 10 bytes are
// copied. The result is null when the pool is exhausted, and WithText passes that on to SetValue
// as it is.
CHAR16* PoolText(const CHAR16* text) {
  UINTN length = 0;
  while (text[length] != 0) ++length;
  auto* copy = static_cast<CHAR16*>(PoolAlloc((length + 1) * sizeof(CHAR16)));
  if (copy != nullptr) std::memcpy(copy, text, (length + 1) * sizeof(CHAR16));
  return copy;
}

// The common look of the gallery's controls: text in the product's colours, the accent on
// focus and hover, a greyed look that stays readable.
void AddLook(AttributeList& list) {
  list.AppendU32(Attr::FgColor, kText);
  list.AppendU32(Attr::FgColorFocused, kAccent);
  list.AppendU32(Attr::FgColorHover, kAccent);
  list.AppendU32(Attr::FgColorGreyed, kSecondary);
  list.AppendU32(Attr::FontSize, 16);
}

// Creates a widget under parent and binds everything that does not depend on the kind of value.
// The position and size are appended to the caller's list, so each widget needs a fresh list; a
// reused one would carry the geometry of the widget before. The returned pointer is borrowed, and
// callers must not release it again.
template <typename Widget>
Widget* Make(CRenderNode* parent, INT32 x, INT32 y, INT32 w, INT32 h, AttributeList& list) {
  auto* widget = new Widget(parent);
  list.AppendU32(Attr::X, static_cast<UINT32>(x));
  list.AppendU32(Attr::Y, static_cast<UINT32>(y));
  list.AppendU32(Attr::Width, static_cast<UINT32>(w));
  list.AppendU32(Attr::Height, static_cast<UINT32>(h));
  widget->SetItemData(&gItem);
  widget->ApplyAttributes(list.First());
  widget->SetEventHandler(Ignore);
  widget->Release();  // the node owns it
  return widget;
}

// Finishes the binding that Make began: value type before value, then selectable and state, and
// focus registration last. It returns the widget it was given, so the call can wrap Make directly,
// as Button does.
template <typename Widget>
Widget* WithText(Widget* widget, const CHAR16* text, WIDGET_STATE state = WIDGET_STATE::Active) {
  widget->SetValueType(VALUE_TYPE::String);
  widget->SetValue(PoolText(text), 0);
  widget->SetSelectable(true);
  widget->SetState(state);
  widget->RegisterFocusable();
  return widget;
}

// A bare render node without a widget, so it has no value, handler or focus registration. Children
// are placed relative to it: both panels put their heading at 24, 16, though they start at x 32
// and 524.
CRenderNode* Panel(CRenderNode* parent, int x, int y, int w, int h) {
  auto* node = new CRenderNode(parent);
  node->SetX(x);
  node->SetY(y);
  node->SetWidth(w);
  node->SetHeight(h);
  node->SetBackgroundColor(kPanel);
  node->SetOpaque(true);
  return node;
}

// Sets up a label through its node instead of through Make, so it gets no attributes, handler or
// focus registration. Release leaves the label to its node here too.
CTextLabel* Heading(CRenderNode* parent, int x, int y, const CHAR16* text) {
  auto* label = new CTextLabel(parent);
  label->GetNode()->SetX(x);
  label->GetNode()->SetY(y);
  label->GetNode()->SetWidth(400);
  label->GetNode()->SetHeight(28);
  label->GetNode()->SetForegroundColor(kSecondary);
  label->fontSize = 18;
  label->SetText(text);
  label->Release();
  return label;
}

// The height is fixed at 32 units. Callers that fill a list, a flow or a layout panel pass 0, 0
// and leave the placing to the container, while the dialog's buttons pass real positions.
CButton* Button(CRenderNode* parent, INT32 x, INT32 y, INT32 w, const CHAR16* text) {
  AttributeList list;
  AddLook(list);
  list.AppendU8(Attr::DrawBorder, 1);
  list.AppendU8(Attr::DrawFill, 1);
  list.AppendU32(Attr::BorderColor, kSecondary);
  list.AppendU32(Attr::BorderColorFocused, kAccent);
  list.AppendU32(Attr::TextAlignH, 1);
  list.AppendU32(Attr::TextAlignV, 1);
  return WithText(Make<CButton>(parent, x, y, w, 32, list), text);
}

// The list of a setup page: thirty rows, the fourth greyed, scrolled by the focus.
CVerticalListContainer* SettingsList(CRenderNode* parent) {
  AttributeList list;
  list.AppendU32(Attr::ListSpacing, 4);
  auto* rows = Make<CVerticalListContainer>(parent, 24, 108, 412, 300, list);
  static const CHAR16* kNames[] = {u"Boot priority", u"Fast boot",        u"Secure boot",     u"Legacy option ROMs",
                                   u"Fan control",   u"Memory frequency", u"Processor cores", u"Virtualisation"};
  CRenderNode* focused = nullptr;
  for (int i = 0; i < 30; ++i) {
    AttributeList rowList;
    AddLook(rowList);
    auto* row = Make<CTreeNodeContainer>(rows->GetContentNode(), 0, 0, 392, CTreeNodeContainer::kRowHeight, rowList);
    // At most 40 characters of the base name, a two-character suffix and the terminator make 43,
    // which fits in 48.
    CHAR16 name[48];
    const CHAR16* base = kNames[i % 8];
    int n = 0;
    while (base[n] != 0 && n < 40) {
      name[n] = base[n];
      ++n;
    }
    // The eight names repeat, so later rounds get a number: rows 8 to 15 end in " 1", 16 to 23 in
    // " 2" and 24 to 29 in " 3". Row 12 takes name 12 % 8 = 4 and becomes "Fan control 1". The
    // single digit holds for up to 80 rows.
    if (i >= 8) {
      name[n++] = u' ';
      name[n++] = static_cast<CHAR16>(u'0' + i / 8);
    }
    // PoolText looks for this zero to find the length.
    name[n] = 0;
    WithText(row, name, i == 3 ? WIDGET_STATE::Greyed : WIDGET_STATE::Active);
    if (i == 12) focused = row->GetNode();
  }
  // Focus is set after the loop, when all thirty rows are in the list.
  if (focused != nullptr) CUISystem::Instance()->SetFocus(focused);
  return rows;
}

void Containers(CRenderNode* content) {
  // The two panels share the 1024 by 768 design: this one spans x 32 to 492, the other 524 to 992,
  // which leaves 32 units at both sides and between them. The content is 412 wide, 460 less 24 on
  // either side.
  CRenderNode* left = Panel(content, 32, 32, 460, 704);
  Heading(left, 24, 16, u"Tab bar \x00B7 list of rows \x00B7 flow of items");
  AttributeList tabList;
  tabList.AppendU32(Attr::ListSpacing, 8);
  auto* tabs = Make<CHorizontalListContainer>(left, 24, 56, 412, 36, tabList);
  const CHAR16* kTabs[] = {u"Main", u"Advanced", u"Boot", u"Security", u"Exit"};
  // Five tabs of 96 with four gaps of 8 need 512 units, more than the 412 of the container, so the
  // row overflows it.
  for (int i = 0; i < 5; ++i) Button(tabs->GetContentNode(), 0, 0, 96, kTabs[i]);
  SettingsList(left);
  AttributeList flowList;
  for (Attr id : {Attr::LayoutMarginX, Attr::LayoutMarginY, Attr::LayoutSpacingX, Attr::LayoutSpacingY}) {
    flowList.AppendU32(id, 8);
  }
  auto* flow = Make<CFlowContainer>(left, 24, 432, 412, 140, flowList);
  const CHAR16* kItems[] = {u"CPU", u"Memory", u"Storage", u"Fans", u"Voltages", u"Network", u"Audio", u"USB"};
  // Four items of 92, three gaps and two margins of 8 make 408 of the 412 units, so the eight
  // items fill two rows.
  for (const CHAR16* item : kItems) Button(flow->GetContentNode(), 0, 0, 92, item);
  Heading(left, 24, 600, u"Drag the items of the flow into a new order.");
}

void Controls(CRenderNode* content) {
  CRenderNode* right = Panel(content, 524, 32, 468, 704);
  Heading(right, 24, 16, u"Dialog frame \x00B7 layout panel \x00B7 controls");
  AttributeList dialogList;
  dialogList.AppendU8(Attr::DrawBorder, 1);
  dialogList.AppendU32(Attr::BorderColor, kAccent);
  auto* dialog = Make<CDialogFrame>(right, 24, 56, 420, 200, dialogList);
  // The frame gets no SetState call, so its style is updated directly, once the border attributes
  // are in.
  dialog->UpdateStateStyle();
  AttributeList title;
  AddLook(title);
  WithText(Make<CValueLabel>(dialog->GetContentNode(), 20, 16, 380, 28, title), u"Save changes and reset?");
  AttributeList body;
  AddLook(body);
  body.AppendU32(Attr::FgColor, kSecondary);
  WithText(Make<CValueLabel>(dialog->GetContentNode(), 20, 52, 380, 28, body), u"Three settings were changed.");
  Button(dialog->GetContentNode(), 60, 140, 120, u"Yes");
  Button(dialog->GetContentNode(), 240, 140, 120, u"No");

  AttributeList panelList;
  panelList.AppendU32(Attr::PanelMode, 1);
  // The accent colour with alpha 0x33, 51 of 255 or about 20 %, so the highlight only tints the
  // panel.
  panelList.AppendU32(Attr::BgColorFocused, 0x331CECFE);
  for (Attr id : {Attr::LayoutMarginX, Attr::LayoutMarginY, Attr::LayoutSpacingX, Attr::LayoutSpacingY}) {
    panelList.AppendU32(id, 12);
  }
  auto* panel = Make<CLayoutPanel>(right, 24, 288, 420, 120, panelList);
  AttributeList toggleList;
  auto* toggle = Make<CToggleSwitch>(panel->GetContentNode(), 0, 0, 100, 30, toggleList);
  // The same steps as in WithText, written out because the value is one boolean byte from the pool
  // and not a string.
  toggle->SetValueType(VALUE_TYPE::Boolean);
  auto* on = static_cast<UINT8*>(PoolAlloc(1));
  if (on != nullptr) *on = 1;
  toggle->SetValue(on, 1);
  toggle->SetSelectable(true);
  toggle->SetState(WIDGET_STATE::Active);
  toggle->RegisterFocusable();
  Button(panel->GetContentNode(), 0, 0, 140, u"Load defaults");
  Button(panel->GetContentNode(), 0, 0, 140, u"Discard");
  // Sent by hand, after the children exist, so that the panel shows its highlight without a
  // pointer over it.
  panel->OnEvent(ui_event::kPointerOverChild);

  AttributeList separatorList;
  separatorList.AppendU32(Attr::FgColor, kSecondary);
  Make<CSeparator>(right, 24, 432, 420, 2, separatorList)->SetState(WIDGET_STATE::Active);
  AttributeList barList;
  auto* bar = Make<CProgressBar>(right, 24, 460, 420, 14, barList);
  // Static because the bar is given its address, which must stay valid after this function
  // returns. The heading below repeats the 62 as fixed text, so change both together.
  static UINT32 level = 62;
  bar->SetValue(&level, 100);
  Heading(right, 24, 490, u"Progress 62 %");
}

// Counts the timer's ticks. Both comparisons test for equality, so the ready line and the quit
// request each happen at one tick only.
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
    // Only raises a flag: the loop ends by itself, and DriverMain still gets to restore the
    // screen.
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
  ChooseMode(gop);
  const UINT32 width = gop->Mode->Info->HorizontalResolution;
  const UINT32 height = gop->Mode->Info->VerticalResolution;

  static const BUILT_IN_FILE kBuiltIn[] = {
      {"DroidSans.ttf", {gallery_font, static_cast<size_t>(gallery_font_end - gallery_font)}}};
  // The font must be registered under its name before ReadWholeFileStream asks for that name.
  SetBuiltInFiles(kBuiltIn);
  UINT32 fontSize = 0;
  std::uint8_t* fontBytes = ReadWholeFileStream("DroidSans.ttf", &fontSize);
  auto typeface = fontBytes != nullptr ? gfx::Typeface::FromMemory({fontBytes, fontSize}) : nullptr;
  // Covers both a file that could not be read and bytes that are no usable font.
  if (!typeface) {
    Tell("widget gallery: no typeface");
    return EFI_NOT_FOUND;
  }
  static LABEL_FONT fonts[1];
  // The table holds a bare pointer, so typeface has to stay in scope until Run has returned.
  fonts[0] = {{}, typeface.get()};
  SetLabelFonts(fonts);
  // A 1280 by 800 screen gives factors of 1.25 and about 1.04; at 1024 by 768 both are 1.
  SetWidgetScale(static_cast<float>(width) / 1024, static_cast<float>(height) / 768);

  CScreenBlitter* blitter = CScreenBlitter::Instance();
  blitter->SetGraphicsOutput(gop);
  blitter->SetScreenSize(width, height);
  // Taken before the gallery draws anything, for RestoreScreen at the end.
  IgnoreStatus(blitter->SaveScreen());
  CRootComponent* root = CRootComponent::Instance();
  root->Build(width, height);
  CDirtyRegionManager::Instance()->RegisterPhases();
  CRenderNode* content = root->ContentNode();
  content->SetBackgroundColor(kGround);
  content->SetOpaque(true);

  Containers(content);
  Controls(content);

  GalleryClock clock;
  // A period of 1 is a tick of 100 ms, which makes 30 ticks 3 s and 1200 ticks 2 minutes. Without
  // a slot the gallery still runs, but the clock neither reports ready nor asks to quit.
  if (CTimerService::Instance()->AddCallbackTimer(&clock, 1) == -1) Tell("widget gallery: no timer slot");
  char line[96];
  std::snprintf(line, sizeof(line), "widget gallery: running on %ux%u", static_cast<unsigned>(width),
                static_cast<unsigned>(height));
  Tell(line);
  CUISystem::Instance()->Run();
  IgnoreStatus(blitter->RestoreScreen());
  Tell("widget gallery: done");
  return EFI_SUCCESS;
}
