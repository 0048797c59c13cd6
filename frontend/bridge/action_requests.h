#pragma once
// The browser action request that a driver's callback returned, carried out by the front end.

#include "platform/uefi/types.h"

EFI_STATUS ProcessFrontEndActionRequest(UINTN request);
