#pragma once
// Other drivers' say in the power-on flow (their protocols: platform/protocols/platform_extensions.h).

#include "platform/protocols/platform_extensions.h"

// Signals the start of the flow and lets the two drivers ask for setup.
void ApplyPlatformSetupRequest();
