#pragma once
// The boot and driver orders as the setup pages edit them: one position at a time in the
// cached order, where the free option number stands for "Disabled"; and saved, with the
// options' active bits, when the user saves.

#include "platform/uefi/types.h"

// The whole cached order after the position at *offset took the value's first u16. *out
// receives a new buffer of the order; *offset becomes 0 and *size the order's size.
EFI_STATUS ApplyBootOrderEdit(const void* value, UINTN* offset, UINTN* size, void** out);
EFI_STATUS ApplyDriverOrderEdit(const void* value, UINTN* offset, UINTN* size, void** out);

// Writes the cached order of slot 7 (or 23) to "BootOrder" (or "DriverOrder"): options in it
// become active, the others inactive, and disabled places take the inactive options. The
// first failed write is the result; every write is still tried.
EFI_STATUS SaveBootOrder();
EFI_STATUS SaveDriverOrder();

// Each place that names an option which is switched off and not hidden becomes the free number:
// the form the cache keeps, so that the pages show "Disabled" there and a save leaves the option
// off. Nothing happens before the option lists are read.
void MarkDisabledBootPlaces(UINT16* order, UINTN count);
void MarkDisabledDriverPlaces(UINT16* order, UINTN count);
// The reverse, as a save does it: each free place takes the next option, in list order, that is
// neither active nor hidden; places for which none is left keep the free number.
void FillDisabledBootPlaces(UINT16* order, UINTN count);
