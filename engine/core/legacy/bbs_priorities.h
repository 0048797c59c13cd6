#pragma once
// Boot priorities in the compatibility module's BBS table: before a legacy option boots, its
// devices come first in their "LegacyDevOrder" order, then those of the legacy options behind
// it in "BootOrder"; devices the user disabled may not boot at all.

#include <span>

#include "engine/core/boot/boot_options.h"
#include "engine/core/legacy/legacy_device.h"
#include "platform/uefi/legacy_bios.h"

// Located once and kept for the driver's life.
extern EFI_LEGACY_BIOS_PROTOCOL* gLegacyBios;
EFI_STATUS LocateLegacyBios();

struct BbsInfo {
  std::span<BBS_TABLE> table;
  std::span<HDD_INFO> hdd;
};
// The located protocol's table and drive information.
EFI_STATUS GetBbsInfo(BbsInfo* info);

// Every entry that takes part in prioritising (not "do not boot", "lowest" or "ignore") goes
// back to "not prioritised".
void ResetBbsPriorities(std::span<BBS_TABLE> table);

// Priorities of one legacy option's devices from *counter on, by its group in the stored
// order: devices missing from the group may not boot; enabled ones that are still free to be
// numbered get the next numbers.
void AssignGroupBbsPriorities(std::span<BBS_TABLE> table, UINT16* counter, const BOOT_OPTION_RECORD& option,
                              std::span<const UINT8> storedOrder);

// The option being booted and the legacy options after it in the boot order (the order from
// the booted entry on), numbered from 0. Without a list only `record` is numbered. Without the
// Legacy BIOS nothing changes.
void UpdateBbsPriorities(const BOOT_OPTION_RECORD& record, const UINT16* remainingOrder, UINTN remainingCount);
// Numbers the devices of every legacy option of "BootOrder" that are still not prioritised.
void ApplyBbsPriorities(UINT16 firstPriority);
// One device of a legacy option first, the rest of the boot order's devices behind it.
EFI_STATUS PrioritizeSingleBbsDevice(const BOOT_OPTION_RECORD& record, UINTN deviceIndex);

// The legacy BIOS's own boot, without a device: the last try of a user who may not enter setup.
EFI_STATUS LegacyBootWithoutDevice();
