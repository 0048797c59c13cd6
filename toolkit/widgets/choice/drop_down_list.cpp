/*
 * Joins a label, a button and an option list into one control that shows the chosen option and
 * opens the list below or above itself. Events from the button and the list arrive in static
 * handlers, which find the control through the item data; a choice in the list closes it and is
 * then passed on to the control's own handler. The control and its list point at the same value
 * and data record, which the list owns. SetValue turns the value into the shown text, and markup
 * in the options can replace that text and its colours. OpenList and CloseList keep the flags, the
 * stacking order and the list's reachability in step.
 */
#include "toolkit/widgets/choice/drop_down_list.h"

#include "engine/core/util/memory.h"
#include "engine/core/util/strings.h"
#include "toolkit/runtime/ui_system.h"
#include "toolkit/tree/layout_manager.h"
#include "toolkit/widgets/base/value_text.h"
#include "toolkit/widgets/base/widget_host.h"
#include "toolkit/widgets/buttons/button.h"
#include "toolkit/widgets/choice/option_list.h"
#include "toolkit/widgets/choice/option_markup.h"
#include "toolkit/widgets/containers/page_container.h"
#include "toolkit/widgets/text/widget_label.h"

namespace {

constexpr INT32 kLabelWidth = 300;
constexpr UINT32 kTextColor = 0xFF404040;
constexpr UINT32 kFrameColor = 0xFFFFFFFF;
constexpr INT32 kListGap = 2;
constexpr INT32 kUpwardGap = 6;
// Saving and restoring the text colours both walk this table, so entry i of savedText_ belongs to
// look i here.
constexpr UINT32 kSavedLooks[4] = {LookIndex(Look::Normal), LookIndex(Look::Focused), LookIndex(Look::Greyed),
                                   LookIndex(Look::Hover)};

// A colour of 0 means that none was given and the element keeps its own. The flag is set but not
// cleared, so that several calls can share it.
void SetColourIfDiffers(UINT32 colour, UINT32& element, bool& changed) {
  if (colour == 0 || colour == element) return;
  element = colour;
  changed = true;
}

}  // namespace

CDropDownList::CDropDownList(CRenderNode* parent) : CControl(parent) {
  CRenderNode* node = Node();
  FrameNode()->SetClipChildren(false);
  borderColor = kFrameColor;
  label_ = MakeWidgetLabel(FrameNode(), 1);
  label_->multiLine = false;
  label_->breakAtWords = false;
  CRenderNode* label = label_->GetNode();
  label->SetAutoHeight(true);
  label->SetWidth(kLabelWidth);
  label->SetForegroundColor(kTextColor);
  button_ = new CButton(FrameNode());
  button_->Release();
  // Both event handlers cast the item data straight back to CDropDownList, so it must be this
  // object.
  button_->SetItemData(this);
  button_->SetEventHandler(&CDropDownList::OnButtonEvent);
  list_ = new COptionList(node);
  list_->Release();
  list_->SetItemData(this);
  list_->SetEventHandler(&CDropDownList::OnListEvent);
  CRenderNode* listNode = list_->Node();
  // The list starts in the state CloseList leaves it in: at the back, invisible, and out of reach
  // of focus and pointer. Its height stays 0 until the attributes are applied.
  listNode->SendToBack();
  listNode->SetVisible(false);
  listNode->SetSelectable(false);
  listNode->SetHitTestable(false);
  listNode->SetHeight(0);
  node->SetDrawFill(true);
  node->SetDrawBorder(true);
  node->SetDrawShadow(true);
}

// The base destructor runs after this body and so sees the shared pointers already cleared.
CDropDownList::~CDropDownList() {
  FreeMember(&shownText_);
  // The list owns the record and the value the two share.
  value = nullptr;
  valueSize = 0;
  dataRecord = nullptr;
}

// Walks up the parents and counts only nodes that have an owner: skip 0 gives the nearest, skip 1
// the next one above it. Null when the tree ends first, so callers must test the result.
CRenderNode* CDropDownList::OwnedAncestor(UINT32 skip) const {
  for (CRenderNode* n = Node()->GetParent(); n != nullptr; n = n->GetParent()) {
    if (n->GetOwner() == nullptr) continue;
    if (skip == 0) return n;
    --skip;
  }
  return nullptr;
}

void CDropDownList::OnButtonEvent(void* item, const WIDGET_EVENT* event, void* eventValue) {
  auto* self = static_cast<CDropDownList*>(item);
  if (!event->Is(WidgetEventCode::Activated)) return;
  if (self->open_) return self->CloseList();
  // Focus moves before the list opens. Should that blur another open drop-down, its CloseList sets
  // gScreenSettled to 1, and the OpenList that follows still leaves it at 0.
  CUISystem::Instance()->SetFocus(self->Node());
  self->OpenList();
}

void CDropDownList::OnListEvent(void* item, const WIDGET_EVENT* event, void* eventValue) {
  auto* self = static_cast<CDropDownList*>(item);
  if (event->Is(WidgetEventCode::Cancelled)) {
    if (self->open_) self->CloseList();
    return;
  }
  if (!event->Is(WidgetEventCode::Activated)) return;
  // The list closes before the report, because the handler may destroy this control; nothing here
  // touches it afterwards.
  if (self->open_) self->CloseList();
  static_cast<void>(self->Report(*event, eventValue));
}

void CDropDownList::OnClickOutside(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) {
  if (state != WIDGET_STATE::Active || hit == nullptr) return;
  CRenderNode* buttonNode = button_->Node();
  // Clicks on the button or inside the list are left to those two. If the list closed here on a
  // button click, the button's Activated would find it closed and open it again.
  if (hit == buttonNode || buttonNode->IsAncestorOf(hit) || list_->Node()->IsAncestorOf(hit)) return;
  if (open_) CloseList();
}

void CDropDownList::OnClick(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) {
  if (state != WIDGET_STATE::Active) return;
  UpdateStateStyle();
  open_ ? CloseList() : OpenList();
}

void CDropDownList::OnPointerOver(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) {
  OnPointerOverStyled(x, y, flags, hit);
}

void CDropDownList::OnPointerLeave(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) {
  OnPointerLeaveStyled(x, y, flags, hit);
}

bool CDropDownList::OnKey(UINT32 action) {
  if (!open_) {
    if (action == ActionSelect) {
      OpenList();
      return true;
    }
    // Plus and minus go to the list while it stays closed, so these keys work without opening it.
    if (action == ActionPlus || action == ActionMinus) return list_->OnKey(action);
    return CControl::OnKey(action);
  }
  // Left and right close an open list without choosing; the list gets the other keys, select
  // included.
  if (action == ActionLeft || action == ActionRight) {
    CloseList();
    return true;
  }
  return list_->OnKey(action);
}

void CDropDownList::OnFocus() { OnFocusStyled(); }

void CDropDownList::OnBlur() {
  CControl::OnBlur();
  if (open_) CloseList();
  UpdateStateStyle();
}

void CDropDownList::OnWidthChanged() {
  CRenderNode* label = label_->GetNode();
  OnWidthChangedInner(label->IsAutoWidth() ? nullptr : label);
}

void CDropDownList::OnHeightChanged() {
  CRenderNode* label = label_->GetNode();
  OnHeightChangedInner(label->IsAutoHeight() ? nullptr : label);
}

void CDropDownList::ApplyAttributes(const LAYOUT_ATTRIBUTE* first) {
  // The base goes first: the font, colours and sizes it reads are used after the loop.
  CControl::ApplyAttributes(first);
  CRenderNode* node = Node();
  CRenderNode* label = label_->GetNode();
  CRenderNode* buttonNode = button_->Node();
  for (const LAYOUT_ATTRIBUTE* a = first; a != nullptr; a = a->Next) {
    const auto bytes = a->Bytes();
    switch (a->Id) {
      case Attr::FontGuid:
        list_->SetFontGuid(bytes.size(), bytes.data());
        break;
      case Attr::FontSize:
        list_->fontSize = a->I32();
        break;
      case Attr::TextAlignH:
        label_->verticalMode = a->U8();
        break;
      case Attr::ImageGuid:
        button_->SetNormalImage(bytes.size(), bytes.data(), 0);
        break;
      case Attr::FgColorGreyed:
        list_->colors[LookIndex(Look::Greyed)].foreground = a->U32();
        break;
      case Attr::ImageGuidFocused:
        button_->SetButtonFocusImage(bytes.size(), bytes.data(), 0);
        break;
      case Attr::ImageGuidHover:
        button_->SetButtonHoverImage(bytes.size(), bytes.data(), 0);
        break;
      case Attr::TextX:
        label->SetX(a->I32());
        break;
      case Attr::TextRightInset:
        label_->rightInset = a->I32();
        break;
      case Attr::Selectable:
        if (a->Flag()) {
          button_->SetSelectable(true);
          list_->SetSelectable(true);
        }
        break;
      case Attr::DropdownMayOpenUp:
        mayOpenUpwards = a->Flag();
        break;
      case Attr::DropdownButtonHeight:
        buttonNode->SetHeight(a->I32());
        break;
      case Attr::DropdownButtonWidth:
        buttonNode->SetWidth(a->I32());
        break;
      default:
        // Only ids without a case above reach the list's colours here, so an attribute that needs
        // both must forward itself in its own case.
        list_->ApplyListColor(*a);
        break;
    }
  }
  ApplyControlFont(*this, label_);
  const UINT32 background = colors[LookIndex(Look::Normal)].background;
  if (background != 0) label->SetBackgroundColor(background);
  const INT32 marginX = node->GetMarginX();
  // The label gets what the margins and the button leave over. With a width of 300, a margin of 5
  // and a button 30 wide, the label is 300 - 30 - 30 = 240 wide and the button starts at 300 - 15
  // - 30 = 255.
  label->SetWidth(node->GetWidth() - 6 * marginX - buttonNode->GetWidth());
  buttonNode->SetX(node->GetWidth() - 3 * marginX - buttonNode->GetWidth());
  buttonNode->SetY((node->GetHeight() - buttonNode->GetHeight()) / 2 - node->GetMarginY());
  CRenderNode* listNode = list_->Node();
  listNode->SetX(0);
  listNode->SetY(node->GetHeight() + ScaleY(kListGap));
  listNode->SetWidth(node->GetWidth());
  const INT32 rows =
      list_->OptionCount() < COptionList::kMaxRowsPerPage ? list_->OptionCount() : COptionList::kMaxRowsPerPage;
  // One row is as high as the label, so the font must be applied before this. Three options, if
  // within the page limit, at a label height of 20 make a list 60 high; without options it is 0.
  listNode->SetHeight(list_->Options() != nullptr ? label->GetHeight() * rows : 0);
  // Keeps the page's own text colours, which LeaveStatus puts back after a status display has
  // overwritten them.
  for (UINT32 i = 0; i < 4; ++i) savedText_[i] = colors[kSavedLooks[i]].foreground;
}

void CDropDownList::SetValueType(VALUE_TYPE type) {
  CControl::SetValueType(type);
  list_->SetValueType(type);
}

void CDropDownList::SetDataKind(DataKind kind) {
  CControl::SetDataKind(kind);
  list_->SetDataKind(kind);
}

void CDropDownList::SetDataRecord(DATA_RECORD* record) {
  dataRecord = record;
  list_->SetDataRecord(record);
}

// The buffer is stored by pointer, the same one the list was given, and the base's SetValue is not
// called. Without options only the pointers change and the shown text stays.
void CDropDownList::SetValue(void* buffer, UINTN size) {
  list_->SetValue(buffer, size);
  value = buffer;
  valueSize = size;
  const OPTION_LIST_RECORD* options = list_->Options();
  if (options == nullptr) return;
  // A value of type Text holds a 16-bit index into the options. Another type, a null buffer or one
  // under two bytes selects entry 0; an index past the end leaves the old text standing.
  const UINT32 index = valueType == VALUE_TYPE::Text && buffer != nullptr && size >= sizeof(UINT16)
                           ? *static_cast<const UINT16*>(buffer)
                           : 0;
  if (index >= options->Count || options->Entries[index].Text == nullptr) return;
  const CHAR16* optionText = options->Entries[index].Text;
  FreeMember(&shownText_);
  // A title, when the options have one, is shown in place of the chosen option's text.
  FormatValueText(options->Title != nullptr ? options->Title : optionText, &shownText_, VALUE_TYPE::String,
                  static_cast<UINT8>(DisplayFlag::Signed));
  // With exactly three options the third may be a status marker instead of a choice. This is
  // settled before the colour markup, since LeaveStatus restores the saved text colours and would
  // overwrite those of the markup.
  if (valueType == VALUE_TYPE::Text && options->Count == 3) {
    const STATUS_MARKER marker = ReadStatusMarker(options->Entries[2].Text);
    if (marker.isMarker && marker.statusMode) {
      ShowStatus(options->Entries[2].Text, marker.length, marker.colour);
    } else {
      LeaveStatus();
    }
  }
  // Markup is looked for in the option's own text, so it replaces a title too. A status display
  // takes precedence over it.
  if (!statusMode_ && HasColourMarkupPrefix(optionText)) ShowMarkup(optionText);
  if (shownText_ != nullptr && shownText_[0] != 0) label_->SetText(shownText_);
}

void CDropDownList::ShowStatus(const CHAR16* markerText, UINT32 length, UINT32 colour) {
  statusMode_ = true;
  // The copy is made before the old text is freed; if it fails, the formatted text stays but the
  // status colours and the hidden button still apply.
  CHAR16* status = CopyMarkupText(markerText, kStatusMarkerTextStart, length);
  if (status != nullptr) {
    FreeMember(&shownText_);
    shownText_ = status;
  }
  // Three looks get the same colour, so the status text does not change on hover or on focus
  // alone. The greyed look keeps its own.
  for (Look look : {Look::Normal, Look::Hover, Look::Focused}) colors[LookIndex(look)].foreground = colour;
  Node()->SetDrawShadow(false);
  Node()->SetDrawBorder(false);
  Node()->RequestLayout();
  button_->Node()->SetVisible(false);
}

void CDropDownList::LeaveStatus() {
  statusMode_ = false;
  for (UINT32 i = 0; i < 4; ++i) colors[kSavedLooks[i]].foreground = savedText_[i];
  Node()->SetDrawShadow(true);
  Node()->SetDrawBorder(true);
  button_->Node()->SetVisible(true);
}

void CDropDownList::ShowMarkup(const CHAR16* text) {
  const COLOUR_MARKUP markup = ParseColourMarkup(text);
  // Markup that does not parse, or a copy that fails, leaves text and colours as they were.
  if (markup.length == 0) return;
  CHAR16* shown = CopyMarkupText(text, kColourMarkupTextStart, markup.length);
  if (shown == nullptr) return;
  FreeMember(&shownText_);
  shownText_ = shown;
  for (Look look : {Look::Normal, Look::Focused, Look::Hover, Look::HoverFocused}) {
    colors[LookIndex(look)].foreground = markup.textColour;
    colors[LookIndex(look)].fill = markup.backgroundColour;
  }
}

void CDropDownList::SetState(WIDGET_STATE newState) {
  CControl::SetState(newState);
  CRenderNode* node = Node();
  CRenderNode* listNode = list_->Node();
  if (newState == WIDGET_STATE::Hidden) {
    node->SetVisible(false);
    label_->GetNode()->SetVisible(false);
    button_->Node()->SetVisible(false);
    listNode->SetVisible(false);
    listNode->SendToBack();
    listNode->SetSelectable(false);
    return;
  }
  node->SetVisible(true);
  label_->GetNode()->SetVisible(true);
  button_->Node()->SetVisible(true);
  // The list is raised and made selectable here but not made visible; only OpenList does that.
  listNode->BringToFront();
  listNode->SetSelectable(true);
  UpdateStateStyle();
  // The button was made visible above, so a status display must hide it again, whatever the new
  // state is.
  button_->SetState(statusMode_ ? WIDGET_STATE::Hidden : newState);
  node->SetDrawShadow(!statusMode_);
  node->SetDrawBorder(!statusMode_);
}

void CDropDownList::UpdateStateStyle() {
  const LOOK_COLORS& greyed = colors[LookIndex(Look::Greyed)];
  const LOOK_COLORS& hovered = colors[LookIndex(Look::Hover)];
  const LOOK_COLORS& both = colors[LookIndex(Look::HoverFocused)];
  const LOOK_COLORS& focus = colors[LookIndex(Look::Focused)];
  const LOOK_COLORS& normal = colors[LookIndex(Look::Normal)];
  UINT32 text = normal.foreground;
  UINT32 border = normal.border;
  UINT32 fill = normal.fill;
  // A look takes part only if it has a text colour. Without one the next case is tried, so a
  // greyed control lacking a greyed text colour can still show its hover or focus colours.
  if (state == WIDGET_STATE::Greyed && greyed.foreground != 0) {
    text = greyed.foreground;
    border = greyed.border;
    fill = greyed.fill;
  } else if (hover != 0 && hovered.foreground != 0) {
    // Hover with focus falls back to the hover text colour when it has none of its own. Border and
    // fill have no such fallback: a 0 there leaves the present colour in place.
    text = focused && both.foreground != 0 ? both.foreground : hovered.foreground;
    border = focused ? both.border : hovered.border;
    fill = focused ? both.fill : hovered.fill;
  } else if (focused && focus.foreground != 0) {
    text = focus.foreground;
    border = focus.border;
    fill = focus.fill;
  }
  CRenderNode* label = label_->GetNode();
  if (text != 0 && text != label->GetForegroundColor()) label->SetForegroundColor(text);
  bool changed = false;
  SetColourIfDiffers(border, borderColor, changed);
  SetColourIfDiffers(fill, fillColor, changed);
  // A new layout is asked for only when the border or fill really changed.
  if (changed) Node()->RequestLayout();
}

void CDropDownList::OpenList() {
  CRenderNode* node = Node();
  CRenderNode* listNode = list_->Node();
  listNode->SetX(0);
  listNode->SetY(node->GetHeight() + ScaleY(kListGap));
  listNode->SetVisible(true);
  listNode->BringToFront();
  if (list_->OptionCount() > 0) list_->HighlightValueRow();
  listNode->SetSelectable(true);
  listNode->SetHitTestable(true);
  // The nearest owned ancestor is raised first and then this node among its siblings, so that
  // neighbours do not cover the open list.
  if (CRenderNode* owned = OwnedAncestor(0)) owned->BringToFront();
  node->BringToFront();
  CRenderNode* region = OwnedAncestor(1);
  if (mayOpenUpwards && region != nullptr) {
    // Positions are compared on the screen, while the list's own Y counts from the drop-down's
    // top. With a top of 500, a height of 40, a gap of 2 and a list of 200, the bottom is 742; if
    // the region ends at 700, the list moves up to -200 - 6 = -206 and ends 6 above the drop-down.
    const INT32 listBottom = node->GetAbsY() + node->GetHeight() + ScaleY(kListGap) + listNode->GetHeight();
    // The list is the drop-down's child: above the drop-down is above its own top.
    if (listBottom > region->GetAbsY() + region->GetHeight()) {
      listNode->SetY(-listNode->GetHeight() - ScaleY(kUpwardGap));
    }
  }
  open_ = true;
  gScreenSettled = 0;
}

void CDropDownList::CloseList() {
  // Cleared before the notices below go out: a handler that leads back here, through OnBlur for
  // instance, then finds the list closed and does not close it twice.
  open_ = false;
  CRenderNode* node = Node();
  CRenderNode* listNode = list_->Node();
  listNode->SetVisible(false);
  listNode->SendToBack();
  listNode->SetSelectable(false);
  listNode->SetHitTestable(false);
  CRenderNode* parent = node->GetParent();
  // OpenList raised this node above its siblings; the parent's layout manager, if there is one,
  // puts the children in order again.
  if (parent != nullptr && parent->GetLayoutManager() != nullptr) parent->GetLayoutManager()->ReorderChildren(parent);
  if (CRenderNode* owned = OwnedAncestor(0)) {
    // The closing notices: the siblings' order (the list went to the back), then the page's re-layout.
    owned->DispatchEvent(ui_event::kReorderChildren);
    owned->DispatchEvent(ui_event::kDropdownClosed);
  }
  gScreenSettled = 1;
}
