#pragma once
// The board's KEY_CODE_PROTOCOL: an unbuffered wrapper over the console input. Every read goes
// straight to the console, so a prompt that polls it at TPL_CALLBACK sees each key once and
// nothing is kept back for later.

#include "platform/protocols/key_code.h"
#include "platform/uefi/simple_text.h"

// The record for one console key. Printable characters come without Shift bits, since the
// character already says what Shift did ('+' is '+' whichever key made it). A bare lock key
// (no scan code, no character, a lock toggled since `previousToggle`) names its physical key,
// the UEFI EFI_KEY value of Caps, Num or Scroll Lock; other records leave it 0.
KEY_CODE_DATA KeyCodeFromKeyData(const EFI_KEY_DATA& key, UINT8 previousToggle);

// Installs the protocol on the console-in handle of the system table.
EFI_STATUS InstallKeyCodeProtocol();

// A key typed on the board's on-screen keyboard: queued (a few are kept, in order) and handed
// out before the console's next key; the wait event is signalled for it.
void QueueKeyCode(CHAR16 character);

// While the console input is locked (console control), no key is handed out.
void SetKeyInputLocked(bool locked);
