#pragma once
// What a widget tells the page code. A widget reports through one handler, called as
// handler(item data, event, value); the event's first member is its code. Widget event codes
// and key action codes share numbers (3, 9, 13), so they are different types here, and a
// container that passes an unused key on makes its event from the action explicitly.

#include "engine/core/keys/key_records.h"
#include "platform/uefi/types.h"

enum class WidgetEventCode : UINT32 {
  PanelFocus = 3,          // focus entered a panel (value none) or left it (value -> 3)
  Activated = 9,           // value: class-specific
  Cancelled = 13,          // value none
  Tick = 23,               // page timer (value none), or a picker's popup (value -> 3001 or 3002)
  FocusGained = 26,        // value -> 1
  FocusLost = 27,          // value -> 0
  PointerEntered = 28,     // value -> 0
  PointerLeft = 29,        // value -> 1
  FocusMovedToItem = 30,   // value: the newly focused widget's item data itself
  EditInput = 31,          // value: class-specific
  ValueLabelClicked = 32,  // value none
};

// The values a picker sends with Tick.
inline constexpr UINT32 kPickerPopupOpened = 3001;
inline constexpr UINT32 kPickerPopupClosed = 3002;
// The sub-codes of Activated from a list entry: a plain click, and a double click or F4.
inline constexpr UINT32 kActivateClick = 0;
inline constexpr UINT32 kActivateSecondary = 3;

struct WIDGET_EVENT {
  UINT32 Code;

  static constexpr WIDGET_EVENT Of(WidgetEventCode code) { return {static_cast<UINT32>(code)}; }
  // A key that a page's own key handling did not use, handed on with its action code.
  static constexpr WIDGET_EVENT OfAction(ACTION_CODE action) { return {static_cast<UINT32>(action)}; }
  constexpr bool Is(WidgetEventCode code) const { return Code == static_cast<UINT32>(code); }
};

using WidgetEventHandler = void (*)(void* itemData, const WIDGET_EVENT* event, void* value);

enum class WIDGET_STATE : UINT32 {
  Active = 0,  // visible and enabled
  Greyed = 1,  // visible, disabled, greyed look
  Hidden = 2,  // invisible and disabled
};

// Item data of 0 and of all ones both mean "no item".
inline bool IsItemData(const void* itemData) {
  return itemData != nullptr && itemData != reinterpret_cast<const void*>(~static_cast<UINTN>(0));
}
