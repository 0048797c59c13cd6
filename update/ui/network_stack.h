#pragma once
// The platform's network stack setting: the internet update needs it on, and turning it on
// costs one reset, after which setup opens on the updater again.

#include "platform/uefi/types.h"

inline constexpr EFI_GUID kNetworkStackGuid = {
    0xD1405D16, 0x7AFC, 0x4695, {0xBB, 0x12, 0x41, 0x45, 0x9D, 0x36, 0x95, 0xA2}};
inline constexpr const CHAR16* kNetworkStackName = u"NetworkStackVar";
inline constexpr UINTN kNetworkStackSize = 8;
// "Setup" byte that holds the network items' state, and the value that turns them on.
inline constexpr UINTN kSetupNetworkOffset = 431;
inline constexpr UINT8 kSetupNetworkEnabled = 6;

// "EnterQivUpdate" is written non-volatile with boot-service access.
inline constexpr UINT32 kEnterUpdateAttributes = 0x3;

enum class StackAnswer { Enabled, Declined, NotChanged };

// TRUE when the stack is on. Otherwise asks (through `ask`) and, on Yes, turns it on, asks
// for the updater at the next start and resets cold. A variable that cannot be read is never
// written back: the answer is then NotChanged and nothing resets.
bool EnsureNetworkStackEnabled(bool (*ask)(), StackAnswer* answer = nullptr);
