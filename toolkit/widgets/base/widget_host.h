#pragma once
// What the widgets need from the front end above them: its message dialog, its on-screen
// keyboard, a way to show the current page again, the popup flags that a nested dialog and
// its lists share, and the screen's scale factors. The front end installs its host and sets
// the scale when setup starts; until then the host answers that nothing is there.

#include "platform/uefi/types.h"

// The exit action a text edit box arms the message dialog with for its line-limit warning. The
// front end's own actions leave this number free and run nothing for it.
inline constexpr UINT32 kLineLimitExitAction = 30;

// On-screen keyboard layouts a field asks for.
enum class KeyboardKind : UINT32 { None = 0, Decimal = 1, Hex = 2, Text = 3 };

class CWidgetHost {
 public:
  // The shared message dialog with a title and a text of the program's own strings, in a
  // nested loop; one button for type 1. Answers once the dialog is closed.
  virtual EFI_STATUS ShowMessage(UINT16 titleId, UINT16 textId, UINT8 type) { return EFI_UNSUPPORTED; }
  virtual void ShowOnScreenKeyboard(KeyboardKind kind) {}
  virtual void HideOnScreenKeyboard() {}
  // Shows the current page again with the item's widget focused (none: the page's own focus).
  virtual void ShowCurrentPage(void* focusItem) {}
  // Labels the shared message dialog with a title and a text and arms its exit action, then
  // shows the dialog's page.
  virtual void ShowMessageDialogPage(UINT16 titleId, UINT16 textId, UINT32 exitAction) {}
  // Whether the pointer is held down on the on-screen keyboard's panel (a click outside a
  // field then belongs to the keyboard).
  virtual bool IsKeyboardPanelPressed() { return false; }

 protected:
  ~CWidgetHost() = default;
};

void SetWidgetHost(CWidgetHost* host);
// The installed host, or one that does nothing.
CWidgetHost& WidgetHost();

// Shared by a dialog that runs its own nested loop and the lists inside it: while `nested`
// is 1, a chosen entry is stored in `selection`, `choiceMade` is set and the loop ends,
// instead of the list's handler running.
struct POPUP_FLAGS {
  UINT8 nested;
  UINT16 selection;
  UINT8 choiceMade;
};
extern POPUP_FLAGS gPopupFlags;

// 1 while nothing slides: a page slide or an open drop-down clears it, and the periodic
// refresh of values waits for it.
extern UINT8 gScreenSettled;

// Screen width / 1024 and height / 768; 1.0 on a 1024 x 768 screen. Also the labels' scale.
void SetWidgetScale(float x, float y);
float WidgetScaleX();
float WidgetScaleY();
// A length times a scale factor, truncated toward zero. Scale each length once: lengths the
// page code already scaled in the attributes are not scaled again.
INT32 ScaleX(INT32 length);
INT32 ScaleY(INT32 length);
