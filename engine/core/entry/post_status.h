#pragma once
// How far the power-on flow has come. The driver entry starts it at 0; the power-on flow
// moves it on, and the graphical front end is active only past kPostStatusBeforeFrontEnd.

#include "platform/uefi/types.h"

inline constexpr UINT8 kPostStatusBeforeFrontEnd = 4;

extern UINT8 gPostStatus;

// Set while interactive setup runs; another setup is then refused.
extern UINT8 gSetupRunning;
