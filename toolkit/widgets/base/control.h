#pragma once
// The control: the base of every widget the page factory makes. It adds what the page code
// binds (item data, event handler, value and its type, data record, attributes, state), the
// five looks with their colours and pictures, focus and hover bookkeeping with the pointer
// cursor, the base key handling (navigation keys bubble up as navigation events), and the
// slide that scrolls a content node to an item.

#include "platform/protocols/key_code.h"
#include "toolkit/runtime/animation.h"
#include "toolkit/widgets/base/attributes.h"
#include "toolkit/widgets/base/element.h"
#include "toolkit/widgets/base/value_types.h"
#include "toolkit/widgets/base/widget_event.h"

// The looks, in the order their colours and pictures are kept.
enum class Look : UINT8 { Normal = 0, Focused = 1, Greyed = 2, Hover = 3, HoverFocused = 4 };
inline constexpr UINT32 kLookCount = 5;
inline constexpr UINT32 LookIndex(Look look) { return static_cast<UINT32>(look); }

// Colours of one look; 0 keeps the colour in place.
struct LOOK_COLORS {
  UINT32 foreground;
  UINT32 background;
  UINT32 border;
  UINT32 fill;
};

// A picture by resource file and index (index 0: no picture).
struct PICTURE_SLOT {
  UINT16 index;
  EFI_GUID file;
};
// Slots 0 to 4 are the looks' pictures; 5 to 9 are extra pictures that single classes use.
inline constexpr UINT32 kPictureSlots = 10;
inline constexpr UINT32 kExtraPictureSlot = 5;
inline constexpr UINT32 kExtraPictureCount = 5;

// A picture or font named by GUID alone.
struct OPTIONAL_GUID {
  bool present;
  EFI_GUID guid;
};

// How ScrollToItem places the item: at the viewport's start or at its end, along y or x.
namespace scroll_mode {
inline constexpr UINT32 kToStart = 1;
inline constexpr UINT32 kToEnd = 2;
}  // namespace scroll_mode
namespace scroll_axis {
inline constexpr UINT32 kY = 0;
inline constexpr UINT32 kX = 1;
}  // namespace scroll_axis

class CControl : public CElement {
 public:
  explicit CControl(CRenderNode* parent);

  void OnPointerOver(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) override;
  void OnPointerLeave(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit) override;
  // Navigation keys bubble up as navigation events and are handled; others are not.
  bool OnKey(UINT32 action) override;
  void OnFocus() override;
  void OnBlur() override;
  // Passes the container event and the focus events on to the nearest owned ancestor.
  void OnEvent(UINT32 code) override;
  void UpdateHighlight() override;

  // What the page code binds, in this order: item data, attributes, handler, data kind,
  // data record, value type, value, selectable, state, focus registration.
  virtual void RunAction() {}
  // Applies the base ids; overrides call this first, then walk the list for their own ids.
  virtual void ApplyAttributes(const LAYOUT_ATTRIBUTE* first);
  virtual void SetItemData(void* item) { itemData = item; }
  virtual void* GetItemData() const { return itemData; }
  virtual void SetValueType(VALUE_TYPE type) { valueType = type; }
  virtual void SetDataKind(DataKind kind) { dataKind = kind; }
  virtual void SetEventHandler(WidgetEventHandler handler) { eventHandler = handler; }
  // Takes the pool buffer and frees the one before.
  virtual void SetValue(void* buffer, UINTN size);
  virtual void SetState(WIDGET_STATE newState);
  virtual WIDGET_STATE GetState() const { return state; }
  // Takes the record and frees the one before by the data kind in force now.
  virtual void SetDataRecord(DATA_RECORD* record);
  virtual void SetSelectable(bool selectable);
  // Offers the node to the key listeners: focusable while active, kept but skipped otherwise.
  virtual void RegisterFocusable();
  // The node under which the page factory makes child widgets; none for a plain control.
  virtual CRenderNode* GetContentNode() { return nullptr; }
  // The key record the UI system is dispatching.
  virtual CHAR16 GetKeyChar() const;
  virtual UINT16 GetKeyScanCode() const;
  // None when `requireKeyCode` and the keys are not read through the key-code protocol.
  virtual const KEY_CODE_DATA* GetKeyData(bool requireKeyCode) const;
  // Asks each key listener for a node of the kind (focus_kind); an answer lands in `out`.
  virtual void GetFocusNode(UINT32 kind, CRenderNode** out);
  virtual void ReorderFocusables(CRenderNode* const* nodes, UINT32 count);
  virtual void InsertFocusablesAfter(CRenderNode* node, CRenderNode* const* nodes, UINT32 count);
  virtual void RemoveFocusables(CRenderNode* node, CRenderNode* const* nodes, UINT32 count);
  // Applies the current look's border and fill; classes with text or pictures extend it.
  virtual void UpdateStateStyle();

  // Shared variants that classes put in place of the plain operations: an override forwards
  // to one of these, which call the base's plain operation, never the override again.
  void UpdateHighlightStyled();
  // SetState; hidden for state 2, else the look is applied.
  void SetStateStyled(WIDGET_STATE newState);
  // SetState; hidden for state 2, else shown and the look applied.
  void SetStateShowStyled(WIDGET_STATE newState);
  // SetState; the node is hidden for state 2 and otherwise left as SetState made it.
  void SetStateHideOnly(WIDGET_STATE newState);
  // Nothing while greyed or hidden (or, for the hover, while already hovered); otherwise the
  // plain operation, then the look.
  void OnPointerOverStyled(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit);
  void OnPointerLeaveStyled(INT32 x, INT32 y, UINT32 flags, CRenderNode* hit);
  void OnFocusStyled();
  void OnBlurStyled();
  // Enter runs the action and is handled; other keys go to OnKey.
  bool OnKeyActivate(UINT32 action);
  // A click runs the action unless greyed or hidden.
  void OnClickActivate();
  // The frame follows the node's size (as OnWidthChanged and OnHeightChanged do), and the
  // inner node follows the frame.
  void OnWidthChangedInner(CRenderNode* inner);
  void OnHeightChangedInner(CRenderNode* inner);

  Look CurrentLook() const;
  // A handler, item data, and a selectable node.
  bool IsInteractive() const;
  // Calls the handler when one is set. The handler may rebuild the page: false means this
  // widget is gone, and the caller returns at once without touching it.
  [[nodiscard]] bool Report(const WIDGET_EVENT& event, void* eventValue);

  // Slides (or sets at once) the content node so that the item shows at the viewport's start
  // plus the offset, or its end minus it.
  void ScrollToItemAnimated(CRenderNode* content, CRenderNode* item, CRenderNode* viewport, INT32 offset, UINT32 axis,
                            UINT32 mode);
  void ScrollToItem(CRenderNode* content, CRenderNode* item, CRenderNode* viewport, INT32 offset, UINT32 unused,
                    UINT32 mode);
  void SlideStep(double t);

  // Pictures set by code rather than attributes: with an index, `size` bytes of the GUID go
  // into the look's resource-file slot; with index 0 the GUID names the picture alone.
  void SetNormalImage(UINTN size, const void* guid, UINT16 index);
  void SetFocusImage(UINTN size, const void* guid, UINT16 index);
  void SetHoverImage(UINTN size, const void* guid, UINT16 index);
  void SetFontGuid(UINTN size, const void* guid);
  // Frees the pool buffer held at the address and clears it.
  static void FreeMember(void* addressOfPointer);
  // Zeroes the value buffer (it may hold a password) and frees it.
  void WipeAndFreeValue();
  // Shows a look's picture on the node: by GUID alone when one is kept, else by slot.
  void ShowLookPicture(Look look);

  WIDGET_STATE state = WIDGET_STATE::Active;
  UINT32 hover = 0;
  bool hasPicture[kLookCount] = {};  // set by classes once they have the look's picture
  bool focused = false;
  bool highlighted = false;
  bool forcedGreyed = false;
  void* itemData = nullptr;
  VALUE_TYPE valueType = VALUE_TYPE::None;
  DataKind dataKind = DataKind::None;
  WidgetEventHandler eventHandler = nullptr;
  void* value = nullptr;
  UINTN valueSize = 0;
  DATA_RECORD* dataRecord = nullptr;
  const LAYOUT_ATTRIBUTE* attributes = nullptr;
  LOOK_COLORS colors[kLookCount];
  UINT32 buttonTextColor = 0;
  OPTIONAL_GUID lookImage[kLookCount] = {};  // by GUID alone; the greyed look has none
  PICTURE_SLOT pictures[kPictureSlots];
  UINT8* auxData = nullptr;  // owned copy of the aux-data attribute
  UINT16 auxLength = 0;
  INT32 fontSize = 0;
  OPTIONAL_GUID fontGuid = {};
  INT32 textAlignH = 0;
  INT32 orientation = -1;
  INT32 extraSize = 0;
  INT32 layoutMarginX = 0;
  INT32 layoutMarginY = 0;
  INT32 layoutSpacingX = 0;
  INT32 layoutSpacingY = 0;
  INT32 listStartOffset = 0;
  INT32 listSpacing = 0;

  CAnimation slide;
  INT32 slideFromX = 0;
  INT32 slideFromY = 0;
  INT32 slideToX = 0;
  INT32 slideToY = 0;
  NodeRef slidNode;

 protected:
  ~CControl() override;

  // Frees the copies kept of buffer attributes (aux data, font and look GUIDs).
  void FreeAttributeBuffers();
  // Walks up from the node's parent to the first node with an owner and dispatches there.
  void DispatchToOwnedAncestor(UINT32 code);

 private:
  class SlideTarget : public CAnimationTarget {
   public:
    explicit SlideTarget(CControl* control) : control_(control) {}
    void OnAnimationStep(UINT32 id, double t) override { control_->SlideStep(t); }

   private:
    CControl* control_;
  };
  void ApplyAttribute(const LAYOUT_ATTRIBUTE& attribute);
  void SetLookImage(Look look, UINTN size, const void* guid, UINT16 index);
  void SetCursorPicture(UINT16 index);

  SlideTarget slideTarget_{this};
};
