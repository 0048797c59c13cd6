// The legacy order through save and defaults: the cached order written back with its disabled
// devices marked, and the stored default order put into the current group layout.

#include <string.h>

#include "engine/core/legacy/legacy_groups.h"
#include "engine/core/legacy/legacy_order.h"
#include "engine/core/legacy/stored_variable.h"
#include "engine/core/post/post_variables.h"
#include "engine/core/util/device_path.h"
#include "engine/core/util/events.h"
#include "engine/core/util/memory.h"
#include "engine/core/util/variables.h"
#include "engine/core/values/save.h"
#include "platform/base/owners.h"
#include "platform/runtime/services.h"

namespace {

constexpr UINT32 kDisabledDevsAttributes = 3;

// The stored order is compared over its own size: a longer one differs.
void SignalWhenStoredOrderChanges(const StoredVariable& stored, const UINT8* image, UINTN size) {
  if (stored.Exists() && (stored.Size() > size || memcmp(stored.Bytes(), image, stored.Size()) != 0)) {
    IgnoreStatus(SignalProtocolEvent(&BOOT_ORDER_CHANGED_SIGNAL_GUID));
  }
}

// Appends a path to the "DisabledDevs" data, which grows as needed.
void AppendPath(PoolPtr<UINT8>* data, UINTN* size, const EFI_DEVICE_PATH_PROTOCOL* path) {
  const UINTN pathSize = DevPathSize(path);
  auto* grown = static_cast<UINT8*>(ResizePoolBuffer(data->Get(), *size, *size + pathSize));
  if (grown == nullptr) return;
  static_cast<void>(data->Release());
  memcpy(grown + *size, path, pathSize);
  data->Reset(grown);
  *size += pathSize;
}

}  // namespace

EFI_STATUS SaveLegacyDevOrder(VALUE_CACHE_ENTRY* entry) {
  const StoredVariable boot(kBootOrderName, EFI_GLOBAL_VARIABLE);
  if (boot.Size() < sizeof(UINT16) || entry == nullptr || entry->Buffer == nullptr || entry->Size == 0) {
    return EFI_SUCCESS;
  }
  const std::span<const UINT8> cached(static_cast<const UINT8*>(entry->Buffer), entry->Size);
  PoolPtr<UINT8> stored(static_cast<UINT8*>(PoolAllocZero(entry->Size)));
  PoolPtr<UINT8> layout(static_cast<UINT8*>(PoolAllocZero(entry->Size)));
  if (!stored || !layout) return EFI_OUT_OF_RESOURCES;
  BbsInfo info;
  const bool haveBbs = !EFI_ERROR(GetBbsInfo(&info));
  PoolPtr<UINT8> disabled;
  UINTN disabledSize = 0;
  UINTN written = 0;
  for (UINTN i = 0; i < boot.Count16(); ++i) {
    const UINT16 number = boot.At16(i);
    BOOT_OPTION_RECORD* record = FindBootOption(number);
    if (record == nullptr) break;
    if (!IsLegacyOption(*record)) continue;
    const auto group = LegacyGroupAt(cached, record->LegacyGroupOffset);
    if (!group) break;
    const UINTN count = record->LegacyDeviceCount < group->entryCount ? record->LegacyDeviceCount : group->entryCount;
    const UINTN copied = kLegacyGroupHeaderSize + count * sizeof(UINT16);
    if (entry->Size - written < copied) break;
    memcpy(stored.Get() + written, cached.data() + group->offset, copied);
    memcpy(layout.Get() + written, cached.data() + group->offset, copied);
    // The copies hold only the option's own devices.
    const UINT16 length = static_cast<UINT16>(copied - 4);
    memcpy(stored.Get() + written + 4, &length, sizeof(length));
    memcpy(layout.Get() + written + 4, &length, sizeof(length));
    const LegacyGroup copy{written, group->deviceType, length, count};
    const std::span<UINT8> storedImage(stored.Get(), entry->Size);
    for (UINTN d = 0; d < record->LegacyDeviceCount && record->LegacyDevices != nullptr; ++d) {
      const UINT16 index = record->LegacyDevices[d].BbsIndex;
      if (LegacyGroupHolds(cached, *group, count, index)) continue;
      UINTN place = 0;
      while (place < count && LegacyEntryAt(storedImage, copy, place) != gFreeBootOptionNumber) ++place;
      if (place == count) continue;  // no free position: the device stays out
      SetLegacyEntryAt(storedImage, copy, place, static_cast<UINT16>(kLegacyDisabledMark + index));
      if (!haveBbs || index >= info.table.size()) continue;
      if (const auto* path = HandleProtocol<EFI_DEVICE_PATH_PROTOCOL>(info.table[index].DeviceHandle())) {
        AppendPath(&disabled, &disabledSize, path);
      }
    }
    record->LegacyGroupOffset = written;
    written += copied;
  }
  memcpy(entry->Buffer, layout.Get(), entry->Size);
  const StoredVariable previous(kLegacyDevOrderName, kLegacyDevOrderGuid);
  SignalWhenStoredOrderChanges(previous, stored.Get(), entry->Size);
  const UINT32 attributes = previous.Exists() ? previous.Attributes() : kNvBsRt;
  const EFI_STATUS order =
      gRT->SetVariable(kLegacyDevOrderName, &kLegacyDevOrderGuid, attributes, entry->Size, stored.Get());
  // With no device disabled the list is deleted, and one that never existed is no failure.
  EFI_STATUS paths =
      gRT->SetVariable(kDisabledDevsName, &kDisabledDevsGuid, kDisabledDevsAttributes, disabledSize, disabled.Get());
  if (paths == EFI_NOT_FOUND && disabledSize == 0) paths = EFI_SUCCESS;
  return EFI_ERROR(order) ? order : paths;
}

EFI_STATUS ApplyLegacyDevOrderDefaults(VALUE_CACHE_ENTRY* target, const VALUE_CACHE_ENTRY& defaults) {
  BbsInfo info;
  RETURN_IF_ERROR(GetBbsInfo(&info));
  const StoredVariable boot(kBootOrderName, EFI_GLOBAL_VARIABLE);
  if (boot.Size() < sizeof(UINT16) || defaults.Buffer == nullptr) return EFI_SUCCESS;
  const std::span<const UINT8> source(static_cast<const UINT8*>(defaults.Buffer), defaults.Size);
  PoolPtr<UINT8> image(static_cast<UINT8*>(PoolAllocZero(defaults.Size)));
  if (!image) return EFI_OUT_OF_RESOURCES;
  UINTN written = 0;
  for (UINTN i = 0; i < boot.Count16(); ++i) {
    const UINT16 number = boot.At16(i);
    BOOT_OPTION_RECORD* record = FindBootOption(number);
    if (record == nullptr) return EFI_SUCCESS;
    if (!IsLegacyOption(*record)) continue;
    const UINT16 type = LegacyOptionBbsType(*record);
    const bool haveFirst = record->LegacyDeviceCount > 0 && record->LegacyDevices != nullptr;
    std::optional<LegacyGroup> match;
    if (!WalkLegacyGroups(source, [&](const LegacyGroup& group) {
          if (group.entryCount == 0 || group.deviceType != type || !haveFirst ||
              !LegacyGroupHolds(source, group, group.entryCount, record->LegacyDevices[0].BbsIndex)) {
            return true;
          }
          match = group;
          return false;
        })) {
      return EFI_SUCCESS;
    }
    if (!match || defaults.Size - written < match->Size()) continue;
    memcpy(image.Get() + written, source.data() + match->offset, match->Size());
    record->LegacyGroupOffset = written;
    written += match->Size();
  }
  IgnoreStatus(FreePoolAndClear(&target->Buffer));
  target->Buffer = image.Release();
  target->Size = defaults.Size;
  SignalWhenStoredOrderChanges(StoredVariable(kLegacyDevOrderName, kLegacyDevOrderGuid),
                               static_cast<const UINT8*>(target->Buffer), target->Size);
  return EFI_SUCCESS;
}

void* ConvertLegacyDevOrderDefaults(const void* image, UINTN size) {
  BbsInfo info;
  if (EFI_ERROR(GetBbsInfo(&info))) return nullptr;
  const StoredVariable stored(kLegacyDevOrderName, kLegacyDevOrderGuid);
  if (!stored.Exists() || size == 0 || stored.Size() != size) return nullptr;
  const std::span<const UINT8> defaults(static_cast<const UINT8*>(image), size);
  auto* result = static_cast<UINT8*>(PoolAllocZero(size));
  if (result == nullptr) return nullptr;
  auto firstHandle = [&](std::span<const UINT8> bytes, const LegacyGroup& group) -> EFI_HANDLE {
    const UINT16 index = group.entryCount > 0 ? LegacyEntryAt(bytes, group, 0) & 0xFF : 0xFFFF;
    return index < info.table.size() ? info.table[index].DeviceHandle() : nullptr;
  };
  UINTN written = 0;
  bool malformed = false;
  WalkLegacyGroups(stored.Span(), [&](const LegacyGroup& current) {
    std::optional<LegacyGroup> match;
    malformed = !WalkLegacyGroups(defaults, [&](const LegacyGroup& candidate) {
      if (candidate.deviceType != current.deviceType) return true;
      // Hard disks on USB and elsewhere share a class but not a group.
      if (current.deviceType == bbs::kTypeHardDisk && IsUsbOrUsbClassDevice(firstHandle(stored.Span(), current)) !=
                                                          IsUsbOrUsbClassDevice(firstHandle(defaults, candidate))) {
        return true;
      }
      match = candidate;
      return false;
    });
    if (malformed) return false;
    if (match && size - written >= match->Size()) {
      memcpy(result + written, defaults.data() + match->offset, match->Size());
      written += match->Size();
    }
    return true;
  });
  if (malformed) {
    IgnoreStatus(FreePoolAndClear(&result));
    return nullptr;
  }
  if (written != size) memcpy(result, stored.Bytes(), size);
  return result;
}
