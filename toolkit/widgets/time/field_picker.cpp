#include "toolkit/widgets/time/field_picker.h"

#include <new>

#include "engine/core/keys/key_records.h"
#include "engine/core/util/format.h"
#include "engine/core/util/memory.h"
#include "engine/core/util/strings.h"
#include "toolkit/runtime/ui_system.h"
#include "toolkit/tree/focus.h"
#include "toolkit/widgets/base/value_text.h"
#include "toolkit/widgets/base/widget_host.h"
#include "toolkit/widgets/buttons/button.h"
#include "toolkit/widgets/containers/pinned_layout.h"
#include "toolkit/widgets/text/widget_label.h"

namespace {

constexpr INT32 kTitleWidth = 300;
constexpr UINT32 kFieldColor = 0xFF404040;
constexpr UINTN kFieldTextChars = 6;
constexpr INT32 kSetTextX = 30;
constexpr INT32 kCancelTextX = 15;
// The parts' sizes before scaling.
constexpr INT32 kStepWidth = 48;
constexpr INT32 kStepHeight = 18;
constexpr INT32 kFieldExtraHeight = 10;
constexpr INT32 kButtonWidth = 70;
constexpr INT32 kButtonHeight = 26;

// The Set and Cancel labels' colours by look: the attribute and the look it fills.
struct ButtonColourId {
  Attr id;
  Look look;
  UINT32 LOOK_COLORS::*member;
};
constexpr ButtonColourId kButtonColourIds[] = {
    {Attr::FgColor, Look::Normal, &LOOK_COLORS::foreground},
    {Attr::BgColor, Look::Normal, &LOOK_COLORS::background},
    {Attr::FgColorFocused, Look::Focused, &LOOK_COLORS::foreground},
    {Attr::FgColorGreyed, Look::Greyed, &LOOK_COLORS::foreground},
    {Attr::FgColorHover, Look::Hover, &LOOK_COLORS::foreground},
};

// Where a picture attribute lands: the group, the picture (0 normal, 1 hover, 2 focused) and
// what the attribute gives. Ids between these (the greyed pictures) have no effect.
enum class PictureRole : UINT8 { Guid, File, Index };
struct PictureId {
  UINT32 id;
  CFieldPicker::Group group;
  UINT32 picture;
  PictureRole role;
};
using Group = CFieldPicker::Group;
constexpr PictureId kPictureIds[] = {
    {519, Group::Up, 0, PictureRole::Guid},      {521, Group::Up, 1, PictureRole::Guid},
    {522, Group::Up, 2, PictureRole::Guid},      {523, Group::Down, 0, PictureRole::Guid},
    {525, Group::Down, 1, PictureRole::Guid},    {526, Group::Down, 2, PictureRole::Guid},
    {529, Group::Set, 0, PictureRole::Guid},     {531, Group::Set, 1, PictureRole::Guid},
    {532, Group::Set, 2, PictureRole::Guid},     {533, Group::Cancel, 0, PictureRole::Guid},
    {535, Group::Cancel, 1, PictureRole::Guid},  {536, Group::Cancel, 2, PictureRole::Guid},
    {565, Group::Up, 0, PictureRole::File},      {567, Group::Up, 1, PictureRole::File},
    {568, Group::Up, 2, PictureRole::File},      {569, Group::Down, 0, PictureRole::File},
    {571, Group::Down, 1, PictureRole::File},    {573, Group::Down, 2, PictureRole::File},
    {574, Group::Set, 0, PictureRole::File},     {576, Group::Set, 1, PictureRole::File},
    {577, Group::Set, 2, PictureRole::File},     {578, Group::Cancel, 0, PictureRole::File},
    {580, Group::Cancel, 1, PictureRole::File},  {581, Group::Cancel, 2, PictureRole::File},
    {582, Group::Up, 0, PictureRole::Index},     {584, Group::Up, 1, PictureRole::Index},
    {585, Group::Up, 2, PictureRole::Index},     {586, Group::Down, 0, PictureRole::Index},
    {588, Group::Down, 1, PictureRole::Index},   {589, Group::Down, 2, PictureRole::Index},
    {590, Group::Set, 0, PictureRole::Index},    {592, Group::Set, 1, PictureRole::Index},
    {593, Group::Set, 2, PictureRole::Index},    {594, Group::Cancel, 0, PictureRole::Index},
    {596, Group::Cancel, 1, PictureRole::Index}, {597, Group::Cancel, 2, PictureRole::Index},
};

void SetButtonPicture(CButton* button, UINT32 picture, const EFI_GUID& guid, UINT16 index) {
  if (button == nullptr) return;
  switch (picture) {
    case 0:
      button->SetNormalImage(sizeof(EFI_GUID), &guid, index);
      break;
    case 1:
      button->SetButtonHoverImage(sizeof(EFI_GUID), &guid, index);
      break;
    default:
      button->SetButtonFocusImage(sizeof(EFI_GUID), &guid, index);
      break;
  }
}

void SetColourIfDiffers(CRenderNode* node, UINT32 colour) {
  if (node != nullptr && node->GetForegroundColor() != colour) node->SetForegroundColor(colour);
}

}  // namespace

CFieldPicker::CFieldPicker(CRenderNode* parent, UINT32 titleColor) : CControl(parent) {
  CRenderNode* frame = FrameNode();
  if (frame == nullptr) return;
  const INT32 textSize = ScaleY(kWidgetTextSize);
  title_ = MakeLabel(frame, titleColor);
  if (title_ != nullptr) {
    title_->fontSize = textSize;
    title_->horizontalMode = 1;
    CRenderNode* titleNode = title_->GetNode();
    titleNode->SetAutoWidth(true);
    titleNode->SetWidth(kTitleWidth);
    titleNode->SetVisible(true);
  }
  auto* panel = new (std::nothrow) CRenderNode(frame);
  if (panel == nullptr) return;
  panel_ = panel;
  layout_ = new (std::nothrow) CPinnedLayout();
  if (layout_ != nullptr) {
    panel->SetLayoutManager(layout_);
    layout_->Release();
  }
  panel->SetVisible(false);
  up_[0] = MakeButton(panel, &CFieldPicker::OnStepButton<0, true>);
  up_[1] = MakeButton(panel, &CFieldPicker::OnStepButton<1, true>);
  up_[2] = MakeButton(panel, &CFieldPicker::OnStepButton<2, true>);
  for (UINT32 field = 0; field < kFields; ++field) {
    fieldLabels_[field] = MakeLabel(panel, kFieldColor);
    if (fieldLabels_[field] == nullptr) continue;
    fieldLabels_[field]->fontSize = textSize;
    CRenderNode* label = fieldLabels_[field]->GetNode();
    label->SetWidth(0);
    label->SetHeight(0);
    label->SetVisible(false);
    focusList_[field] = label;
  }
  down_[0] = MakeButton(panel, &CFieldPicker::OnStepButton<0, false>);
  down_[1] = MakeButton(panel, &CFieldPicker::OnStepButton<1, false>);
  down_[2] = MakeButton(panel, &CFieldPicker::OnStepButton<2, false>);
  set_ = MakeButton(panel, &CFieldPicker::OnSetButton);
  cancel_ = MakeButton(panel, &CFieldPicker::OnCancelButton);
  for (CButton* button : {set_, cancel_}) {
    if (button != nullptr) button->Node()->SetHitTestable(true);
  }
  for (EFI_GUID*& file : pictureFile_) {
    file = static_cast<EFI_GUID*>(PoolAlloc(sizeof(EFI_GUID)));
    if (file != nullptr) *file = SETUP_RESOURCE_FILE_GUID;
  }
  setText_ = DuplicateString(u"Set");
  cancelText_ = DuplicateString(u"Cancel");
}

CFieldPicker::~CFieldPicker() {
  if (watcher_ != nullptr) {
    // The panel may report once more before the list is flushed; it then finds no picker.
    watcher_->Detach();
    if (CRenderNode* panel = panel_.Get()) panel->RemoveListener(watcher_);
    watcher_->Release();
    watcher_ = nullptr;
  }
  FreeMember(&valueText_);
  for (CHAR16*& text : fieldTexts_) FreeMember(&text);
  FreeMember(&setText_);
  FreeMember(&cancelText_);
  for (EFI_GUID*& file : pictureFile_) FreeMember(&file);
  dataRecord = nullptr;
}

CButton* CFieldPicker::MakeButton(CRenderNode* parent, WidgetEventHandler handler) {
  auto* button = new (std::nothrow) CButton(parent);
  if (button == nullptr) return nullptr;
  button->Release();
  button->SetItemData(this);
  button->SetEventHandler(handler);
  button->SetState(WIDGET_STATE::Hidden);
  return button;
}

CTextLabel* CFieldPicker::MakeLabel(CRenderNode* parent, UINT32 colour) {
  auto* label = new (std::nothrow) CTextLabel(parent);
  if (label == nullptr) return nullptr;
  label->Release();
  label->multiLine = false;
  label->breakAtWords = false;
  label->GetNode()->SetForegroundColor(colour);
  return label;
}

void CFieldPicker::ApplyAttributes(const LAYOUT_ATTRIBUTE* first) {
  CControl::ApplyAttributes(first);
  CRenderNode* node = Node();
  if (node == nullptr || title_ == nullptr || !panel_) return;
  CRenderNode* titleNode = title_->GetNode();
  for (const LAYOUT_ATTRIBUTE* attribute = first; attribute != nullptr; attribute = attribute->Next) {
    const Attr id = attribute->Id;
    const UINT32 raw = static_cast<UINT32>(id);
    bool done = false;
    for (const ButtonColourId& entry : kButtonColourIds) {
      if (entry.id != id) continue;
      for (CButton* button : {set_, cancel_}) {
        if (button == nullptr) continue;
        button->colors[LookIndex(entry.look)].*entry.member = attribute->U32();
        button->UpdateStateStyle();
      }
      done = true;
    }
    if (done) continue;
    for (const PictureId& entry : kPictureIds) {
      if (entry.id != raw) continue;
      const UINT32 slot = static_cast<UINT32>(entry.group) * kPicturesPerGroup + entry.picture;
      if (entry.role == PictureRole::Guid) {
        const EFI_GUID guid = attribute->Guid();
        UINT32 count = 0;
        CButton* const* buttons = GroupButtons(entry.group, &count);
        for (UINT32 i = 0; i < count; ++i) SetButtonPicture(buttons[i], entry.picture, guid, 0);
      } else if (entry.role == PictureRole::File) {
        if (pictureFile_[slot] != nullptr) *pictureFile_[slot] = attribute->Guid();
        ApplyPicture(entry.group, entry.picture);
      } else {
        pictureIndex_[slot] = attribute->U16();
        ApplyPicture(entry.group, entry.picture);
      }
      done = true;
    }
    if (done) continue;
    switch (id) {
      case Attr::FontGuid:
        for (CButton* button : {set_, cancel_}) {
          if (button == nullptr) continue;
          button->SetFontGuid(attribute->Length, attribute->Bytes().data());
          button->Label()->fontGuid = button->fontGuid.present ? &button->fontGuid.guid : nullptr;
        }
        break;
      case Attr::FontSize:
        for (CButton* button : {set_, cancel_}) {
          if (button != nullptr) button->Label()->fontSize = attribute->I32();
        }
        break;
      case Attr::TextAlignH:
        title_->horizontalMode = static_cast<INT32>(attribute->ByLength());
        title_->SetText(title_->Text());
        break;
      case Attr::TextX:
        titleNode->SetX(attribute->I32());
        break;
      case Attr::TextRightInset:
        title_->rightInset = attribute->I32();
        break;
      default:
        if (id == picker_attr::kFieldWidth || id == picker_attr::kFieldHeight) {
          (id == picker_attr::kFieldWidth ? fieldWidth_ : fieldHeight_) = attribute->I32();
          for (CTextLabel* label : fieldLabels_) {
            if (label == nullptr) continue;
            if (id == picker_attr::kFieldWidth) label->GetNode()->SetWidth(fieldWidth_);
            if (id == picker_attr::kFieldHeight) label->GetNode()->SetHeight(fieldHeight_);
          }
        }
        break;
    }
  }
  // The control's font and size are the title's too.
  title_->fontGuid = fontGuid.present ? &fontGuid.guid : nullptr;
  if (fontSize != 0) {
    title_->fontSize = fontSize;
    title_->SetText(title_->Text());
  }
  const UINT32 background = colors[LookIndex(Look::Normal)].background;
  if (background != 0) {
    titleNode->SetBackgroundColor(background);
    for (CTextLabel* label : fieldLabels_) {
      if (label != nullptr) label->GetNode()->SetBackgroundColor(background);
    }
  }
  titleNode->SetWidth(node->GetWidth());
  CRenderNode* panel = panel_.Get();
  if (layout_ != nullptr) {
    layout_->SetMarginX(ScaleX(layoutMarginX));
    layout_->SetSpacingX(ScaleX(layoutSpacingX));
    layout_->SetMarginY(ScaleY(layoutMarginY));
    layout_->SetSpacingY(ScaleY(layoutSpacingY));
  }
  PlaceParts();
  if (node->IsAutoHeight()) {
    panel->SetAutoHeight(true);
    if (watcher_ == nullptr) {
      watcher_ = new (std::nothrow) PanelWatcher(this);
      if (watcher_ != nullptr) panel->AddListener(watcher_, node_event::kYChanged | node_event::kLayoutRequested);
    }
    OnHeightChanged();
  } else {
    if (CRenderNode* frame = FrameNode()) frame->SetHeight(node->GetHeight());
    panel->SetHeight(node->GetHeight());
  }
}

void CFieldPicker::PlaceParts() {
  CRenderNode* panel = panel_.Get();
  if (panel == nullptr) return;
  const INT32 marginX = ScaleX(layoutMarginX);
  const INT32 marginY = ScaleY(layoutMarginY);
  const INT32 spacingX = ScaleX(layoutSpacingX);
  const INT32 spacingY = ScaleY(layoutSpacingY);
  const INT32 stepWidth = ScaleX(kStepWidth);
  const INT32 stepHeight = ScaleY(kStepHeight);
  const INT32 column = fieldWidth_ > stepWidth ? fieldWidth_ : stepWidth;
  const INT32 textSize = title_ != nullptr ? title_->fontSize : 0;
  const INT32 fieldHeight = fieldHeight_ != 0 ? fieldHeight_ : textSize + ScaleY(kFieldExtraHeight);
  const INT32 fieldY = marginY + stepHeight + spacingY;
  const INT32 downY = fieldY + fieldHeight + spacingY;
  const INT32 buttonY = downY + stepHeight + spacingY;
  // The parts keep the places given here; the layout measures the panel around them.
  const auto place = [](CRenderNode* node, INT32 x, INT32 y, INT32 width, INT32 height) {
    node->SetNoParentArrange(true);
    node->SetX(x);
    node->SetY(y);
    node->SetWidth(width);
    node->SetHeight(height);
  };
  for (UINT32 field = 0; field < kFields; ++field) {
    const INT32 x = marginX + static_cast<INT32>(field) * (column + spacingX);
    if (up_[field] != nullptr) place(up_[field]->Node(), x, marginY, column, stepHeight);
    if (fieldLabels_[field] != nullptr) {
      CRenderNode* label = fieldLabels_[field]->GetNode();
      place(label, x, fieldY, fieldWidth_ != 0 ? fieldWidth_ : column, fieldHeight);
    }
    if (down_[field] != nullptr) place(down_[field]->Node(), x, downY, column, stepHeight);
  }
  const INT32 buttonWidth = ScaleX(kButtonWidth);
  if (set_ != nullptr) place(set_->Node(), marginX, buttonY, buttonWidth, ScaleY(kButtonHeight));
  if (cancel_ != nullptr) {
    place(cancel_->Node(), marginX + buttonWidth + spacingX, buttonY, buttonWidth, ScaleY(kButtonHeight));
  }
  panel->RequestLayout();
}

CButton* const* CFieldPicker::GroupButtons(Group group, UINT32* count) {
  switch (group) {
    case Group::Up:
      *count = kFields;
      return up_;
    case Group::Down:
      *count = kFields;
      return down_;
    case Group::Set:
      *count = 1;
      return &set_;
    default:
      *count = 1;
      return &cancel_;
  }
}

void CFieldPicker::ApplyPicture(Group group, UINT32 picture) {
  const UINT32 slot = static_cast<UINT32>(group) * kPicturesPerGroup + picture;
  if (pictureIndex_[slot] == 0 || pictureFile_[slot] == nullptr) return;
  UINT32 count = 0;
  CButton* const* buttons = GroupButtons(group, &count);
  for (UINT32 i = 0; i < count; ++i) SetButtonPicture(buttons[i], picture, *pictureFile_[slot], pictureIndex_[slot]);
}

void CFieldPicker::SetValue(void* buffer, UINTN size) {
  CControl::SetValue(buffer, size);
  if (title_ == nullptr) return;
  if (value != nullptr) {
    FreeMember(&valueText_);
    FormatValueText(value, &valueText_, valueType, 0);
    if (valueText_ != nullptr && valueText_[0] != 0) title_->SetText(valueText_);
  }
  CRenderNode* node = Node();
  CRenderNode* titleNode = title_->GetNode();
  const bool empty = valueText_ == nullptr || valueText_[0] == 0;
  if (titleNode->IsAutoHeight()) node->SetHeight(empty ? 0 : titleNode->GetHeight() + 2 * frameInsetY);
  if (titleNode->IsAutoWidth()) node->SetWidth(empty ? 0 : titleNode->GetWidth() + 2 * frameInsetX);
}

void CFieldPicker::SetDataRecord(DATA_RECORD* record) {
  dataRecord = nullptr;
  CControl::SetDataRecord(record);
}

void CFieldPicker::OnWidthChanged() {
  CRenderNode* node = Node();
  CRenderNode* frame = FrameNode();
  if (node == nullptr || frame == nullptr) return;
  frame->SetWidth(node->GetWidth() - 2 * frameInsetX);
  if (title_ != nullptr && !title_->GetNode()->IsAutoWidth()) title_->GetNode()->SetWidth(frame->GetWidth());
  if (CRenderNode* panel = panel_.Get()) panel->SetWidth(frame->GetWidth());
}

void CFieldPicker::OnHeightChanged() {
  CRenderNode* node = Node();
  CRenderNode* frame = FrameNode();
  CRenderNode* panel = panel_.Get();
  if (node == nullptr || frame == nullptr || panel == nullptr || title_ == nullptr) return;
  CRenderNode* titleNode = title_->GetNode();
  if (open_ && panel->IsAutoHeight()) {
    const INT32 height = layout_ != nullptr ? layout_->ContentHeight() : panel->GetHeight();
    if (height == lastPanelHeight_) return;
    lastPanelHeight_ = height;
    frame->SetHeight(height < 0 ? 0 : height);
    panel->SetHeight(height < 0 ? 0 : height);
    return;
  }
  frame->SetHeight(node->GetHeight() - 2 * frameInsetY);
  if (open_) {
    titleNode->SetHeight(frame->GetHeight());
    panel->SetHeight(frame->GetHeight());
  } else if (!titleNode->IsAutoHeight()) {
    titleNode->SetHeight(frame->GetHeight());
  }
}

void CFieldPicker::UpdateStateStyle() {
  if (open_) return;
  UINT32 colour = 0;
  if (state == WIDGET_STATE::Greyed && colors[LookIndex(Look::Greyed)].foreground != 0) {
    colour = colors[LookIndex(Look::Greyed)].foreground;
  } else if (hover != 0 && colors[LookIndex(Look::Hover)].foreground != 0) {
    colour = colors[LookIndex(Look::Hover)].foreground;
  } else if (focused && colors[LookIndex(Look::Focused)].foreground != 0) {
    colour = colors[LookIndex(Look::Focused)].foreground;
  } else {
    colour = colors[LookIndex(Look::Normal)].foreground;
  }
  if (colour == 0) return;
  if (title_ != nullptr) SetColourIfDiffers(title_->GetNode(), colour);
  for (CTextLabel* label : fieldLabels_) {
    if (label != nullptr) SetColourIfDiffers(label->GetNode(), colour);
  }
}

UINT32 CFieldPicker::FieldOf(const CRenderNode* node) const {
  for (UINT32 field = 0; field < kFields; ++field) {
    if (node != nullptr && node == focusList_[field]) return field;
  }
  return kFields;
}

bool CFieldPicker::OnKey(UINT32 action) {
  if (!open_) {
    if (action == ActionSelect) {
      if (state != WIDGET_STATE::Active) return false;
      static_cast<void>(OpenPanel());
      return true;
    }
    if (action == ActionEscape) return false;
    return CControl::OnKey(action);
  }
  CRenderNode* focus = nullptr;
  GetFocusNode(focus_kind::kFocused, &focus);
  if (focus == nullptr) return false;
  const UINT32 field = FieldOf(focus);
  const bool onSet = set_ != nullptr && focus == set_->Node();
  const bool onCancel = cancel_ != nullptr && focus == cancel_->Node();
  CUISystem* ui = CUISystem::Instance();
  switch (action) {
    case ActionLeft:
    case ActionRight:
      if (field < kFields) {
        const UINT32 to = action == ActionLeft ? (field + kFields - 1) % kFields : (field + 1) % kFields;
        MoveFieldFocus(field, to);
      } else if (onSet && cancel_ != nullptr) {
        ui->SetFocus(cancel_->Node());
      } else if (onCancel && set_ != nullptr) {
        ui->SetFocus(set_->Node());
      }
      return true;
    case ActionUp:
    case ActionDown:
      if (field < kFields) {
        Step(field, action == ActionUp);
      } else if (onSet && cancel_ != nullptr) {
        ui->SetFocus(cancel_->Node());
      } else if (onCancel && set_ != nullptr) {
        ui->SetFocus(set_->Node());
      }
      return true;
    case ActionSelect:
      Confirm();
      return true;
    case ActionEscape:
      open_ = false;
      static_cast<void>(CloseAndReport());
      return true;
    default:
      return false;
  }
}

void CFieldPicker::MoveFieldFocus(UINT32 from, UINT32 to) {
  CTextLabel* old = fieldLabels_[from];
  CTextLabel* next = fieldLabels_[to];
  if (old == nullptr || next == nullptr) return;
  old->GetNode()->SetDrawShadow(false);
  old->GetNode()->SetForegroundColor(colors[LookIndex(Look::Normal)].foreground);
  next->GetNode()->SetDrawShadow(true);
  next->GetNode()->SetForegroundColor(colors[LookIndex(Look::Focused)].foreground);
  CUISystem::Instance()->SetFocus(next->GetNode());
}

bool CFieldPicker::OpenPanel() {
  UpdateStateStyle();
  open_ = true;
  UINT32 opened = kPickerPopupOpened;
  if (!Report(WIDGET_EVENT::Of(WidgetEventCode::Tick), &opened)) return false;
  // The handler may have closed the picker again (a Set through another path).
  if (!open_) return true;
  title_->GetNode()->SetVisible(false);
  OnHeightChanged();
  Node()->SetHeight(panel_->GetHeight());
  Open();
  return true;
}

void CFieldPicker::Open() {
  SetButtonsState(WIDGET_STATE::Active);
  for (CTextLabel* label : fieldLabels_) {
    if (label != nullptr) label->GetNode()->SetVisible(true);
  }
  panel_->SetVisible(true);
  PlaceParts();
  EFI_TIME time = {};
  if (value != nullptr && valueSize >= sizeof(EFI_TIME)) time = *static_cast<const EFI_TIME*>(value);
  ReadFields(time, fieldValues_);
  for (UINT32 field = 0; field < kFields; ++field) ShowField(field);
  if (set_ != nullptr) {
    set_->SetText(setText_);
    set_->LabelNode()->SetX(kSetTextX);
  }
  if (cancel_ != nullptr) {
    cancel_->SetText(cancelText_);
    cancel_->LabelNode()->SetX(kCancelTextX);
  }
  for (CButton* button : {set_, cancel_}) {
    if (button == nullptr) continue;
    CRenderNode* label = button->LabelNode();
    label->SetAutoSize(true);
    label->SetY((button->TextNode()->GetHeight() - label->GetHeight()) / 2);
  }
  InsertFocusablesAfter(Node(), focusList_, kFields);
  for (UINT32 field = 0; field < kFields; ++field) {
    CTextLabel* label = fieldLabels_[field];
    if (label == nullptr) continue;
    label->GetNode()->SetDrawShadow(field == 0);
    label->GetNode()->SetForegroundColor(colors[LookIndex(field == 0 ? Look::Focused : Look::Normal)].foreground);
  }
  if (focusList_[0] != nullptr) CUISystem::Instance()->SetFocus(focusList_[0]);
}

void CFieldPicker::Close() {
  SetButtonsState(WIDGET_STATE::Hidden);
  for (CTextLabel* label : fieldLabels_) {
    if (label != nullptr) label->GetNode()->SetVisible(false);
  }
  if (CRenderNode* panel = panel_.Get()) panel->SetVisible(false);
  CUISystem::Instance()->SetFocus(Node());
  RemoveFocusables(Node(), focusList_, kFields);
}

bool CFieldPicker::CloseAndReport() {
  Close();
  title_->GetNode()->SetVisible(true);
  UINT32 closed = kPickerPopupClosed;
  return Report(WIDGET_EVENT::Of(WidgetEventCode::Tick), &closed);
}

void CFieldPicker::SetButtonsState(WIDGET_STATE buttonState) {
  for (UINT32 field = 0; field < kFields; ++field) {
    if (up_[field] != nullptr) up_[field]->SetState(buttonState);
    if (down_[field] != nullptr) down_[field]->SetState(buttonState);
  }
  if (set_ != nullptr) set_->SetState(buttonState);
  if (cancel_ != nullptr) cancel_->SetState(buttonState);
}

void CFieldPicker::Confirm() {
  EFI_TIME* time = value != nullptr && valueSize >= sizeof(EFI_TIME) ? static_cast<EFI_TIME*>(value) : nullptr;
  if (time != nullptr) WriteFields(fieldValues_, *time);
  // The handler may rebuild the page: a picker taken away is not touched again.
  if (!Report(WIDGET_EVENT::Of(WidgetEventCode::Activated), time)) return;
  open_ = false;
  static_cast<void>(CloseAndReport());
}

INT32 CFieldPicker::StepWrapping(INT32 value, INT32 first, INT32 last, bool up) {
  if (up) return value == last ? first : value + 1;
  return value == first ? last : value - 1;
}

void CFieldPicker::Step(UINT32 field, bool up) {
  fieldValues_[field] = StepField(field, fieldValues_, up);
  ShowField(field);
}

void CFieldPicker::ShowField(UINT32 field) {
  CHAR16* text = static_cast<CHAR16*>(PoolAllocZero(kFieldTextChars * sizeof(CHAR16)));
  if (text == nullptr) return;
  FormatStringN(text, kFieldTextChars, FieldFormat(field), static_cast<INT64>(fieldValues_[field]));
  FreeMember(&fieldTexts_[field]);
  fieldTexts_[field] = text;
  if (fieldLabels_[field] != nullptr) fieldLabels_[field]->SetText(text);
}

template <UINT32 Field, bool Up>
void CFieldPicker::OnStepButton(void* item, const WIDGET_EVENT* event, void* eventValue) {
  if (event->Is(WidgetEventCode::Activated)) static_cast<CFieldPicker*>(item)->Step(Field, Up);
}

void CFieldPicker::OnSetButton(void* item, const WIDGET_EVENT* event, void* eventValue) {
  auto* self = static_cast<CFieldPicker*>(item);
  if (event->Is(WidgetEventCode::Activated)) return self->Confirm();
  if (!event->Is(WidgetEventCode::Cancelled)) return;
  self->open_ = false;
  static_cast<void>(self->CloseAndReport());
}

void CFieldPicker::OnCancelButton(void* item, const WIDGET_EVENT* event, void* eventValue) {
  auto* self = static_cast<CFieldPicker*>(item);
  if (event->Is(WidgetEventCode::Activated)) {
    if (!self->Report(WIDGET_EVENT::Of(WidgetEventCode::Activated), nullptr)) return;
  } else if (!event->Is(WidgetEventCode::Cancelled)) {
    return;
  }
  self->open_ = false;
  static_cast<void>(self->CloseAndReport());
}

bool CFieldPicker::IsOwnPart(const CRenderNode* node) const {
  CRenderNode* panel = panel_.Get();
  return node == Node() || (panel != nullptr && (node == panel || panel->IsAncestorOf(node)));
}

void CFieldPicker::OnClickOutside(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) {
  if (state != WIDGET_STATE::Active || hit == nullptr || !open_ || IsOwnPart(hit)) return;
  open_ = false;
  static_cast<void>(CloseAndReport());
}
