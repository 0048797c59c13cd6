/*
 * Draws a two-position switch as one picture node with two labels on it. The attributes fill three
 * parallel arrays (GUIDs, files, indexes), and UpdateStateStyle picks a slot in them from the look
 * and the position. A click or Enter does not change the position: it runs the action, which
 * reports the position asked for, and SetValue stores the one that is given back. Handlers may
 * destroy the switch, so reports come last in the methods that make them.
 */
#include "toolkit/widgets/buttons/toggle_switch.h"

#include "toolkit/widgets/base/widget_host.h"

namespace {

constexpr INT32 kTextSize = 14;
constexpr UINT32 kTextColor = 0xFF1CECFE;

// Where each look's pictures are kept, for the on position; off is the next slot. The
// attributes give the hover, focused and hover-and-focused files and indexes in another order
// than their GUIDs.
struct POSITION_SLOTS {
  UINT32 guid;
  UINT32 file;
  UINT32 index;
};
// A look's slot plus 0 is its on picture, plus 1 its off picture. Hover in the off position is
// therefore GUID slot 5, file slot 5 and index slot 7, while hover with focus is GUID slot 9, file
// slot 7 and index slot 5.
constexpr POSITION_SLOTS kNormal = {0, 0, 0};
constexpr POSITION_SLOTS kGreyed = {2, 2, 2};
constexpr POSITION_SLOTS kHover = {4, 4, 6};
constexpr POSITION_SLOTS kFocused = {6, 8, 8};
constexpr POSITION_SLOTS kHoverFocused = {8, 6, 4};

}  // namespace

CToggleSwitch::CToggleSwitch(CRenderNode* parent) : CControl(parent) {
  switchNode_ = new CRenderNode(FrameNode());
  switchNode_->SetVisible(true);
  for (CTextLabel** label : {&left_, &right_}) {
    *label = new CTextLabel(switchNode_.Get());
    (*label)->Release();
    (*label)->fontSize = ScaleY(kTextSize);
    CRenderNode* node = (*label)->GetNode();
    node->SetForegroundColor(kTextColor);
    node->SetAutoSize(true);
    node->SetAutoHeight(true);
  }
  // The texts' accent is their normal look too, so that a style pass keeps it unless the
  // page gives a text colour.
  colors[LookIndex(Look::Normal)].foreground = kTextColor;
  // With a file set for each slot from the start, a page need only give an index to name a
  // picture.
  for (EFI_GUID& file : positionFile) file = SETUP_RESOURCE_FILE_GUID;
  SetFrameInsets(0, 0);
  FrameNode()->SetMarginX(0);
  FrameNode()->SetMarginY(0);
  // The action holds a bare pointer to the switch. The destructor drops the switch's reference,
  // and a run in progress holds another, so the action outlives a switch destroyed by its own
  // handler.
  action_ = new CMemberAction<CToggleSwitch, &CToggleSwitch::RaisePosition>(this);
}

CToggleSwitch::~CToggleSwitch() { ReleaseAction(action_); }

void CToggleSwitch::MakeTexts(bool capitals) {
  // The first call fixes the wording: "On" if the attributes come first, "ON" if a value does.
  // Later calls set the same texts again. They are literals, so there is nothing to free.
  if (leftText_ == nullptr) {
    const bool onOff = mode == static_cast<UINT32>(ToggleMode::OnOff);
    leftText_ = onOff ? (capitals ? u"ON" : u"On") : u"PWM";
    rightText_ = onOff ? (capitals ? u"OFF" : u"Off") : u"DC";
  }
  left_->SetText(leftText_);
  right_->SetText(rightText_);
}

bool CToggleSwitch::ReportHover(WidgetEventCode code, UINT32 eventValue) {
  // True here means that no handler ran and the switch still lives.
  if (!IsInteractive()) return true;
  return Report(WIDGET_EVENT::Of(code), &eventValue);
}

void CToggleSwitch::OnClick(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) {
  if (state != WIDGET_STATE::Active) return;
  const INT32 half = Node()->GetWidth() / 2;
  // Only the half opposite to the current position acts. At a width of 100 a switch that is on
  // reacts to x = 70 and ignores x = 20; x = 50 does nothing in either position.
  if ((on && x > half) || (!on && x < half)) RunAction();
}

bool CToggleSwitch::RaisePosition(UINT32 position) {
  if (eventHandler == nullptr || !Node()->IsSelectable()) return true;
  return Report(WIDGET_EVENT::Of(WidgetEventCode::Activated), &position);
}

void CToggleSwitch::OnPointerOver(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) {
  // The hover test makes repeated pointer moves report one entry until the pointer leaves.
  if (state != WIDGET_STATE::Active || hover != 0) return;
  CControl::OnPointerOver(x, y, flags, hit);
  hover = 1;
  UpdateStateStyle();
  // The handler may rebuild the page, so no member may be touched after this report.
  static_cast<void>(ReportHover(WidgetEventCode::PointerEntered, 0));
}

void CToggleSwitch::OnPointerLeave(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) {
  if (state != WIDGET_STATE::Active) return;
  CControl::OnPointerLeave(x, y, flags, hit);
  hover = 0;
  UpdateStateStyle();
  static_cast<void>(ReportHover(WidgetEventCode::PointerLeft, 1));
}

void CToggleSwitch::OnXChanged() {
  switchNode_->SetX(0);
  if (!HasTexts()) return;
  const INT32 width = switchNode_->GetWidth();
  // Each text is centred on its quarter point. With a width of 200 and labels 40 wide, the left
  // one starts at 50 - 20 = 30 and the right one at 150 - 20 = 130.
  left_->GetNode()->SetX(width / 4 - left_->GetNode()->GetWidth() / 2);
  right_->GetNode()->SetX(width * 3 / 4 - right_->GetNode()->GetWidth() / 2);
}

void CToggleSwitch::OnYChanged() {
  switchNode_->SetY(0);
  if (!HasTexts()) return;
  const INT32 height = switchNode_->GetHeight();
  for (CTextLabel* label : {left_, right_}) label->GetNode()->SetY(height / 2 - label->GetNode()->GetHeight() / 2);
}

void CToggleSwitch::OnWidthChanged() {
  CElement::OnWidthChanged();
  switchNode_->SetWidth(FrameNode()->GetWidth());
  if (!HasTexts()) return;
  for (CTextLabel* label : {left_, right_}) label->GetNode()->SetWidth(switchNode_->GetWidth() / 2);
}

void CToggleSwitch::OnHeightChanged() {
  CElement::OnHeightChanged();
  switchNode_->SetHeight(FrameNode()->GetHeight());
}

void CToggleSwitch::ApplyAttributes(const LAYOUT_ATTRIBUTE* first) {
  CControl::ApplyAttributes(first);
  const UINT32 guids = static_cast<UINT32>(Attr::ToggleImage);
  const UINT32 files = static_cast<UINT32>(Attr::ToggleImageRes);
  const UINT32 indexes = static_cast<UINT32>(Attr::ToggleImageIndex);
  // Each group is a run of ten consecutive ids, and the distance from its first id is the slot.
  // Distance 5 is the hover off picture among GUIDs and files, but the hover and focused off
  // picture among indexes.
  for (const LAYOUT_ATTRIBUTE* a = first; a != nullptr; a = a->Next) {
    const UINT32 id = static_cast<UINT32>(a->Id);
    if (a->Id == Attr::ToggleMode) {
      mode = a->U8();
    } else if (id >= guids && id < guids + kPositionPictures) {
      positionImage[id - guids] = {true, a->Guid()};
    } else if (id >= files && id < files + kPositionPictures) {
      positionFile[id - files] = a->Guid();
    } else if (id >= indexes && id < indexes + kPositionPictures) {
      positionIndex[id - indexes] = a->U16();
    }
  }
  auto given = [this](const POSITION_SLOTS& look, UINT32 position) {
    return positionImage[look.guid + position].present || positionIndex[look.index + position] != 0;
  };
  // A look counts only when both positions have a picture, by GUID or by index, so that the switch
  // never changes look in one position alone.
  hasPicture[LookIndex(Look::Hover)] = given(kHover, 0) && given(kHover, 1);
  hasPicture[LookIndex(Look::Greyed)] = given(kGreyed, 0) && given(kGreyed, 1);
  if (!HasTexts()) {
    left_->GetNode()->SetVisible(false);
    right_->GetNode()->SetVisible(false);
    return;
  }
  // The texts come before the placing, which reads the labels' sizes.
  MakeTexts(false);
  UpdateStateStyle();
  OnXChanged();
  OnYChanged();
  OnWidthChanged();
  OnHeightChanged();
}

void CToggleSwitch::SetValue(void* buffer, UINTN size) {
  CControl::SetValue(buffer, size);
  if (value == nullptr || valueSize == 0) return;
  // The first byte decides, and any non-zero value is on. A null or empty value leaves the
  // position as it was.
  on = *static_cast<const UINT8*>(value) != 0;
  if (HasTexts()) MakeTexts(true);
}

void CToggleSwitch::SetState(WIDGET_STATE newState) {
  CControl::SetState(newState);
  if (newState == WIDGET_STATE::Hidden) {
    switchNode_->SetVisible(false);
    return;
  }
  switchNode_->SetVisible(true);
  UpdateStateStyle();
}

void CToggleSwitch::ShowByGuid(UINT32 slot) {
  switchNode_->SetShowImage(true);
  switchNode_->SetImageFromResource(positionImage[slot].guid, 0);
}

void CToggleSwitch::ShowByFile(UINT32 fileSlot, UINT32 indexSlot) {
  // Index 0 names no picture in a file.
  if (positionIndex[indexSlot] == 0) return;
  switchNode_->SetShowImage(true);
  switchNode_->SetImageFromResource(positionFile[fileSlot], positionIndex[indexSlot]);
}

void CToggleSwitch::UpdateStateStyle() {
  const UINT32 position = on ? 0 : 1;
  // GUIDs serve a look only as a pair; with one of the two missing, the look falls back to its
  // files.
  auto bothGuids = [this](const POSITION_SLOTS& look) {
    return positionImage[look.guid].present && positionImage[look.guid + 1].present;
  };
  auto show = [&](const POSITION_SLOTS& look) {
    if (bothGuids(look)) return ShowByGuid(look.guid + position);
    ShowByFile(look.file + position, look.index + position);
  };
  Look look = Look::Normal;
  // The first matching case wins: greyed, hover with focus, hover, focus, then normal. A look
  // without pictures leaves the last picture in place, but its text colour still applies below.
  if (state == WIDGET_STATE::Greyed || forcedGreyed) {
    look = Look::Greyed;
    if (hasPicture[LookIndex(Look::Greyed)]) show(kGreyed);
  } else if (hover != 0 && focused) {
    look = Look::HoverFocused;
    if (bothGuids(kHoverFocused)) {
      ShowByGuid(kHoverFocused.guid + position);
    } else if (positionIndex[kHoverFocused.index] != 0 && positionIndex[kHoverFocused.index + 1] != 0) {
      ShowByFile(kHoverFocused.file + position, kHoverFocused.index + position);
    }
  } else if (hover != 0) {
    look = Look::Hover;
    if (hasPicture[LookIndex(Look::Hover)]) show(kHover);
  } else if (focused) {
    look = Look::Focused;
    show(kFocused);
  } else if (on && positionImage[kNormal.guid].present) {
    ShowByGuid(kNormal.guid);
  } else if (positionImage[kNormal.guid + 1].present) {
    // Only the off picture given: it shows in both positions.
    ShowByGuid(kNormal.guid + 1);
  } else {
    ShowByFile(kNormal.file + position, kNormal.index + position);
  }
  // A colour of 0 means that none was given, and the labels keep the one they have.
  const UINT32 text = colors[LookIndex(look)].foreground;
  for (CTextLabel* label : {left_, right_}) {
    if (text != 0 && text != label->GetNode()->GetForegroundColor()) label->GetNode()->SetForegroundColor(text);
  }
}
