#include "toolkit/widgets/text/edit_box.h"

#include "engine/core/setup/setup_services.h"
#include "engine/core/util/memory.h"
#include "engine/core/util/strings.h"
#include "string_ids.h"
#include "toolkit/widgets/base/value_text.h"
#include "toolkit/widgets/base/widget_host.h"
#include "toolkit/widgets/text/numeric_range.h"
#include "toolkit/widgets/text/widget_label.h"

namespace {

constexpr UINT32 kFieldFill = 0x33FFFFFF;
constexpr UINT8 kOneButton = 1;
// The handler refuses a masked character by turning it into one of these.
constexpr CHAR16 kRefusedCharacter = 0x2000;
constexpr UINT64 kNotifyPlus = 1u << 0;
constexpr UINT64 kNotifyMinus = 1u << 1;

// Overwrites the whole buffer before freeing it: typed passwords leave nothing in the pool.
void WipeAndFree(CHAR16*& buffer, UINTN characters) {
  if (buffer == nullptr) return;
  volatile CHAR16* p = buffer;
  for (UINTN i = 0; i < characters; ++i) p[i] = 0;
  CControl::FreeMember(&buffer);
}

void CopyBounded(CHAR16* destination, const CHAR16* source, UINTN room) {
  UINTN i = 0;
  for (; source != nullptr && i < room && source[i] != 0; ++i) destination[i] = source[i];
  destination[i] = 0;
}

KeyboardKind KeyboardFor(VALUE_TYPE type, UINT8 display) {
  if (type == VALUE_TYPE::String || type == VALUE_TYPE::Masked) return KeyboardKind::Text;
  if (!IsNumberType(type)) return KeyboardKind::None;
  if (display == static_cast<UINT8>(DisplayFlag::Hex)) return KeyboardKind::Hex;
  return KeyboardKind::Decimal;
}

}  // namespace

CEditBox::CEditBox(CRenderNode* parent) : CControl(parent) {
  label_ = MakeWidgetLabel(FrameNode(), 0);
  borderColor = colors[LookIndex(Look::Normal)].border;
  fillColor = kFieldFill;
  CRenderNode* node = Node();
  node->SetDrawFill(true);
  node->SetDrawBorder(true);
  node->SetDrawShadow(true);
}

CEditBox::~CEditBox() {
  const UINTN valueChars = valueText_ != nullptr ? StringLength(valueText_) : 0;
  if (IsMasked()) WipeAndFree(valueText_, valueChars);
  FreeMember(&valueText_);
  FreeTexts();
}

void CEditBox::FreeTexts() {
  WipeAndFree(editText_, editCapacity_ + 1u);
  WipeAndFree(maskText_, editCapacity_ + 1u);
  editCapacity_ = 0;
  length_ = 0;
}

bool CEditBox::ReadRange(NUMERIC_RANGE* range) const { return ReadNumericRange(dataRecord, range); }

void CEditBox::OnPointerOver(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) {
  OnPointerOverStyled(x, y, flags, hit);
}

void CEditBox::OnPointerLeave(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) {
  OnPointerLeaveStyled(x, y, flags, hit);
}

void CEditBox::OnFocus() { OnFocusStyled(); }

void CEditBox::OnWidthChanged() {
  CRenderNode* label = label_->GetNode();
  OnWidthChangedInner(label->IsAutoWidth() ? nullptr : label);
}

void CEditBox::OnHeightChanged() {
  CRenderNode* label = label_->GetNode();
  OnHeightChangedInner(label->IsAutoHeight() ? nullptr : label);
}

void CEditBox::ApplyAttributes(const LAYOUT_ATTRIBUTE* first) {
  CControl::ApplyAttributes(first);
  CRenderNode* label = label_->GetNode();
  for (const LAYOUT_ATTRIBUTE* a = first; a != nullptr; a = a->Next) {
    if (a->Id == Attr::TextAlignH) label_->verticalMode = a->U8();
    if (a->Id == Attr::TextX) label->SetX(a->I32());
    if (a->Id == kAttrEditReplaceMode) replaceMode = a->Flag();
  }
  ApplyControlFont(*this, label_);
  LOOK_COLORS& normal = colors[LookIndex(Look::Normal)];
  if (normal.foreground != 0) label->SetForegroundColor(normal.foreground);
  if (normal.background == 0) normal.background = Node()->GetBackgroundColor();
}

void CEditBox::SetValueType(VALUE_TYPE type) {
  CControl::SetValueType(type);
  if (dataRecord == nullptr) return;
  if (IsNumberType(type)) {
    NUMERIC_RANGE range;
    if (!ReadRange(&range)) return;
    displayFlag_ = range.display;
    if (displayFlag_ != static_cast<UINT8>(DisplayFlag::Signed) &&
        displayFlag_ != static_cast<UINT8>(DisplayFlag::Unsigned) &&
        displayFlag_ != static_cast<UINT8>(DisplayFlag::Hex)) {
      return;
    }
    const FIELD_LENGTHS lengths = FieldLengths(range, CountValueDigits(&range.minimum, displayFlag_, type),
                                               CountValueDigits(&range.maximum, displayFlag_, type));
    minimumLength_ = lengths.minimum;
    maximumLength_ = lengths.maximum;
    return;
  }
  if (IsText()) {
    if (dataRecord->Kind != DataKind::TextLimits) return;
    const auto* limits = reinterpret_cast<const TEXT_LIMITS_RECORD*>(dataRecord);
    minimumLength_ = limits->MinLength;
    maximumLength_ = limits->MaxLength;
    return;
  }
  minimumLength_ = 0;
  maximumLength_ = 0;
}

void CEditBox::SetValue(void* buffer, UINTN size) {
  CControl::SetValue(buffer, size);
  FreeTexts();
  CRenderNode* node = Node();
  CRenderNode* label = label_->GetNode();
  if (value != nullptr) {
    if (IsMasked()) WipeAndFree(valueText_, valueText_ != nullptr ? StringLength(valueText_) : 0);
    FreeMember(&valueText_);
    FormatValueText(value, &valueText_, valueType, displayFlag_);
    if (maximumLength_ != 0) {
      editText_ = PoolAllocZeroArray<CHAR16>(maximumLength_ + 1u);
      if (IsMasked()) maskText_ = PoolAllocZeroArray<CHAR16>(maximumLength_ + 1u);
      if (editText_ != nullptr && (maskText_ != nullptr || !IsMasked())) {
        editCapacity_ = maximumLength_;
      } else {
        FreeTexts();
      }
    }
    if (editText_ != nullptr) {
      CopyBounded(editText_, valueText_, editCapacity_);
      length_ = static_cast<UINT16>(StringLength(editText_));
    }
    if (IsMasked()) {
      for (UINT16 i = 0; maskText_ != nullptr && i < length_; ++i) maskText_[i] = kMaskCharacter;
      if (maskText_ != nullptr) label_->SetText(maskText_);
    } else if (valueText_ != nullptr) {
      label_->SetText(valueText_);
    }
  }
  if (label->IsAutoHeight()) node->SetHeight(label->GetHeight() + 2 * frameInsetY);
  if (label->IsAutoWidth()) node->SetWidth(label->GetWidth() + 2 * frameInsetX);
}

void CEditBox::ShowEditText() {
  if (editText_ == nullptr) return;
  editText_[length_] = 0;
  if (IsMasked() && maskText_ != nullptr) {
    maskText_[length_] = 0;
    label_->SetText(maskText_);
    return;
  }
  label_->SetText(editText_);
}

void CEditBox::EndKey() { ShowEditText(); }

void CEditBox::RevertToValue() {
  if (editText_ == nullptr) return;
  CopyBounded(editText_, valueText_, editCapacity_);
  length_ = static_cast<UINT16>(StringLength(editText_));
  if (IsMasked() && maskText_ != nullptr) {
    for (UINT16 i = 0; i < length_; ++i) maskText_[i] = kMaskCharacter;
  }
  ShowEditText();
}

bool CEditBox::Tell(const WIDGET_EVENT& event, void* eventValue) {
  if (eventHandler == nullptr) return true;
  return Report(event, eventValue);
}

void CEditBox::OnClick(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) {
  if (state != WIDGET_STATE::Active) return;
  WidgetHost().ShowOnScreenKeyboard(KeyboardFor(valueType, displayFlag_));
  UpdateStateStyle();
}

void CEditBox::OnClickOutside(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) {
  if (state != WIDGET_STATE::Active) return;
  // A press held on the on-screen keyboard is typing into this field, not leaving it.
  if (!WidgetHost().IsKeyboardPanelPressed()) WidgetHost().HideOnScreenKeyboard();
  if (replaceMode && dirty_) {
    dirty_ = false;
    if (!Commit()) return;
  }
  UpdateStateStyle();
}

void CEditBox::OnBlur() {
  CControl::OnBlur();
  if (length_ == 0 && valueText_ != nullptr) RevertToValue();
  if (replaceMode && dirty_) {
    dirty_ = false;
    if (!Commit()) return;
  }
  UpdateStateStyle();
  WidgetHost().HideOnScreenKeyboard();
}

// Enter: answers whether the widget lives; `handled` receives the key's result.
bool CEditBox::Commit(bool* handled) {
  if (handled != nullptr) *handled = editText_ != nullptr;
  // Enter puts the on-screen keyboard away in every case.
  WidgetHost().HideOnScreenKeyboard();
  dirty_ = false;
  if (editText_ == nullptr) return true;
  if (IsMasked()) {
    // The focus moves on to the next field; the text is handed over only for its item kind.
    bool taken = false;
    for (CRenderNode* n = Node()->GetParent(); n != nullptr && !taken; n = n->GetParent()) {
      taken = n->DeliverKey(ActionDown);
    }
    if (handled != nullptr) *handled = taken;
    const bool handOver = IsItemData(itemData) && static_cast<const UINT32*>(itemData)[1] == kMaskedHandOverItemKind;
    return !handOver || Tell(WIDGET_EVENT::Of(WidgetEventCode::Activated), editText_);
  }
  if (valueType == VALUE_TYPE::String) {
    if (length_ < minimumLength_ || length_ > maximumLength_) {
      RevertToValue();
      return true;
    }
    return Tell(WIDGET_EVENT::Of(WidgetEventCode::Activated), editText_);
  }
  return CommitNumber();
}

bool CEditBox::CommitNumber() {
  NUMERIC_RANGE range;
  void* parsed = nullptr;
  ParseValueText(editText_, &parsed, valueType, displayFlag_);
  UINT64 number = 0;
  if (parsed != nullptr) number = *static_cast<const UINT64*>(parsed);
  const bool valid = parsed != nullptr && length_ >= minimumLength_ && ReadRange(&range) && IsInRange(range, number);
  FreeMember(&parsed);
  if (!valid) return ShowRangeError();
  if (AlignToStep(range, &number)) FormatIntoFields(number);
  dirty_ = false;
  return CommitValue();
}

void CEditBox::FormatIntoFields(UINT64 number) {
  CHAR16* text = nullptr;
  FormatValueText(&number, &text, valueType, displayFlag_);
  if (text == nullptr) return;
  if (StringLength(text) > maximumLength_ || editText_ == nullptr) {
    FreeMember(&text);
    return;
  }
  FreeMember(&valueText_);
  valueText_ = text;
  RevertToValue();
}

bool CEditBox::ShowRangeError() {
  // Dirty goes first: the dialog takes the focus, and a blur that found the field still
  // dirty would commit, and fail, again.
  dirty_ = false;
  CRenderNode* node = Node();
  bool alive = false;
  {
    NodeHold hold(node);
    IgnoreStatus(WidgetHost().ShowMessage(Str::ErrorTitle, Str::InvalidInputRange, kOneButton));
    alive = node->ReferenceCount() > 1 && node->GetOwner() == this;
    if (alive) WidgetHost().ShowCurrentPage(itemData);
    alive = alive && node->ReferenceCount() > 1 && node->GetOwner() == this;
  }
  if (!alive) return false;
  RevertToValue();
  return true;
}

bool CEditBox::CommitValue() {
  void* parsed = nullptr;
  ParseValueText(editText_, &parsed, valueType, displayFlag_);
  if (parsed == nullptr) return true;
  bool alive = true;
  if (eventHandler != nullptr && Node()->IsSelectable()) {
    CHAR16* copy = DuplicateString(editText_);
    if (copy != nullptr) {
      FreeMember(&valueText_);
      valueText_ = copy;
    }
    alive = Report(WIDGET_EVENT::Of(WidgetEventCode::Activated), parsed);
  }
  FreeMember(&parsed);
  return alive;
}

bool CEditBox::StepNumber(UINT32 action) {
  if (!Tell(WIDGET_EVENT::Of(WidgetEventCode::EditInput), nullptr)) return false;
  void* parsed = nullptr;
  ParseValueText(valueText_, &parsed, valueType, displayFlag_);
  NUMERIC_RANGE range;
  if (parsed != nullptr && ReadRange(&range)) {
    UINT64 number = *static_cast<const UINT64*>(parsed);
    StepValue(range, &number, action == ActionPlus);
    FormatIntoFields(number);
  }
  FreeMember(&parsed);
  if (!replaceMode) return true;
  return Commit();
}

void CEditBox::StoreTyped(CHAR16 character) {
  if (IsText()) {
    editText_[length_++] = character;
    return;
  }
  const bool hex = displayFlag_ == static_cast<UINT8>(DisplayFlag::Hex);
  const bool digit = character >= u'0' && character <= u'9';
  if (digit || (hex && character >= u'A' && character <= u'F')) {
    editText_[length_++] = character;
  } else if (hex && character >= u'a' && character <= u'f') {
    editText_[length_++] = static_cast<CHAR16>(character - u'a' + u'A');
  }
}

bool CEditBox::TypeCharacter(UINT32 action, bool* alive) {
  CHAR16 character = GetKeyChar();
  if (character == 0) return false;
  if (!Tell(WIDGET_EVENT::Of(WidgetEventCode::EditInput), nullptr)) {
    *alive = false;
    return true;
  }
  if (!dirty_ && replaceMode) length_ = 0;
  dirty_ = true;
  if (IsMasked()) {
    if (!Tell(WIDGET_EVENT::OfAction(static_cast<ACTION_CODE>(action)), &character)) {
      *alive = false;
      return true;
    }
    if (character == 0 || character == kRefusedCharacter) return false;
    maskText_[length_] = kMaskCharacter;
  }
  StoreTyped(character);
  return true;
}

bool CEditBox::OnKey(UINT32 action) {
  bool alive = true;
  switch (action) {
    case ActionLeft:
    case ActionRight:
    case ActionUp:
    case ActionDown:
    case ActionNextField:
      if (!CControl::OnKey(action)) return false;
      EndKey();
      return true;
    case ActionSelect: {
      bool handled = false;
      if (!Commit(&handled)) return true;
      dirty_ = false;
      return handled;
    }
    case ActionPlus:
    case ActionMinus:
      if (IsMasked()) {
        if (GetKeyScanCode() != 0 || IsFull() || editText_ == nullptr) return false;
        const bool handled = TypeCharacter(action, &alive);
        if (alive && handled) EndKey();
        return handled;
      }
      if (IsNumberType(valueType) && valueText_ != nullptr) {
        if (StepNumber(action)) EndKey();
        return false;
      }
      if (valueType == VALUE_TYPE::String && replaceMode) {
        const UINT64 bit = action == ActionPlus ? kNotifyPlus : kNotifyMinus;
        gEditNotifyFlags |= bit;
        alive = Commit();
        gEditNotifyFlags &= ~bit;
        return false;
      }
      if (valueType == VALUE_TYPE::String && editText_ != nullptr && !IsFull() && GetKeyScanCode() == 0) {
        if (TypeCharacter(ActionLetter, &alive) && alive) EndKey();
      }
      return false;
    case ActionBackspace: {
      if (length_ == 0 || editText_ == nullptr) return false;
      if (!dirty_ && !Tell(WIDGET_EVENT::Of(WidgetEventCode::EditInput), nullptr)) return true;
      --length_;
      dirty_ = true;
      if (IsMasked()) {
        CHAR16 character = GetKeyChar();
        if (!Tell(WIDGET_EVENT::OfAction(ActionBackspace), &character)) return true;
      }
      EndKey();
      return true;
    }
    case ActionToggle:
      if (valueType != VALUE_TYPE::String || editText_ == nullptr || IsFull()) return false;
      dirty_ = true;
      editText_[length_++] = u' ';
      EndKey();
      return true;
    default:
      break;
  }
  const bool canType = editText_ != nullptr && (!IsFull() || (!dirty_ && replaceMode));
  if (GetKeyScanCode() == 0 && canType) {
    const bool handled = TypeCharacter(action, &alive);
    if (alive && handled) EndKey();
    return handled;
  }
  if (!CControl::OnKey(action)) return false;
  EndKey();
  return true;
}

void CEditBox::UpdateStateStyle() {
  CRenderNode* node = Node();
  CRenderNode* label = label_->GetNode();
  Look look = Look::Normal;
  if (state == WIDGET_STATE::Greyed) {
    look = Look::Greyed;
  } else if (hover != 0) {
    look = focused ? Look::HoverFocused : Look::Hover;
  } else if (focused) {
    look = Look::Focused;
  }
  // Pointer over a focused field keeps the hover background and text with the focused frame.
  const LOOK_COLORS& text = colors[LookIndex(look == Look::HoverFocused ? Look::Hover : look)];
  const LOOK_COLORS& frame = colors[LookIndex(look)];
  if ((text.background != 0 || look == Look::Normal) && text.background != node->GetBackgroundColor()) {
    node->SetBackgroundColor(text.background);
  }
  if (text.foreground != 0 && text.foreground != label->GetForegroundColor())
    label->SetForegroundColor(text.foreground);
  if (frame.border != borderColor || frame.fill != fillColor) {
    borderColor = frame.border;
    fillColor = frame.fill;
    node->RequestLayout();
  }
}
