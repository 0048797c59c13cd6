#pragma once
// The HII configuration access protocol that each driver with forms installs: the engine uses
// the platform's one declaration, whose value union is UEFI's full 24 bytes.

#include "platform/uefi/hii_config_access.h"
