#pragma once
// The host of another driver's on-screen keyboard inside setup. The driver is written for a
// plain screen: it gets a graphics output whose drawing lands in a toolkit panel, and a copy
// of the pointer device that reports only while the pointer is over its window. Without such
// a driver every operation fails quietly and setup goes on without a keyboard.

#include "platform/uefi/graphics_output.h"
#include "platform/uefi/types.h"
#include "toolkit/widgets/base/widget_host.h"

class COnScreenKeyboardPanel;
struct SCREEN_KEYBOARD_PROTOCOL;

// Locates and starts the driver and creates the panel (once each).
EFI_STATUS StartOnScreenKeyboard();
// An edit box started editing: decimal fields get the numeric layout, others the full one.
EFI_STATUS ShowOnScreenKeyboard(KeyboardKind kind);
void HideOnScreenKeyboard();
// The page's keyboard switch: shows the keyboard, or hides it when shown.
EFI_STATUS UpdateOnScreenKeyboardForPage();
// Whether the keyboard takes a pointer event at (x, y); it then reads the pointer itself.
bool PointerInsideKeyboard(UINT32 x, UINT32 y);
bool KeyboardShown();
bool KeyboardPanelPressed();
void BringKeyboardToFront();
// Hides the keyboard however it was shown; the driver and its panel stay.
void HideOnScreenKeyboardWindow();
// The end of setup: the driver is stopped and let go.
void ReleaseOnScreenKeyboard();

// The graphics output's drawing entry (the UEFI Blt operation), for the driver.
// Its type is the protocol's own: the driver calls it through the protocol's Blt pointer.
EFI_STATUS EFIAPI KeyboardDrawCallback(EFI_GRAPHICS_OUTPUT_PROTOCOL* self, EFI_GRAPHICS_OUTPUT_BLT_PIXEL* pixels,
                                       EFI_GRAPHICS_OUTPUT_BLT_OPERATION operation, UINTN sourceX, UINTN sourceY,
                                       UINTN destinationX, UINTN destinationY, UINTN width, UINTN height, UINTN delta);
