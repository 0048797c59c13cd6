#pragma once
// The shared message dialog: a title, a text and one or two buttons over the page being
// shown. A confirmation arms it with an exit action and shows it as a page, and its buttons
// carry the action out or abandon it; the engine's message boxes and the front end's own
// questions run it in a nested loop until a button answers.

#include "engine/forms/textui/message_box.h"
#include "frontend/model/page_node.h"
#include "platform/uefi/types.h"

// Buttons: one "Ok"; "Yes" and "No"; any other type "Ok" and "Cancel".
inline constexpr UINT8 kMessageOk = 1;
inline constexpr UINT8 kMessageYesNo = 3;

// The answer of the running message dialog: 0 after the first button, 1 otherwise.
extern UINT32 gMessageDialogResult;

// Builds the dialog's tree (again) and keeps its root in gDialogPages.
PAGE_NODE* BuildMessageDialog();
// Labels the dialog with the descriptor's title and text and arms both buttons with the
// action. Nothing without a dialog.
void SetMessageDialog(const MESSAGE_BOX_DESCRIPTOR& descriptor, UINT32 action);
// Arms the dialog and shows it as the page; its buttons then act on the action.
void ShowMessageDialogPage(const MESSAGE_BOX_DESCRIPTOR& descriptor, UINT32 action);
// The action armed on a button's item.
UINT32 ArmedAction(const PAGE_ITEM* item);

// Runs the dialog in a nested loop; answers 0 when the first button ended it, else 1.
UINT32 ShowMessageDialog(const MESSAGE_BOX_DESCRIPTOR& descriptor, UINT8 type);
// Title from an id of the program's strings, the text as given; the answer through `choice`.
EFI_STATUS ShowMessageDialogText(UINT16 titleId, const CHAR16* text, UINT8 type, UINT8* choice);
EFI_STATUS ShowMessageDialogIds(UINT16 titleId, UINT16 textId, UINT8 type, UINT8* choice);
// Both texts as given: the POST services' message box while setup runs.
EFI_STATUS EFIAPI ShowMessageDialogStrings(const CHAR16* title, const CHAR16* text, UINT32 type, UINT8* choice);

// Runs `body` with the nested-dialog flag set, and puts the flag back as it was, so that a
// dialog opened from inside another leaves the outer one's loop as it found it.
template <typename Body>
void RunNested(Body body);
void EnterNestedDialog(UINT8* saved);
void LeaveNestedDialog(UINT8 saved);
template <typename Body>
void RunNested(Body body) {
  UINT8 saved = 0;
  EnterNestedDialog(&saved);
  body();
  LeaveNestedDialog(saved);
}
// The nested loop of a dialog that is on screen: runs until a handler ends it.
void RunDialogLoop();
// Frees a dialog's tree before it is built again. When the tree is on screen the focus leaves
// it first, so that no widget of it reports to its freed items afterwards.
void FreeDialogTree(PAGE_NODE** root);
// The page a dialog shows again when it closes: the one on screen now, unless that is the
// dialog's own tree, which is rebuilt (then the page the user works on).
PAGE_NODE* PageToReturnTo(const PAGE_NODE* rebuilt);
// Shows the page the user works on again, with its focus.
void ReturnToCurrentPage();
// Shows again the page a dialog held while its loop ran; when a handler in the loop freed
// that page, the page the user works on comes back instead.
void ShowHeldPage(const PAGE_NODE* held);
