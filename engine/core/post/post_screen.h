#pragma once
// The consoles and the POST screen. The engine starts before the platform's consoles exist:
// it waits for graphics output, console control and text output, then shows either the logo
// screen or the text POST screen, whose message window takes the POST messages of other
// drivers.

#include "platform/protocols/console_control.h"
#include "platform/uefi/graphics_output.h"
#include "platform/uefi/types.h"

namespace console_bit {
inline constexpr UINT32 kGraphicsOutput = 0x01;
inline constexpr UINT32 kConsoleControl = 0x02;
inline constexpr UINT32 kTextInput = 0x04;
inline constexpr UINT32 kTextOutput = 0x08;
inline constexpr UINT32 kPointer = 0x10;
// What the POST screen needs before it can be set up.
inline constexpr UINT32 kScreenReady = kGraphicsOutput | kConsoleControl | kTextOutput;
}  // namespace console_bit

struct MESSAGE_WINDOW {
  UINT64 Left = 0;
  UINT64 Top = 0;
  UINT64 CursorRow = 0;
  UINT64 CursorColumn = 0;
  UINT64 Bottom = 31;
  UINT64 Right = 100;
  BOOLEAN Placed = FALSE;
};

extern UINT32 gConsolePresent;
extern EFI_GRAPHICS_OUTPUT_PROTOCOL* gGop;
extern CONSOLE_CONTROL_PROTOCOL* gConsoleControl;
extern UINT8 gQuietBoot;
extern UINT8 gPostTextEnabled;
extern UINT8 gPostTextAttribute;
extern MESSAGE_WINDOW gMessageWindow;
extern BOOLEAN gPostScreenReady;
extern BOOLEAN gPostPasswordChecked;
extern EFI_EVENT gPostHotKeyTimer;

// The status of the last registration; the entry withdraws the POST services when it fails.
EFI_STATUS RegisterConsoleNotifications();
// Closes the arrival events (the driver's unload and the tests).
void CloseConsoleNotifications();
void RefreshGopInterface();
// The console control protocol once it has arrived; NULL before.
CONSOLE_CONTROL_PROTOCOL* ArrivedConsoleControl();

void InitPostScreen();
void CheckPostPasswordAndPollKeys();
// Called by the power-on password prompt before it covers the screen: during the check the
// whole screen is copied then, so that the check can put it back after the prompt.
void KeepPostScreenBeforePrompt();
void RedrawPostScreen();
EFI_STATUS LeaveLogoScreen();
void ClearGraphicsScreen();

// The window starts at the engine's start: limits 24 rows and 80 columns, cursor at 0.
void ResetMessageWindow();
enum class PostTextMode : UINT8 { Window, FullWidth };
EFI_STATUS PrintPostTextBody(const CHAR16* text, PostTextMode mode);
void PlaceMessageWindow(UINT64 firstRow);
void ScrollPostMessageWindow();
void ReflowScreenBuffer(UINTN columns);
