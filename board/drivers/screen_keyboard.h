#pragma once
// The board's on-screen keyboard: a small window of keys (digits, or digits and A to F) that
// it draws through the graphics output it is given and that it reads the pointer for itself.
// A click on a key is handed to the board's key codes as if typed.

#include "platform/uefi/types.h"

EFI_STATUS InstallScreenKeyboard();
