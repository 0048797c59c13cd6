#include "toolkit/widgets/base/control.h"

#include <string.h>

#include "engine/core/util/memory.h"
#include "toolkit/runtime/ui_system.h"
#include "toolkit/text/text_label.h"
#include "toolkit/tree/compositor.h"
#include "toolkit/tree/focus.h"

namespace {

constexpr LOOK_COLORS kDefaultLooks[kLookCount] = {
    {0xFF404040, 0, 0xFFFFFFFF, 0x33FFFFFF},  // normal
    {0, 0, 0xFF1CECFE, 0x33FFFFFF},           // focused
    {0, 0, 0, 0x0CFFFFFF},                    // greyed
    {0, 0, 0xFF1CECFE, 0x33FFFFFF},           // hover
    {0, 0, 0, 0},                             // hover and focused
};

struct NavigationKey {
  ACTION_CODE action;
  UINT32 event;
};
constexpr NavigationKey kNavigationKeys[] = {
    {ActionLeft, ui_event::kNavigateLeft},   {ActionRight, ui_event::kNavigateRight},
    {ActionUp, ui_event::kNavigateUp},       {ActionDown, ui_event::kNavigateDown},
    {ActionPageUp, ui_event::kPageUp},       {ActionPageDown, ui_event::kPageDown},
    {ActionNextField, ui_event::kNextField}, {ActionHome, ui_event::kFirstItem},
    {ActionEnd, ui_event::kLastItem},
};

// The looks that have a picture, with the attribute ids that set it.
struct LookPictureIds {
  Look look;
  Attr guidAlone;
  Attr resourceFile;
  Attr index;
};
constexpr LookPictureIds kLookPictureIds[] = {
    {Look::Normal, Attr::ImageGuid, Attr::ImageResGuid, Attr::ImageIndex},
    {Look::Focused, Attr::ImageGuidFocused, Attr::ImageResGuidFocused, Attr::ImageIndexFocused},
    {Look::Hover, Attr::ImageGuidHover, Attr::ImageResGuidHover, Attr::ImageIndexHover},
    {Look::HoverFocused, Attr::ImageGuidHoverFocused, Attr::ImageResGuidHoverFocused, Attr::ImageIndexHoverFocused},
};

// The attribute ids of one colour role, by look.
struct LookColorIds {
  Attr ids[kLookCount];
  UINT32 LOOK_COLORS::*member;
};
constexpr LookColorIds kLookColorIds[] = {
    {{Attr::FgColor, Attr::FgColorFocused, Attr::FgColorGreyed, Attr::FgColorHover, Attr::FgColorHoverFocused},
     &LOOK_COLORS::foreground},
    {{Attr::BgColor, Attr::BgColorFocused, Attr::BgColorGreyed, Attr::BgColorHover, Attr::BgColorHoverFocused},
     &LOOK_COLORS::background},
    {{Attr::BorderColor, Attr::BorderColorFocused, Attr::BorderColorGreyed, Attr::BorderColorHover,
      Attr::BorderColorHoverFocused},
     &LOOK_COLORS::border},
    {{Attr::FillColor, Attr::FillColorFocused, Attr::FillColorGreyed, Attr::FillColorHover,
      Attr::FillColorHoverFocused},
     &LOOK_COLORS::fill},
};

// At most 16 bytes of a GUID value into a GUID that keeps its other bytes.
void CopyGuidBytes(EFI_GUID* target, const void* bytes, UINTN size) {
  memcpy(target, bytes, size < sizeof(EFI_GUID) ? size : sizeof(EFI_GUID));
}

OPTIONAL_GUID GuidAlone(const void* bytes, UINTN size) {
  OPTIONAL_GUID result = {true, {}};
  CopyGuidBytes(&result.guid, bytes, size);
  return result;
}

}  // namespace

CControl::CControl(CRenderNode* parent) : CElement(parent), slide(EaseCubic) {
  SetFrameInsets(0, 0);
  fillColor = 0;
  borderColor = 0;
  cornerRadius = 0;
  shadowInset = 3;
  for (UINT32 i = 0; i < kLookCount; ++i) colors[i] = kDefaultLooks[i];
  for (PICTURE_SLOT& picture : pictures) picture = {0, SETUP_RESOURCE_FILE_GUID};
  slide.timing.duration = 100;
  slide.target = &slideTarget_;
  if (CRenderNode* frame = FrameNode()) {
    frame->SetMarginX(0);
    frame->SetMarginY(0);
  }
  if (CRenderNode* node = Node()) {
    node->SetHitTestable(true);
    node->SetDrawFill(false);
    node->SetDrawBorder(false);
    node->SetDrawShadow(false);
  }
}

CControl::~CControl() {
  // A widget that goes while the pointer is over it would otherwise leave the hand behind.
  if (hover != 0 && IsInteractive()) SetCursorPicture(kCursorArrowImage);
  WipeAndFreeValue();
  FreeDataRecord(dataRecord, dataKind);
  dataRecord = nullptr;
  FreeAttributeBuffers();
}

void CControl::FreeMember(void* addressOfPointer) { IgnoreStatus(FreePoolAndClear(addressOfPointer)); }

void CControl::FreeAttributeBuffers() {
  FreeMember(&auxData);
  auxLength = 0;
  fontGuid = {};
  for (OPTIONAL_GUID& image : lookImage) image = {};
}

void CControl::ApplyAttributes(const LAYOUT_ATTRIBUTE* first) {
  FreeAttributeBuffers();
  attributes = first;
  for (const LAYOUT_ATTRIBUTE* attribute = first; attribute != nullptr; attribute = attribute->Next) {
    ApplyAttribute(*attribute);
  }
}

void CControl::ApplyAttribute(const LAYOUT_ATTRIBUTE& attribute) {
  CRenderNode* node = Node();
  CRenderNode* frame = FrameNode();
  if (node == nullptr) return;
  const Attr id = attribute.Id;
  for (const LookColorIds& role : kLookColorIds) {
    for (UINT32 look = 0; look < kLookCount; ++look) {
      if (role.ids[look] != id) continue;
      colors[look].*role.member = attribute.U32();
      if (look == LookIndex(Look::Normal) && role.member == &LOOK_COLORS::foreground) {
        node->SetForegroundColor(attribute.U32());
      }
      if (look == LookIndex(Look::Normal) && role.member == &LOOK_COLORS::background) {
        node->SetBackgroundColor(attribute.U32());
      }
      return;
    }
  }
  for (const LookPictureIds& ids : kLookPictureIds) {
    PICTURE_SLOT& picture = pictures[LookIndex(ids.look)];
    if (id == ids.guidAlone) {
      lookImage[LookIndex(ids.look)] = GuidAlone(attribute.Bytes().data(), attribute.Length);
      node->SetImageFromResource(lookImage[LookIndex(ids.look)].guid, 0);
      return;
    }
    if (id == ids.resourceFile) {
      CopyGuidBytes(&picture.file, attribute.Bytes().data(), attribute.Length);
      if (picture.index != 0) node->SetImageFromResource(picture.file, picture.index);
      return;
    }
    if (id == ids.index) {
      picture.index = attribute.U16();
      if (picture.index != 0) node->SetImageFromResource(picture.file, picture.index);
      return;
    }
  }
  const UINT32 raw = static_cast<UINT32>(id);
  if (raw >= static_cast<UINT32>(Attr::ExtraImageGuid) && raw < static_cast<UINT32>(Attr::ExtraImageGuid) + 5) {
    const UINT32 n = raw - static_cast<UINT32>(Attr::ExtraImageGuid);
    CopyGuidBytes(&pictures[kExtraPictureSlot + n].file, attribute.Bytes().data(), attribute.Length);
    return;
  }
  if (raw >= static_cast<UINT32>(Attr::ExtraImageIndex) && raw < static_cast<UINT32>(Attr::ExtraImageIndex) + 5) {
    pictures[kExtraPictureSlot + raw - static_cast<UINT32>(Attr::ExtraImageIndex)].index = attribute.U16();
    return;
  }
  switch (id) {
    case Attr::X:
      node->SetX(attribute.I32());
      break;
    case Attr::Y:
      node->SetY(attribute.I32());
      break;
    case Attr::Width:
      node->SetWidth(attribute.I32());
      break;
    case Attr::Height:
      node->SetHeight(attribute.I32());
      break;
    case Attr::AuxData:
      if (attribute.Length != 0) {
        auxData = static_cast<UINT8*>(PoolAllocZero(attribute.Length));
        if (auxData != nullptr) {
          memcpy(auxData, attribute.Bytes().data(), attribute.Length);
          auxLength = attribute.Length;
        }
      }
      break;
    case Attr::FontGuid:
      fontGuid = GuidAlone(attribute.Bytes().data(), attribute.Length);
      break;
    case Attr::FontSize:
      fontSize = attribute.I32();
      break;
    case Attr::TextAlignH:
      // Stored at more than one width across the attribute sets: read by its length.
      textAlignH = static_cast<INT32>(attribute.ByLength());
      break;
    case Attr::MarginX:
      node->SetMarginX(attribute.I32());
      if (frame != nullptr) {
        frame->SetMarginX(attribute.I32());
        frame->SetX(attribute.I32());
      }
      break;
    case Attr::MarginY:
      node->SetMarginY(attribute.I32());
      if (frame != nullptr) {
        frame->SetMarginY(attribute.I32());
        frame->SetY(attribute.I32());
      }
      break;
    case Attr::Alpha:
      node->SetAlpha(attribute.U8());
      break;
    case Attr::AutoHeight:
      node->SetAutoHeight(attribute.Flag());
      break;
    case Attr::AutoWidth:
      node->SetAutoWidth(attribute.Flag());
      break;
    case Attr::AutoSize:
      node->SetAutoSize(attribute.Flag());
      break;
    case Attr::Selectable:
      SetSelectable(attribute.Flag());
      break;
    case Attr::Orientation:
      orientation = attribute.I32();
      break;
    case Attr::ExtraSize:
      extraSize = attribute.I32();
      break;
    case Attr::LayoutMarginX:
      layoutMarginX = attribute.I32();
      break;
    case Attr::LayoutMarginY:
      layoutMarginY = attribute.I32();
      break;
    case Attr::LayoutSpacingX:
      layoutSpacingX = attribute.I32();
      break;
    case Attr::LayoutSpacingY:
      layoutSpacingY = attribute.I32();
      break;
    case Attr::ListMargin:
      listStartOffset = attribute.I32();
      break;
    case Attr::ListSpacing:
      listSpacing = attribute.I32();
      break;
    case Attr::HighlightEnabled:
      node->SetHighlightEnabled(attribute.Flag());
      break;
    case Attr::DrawFill:
      node->SetDrawFill(attribute.Flag());
      break;
    case Attr::DrawBorder:
      node->SetDrawBorder(attribute.Flag());
      break;
    case Attr::DrawShadow:
      node->SetDrawShadow(attribute.Flag());
      break;
    case Attr::KeyRedirect:
      node->SetKeyRedirect(attribute.Flag());
      break;
    case Attr::ButtonTextColor:
      buttonTextColor = attribute.U32();
      break;
    default:
      // The greyed look has no picture (369, 374); other ids belong to the classes.
      break;
  }
}

// The value may be a password's text: it is wiped before the pool gets it back.
void CControl::WipeAndFreeValue() {
  if (value != nullptr) WipeMemory(value, valueSize);
  FreeMember(&value);
}

void CControl::SetValue(void* buffer, UINTN size) {
  if (buffer != value) WipeAndFreeValue();
  value = buffer;
  valueSize = buffer != nullptr ? size : 0;
}

void CControl::SetState(WIDGET_STATE newState) {
  state = newState;
  if (CRenderNode* node = Node()) {
    node->SetVisible(newState != WIDGET_STATE::Hidden);
    node->SetEnabled(newState == WIDGET_STATE::Active);
  }
}

void CControl::SetStateStyled(WIDGET_STATE newState) {
  CControl::SetState(newState);
  if (newState == WIDGET_STATE::Hidden) {
    if (CRenderNode* node = Node()) node->SetVisible(false);
  } else {
    UpdateStateStyle();
  }
}

void CControl::SetStateShowStyled(WIDGET_STATE newState) {
  CControl::SetState(newState);
  CRenderNode* node = Node();
  if (node == nullptr) return;
  if (newState == WIDGET_STATE::Hidden) {
    node->SetVisible(false);
  } else {
    node->SetVisible(true);
    UpdateStateStyle();
  }
}

void CControl::SetStateHideOnly(WIDGET_STATE newState) {
  CControl::SetState(newState);
  if (newState == WIDGET_STATE::Hidden) {
    if (CRenderNode* node = Node()) node->SetVisible(false);
  }
}

void CControl::OnPointerOverStyled(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) {
  if (state != WIDGET_STATE::Active || hover != 0) return;
  CControl::OnPointerOver(x, y, flags, hit);
  hover = 1;
  UpdateStateStyle();
}

void CControl::OnPointerLeaveStyled(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) {
  if (state != WIDGET_STATE::Active) return;
  CControl::OnPointerLeave(x, y, flags, hit);
  hover = 0;
  UpdateStateStyle();
}

void CControl::OnFocusStyled() {
  CControl::OnFocus();
  UpdateStateStyle();
}

void CControl::OnBlurStyled() {
  CControl::OnBlur();
  UpdateStateStyle();
}

bool CControl::OnKeyActivate(UINT32 action) {
  if (action == ActionSelect) {
    RunAction();
    return true;
  }
  return CControl::OnKey(action);
}

void CControl::OnClickActivate() {
  if (state == WIDGET_STATE::Active) RunAction();
}

void CControl::OnWidthChangedInner(CRenderNode* inner) {
  CElement::OnWidthChanged();
  CRenderNode* frame = FrameNode();
  if (inner != nullptr && frame != nullptr) inner->SetWidth(frame->GetWidth());
}

void CControl::OnHeightChangedInner(CRenderNode* inner) {
  CElement::OnHeightChanged();
  CRenderNode* frame = FrameNode();
  if (inner != nullptr && frame != nullptr) inner->SetHeight(frame->GetHeight());
}

void CControl::SetDataRecord(DATA_RECORD* record) {
  if (record != dataRecord) FreeDataRecord(dataRecord, dataKind);
  dataRecord = record;
}

void CControl::SetSelectable(bool selectable) {
  if (CRenderNode* node = Node()) node->SetSelectable(selectable);
}

void CControl::RegisterFocusable() {
  CRenderNode* node = Node();
  if (node == nullptr || !node->IsSelectable()) return;
  CUISystem::Instance()->AddFocusable(node, state == WIDGET_STATE::Active ? 1 : 0);
}

CHAR16 CControl::GetKeyChar() const { return CUISystem::Instance()->CurrentKey().UnicodeChar; }

UINT16 CControl::GetKeyScanCode() const { return CUISystem::Instance()->CurrentKey().ScanCode; }

const KEY_CODE_DATA* CControl::GetKeyData(bool requireKeyCode) const {
  CUISystem* ui = CUISystem::Instance();
  if (requireKeyCode && !ui->UsesKeyCodeProtocol()) return nullptr;
  return &ui->CurrentKey();
}

void CControl::GetFocusNode(UINT32 kind, CRenderNode** out) {
  CUISystem* ui = CUISystem::Instance();
  for (int slot = 0; slot < CUISystem::kListenerSlots; ++slot) {
    if (CKeyListener* listener = ui->KeyListener(slot)) listener->GetFocusNode(kind, out);
  }
}

void CControl::ReorderFocusables(CRenderNode* const* nodes, UINT32 count) {
  CUISystem* ui = CUISystem::Instance();
  for (int slot = 0; slot < CUISystem::kListenerSlots; ++slot) {
    if (CKeyListener* listener = ui->KeyListener(slot)) listener->ReorderFocusables(nodes, count);
  }
}

void CControl::InsertFocusablesAfter(CRenderNode* node, CRenderNode* const* nodes, UINT32 count) {
  CUISystem* ui = CUISystem::Instance();
  for (int slot = 0; slot < CUISystem::kListenerSlots; ++slot) {
    if (CKeyListener* listener = ui->KeyListener(slot)) listener->InsertFocusablesAfter(node, nodes, count);
  }
}

void CControl::RemoveFocusables(CRenderNode* node, CRenderNode* const* nodes, UINT32 count) {
  CUISystem* ui = CUISystem::Instance();
  for (int slot = 0; slot < CUISystem::kListenerSlots; ++slot) {
    if (CKeyListener* listener = ui->KeyListener(slot)) listener->RemoveFocusables(node, nodes, count);
  }
}

Look CControl::CurrentLook() const {
  if (state == WIDGET_STATE::Greyed || forcedGreyed) return Look::Greyed;
  if (hover == 1 && focused) return Look::HoverFocused;
  if (hover == 1) return Look::Hover;
  if (focused) return Look::Focused;
  return Look::Normal;
}

void CControl::UpdateStateStyle() {
  const LOOK_COLORS& look = colors[LookIndex(CurrentLook())];
  CRenderNode* node = Node();
  if (look.border != 0 && look.border != borderColor) {
    borderColor = look.border;
    if (node != nullptr) node->RequestLayout();
  }
  if (look.fill != 0 && look.fill != fillColor) {
    fillColor = look.fill;
    if (node != nullptr) node->RequestLayout();
  }
}

void CControl::UpdateHighlight() {
  if (CRenderNode* node = Node()) highlighted = node->IsHighlighted();
}

void CControl::UpdateHighlightStyled() {
  CControl::UpdateHighlight();
  UpdateStateStyle();
}

bool CControl::IsInteractive() const {
  const CRenderNode* node = Node();
  return eventHandler != nullptr && IsItemData(itemData) && node != nullptr && node->IsSelectable();
}

bool CControl::Report(const WIDGET_EVENT& event, void* eventValue) {
  if (eventHandler == nullptr) return true;
  CRenderNode* node = Node();
  if (node == nullptr) {
    eventHandler(itemData, &event, eventValue);
    return false;
  }
  // The hold keeps the node, and with it this widget, alive through the handler; when the
  // hold is then the last reference, the widget dies with it.
  NodeHold hold(node);
  eventHandler(itemData, &event, eventValue);
  return node->ReferenceCount() > 1 && node->GetOwner() == this;
}

void CControl::DispatchToOwnedAncestor(UINT32 code) {
  if (CRenderNode* node = Node()) node->BubbleEvent(code);
}

void CControl::SetCursorPicture(UINT16 index) {
  if (CRenderNode* cursor = CDirtyRegionManager::Instance()->CursorNode()) {
    cursor->SetImageFromResource(SETUP_RESOURCE_FILE_GUID, index);
  }
}

void CControl::OnPointerOver(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) {
  if (hover == 1) return;
  hover = 1;
  NodeHold hold(Node());
  DispatchToOwnedAncestor(ui_event::kPointerOverChild);
  if (IsInteractive()) SetCursorPicture(kCursorHandImage);
}

void CControl::OnPointerLeave(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) {
  hover = 0;
  NodeHold hold(Node());
  DispatchToOwnedAncestor(ui_event::kPointerLeftChild);
  if (IsInteractive()) SetCursorPicture(kCursorArrowImage);
}

void CControl::OnFocus() {
  focused = true;
  gFocusedWidgetNode = Node();
  DispatchToOwnedAncestor(ui_event::kChildFocused);
}

void CControl::OnBlur() {
  focused = false;
  DispatchToOwnedAncestor(ui_event::kChildBlurred);
}

bool CControl::OnKey(UINT32 action) {
  CRenderNode* node = Node();
  if (node == nullptr) return false;
  for (const NavigationKey& key : kNavigationKeys) {
    if (key.action == action) {
      node->BubbleEvent(key.event);
      return true;
    }
  }
  return false;
}

void CControl::OnEvent(UINT32 code) {
  if (code == ui_event::kContainerEvent || code == ui_event::kChildFocused || code == ui_event::kChildBlurred) {
    DispatchToOwnedAncestor(code);
  }
}

void CControl::ScrollToItemAnimated(CRenderNode* content, CRenderNode* item, CRenderNode* viewport, INT32 offset,
                                    UINT32 axis, UINT32 mode) {
  if (content == nullptr || item == nullptr || viewport == nullptr) return;
  slidNode = content;
  slideFromX = slideToX = content->GetX();
  slideFromY = slideToY = content->GetY();
  if (mode == scroll_mode::kToStart && axis == scroll_axis::kY) {
    slideToY = content->GetY() + offset + viewport->GetAbsY() - item->GetAbsY();
  } else if (mode == scroll_mode::kToStart && axis == scroll_axis::kX) {
    slideToX = content->GetX() + offset + viewport->GetAbsX() - item->GetAbsX();
  } else if (mode == scroll_mode::kToEnd && axis == scroll_axis::kY) {
    slideToY =
        content->GetY() - offset - item->GetAbsY() - item->GetHeight() + viewport->GetHeight() + viewport->GetAbsY();
  } else if (mode == scroll_mode::kToEnd && axis == scroll_axis::kX) {
    slideToX =
        content->GetX() - offset - item->GetAbsX() - item->GetWidth() + viewport->GetWidth() + viewport->GetAbsX();
  }
  slide.Start();
}

void CControl::ScrollToItem(CRenderNode* content, CRenderNode* item, CRenderNode* viewport, INT32 offset, UINT32 unused,
                            UINT32 mode) {
  if (content == nullptr || item == nullptr || viewport == nullptr) return;
  if (mode == scroll_mode::kToStart) {
    content->SetY(content->GetY() + offset + viewport->GetAbsY() - item->GetAbsY());
  } else if (mode == scroll_mode::kToEnd) {
    content->SetY(content->GetY() - offset - item->GetAbsY() - item->GetHeight() + viewport->GetHeight() +
                  viewport->GetAbsY());
  }
}

void CControl::SlideStep(double t) {
  CRenderNode* node = slidNode.Get();
  if (node == nullptr) return;
  NodeHold hold(node);
  node->SetX(static_cast<INT32>(slideFromX + (slideToX - slideFromX) * t));
  if (slidNode) node->SetY(static_cast<INT32>(slideFromY + (slideToY - slideFromY) * t));
}

void CControl::SetLookImage(Look look, UINTN size, const void* guid, UINT16 index) {
  if (guid == nullptr) return;
  if (index != 0) {
    CopyGuidBytes(&pictures[LookIndex(look)].file, guid, size);
    pictures[LookIndex(look)].index = index;
  } else {
    lookImage[LookIndex(look)] = GuidAlone(guid, size);
  }
}

void CControl::SetNormalImage(UINTN size, const void* guid, UINT16 index) {
  SetLookImage(Look::Normal, size, guid, index);
}
void CControl::SetFocusImage(UINTN size, const void* guid, UINT16 index) {
  SetLookImage(Look::Focused, size, guid, index);
}
void CControl::SetHoverImage(UINTN size, const void* guid, UINT16 index) {
  SetLookImage(Look::Hover, size, guid, index);
}

void CControl::SetFontGuid(UINTN size, const void* guid) {
  if (guid != nullptr) fontGuid = GuidAlone(guid, size);
}

void CControl::ShowLookPicture(Look look) {
  CRenderNode* node = Node();
  if (node == nullptr) return;
  const OPTIONAL_GUID& alone = lookImage[LookIndex(look)];
  const PICTURE_SLOT& picture = pictures[LookIndex(look)];
  if (alone.present) {
    node->SetImageFromResource(alone.guid, 0);
  } else if (picture.index != 0) {
    node->SetImageFromResource(picture.file, picture.index);
  }
}
