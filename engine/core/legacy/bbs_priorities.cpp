#include "engine/core/legacy/bbs_priorities.h"

#include "engine/core/legacy/legacy_order.h"
#include "engine/core/legacy/stored_variable.h"
#include "engine/core/post/post_variables.h"
#include "engine/core/util/memory.h"
#include "engine/core/util/variables.h"
#include "platform/runtime/services.h"

EFI_LEGACY_BIOS_PROTOCOL* gLegacyBios = nullptr;

EFI_STATUS LocateLegacyBios() {
  if (gLegacyBios != nullptr) return EFI_SUCCESS;
  void* interface = nullptr;
  const EFI_STATUS status = gBS->LocateProtocol(&EFI_LEGACY_BIOS_PROTOCOL::kGuid, nullptr, &interface);
  if (EFI_ERROR(status)) return status;
  gLegacyBios = static_cast<EFI_LEGACY_BIOS_PROTOCOL*>(interface);
  return EFI_SUCCESS;
}

EFI_STATUS GetBbsInfo(BbsInfo* info) {
  *info = {};
  RETURN_IF_ERROR(LocateLegacyBios());
  UINT16 hddCount = 0;
  UINT16 bbsCount = 0;
  HDD_INFO* hdd = nullptr;
  BBS_TABLE* table = nullptr;
  RETURN_IF_ERROR(gLegacyBios->GetBbsInfo(gLegacyBios, &hddCount, &hdd, &bbsCount, &table));
  if (table == nullptr) bbsCount = 0;
  if (hdd == nullptr) hddCount = 0;
  info->table = std::span<BBS_TABLE>(table, bbsCount);
  info->hdd = std::span<HDD_INFO>(hdd, hddCount);
  return EFI_SUCCESS;
}

void ResetBbsPriorities(std::span<BBS_TABLE> table) {
  for (BBS_TABLE& entry : table) {
    const UINT16 priority = entry.BootPriority;
    if (priority != bbs::kDoNotBoot && priority != bbs::kLowestPriority && priority != bbs::kIgnoreEntry) {
      entry.BootPriority = bbs::kUnprioritized;
    }
  }
}

namespace {

// The option's devices that its group does not hold (a disabled entry, 0xFF00 and above, never
// equals an index) may not boot. The answer is how many of the group's entries belong to the
// option: its device count, bounded by what the stored group holds.
UINTN ForbidDevicesMissingFromGroup(std::span<BBS_TABLE> table, const BOOT_OPTION_RECORD& option,
                                    std::span<const UINT8> order, const LegacyGroup& group) {
  const UINTN count = option.LegacyDeviceCount < group.entryCount ? option.LegacyDeviceCount : group.entryCount;
  for (UINTN i = 0; i < option.LegacyDeviceCount && option.LegacyDevices != nullptr; ++i) {
    const UINT16 index = option.LegacyDevices[i].BbsIndex;
    if (index < table.size() && !LegacyGroupHolds(order, group, count, index))
      table[index].BootPriority = bbs::kDoNotBoot;
  }
  return count;
}

}  // namespace

void AssignGroupBbsPriorities(std::span<BBS_TABLE> table, UINT16* counter, const BOOT_OPTION_RECORD& option,
                              std::span<const UINT8> storedOrder) {
  const auto group = LegacyGroupAt(storedOrder, option.LegacyGroupOffset);
  if (!group) return;
  const UINTN count = ForbidDevicesMissingFromGroup(table, option, storedOrder, *group);
  for (UINTN i = 0; i < count; ++i) {
    const UINT16 entry = LegacyEntryAt(storedOrder, *group, i);
    if (entry >= 0x100 || entry >= table.size()) continue;
    // The table is packed: its fields are read and written by value.
    const UINT16 priority = table[entry].BootPriority;
    if (priority == 0 || priority == bbs::kDoNotBoot) continue;
    table[entry].BootPriority = (*counter)++;
  }
}

EFI_STATUS LegacyBootWithoutDevice() {
  RETURN_IF_ERROR(LocateLegacyBios());
  return gLegacyBios->LegacyBoot(gLegacyBios, nullptr, 0, nullptr);
}

namespace {

const BOOT_OPTION_RECORD* FindLegacyOption(UINT16 number) {
  const BOOT_OPTION_RECORD* record = FindBootOption(number);
  return record != nullptr && IsLegacyOption(*record) ? record : nullptr;
}

}  // namespace

void UpdateBbsPriorities(const BOOT_OPTION_RECORD& record, const UINT16* remainingOrder, UINTN remainingCount) {
  BbsInfo info;
  if (EFI_ERROR(GetBbsInfo(&info))) return;
  ResetBbsPriorities(info.table);
  const StoredVariable stored(kLegacyDevOrderName, kLegacyDevOrderGuid);
  if (!stored.Exists()) return;
  UINT16 counter = 0;
  if (remainingOrder == nullptr) {
    if (IsLegacyOption(record)) AssignGroupBbsPriorities(info.table, &counter, record, stored.Span());
    return;
  }
  for (UINTN i = 0; i < remainingCount; ++i) {
    if (const BOOT_OPTION_RECORD* option = FindLegacyOption(remainingOrder[i])) {
      AssignGroupBbsPriorities(info.table, &counter, *option, stored.Span());
    }
  }
}

void ApplyBbsPriorities(UINT16 firstPriority) {
  BbsInfo info;
  if (EFI_ERROR(GetBbsInfo(&info))) return;
  const StoredVariable stored(kLegacyDevOrderName, kLegacyDevOrderGuid);
  const StoredVariable boot(kBootOrderName, EFI_GLOBAL_VARIABLE);
  if (!stored.Exists() || !boot.Exists()) return;
  const std::span<const UINT8> order = stored.Span();
  UINT16 next = firstPriority;
  for (UINTN i = 0; i < boot.Count16(); ++i) {
    const BOOT_OPTION_RECORD* option = FindLegacyOption(boot.At16(i));
    if (option == nullptr) continue;
    const auto group = LegacyGroupAt(order, option->LegacyGroupOffset);
    if (!group) return;
    const UINTN count = ForbidDevicesMissingFromGroup(info.table, *option, order, *group);
    for (UINTN e = 0; e < count; ++e) {
      const UINT16 entry = LegacyEntryAt(order, *group, e);
      if (entry >= 0x100 || entry >= info.table.size()) continue;
      if (info.table[entry].BootPriority == bbs::kUnprioritized) info.table[entry].BootPriority = next++;
    }
  }
}

EFI_STATUS PrioritizeSingleBbsDevice(const BOOT_OPTION_RECORD& record, UINTN deviceIndex) {
  BbsInfo info;
  RETURN_IF_ERROR(GetBbsInfo(&info));
  ResetBbsPriorities(info.table);
  if (deviceIndex >= record.LegacyDeviceCount || record.LegacyDevices == nullptr) return EFI_INVALID_PARAMETER;
  const UINT16 index = record.LegacyDevices[deviceIndex].BbsIndex;
  if (index >= info.table.size()) return EFI_INVALID_PARAMETER;
  info.table[index].BootPriority = 0;
  ApplyBbsPriorities(1);
  return EFI_SUCCESS;
}
