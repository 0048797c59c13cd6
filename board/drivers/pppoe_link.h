#pragma once
// The board's PPPoE link layer. OVMF's IP stack knows only Ethernet; while the setup driver's
// PPPoE session is up (its PEXU_PPPOE_DATA record says so) each card's simple network
// service carries the stack's IPv4 packets inside the session instead, answers its address
// requests with the server's address, and hands it the packets that arrive in the session
// as plain Ethernet frames. Everything else, the PPPoE client's own frames included, passes
// unchanged; without a session the card behaves as before.

#include "platform/uefi/types.h"

// Wraps every card's simple network service; EFI_NOT_FOUND without a card.
EFI_STATUS InstallPppoeLinkLayer();
// Gives every card its own service back and forgets the session.
void RemovePppoeLinkLayer();
