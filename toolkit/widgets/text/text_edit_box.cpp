#include "toolkit/widgets/text/text_edit_box.h"

#include <cstring>

#include "engine/core/util/memory.h"
#include "engine/core/util/strings.h"
#include "string_ids.h"
#include "toolkit/widgets/base/value_text.h"
#include "toolkit/widgets/base/widget_host.h"
#include "toolkit/widgets/text/numeric_range.h"
#include "toolkit/widgets/text/widget_label.h"

namespace {

constexpr float kLineSpacing = 26.0f;
constexpr INT32 kClickSlackY = 5;
constexpr INT32 kClickSlackX = 15;
constexpr CHAR16 kLineFeed = u'\n';
constexpr CHAR16 kCarriageReturn = u'\r';
// CharIndexAtX's rules for the line above and the line below.
constexpr UINT32 kRuleUp = 3;
constexpr UINT32 kRuleDown = 4;

}  // namespace

CTextEditBox::CTextEditBox(CRenderNode* parent) : CControl(parent) {
  label_ = MakeWidgetLabel(FrameNode(), 0);
  label_->caretVisible = true;
  label_->lineFactor = 1.0f;
  label_->lineSpacing = kLineSpacing;
  borderColor = 0;
}

CTextEditBox::~CTextEditBox() {
  FreeMember(&shown_);
  FreeBuffers();
}

void CTextEditBox::FreeBuffers() {
  FreeMember(&edit_);
  FreeMember(&backup_);
  capacity_ = 0;
  length_ = 0;
  caret_ = 0;
}

void CTextEditBox::OnWidthChanged() {
  CRenderNode* label = label_->GetNode();
  OnWidthChangedInner(label->IsAutoWidth() ? nullptr : label);
}

void CTextEditBox::OnHeightChanged() {
  CRenderNode* label = label_->GetNode();
  OnHeightChangedInner(label->IsAutoHeight() ? nullptr : label);
}

void CTextEditBox::ApplyAttributes(const LAYOUT_ATTRIBUTE* first) {
  CControl::ApplyAttributes(first);
  CRenderNode* label = label_->GetNode();
  INT32 rightInset = 0;
  for (const LAYOUT_ATTRIBUTE* a = first; a != nullptr; a = a->Next) {
    if (a->Id == Attr::TextAlignH) label_->verticalMode = a->U8();
    if (a->Id == Attr::MarginX) rightInset += 2 * a->I32();
    if (a->Id == Attr::TextX) {
      label->SetX(a->I32());
      rightInset += 2 * a->I32();
    }
  }
  label_->rightInset = rightInset;
  ApplyControlFont(*this, label_);
  LOOK_COLORS& normal = colors[LookIndex(Look::Normal)];
  if (normal.foreground != 0) label->SetForegroundColor(normal.foreground);
  if (normal.background == 0) normal.background = Node()->GetBackgroundColor();
}

void CTextEditBox::SetValueType(VALUE_TYPE type) {
  CControl::SetValueType(type);
  if (dataRecord == nullptr) return;
  if (IsNumberType(type)) {
    NUMERIC_RANGE range;
    if (!ReadNumericRange(dataRecord, &range)) return;
    displayFlag_ = range.display;
    const FIELD_LENGTHS lengths = FieldLengths(range, CountValueDigits(&range.minimum, displayFlag_, type),
                                               CountValueDigits(&range.maximum, displayFlag_, type));
    minimumLength_ = lengths.minimum;
    maximumLength_ = lengths.maximum;
  } else if (type == VALUE_TYPE::String || type == VALUE_TYPE::Masked) {
    if (dataRecord->Kind != DataKind::TextLimits) return;
    const auto* limits = reinterpret_cast<const TEXT_LIMITS_RECORD*>(dataRecord);
    minimumLength_ = limits->MinLength;
    maximumLength_ = limits->MaxLength;
  } else {
    minimumLength_ = 0;
    maximumLength_ = 0;
  }
}

void CTextEditBox::SetValue(void* buffer, UINTN size) {
  CControl::SetValue(buffer, size);
  FreeBuffers();
  if (value != nullptr) {
    FreeMember(&shown_);
    FormatValueText(value, &shown_, valueType, displayFlag_);
    if (maximumLength_ != 0) {
      edit_ = PoolAllocZeroArray<CHAR16>(maximumLength_ + 1u);
      backup_ = PoolAllocZeroArray<CHAR16>(maximumLength_ + 1u);
      if (edit_ == nullptr || backup_ == nullptr) {
        FreeBuffers();
      } else {
        capacity_ = maximumLength_;
        for (UINT16 i = 0; shown_ != nullptr && i < capacity_ && shown_[i] != 0; ++i) edit_[i] = shown_[i];
        length_ = static_cast<UINT16>(StringLength(edit_));
      }
    }
    if (shown_ != nullptr) label_->SetText(shown_);
  }
  CRenderNode* node = Node();
  CRenderNode* label = label_->GetNode();
  if (label->IsAutoHeight()) node->SetHeight(label->GetHeight() + 2 * frameInsetY);
  if (label->IsAutoWidth()) node->SetWidth(label->GetWidth() + 2 * frameInsetX);
}

UINT32 CTextEditBox::ShowEdit() {
  if (edit_ == nullptr) return 0;
  edit_[length_] = 0;
  label_->caretIndex = caret_;
  label_->SetText(edit_);
  // The layout's line table comes from drawing; draw now so that it describes this text.
  CRenderNode* label = label_->GetNode();
  label->SetContentDirty(true);
  label->UpdateSurface();
  UINT32 lines = label_->Layout().CountLines();
  if (length_ != 0 && edit_[length_ - 1] == kLineFeed) ++lines;
  return lines;
}

void CTextEditBox::OnClick(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) {
  if (state != WIDGET_STATE::Active) return;
  if (label_->Text() != nullptr && label_->Text()[0] != 0 && edit_ != nullptr) {
    const CTextLayout& layout = label_->Layout();
    caret_ = length_;
    for (UINT16 line = 0; line <= layout.lastLine && line < CTextLayout::kMaxLines; ++line) {
      if (layout.lineBaseline[line] < static_cast<float>(y - kClickSlackY)) continue;
      const UINT64 index = layout.NearestCharIndexAtX(line, static_cast<float>(x - kClickSlackX));
      caret_ = static_cast<UINT16>(index < length_ ? index : length_);
      break;
    }
    ShowEdit();
  }
  WidgetHost().ShowOnScreenKeyboard(KeyboardKind::Text);
  UpdateStateStyle();
}

void CTextEditBox::OnClickOutside(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) {
  if (state != WIDGET_STATE::Active || WidgetHost().IsKeyboardPanelPressed()) return;
  WidgetHost().HideOnScreenKeyboard();
}

void CTextEditBox::OnFocus() {
  CControl::OnFocus();
  label_->caretVisible = true;
  label_->GetNode()->RequestLayout();
  UpdateStateStyle();
}

void CTextEditBox::OnBlur() {
  CControl::OnBlur();
  if (length_ != 0 && edit_ != nullptr && value != nullptr) {
    // The page's buffer takes what fits of the text, always terminated.
    const UINTN room = valueSize / sizeof(CHAR16);
    if (room != 0) {
      const UINTN characters = length_ < room - 1 ? length_ : room - 1;
      std::memcpy(value, edit_, characters * sizeof(CHAR16));
      static_cast<CHAR16*>(value)[characters] = 0;
    }
  }
  label_->caretVisible = false;
  label_->GetNode()->RequestLayout();
  UpdateStateStyle();
  WidgetHost().HideOnScreenKeyboard();
}

UINT16 CTextEditBox::CaretLine() const {
  const CTextLayout& layout = label_->Layout();
  for (UINT16 line = 0; line <= layout.lastLine && line < CTextLayout::kMaxLines; ++line) {
    if (layout.lineEnd[line] >= caret_) return line;
  }
  return layout.lastLine;
}

float CTextEditBox::CaretX(UINT16 line) const {
  CTextLayout& layout = label_->Layout();
  const CHAR16* text = layout.DisplayText();
  const UINT64 start = line < CTextLayout::kMaxLines ? layout.lineStart[line] : 0;
  const UINT64 end = caret_ < layout.DisplayLength() ? caret_ : layout.DisplayLength();
  if (text == nullptr || end <= start) return 0;
  CHAR16* before = PoolAllocZeroArray<CHAR16>(end - start + 1);
  if (before == nullptr) return 0;
  std::memcpy(before, text + start, (end - start) * sizeof(CHAR16));
  const INT32 width = label_->LineWidth(before);
  FreeMember(&before);
  return static_cast<float>(width);
}

void CTextEditBox::MoveCaretVertically(bool up) {
  ShowEdit();
  const CTextLayout& layout = label_->Layout();
  const UINT16 line = CaretLine();
  const float x = length_ == 0 ? 0 : CaretX(line);
  if (up && line > 0) {
    caret_ = static_cast<UINT16>(layout.CharIndexAtX(kRuleUp, static_cast<UINT16>(line - 1), x));
  } else if (!up && line < layout.lastLine) {
    caret_ = static_cast<UINT16>(layout.CharIndexAtX(kRuleDown, static_cast<UINT16>(line + 1), x));
  }
  if (caret_ > length_) caret_ = length_;
  label_->caretIndex = caret_;
}

bool CTextEditBox::OnKey(UINT32 action) {
  bool inserted = false;
  switch (action) {
    case ActionLeft:
      if (length_ != 0 && caret_ > 0) --caret_;
      break;
    case ActionRight:
      if (caret_ < length_) ++caret_;
      break;
    case ActionUp:
    case ActionDown:
      MoveCaretVertically(action == ActionUp);
      break;
    case ActionNextField:
      return false;
    case ActionBackspace:
      if (caret_ > 0 && edit_ != nullptr) {
        std::memmove(edit_ + caret_ - 1, edit_ + caret_, (length_ - caret_ + 1u) * sizeof(CHAR16));
        --length_;
        --caret_;
      }
      break;
    default: {
      if (GetKeyScanCode() != 0 || length_ >= maximumLength_ || length_ >= capacity_) break;
      CHAR16 character = GetKeyChar();
      if (character == kCarriageReturn) character = kLineFeed;
      if (character == 0) return false;
      if (edit_ == nullptr) break;
      std::memcpy(backup_, edit_, (capacity_ + 1u) * sizeof(CHAR16));
      std::memmove(edit_ + caret_ + 1, edit_ + caret_, (length_ - caret_ + 1u) * sizeof(CHAR16));
      edit_[caret_] = character;
      ++length_;
      ++caret_;
      inserted = true;
      break;
    }
  }
  if (edit_ == nullptr) return true;
  if (ShowEdit() > kMaxLines && inserted) {
    --length_;
    --caret_;
    std::memcpy(edit_, backup_, (capacity_ + 1u) * sizeof(CHAR16));
    ShowEdit();
    WidgetHost().ShowMessageDialogPage(Str::TextLineLimitTitle, Str::TextLineLimit, kLineLimitExitAction);
  }
  return true;
}

void CTextEditBox::UpdateStateStyle() {
  Look look = Look::Normal;
  if (state == WIDGET_STATE::Greyed) {
    look = Look::Greyed;
  } else if (focused) {
    look = Look::Focused;
  }
  const LOOK_COLORS& lookColors = colors[LookIndex(look)];
  CRenderNode* node = Node();
  CRenderNode* label = label_->GetNode();
  if ((lookColors.background != 0 || look == Look::Normal) && lookColors.background != node->GetBackgroundColor()) {
    node->SetBackgroundColor(lookColors.background);
  }
  if (lookColors.foreground != 0 && lookColors.foreground != label->GetForegroundColor()) {
    label->SetForegroundColor(lookColors.foreground);
  }
}
