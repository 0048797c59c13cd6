#pragma once
// What every question control of the text browser's controls area shares: its condition,
// its refresh countdown, Enter by key or by a pointer on it, its colours and its prompt.

#include "engine/core/text/control_colors.h"
#include "engine/forms/expr/conditions.h"
#include "engine/forms/textui/object_model.h"

inline constexpr UINT8 kGreyForeground = 0x08;
// Draw's answer for a greyed control that was drawn.
inline constexpr EFI_STATUS kDrawnGreyed = EfiWarning(3);

// The scheme positions (counted from 1) that the browser's controls take their colours from.
namespace scheme {
inline constexpr UINTN kSelectedTabForeground = 2;
inline constexpr UINTN kSelectedTabBackground = 3;
inline constexpr UINTN kFocusedBackground = 5;
inline constexpr UINTN kFocusedForeground = 6;
inline constexpr UINTN kNormalBackground = 7;
inline constexpr UINTN kNormalForeground = 8;
inline constexpr UINTN kEditingForeground = 10;
inline constexpr UINTN kFieldBackground = 12;
inline constexpr UINTN kFieldForeground = 13;
inline constexpr UINTN kTabForeground = 13;
inline constexpr UINTN kTabBackground = 14;
}  // namespace scheme

// The fifteen attributes of the colour hook, read once.
struct ControlScheme {
  ControlScheme();
  UINT8 At(UINTN position) const { return colors[position - 1]; }
  UINT8 colors[kControlColorCount] = {};
};

class BROWSER_CONTROL : public CONTROL {
 public:
  // The control refuses the focus unless its conditions show it.
  EFI_STATUS SetFocus(BOOLEAN focused) override;

  UINT8 State() const { return EvaluateControlConditions(&Record); }
  UINT8 RefreshInterval() const { return static_cast<UINT8>(RefreshTicks(Record.Flags)); }
  bool Interactive() const { return (Record.Flags & CONTROL_FLAG_INTERACTIVE) != 0; }
  bool ReadOnly() const { return (Record.Flags & CONTROL_FLAG_READ_ONLY) != 0; }
  bool Contains(const POINTER_ACTION& pointer) const;
  // The owner's record, and the call that hands it back (for the dialogs that run for a control).
  void* OwnerRecord() const { return Cookie(); }
  void NotifyOwner() { CallOwner(); }

 protected:
  // A key mapped to Enter, or a pointer mapped to Enter on the control.
  bool IsSelect(ACTION_EVENT& action) const;
  // The action's code; a pointer off the control counts as none.
  ACTION_CODE CodeOnControl(ACTION_EVENT& action) const;
  // One tick of a refresh countdown: TRUE when the interval has passed (and restarted).
  bool CountDown(UINT8* countdown) const;
  // A tick for a control that shows a stored value: none while `busy` (its own edit or list is
  // open), without a refresh interval or while a control of the page is being edited; else the
  // countdown, and the value is read again each time the interval passes.
  EFI_STATUS ReloadOnTick(UINT8* countdown, bool busy) const;
  // The question's prompt in its own package; NULL when it has none.
  CHAR16* ReadPrompt() const;
  // A prompt cut to `columns` on one row, or wrapped into them over the control's height.
  void DrawPrompt(const CHAR16* prompt, UINTN columns, UINT8 attribute) const;
  // The callback record of the given kind, or NULL.
  template <typename T>
  T* Owned(UINT32 kind) const {
    auto* data = static_cast<CALLBACK_DATA*>(Cookie());
    return data != nullptr && data->Kind == kind ? reinterpret_cast<T*>(data) : nullptr;
  }
  void CallOwner() { Report(Cookie()); }
  bool HasOwner() const { return HasCallbackAndCookie(); }
  // The label column as the layout gave it when the control was made.
  UINT16 LabelColumn = 0;
};

// The lines of a text wrapped to a width; 1 at least.
UINT16 WrappedLineCount(const CHAR16* text, UINTN width);
// The left column of the controls area of the current grid.
UINT16 ControlsAreaLeft();
// Points the prompt of an opcode of ours (a copy, or one of the areas' SUBTITLEs) at another
// string: the prompt follows the 2-byte opcode header in a statement and a question alike.
void SetOpcodePrompt(UINT8* opcode, UINT16 stringId);
