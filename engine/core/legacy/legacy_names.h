#pragma once
// The display name of one device of a legacy group.

#include <span>

#include "engine/core/legacy/legacy_device.h"
#include "platform/uefi/legacy_bios.h"

void NameLegacyDevice(const BBS_TABLE& entry, UINT16 bbsIndex, std::span<const HDD_INFO> hddInfo,
                      LEGACY_DEVICE_ENTRY* device);
