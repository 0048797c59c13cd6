#include "engine/core/legacy/legacy_groups.h"

#include <string.h>

#include "engine/core/legacy/legacy_names.h"
#include "engine/core/legacy/legacy_order.h"
#include "engine/core/legacy/stored_variable.h"
#include "engine/core/post/post_variables.h"
#include "engine/core/util/device_path.h"
#include "engine/core/util/events.h"
#include "engine/core/util/memory.h"
#include "engine/core/util/variables.h"
#include "engine/forms/tables/tables.h"
#include "platform/base/byte_reader.h"
#include "platform/base/owners.h"
#include "platform/runtime/services.h"

BOOT_OPTION_RECORD* gEditedLegacyOption = nullptr;

namespace {

constexpr UINT32 kClaimedGroupType = 0xFF;
constexpr const CHAR16* kDisabledInBbsOrder = u"Disabled in BBS Order";

// Size of the whole path at the start of `bytes`, end node included; 0 when it does not end
// inside them.
UINTN BoundedPathSize(std::span<const UINT8> bytes) {
  ByteReader reader(bytes);
  while (const auto node = reader.Peek<EFI_DEVICE_PATH_PROTOCOL>()) {
    if (node->NodeLength() < sizeof(EFI_DEVICE_PATH_PROTOCOL) || !reader.Skip(node->NodeLength())) return 0;
    if (IsEndNode(&*node)) return reader.Offset();
  }
  return 0;
}

bool SamePath(const EFI_DEVICE_PATH_PROTOCOL* path, std::span<const UINT8> candidate) {
  const UINTN size = DevPathSize(path);
  return size == candidate.size() && memcmp(path, candidate.data(), size) == 0;
}

// The entries edited in place. Groups have even lengths, so every group the walks and the
// rebuild place starts at an even offset of a pool buffer; an odd offset gives no entries.
std::span<UINT16> EntriesOf(std::span<UINT8> image, const LegacyGroup& group) {
  if (group.offset % 2 != 0) return {};
  return {reinterpret_cast<UINT16*>(image.data() + group.EntriesOffset()), group.entryCount};
}

EFI_HANDLE HandleOfEntry(std::span<const BBS_TABLE> table, UINT16 entry) {
  const UINT16 index = entry & 0xFF;
  return index < table.size() ? table[index].DeviceHandle() : nullptr;
}

// Ties a legacy option to the first unclaimed group of its class that holds its device, in the
// old image; none when the image is malformed (*malformed) or no group fits.
std::optional<LegacyGroup> ClaimGroup(const BOOT_OPTION_RECORD& record, std::span<UINT8> old,
                                      std::span<const BBS_TABLE> table, bool* malformed) {
  const UINT16 type = LegacyOptionBbsType(record);
  std::optional<LegacyGroup> match;
  *malformed = !WalkLegacyGroups(old, [&](const LegacyGroup& group) {
    if (group.entryCount == 0 || group.deviceType != type) return true;
    if (!IsLegacyOptionForDevice(record, group.deviceType, HandleOfEntry(table, LegacyEntryAt(old, group, 0)))) {
      return true;
    }
    match = group;
    return false;
  });
  if (*malformed || !match) return std::nullopt;
  const UINT32 claimed = kClaimedGroupType;
  memcpy(old.data() + match->offset, &claimed, sizeof(claimed));
  return match;
}

// The group copied into the new image at `written`: disabled devices re-enabled unless the user
// disabled them, disabled last, and every device named in the record.
void AdoptGroup(BOOT_OPTION_RECORD* record, std::span<const UINT8> old, const LegacyGroup& group,
                std::span<UINT8> image, UINTN written, const BbsInfo& info) {
  memcpy(image.data() + written, old.data() + group.offset, group.Size());
  // The old image's copy is marked as claimed; the new one keeps its class.
  memcpy(image.data() + written, &group.deviceType, sizeof(group.deviceType));
  LegacyGroup copy = group;
  copy.offset = written;
  const std::span<UINT16> entries = EntriesOf(image, copy);
  NormalizeLegacyEntries(entries, [&](UINT16 entry) {
    const UINT16 index = entry & 0xFF;
    return group.deviceType == bbs::kTypeEmbeddedNetwork ||
           (index < info.table.size() && !IsDeviceInDisabledDevs(info.table[index]));
  });
  record->LegacyGroupOffset = written;
  record->LegacyDeviceCount = static_cast<UINT16>(group.entryCount);
  IgnoreStatus(FreePoolAndClear(&record->LegacyDevices));
  record->LegacyDevices = PoolAllocZeroArray<LEGACY_DEVICE_ENTRY>(group.entryCount);
  if (record->LegacyDevices == nullptr) {
    record->LegacyDeviceCount = 0;
    return;
  }
  for (UINTN i = 0; i < entries.size(); ++i) {
    const UINT16 index = entries[i] & 0xFF;
    LEGACY_DEVICE_ENTRY& device = record->LegacyDevices[i];
    if (index < info.table.size()) {
      NameLegacyDevice(info.table[index], index, info.hdd, &device);
    } else {
      device.BbsIndex = index;
    }
  }
}

void WriteU16(const CHAR16* name, UINT16 value) {
  IgnoreStatus(gRT->SetVariable(name, &kLegacyDevOrderGuid, kBootServiceAccess, sizeof(value), &value));
}

}  // namespace

void BuildLegacyGroups() {
  BbsInfo info;
  if (EFI_ERROR(GetBbsInfo(&info))) return;
  UINT16 grouped = 0;
  StoredVariable old(kLegacyDevOrderName, kLegacyDevOrderGuid);
  const StoredVariable boot(kBootOrderName, EFI_GLOBAL_VARIABLE);
  if (old.Exists() && boot.Exists()) {
    PoolPtr<UINT8> image(static_cast<UINT8*>(PoolAllocZero(old.Size())));
    PoolPtr<UINT16> order(static_cast<UINT16*>(PoolAllocZero(boot.Size())));
    if (!image || !order) return;
    UINTN written = 0;
    UINTN kept = 0;
    for (UINTN i = 0; i < boot.Count16(); ++i) {
      const UINT16 number = boot.At16(i);
      BOOT_OPTION_RECORD* record = FindBootOption(number);
      if (record == nullptr) continue;
      if (!IsLegacyOption(*record)) {
        order.Get()[kept++] = number;
        continue;
      }
      bool malformed = false;
      const auto group = ClaimGroup(*record, old.Span(), info.table, &malformed);
      if (malformed) return;
      if (!group) continue;
      order.Get()[kept++] = number;
      ++grouped;
      AdoptGroup(record, old.Span(), *group, {image.Get(), old.Size()}, written, info);
      written += group->Size();
    }
    IgnoreStatus(gRT->SetVariable(kLegacyDevOrderName, &kLegacyDevOrderGuid, old.Attributes(), written, image.Get()));
    IgnoreStatus(gRT->SetVariable(kBootOrderName, &EFI_GLOBAL_VARIABLE, kNvBsRt, kept * sizeof(UINT16), order.Get()));
  }
  WriteU16(kLegacyDevName, grouped);
  WriteU16(kLegacyGroupName, 0);
}

BOOLEAN IsLegacyOptionForDevice(const BOOT_OPTION_RECORD& record, UINT32 groupType, EFI_HANDLE deviceHandle) {
  // The record holds the option's whole file-path list: the BBS path, then the device's own.
  const std::span<const UINT8> list(reinterpret_cast<const UINT8*>(record.DevicePath), record.DevicePathSize);
  const UINTN first = BoundedPathSize(list);
  if (first == 0 || first >= list.size()) return TRUE;
  const std::span<const UINT8> second = list.subspan(first);
  const UINTN secondSize = BoundedPathSize(second);
  const auto* devicePath = HandleProtocol<EFI_DEVICE_PATH_PROTOCOL>(deviceHandle);
  if (devicePath == nullptr) return TRUE;
  if (secondSize != 0 && SamePath(devicePath, second.first(secondSize))) return TRUE;
  // A device whose path changed still belongs to the option when the class recorded with its
  // path matches.
  const UINT8 recordedType = second[0];
  return recordedType == groupType || recordedType == LegacyOptionBbsType(record) ? TRUE : FALSE;
}

BOOLEAN IsDeviceInDisabledDevs(const BBS_TABLE& bbsEntry) {
  const auto* path = HandleProtocol<EFI_DEVICE_PATH_PROTOCOL>(bbsEntry.DeviceHandle());
  if (path == nullptr) return TRUE;
  const StoredVariable disabled(kDisabledDevsName, kDisabledDevsGuid);
  std::span<const UINT8> rest = disabled.Span();
  while (!rest.empty()) {
    const UINTN size = BoundedPathSize(rest);
    if (size == 0) return FALSE;
    if (SamePath(path, rest.first(size))) return TRUE;
    rest = rest.subspan(size);
  }
  return FALSE;
}

const CHAR16* GetLegacyDeviceOrderName(const BOOT_OPTION_RECORD& record) {
  UINTN size = 0;
  PoolPtr<UINT8> cached(static_cast<UINT8*>(ReadVariableCachedFirst(slot::kLegacyDevOrder, &size)));
  if (!cached) return nullptr;
  const std::span<const UINT8> image(cached.Get(), size);
  const auto group = LegacyGroupAt(image, record.LegacyGroupOffset);
  if (!group || group->entryCount == 0) return nullptr;
  const UINT16 first = LegacyEntryAt(image, *group, 0);
  if (first == gFreeBootOptionNumber) return kDisabledInBbsOrder;
  for (UINTN i = 0; i < record.LegacyDeviceCount && record.LegacyDevices != nullptr; ++i) {
    if (record.LegacyDevices[i].BbsIndex == first) return record.LegacyDevices[i].Name;
  }
  return record.Description;
}

void SelectLegacyOptionByIndex(UINTN index) {
  for (UINTN i = 0; i < gBootOptionCount; ++i) {
    BOOT_OPTION_RECORD& record = gBootOptions[i];
    if (record.IsHidden() || !IsLegacyOption(record)) continue;
    if (index-- == 0) {
      gEditedLegacyOption = &record;
      return;
    }
  }
}

UINT16 LegacyOptionBbsType(const BOOT_OPTION_RECORD& record) {
  if (record.DevicePath == nullptr || record.DevicePathSize < sizeof(BBS_BBS_DEVICE_PATH)) return 0;
  BBS_BBS_DEVICE_PATH node;
  memcpy(&node, record.DevicePath, sizeof(node));
  return node.DeviceType;
}

UINT32 RememberEditedLegacyOption() {
  for (UINTN i = 0; i < gBootOptionCount; ++i) {
    if (&gBootOptions[i] == gEditedLegacyOption) return gEditedLegacyOption->Number;
  }
  return kNoEditedLegacyOption;
}

BOOT_OPTION_RECORD* RefreshEditedLegacyOption() {
  const UINT32 remembered = RememberEditedLegacyOption();
  BOOT_OPTION_RECORD* record =
      FindBootOption(remembered == kNoEditedLegacyOption ? 0 : static_cast<UINT16>(remembered));
  if (record != nullptr) gEditedLegacyOption = record;
  return record;
}

void RestoreEditedLegacyOption(UINT32 remembered) {
  if (remembered == kNoEditedLegacyOption) return;
  BOOT_OPTION_RECORD* record = FindBootOption(static_cast<UINT16>(remembered));
  if (record == nullptr) return;
  gEditedLegacyOption = record;
  IgnoreStatus(
      WriteCachedValue(slot::kLegacyDeviceCount, 0, sizeof(record->LegacyDeviceCount), &record->LegacyDeviceCount));
}

EFI_STATUS SetLegacyDevOrderEntry(const void* value, UINTN* offset, UINTN* size, void** buffer) {
  *buffer = nullptr;
  if (gEditedLegacyOption == nullptr) return EFI_NOT_READY;
  UINTN cachedSize = 0;
  auto* copy = static_cast<UINT8*>(GetCachedVariableCopy(slot::kLegacyDevOrder, &cachedSize));
  if (copy == nullptr) return EFI_NOT_FOUND;
  const std::span<UINT8> image(copy, cachedSize);
  const auto group = LegacyGroupAt(image, gEditedLegacyOption->LegacyGroupOffset);
  const UINTN start = gEditedLegacyOption->LegacyGroupOffset + kLegacyGroupHeaderSize;
  if (!group || *offset < start) {
    IgnoreStatus(FreePoolAndClear(&copy));
    return EFI_INVALID_PARAMETER;
  }
  UINT16 chosen;
  memcpy(&chosen, value, sizeof(chosen));
  const UINTN count = gEditedLegacyOption->LegacyDeviceCount < group->entryCount
                          ? gEditedLegacyOption->LegacyDeviceCount
                          : group->entryCount;
  const std::span<UINT16> entries = EntriesOf(image, *group);
  EditLegacyEntries(entries.first(count < entries.size() ? count : entries.size()), (*offset - start) / 2, chosen,
                    gFreeBootOptionNumber);
  *offset = 0;
  *size = cachedSize;
  *buffer = copy;
  return EFI_SUCCESS;
}

void GetAdjacentLegacyDevice(UINTN controlOffset, bool towardsStart, UINT16* value) {
  *value = gFreeBootOptionNumber;
  if (gEditedLegacyOption == nullptr) return;
  UINTN size = 0;
  PoolPtr<UINT8> copy(static_cast<UINT8*>(GetCachedVariableCopy(slot::kLegacyDevOrder, &size)));
  if (!copy) return;
  const std::span<UINT8> image(copy.Get(), size);
  const auto group = LegacyGroupAt(image, gEditedLegacyOption->LegacyGroupOffset);
  const UINTN groupOffset = gEditedLegacyOption->LegacyGroupOffset;
  if (!group || controlOffset < groupOffset + kLegacyGroupHeaderSize) return;
  const UINTN position = (controlOffset - groupOffset - kLegacyGroupHeaderSize) / 2;
  *value = AdjacentLegacyEntry(EntriesOf(image, *group), position, towardsStart, gFreeBootOptionNumber);
}
