#include "toolkit/widgets/choice/option_list.h"

#include "engine/core/util/memory.h"
#include "engine/core/util/strings.h"
#include "toolkit/runtime/ui_system.h"
#include "toolkit/widgets/base/widget_host.h"
#include "toolkit/widgets/choice/option_markup.h"
#include "toolkit/widgets/containers/list_layout.h"
#include "toolkit/widgets/containers/scroll_viewport.h"

namespace {

constexpr UINT32 kListBorder = 0xFFFFFFFF;
constexpr UINT32 kListFill = 0xFF000000;
constexpr UINT32 kListText = 0xFFFFFFFF;
constexpr INT32 kLabelIndent = 10;
constexpr INT32 kViewportInset = 4;
constexpr INT32 kListPadding = 8;

// Which look each pair of row colours belongs to, in attribute order.
constexpr Look kRowColorLooks[kRowColorCount / 2] = {Look::Normal, Look::Focused, Look::Hover, Look::HoverFocused};

}  // namespace

COptionList::COptionList(CRenderNode* parent) : CControl(parent) {
  viewport_ = new CScrollViewport(FrameNode(), viewport_axis::kVertical);
  viewport_->Release();
  content_ = new CRenderNode(viewport_->GetNode());
  viewport_->SetContent(content_.Get());
  content_->SetAutoSize(true);
  content_->SetAutoHeight(true);
  CLayoutManager* layout = content_->SetLayoutManager(new CListLayout(list_axis::kVertical, 0, 0));
  layout->Release();
  CRenderNode* node = Node();
  node->SetDrawFill(true);
  node->SetDrawBorder(true);
  node->SetDrawShadow(true);
  borderColor = kListBorder;
  fillColor = kListFill;
  // Rows take the list's text colour when the page gives none of their own: white on the
  // black list, not the controls' dark grey.
  colors[LookIndex(Look::Normal)].foreground = kListText;
}

COptionList::~COptionList() { FreeMember(&rows_); }

const OPTION_LIST_RECORD* COptionList::Options() const {
  if (dataRecord == nullptr || dataKind != DataKind::OptionList) return nullptr;
  const auto* options = reinterpret_cast<const OPTION_LIST_RECORD*>(dataRecord);
  return options->Entries != nullptr ? options : nullptr;
}

COptionRow* COptionList::Row(INT32 index) const {
  if (rows_ == nullptr || index < 0 || index >= optionCount_) return nullptr;
  return rows_[index];
}

void COptionList::OnClickOutside(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) {
  if (!cancelOnOutsideClick || eventHandler == nullptr || !Node()->IsSelectable()) return;
  static_cast<void>(Report(WIDGET_EVENT::Of(WidgetEventCode::Cancelled), nullptr));
}

// The frame shows the focus as other controls' frames do, when the page gives it a focused
// colour: an empty list has no row to show it.
void COptionList::ShowFocusOnFrame() {
  if (!focusedFrame_) return;
  const UINT32 border = colors[LookIndex(CurrentLook())].border;
  if (border == 0 || border == borderColor) return;
  borderColor = border;
  if (CRenderNode* node = Node()) node->RequestLayout();
}

void COptionList::OnFocus() {
  CControl::OnFocus();
  ShowFocusOnFrame();
  if (COptionRow* row = Row(highlight_)) row->OnFocus();
}

void COptionList::OnBlur() {
  CControl::OnBlur();
  ShowFocusOnFrame();
  if (COptionRow* row = Row(highlight_)) row->OnBlur();
}

void COptionList::OnXChanged() {
  const INT32 x = FrameNode()->GetX() + 1;
  viewport_->GetNode()->SetX(x);
  content_->SetX(x);
}

void COptionList::OnYChanged() {
  content_->SetY(FrameNode()->GetY());
  viewport_->GetNode()->SetY(FrameNode()->GetY() + shadowInset);
}

void COptionList::OnWidthChanged() {
  CElement::OnWidthChanged();
  const INT32 width = FrameNode()->GetWidth() - kViewportInset;
  if (!content_->IsAutoWidth()) content_->SetWidth(width);
  viewport_->GetNode()->SetWidth(width);
}

void COptionList::OnHeightChanged() {
  CElement::OnHeightChanged();
  if (!content_->IsAutoHeight()) content_->SetHeight(FrameNode()->GetHeight());
  viewport_->GetNode()->SetHeight(FrameNode()->GetHeight() - 2 * shadowInset);
}

void COptionList::ApplyAttributes(const LAYOUT_ATTRIBUTE* first) {
  CControl::ApplyAttributes(first);
  for (const LAYOUT_ATTRIBUTE* a = first; a != nullptr; a = a->Next) {
    switch (a->Id) {
      case Attr::ListAutoHeight:
        content_->SetAutoHeight(a->Flag());
        content_->SetAutoSize(a->Flag());
        break;
      case Attr::CancelOnOutsideClick:
        cancelOnOutsideClick = a->Flag();
        break;
      default:
        ApplyListColor(*a);
        break;
    }
  }
  focusedFrame_ = FindAttribute(first, Attr::BorderColorFocused) != nullptr;
  // The page's fill and frame replace the bare black list before its first paint.
  UpdateStateStyle();
}

bool COptionList::ApplyListColor(const LAYOUT_ATTRIBUTE& attribute) {
  const UINT32 id = static_cast<UINT32>(attribute.Id);
  switch (attribute.Id) {
    case Attr::ListFgColor:
      colors[LookIndex(Look::Normal)].foreground = attribute.U32();
      return true;
    case Attr::ListBgColor:
      colors[LookIndex(Look::Normal)].background = attribute.U32();
      return true;
    case Attr::ListFgColorFocused:
      colors[LookIndex(Look::Focused)].foreground = attribute.U32();
      return true;
    case Attr::ListBgColorFocused:
      colors[LookIndex(Look::Focused)].background = attribute.U32();
      return true;
    case Attr::ListFgColorHover:
      colors[LookIndex(Look::Hover)].foreground = attribute.U32();
      return true;
    case Attr::ListBgColorHover:
      colors[LookIndex(Look::Hover)].background = attribute.U32();
      return true;
    default:
      if (id < static_cast<UINT32>(Attr::RowFgColor) || id > static_cast<UINT32>(Attr::RowBgColorHoverFocused)) {
        return false;
      }
      rowColors[id - static_cast<UINT32>(Attr::RowFgColor)] = attribute.U32();
      return true;
  }
}

void COptionList::HighlightValueRow() {
  if (valueIndex_ < optionCount_) MoveHighlight(valueIndex_);
}

void COptionList::SetValue(void* buffer, UINTN size) {
  CControl::SetValue(buffer, size);
  if (value == nullptr || valueType != VALUE_TYPE::Text || valueSize < sizeof(UINT16)) return;
  valueIndex_ = *static_cast<const UINT16*>(value);
  // The highlight follows the value wherever it lies, so that '+' and '-' step from it.
  if (valueIndex_ >= optionCount_) return;
  if (COptionRow* row = Row(highlight_)) row->OnBlur();
  highlight_ = valueIndex_;
}

void COptionList::SetDataRecord(DATA_RECORD* record) {
  CControl::SetDataRecord(record);
  FreeMember(&rows_);
  optionCount_ = 0;
  const OPTION_LIST_RECORD* options = Options();
  if (options == nullptr) return;
  rowsPerPage_ = kMaxRowsPerPage;
  optionCount_ = options->Count;
  hiddenOption_ = optionCount_ == 3 && IsHiddenOptionMarker(options->Entries[2].Text);
  if (hiddenOption_) optionCount_ = 2;
  rows_ = static_cast<COptionRow**>(PoolAllocZero((optionCount_ > 0 ? optionCount_ : 1) * sizeof(COptionRow*)));
  if (rows_ == nullptr) {
    optionCount_ = 0;
    return;
  }
  if (optionCount_ < rowsPerPage_) rowsPerPage_ = optionCount_;
  INT32 total = 0;
  CRenderNode* reuse = content_->GetFirstChild();
  for (INT32 i = 0; i < optionCount_; ++i) {
    COptionRow* row = TakeRow(reuse, i);
    if (row == nullptr) {
      optionCount_ = i;
      break;
    }
    rows_[i] = row;
    const OPTION_ENTRY& entry = options->Entries[i];
    row->SetValueType(entry.Type);
    row->LabelNode()->SetAutoHeight(true);
    row->LabelNode()->SetWidth(content_->GetWidth() - kLabelIndent);
    ShowOptionText(row, entry);
    if (i < rowsPerPage_) total += row->LabelNode()->GetHeight();
    row->LabelNode()->SetX(kLabelIndent);
  }
  // Rows left over from a longer list go.
  while (reuse != nullptr) {
    CRenderNode* next = reuse->GetNextSibling();
    content_->RemoveChild(reuse);
    reuse = next;
  }
  if (highlight_ >= optionCount_) highlight_ = 0;
  if (content_->IsAutoHeight()) {
    if (total > 0) Node()->SetHeight(total + kListPadding);
  } else {
    Node()->SetHeight(FrameNode()->GetHeight() + kListPadding);
  }
}

COptionRow* COptionList::TakeRow(CRenderNode*& reuse, INT32 index) {
  while (reuse != nullptr) {
    CRenderNode* node = reuse;
    reuse = reuse->GetNextSibling();
    CComponent* owner = node->GetOwner();
    if (owner != nullptr && owner->IsTag(kOptionRowTag)) return static_cast<COptionRow*>(owner);
  }
  auto* row = new COptionRow(content_.Get(), content_->GetWidth());
  row->Release();
  StyleNewRow(row);
  CWidgetAction* action = new CMemberAction<COptionList, &COptionList::OnRowChosen>(this);
  row->SetAction(action, static_cast<UINT32>(index));
  action->Release();
  return row;
}

void COptionList::StyleNewRow(COptionRow* row) {
  row->LabelNode()->SetAutoHeight(true);
  row->LabelNode()->SetWidth(content_->GetWidth() - kLabelIndent);
  for (UINT32 pair = 0; pair < kRowColorCount / 2; ++pair) {
    const Look look = kRowColorLooks[pair];
    const LOOK_COLORS& mine = colors[LookIndex(look)];
    LOOK_COLORS& theirs = row->colors[LookIndex(look)];
    const UINT32 text = rowColors[2 * pair] != 0 ? rowColors[2 * pair] : mine.foreground;
    const UINT32 background = rowColors[2 * pair + 1] != 0 ? rowColors[2 * pair + 1] : mine.background;
    if (text != 0) theirs.foreground = text;
    if (background != 0) theirs.background = background;
  }
  const UINT32 greyed = colors[LookIndex(Look::Greyed)].foreground;
  if (greyed != 0) row->colors[LookIndex(Look::Greyed)].foreground = greyed;
  if (fontSize != 0) {
    row->fontSize = fontSize;
    row->Label()->fontSize = fontSize;
    row->LabelNode()->RequestLayout();
  }
  if (fontGuid.present) {
    row->fontGuid = fontGuid;
    row->Label()->fontGuid = &row->fontGuid.guid;
  }
  // A row that never changes state would otherwise keep the label's bare look on first paint.
  row->UpdateStateStyle();
}

void COptionList::ShowOptionText(COptionRow* row, const OPTION_ENTRY& entry) {
  if (entry.Text == nullptr) return;
  if (!IsColourMarkup(entry.Text)) {
    // The record keeps its own texts; the row gets a copy of its own.
    CHAR16* copy = DuplicateString(entry.Text);
    if (copy != nullptr) row->SetValue(copy, StringSize(copy));
    return;
  }
  const COLOUR_MARKUP markup = ParseColourMarkup(entry.Text);
  if (markup.length == 0) return;
  CHAR16* shown = CopyMarkupText(entry.Text, kColourMarkupTextStart, markup.length);
  if (shown == nullptr) return;
  row->SetValue(shown, (markup.length + 1) * sizeof(CHAR16));
  row->colors[LookIndex(Look::Normal)].foreground = markup.textColour;
  row->colors[LookIndex(Look::Normal)].background = markup.backgroundColour;
  row->OnFocus();
  row->OnBlur();
}

bool COptionList::OnRowChosen(UINT32 index) {
  if (eventHandler == nullptr || !Node()->IsSelectable()) return true;
  gPopupFlags.selection = static_cast<UINT16>(index);
  if (gPopupFlags.nested == 1) {
    gPopupFlags.choiceMade = 1;
    CUISystem::Instance()->quitModal = true;
    return true;
  }
  UINT32 chosen = index;
  return Report(WIDGET_EVENT::Of(WidgetEventCode::Activated), &chosen);
}

void COptionList::MoveHighlight(INT32 to) {
  if (COptionRow* row = Row(highlight_)) row->OnBlur();
  highlight_ = to;
  if (COptionRow* row = Row(highlight_)) row->OnFocus();
}

bool COptionList::IsAboveFrame(COptionRow* row) const { return row->LabelNode()->GetAbsY() < FrameNode()->GetAbsY(); }

bool COptionList::IsBelowFrame(COptionRow* row) const {
  const CRenderNode* label = row->LabelNode();
  return label->GetAbsY() + label->GetHeight() > FrameNode()->GetAbsY() + FrameNode()->GetHeight();
}

void COptionList::ScrollRowIntoView(COptionRow* row, UINT32 mode) {
  ScrollToItemAnimated(content_.Get(), row->LabelNode(), FrameNode(), ScaleY(shadowInset), scroll_axis::kY, mode);
}

bool COptionList::PageUp() {
  if (hiddenOption_) return true;
  for (INT32 i = highlight_; i >= 0; --i) {
    if (!IsAboveFrame(rows_[i])) continue;
    const INT32 target = i - rowsPerPage_ + 1;
    MoveHighlight(target > 0 ? target : 0);
    if (IsAboveFrame(rows_[highlight_])) ScrollRowIntoView(rows_[highlight_], scroll_mode::kToStart);
    return true;
  }
  return true;
}

bool COptionList::PageDown() {
  if (hiddenOption_) return true;
  for (INT32 i = highlight_; i < optionCount_; ++i) {
    if (!IsBelowFrame(rows_[i])) continue;
    const INT32 target = i + rowsPerPage_ - 1;
    MoveHighlight(target < optionCount_ - 1 ? target : optionCount_ - 1);
    if (IsBelowFrame(rows_[highlight_])) ScrollRowIntoView(rows_[highlight_], scroll_mode::kToEnd);
    return true;
  }
  return true;
}

bool COptionList::Step(bool forward) {
  const INT32 last = optionCount_ - 1;
  if (forward) {
    highlight_ = highlight_ >= last ? 0 : highlight_ + 1;
  } else {
    highlight_ = highlight_ <= 0 ? last : highlight_ - 1;
  }
  valueIndex_ = highlight_;
  // The choice passes the row's selectable check only while the list is selectable; the
  // list's own selectability is put back afterwards (a closed drop-down keeps it off).
  CRenderNode* node = Node();
  const bool wasSelectable = node->IsSelectable();
  node->SetSelectable(true);
  if (!rows_[highlight_]->Choose()) return false;
  node->SetSelectable(wasSelectable);
  return true;
}

bool COptionList::OnKey(UINT32 action) {
  const bool navigation = action == ActionUp || action == ActionDown || action == ActionPageUp ||
                          action == ActionPageDown || action == ActionHome || action == ActionEnd ||
                          action == ActionSelect || action == ActionPlus || action == ActionMinus;
  if (optionCount_ <= 0 || rows_ == nullptr) return navigation;
  const INT32 last = optionCount_ - 1;
  if (highlight_ > last) highlight_ = last;
  switch (action) {
    case ActionUp:
      if (highlight_ > 0) MoveHighlight(highlight_ - 1);
      if (IsAboveFrame(rows_[highlight_])) ScrollRowIntoView(rows_[highlight_], scroll_mode::kToStart);
      return true;
    case ActionDown:
      if (highlight_ < last) MoveHighlight(highlight_ + 1);
      if (IsBelowFrame(rows_[highlight_])) ScrollRowIntoView(rows_[highlight_], scroll_mode::kToEnd);
      return true;
    case ActionPageUp:
      return PageUp();
    case ActionPageDown:
      return PageDown();
    case ActionNextField:
      return CControl::OnKey(action);
    case ActionSelect:
      rows_[highlight_]->RunAction();
      return true;
    case ActionPlus:
      static_cast<void>(Step(true));
      return true;
    case ActionMinus:
      static_cast<void>(Step(false));
      return true;
    case ActionEscape:
      if (eventHandler != nullptr && Node()->IsSelectable() &&
          !Report(WIDGET_EVENT::Of(WidgetEventCode::Cancelled), nullptr)) {
        return true;
      }
      HighlightValueRow();
      return true;
    case ActionHome:
      MoveHighlight(0);
      if (IsAboveFrame(rows_[highlight_])) ScrollRowIntoView(rows_[highlight_], scroll_mode::kToStart);
      return true;
    case ActionEnd:
      MoveHighlight(last);
      if (IsBelowFrame(rows_[highlight_])) ScrollRowIntoView(rows_[highlight_], scroll_mode::kToEnd);
      return true;
    default:
      return false;
  }
}
