#pragma once
// The old IP4 configuration protocol, which OVMF no longer has: the setup driver's internet
// update counts its handles to learn how many network cards there are, so the board marks
// each card (each handle with the managed network service binding) with it.

#include "platform/uefi/ip4.h"
#include "platform/uefi/types.h"

// Marks every card not yet marked; EFI_NOT_FOUND without a card.
EFI_STATUS MarkNetworkCards();
