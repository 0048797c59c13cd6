#pragma once
// Legacy boot options and their device groups: each legacy option of the boot order is tied to
// its group of "LegacyDevOrder", its devices get display names, disabled devices stay disabled
// through "DisabledDevs", and the setup pages' edits of a group, its defaults and its save.

#include "engine/core/boot/boot_options.h"
#include "engine/core/legacy/bbs_priorities.h"
#include "engine/core/values/value_cache.h"

inline constexpr const CHAR16* kLegacyDevName = u"LegacyDev";
inline constexpr const CHAR16* kLegacyGroupName = u"LegacyGroup";

// The legacy option whose group the setup pages edit.
extern BOOT_OPTION_RECORD* gEditedLegacyOption;

// Rebuilds "LegacyDevOrder" in boot-order order and fills the legacy fields of every legacy
// option; "BootOrder" loses the legacy options that found no group. Without the Legacy BIOS,
// or with a malformed stored group, nothing is written.
void BuildLegacyGroups();
// The BBS device type of a legacy option's first node (0 when it has none).
UINT16 LegacyOptionBbsType(const BOOT_OPTION_RECORD& record);
BOOLEAN IsLegacyOptionForDevice(const BOOT_OPTION_RECORD& record, UINT32 groupType, EFI_HANDLE deviceHandle);
BOOLEAN IsDeviceInDisabledDevs(const BBS_TABLE& bbsEntry);
// The location of a device from the messaging nodes of its path; a new string or NULL.
CHAR16* DescribeLegacyDevice(EFI_HANDLE deviceHandle, UINT16 bbsIndex, std::span<const HDD_INFO> hddInfo);
// The display name of a legacy option by the first device of its cached group; the string
// belongs to the record (or is the engine's own).
const CHAR16* GetLegacyDeviceOrderName(const BOOT_OPTION_RECORD& record);
void SelectLegacyOptionByIndex(UINTN index);
// Discarding and loading defaults rebuild the caches: the edited option is remembered by its
// number (none when it is not one of the records) and found again afterwards, with its device
// count written into slot 15.
UINT32 RememberEditedLegacyOption();
void RestoreEditedLegacyOption(UINT32 remembered);
inline constexpr UINT32 kNoEditedLegacyOption = 0x10000;
// The edited option found again by its number (option 0 when none is held), which it then is;
// NULL when no option has that number.
BOOT_OPTION_RECORD* RefreshEditedLegacyOption();
// One edited position of the edited group (offset = position's byte offset + 6) into a new copy
// of the whole cached order, handed back with offset 0.
EFI_STATUS SetLegacyDevOrderEntry(const void* value, UINTN* offset, UINTN* size, void** buffer);
void GetAdjacentLegacyDevice(UINTN controlOffset, bool towardsStart, UINT16* value);
// Load defaults: the default groups in boot-order order into the target entry.
EFI_STATUS ApplyLegacyDevOrderDefaults(VALUE_CACHE_ENTRY* target, const VALUE_CACHE_ENTRY& defaults);
// A stored "DefaultLegacyDevOrder" in the group order of the current "LegacyDevOrder"; a new
// image or NULL.
void* ConvertLegacyDevOrderDefaults(const void* image, UINTN size);
// Writes the cached (slot 8) order as "LegacyDevOrder" with its disabled devices marked, and
// their paths as "DisabledDevs". Either write's failure is the answer.
[[nodiscard]] EFI_STATUS SaveLegacyDevOrder(VALUE_CACHE_ENTRY* entry);

// The Legacy BIOS boot of one legacy option's BBS path.
EFI_STATUS LegacyBootByPath(const EFI_DEVICE_PATH_PROTOCOL* devicePath);
BOOLEAN IsLegacyBootOption(UINT16 optionNumber);
// A legacy entry boots only while its group is well formed and its first device enabled.
bool LegacyGroupEnabled(UINT16 optionNumber);
