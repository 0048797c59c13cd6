#pragma once
// The board's sink for debug lines: every string status code goes to QEMU's debug console.

#include "platform/uefi/types.h"

void WriteDebugConsole(const char* text);
// Registers with the status-code router so that the drivers' debug prints reach the console.
EFI_STATUS ListenToStatusCodes();
