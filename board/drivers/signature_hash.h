#pragma once
// The board's SIGNATURE_HASH_PROTOCOL: SHA-256 over data in pieces, for the setup driver's
// check of which Secure Boot certificates are the board's own. Other algorithms are refused.

#include "platform/uefi/types.h"

EFI_STATUS InstallSignatureHash();
