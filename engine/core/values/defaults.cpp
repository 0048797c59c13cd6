// The default caches (built-in control defaults and the platform's NVAR images) and the user
// defaults snapshot.

#include <string.h>

#include "engine/core/handlers/setup_handlers.h"
#include "engine/core/hooks/hooks.h"
#include "engine/core/legacy/legacy_groups.h"
#include "engine/core/legacy/legacy_order.h"
#include "engine/core/nvar/nvar_store.h"
#include "engine/core/setup/setup_data.h"
#include "engine/core/util/memory.h"
#include "engine/core/util/variables.h"
#include "engine/core/values/value_cache.h"
#include "engine/forms/tables/tables.h"
#include "platform/protocols/setup_variables.h"

namespace {

constexpr EFI_GUID kDefaultDriverOrderGuid = {
    0xDE788BED, 0xB6E2, 0x4290, {0xBD, 0xC8, 0x2A, 0xBB, 0x65, 0xD6, 0x21, 0x78}};

// One snapshot entry: slot, data size, GUID and name, then the slot's bytes.
#pragma pack(push, 1)
struct SNAPSHOT_ENTRY_HEADER {
  UINT32 Slot;
  UINT16 DataSize;
  UINT8 Guid[sizeof(EFI_GUID)];
  CHAR16 Name[kVariableNameChars];
};
#pragma pack(pop)
static_assert(sizeof(SNAPSHOT_ENTRY_HEADER) == 102);

// The snapshot leaves out itself, the form-set list, the orders and the boot lists' counts:
// they follow the options present, not the user's choices.
bool IsSnapshotSlot(UINT32 slot) {
  return slot != slot::kUserDefaults && slot != slot::kFormSetList && slot != slot::kBootOrder &&
         slot != slot::kLegacyDevOrder && slot != slot::kBootOptionCount && slot != slot::kBootMenuCount;
}

bool SameVariable(const VARIABLE_RECORD& variable, const SNAPSHOT_ENTRY_HEADER& entry) {
  return memcmp(&variable.Guid, entry.Guid, sizeof(entry.Guid)) == 0 &&
         memcmp(variable.Name, entry.Name, sizeof(entry.Name)) == 0;
}

void FreeEntry(VALUE_CACHE_ENTRY* entry) {
  IgnoreStatus(FreePoolAndClear(&entry->Buffer));
  entry->Size = 0;
}

// Reads a whole defaults image and feeds every slot from it into the cache.
void LoadFromImage(const CHAR16* name, VALUE_CACHE& cache) {
  UINT32 attributes = 0;
  UINTN size = 0;
  void* image = ReadVariableToBuffer(name, &kDefaultsImageGuid, &attributes, &size);
  if (image == nullptr) return;
  if (size != 0) {
    NVAR_STORE store;
    store.Base = static_cast<const UINT8*>(image);
    store.Size = size;
    NvarStoreInit(&store, 0, 0, 0);
    for (UINT32 slot = 0; slot < cache.Count; ++slot) LoadDefaultFromNvarStore(slot, &store, &cache.Entries[slot]);
  }
  IgnoreStatus(FreePoolAndClear(&image));
}

void ReplaceFromVariable(const CHAR16* name, const EFI_GUID& guid, VALUE_CACHE_ENTRY* entry) {
  if (entry == nullptr) return;
  UINTN size = 0;
  void* data = ReadVariableToBuffer(name, &guid, nullptr, &size);
  if (data == nullptr) return;
  FreeEntry(entry);
  entry->Buffer = data;
  entry->Size = size;
}

}  // namespace

void LoadDefaultFromNvarStore(UINT32 slot, const NVAR_STORE* store, VALUE_CACHE_ENTRY* entry) {
  const VARIABLE_RECORD* variable = GetVariableRecord(slot);
  if (variable == nullptr || entry == nullptr) return;
  CHAR16 name[kVariableNameChars + 1] = {};
  memcpy(name, variable->Name, sizeof(variable->Name));
  UINTN size = 0;
  if (NvarGetVariable(name, &variable->Guid, nullptr, &size, nullptr, store) != EFI_BUFFER_TOO_SMALL || size == 0) {
    return;
  }
  auto* value = static_cast<UINT8*>(PoolAllocZero(size));
  if (value == nullptr) return;
  if (EFI_ERROR(NvarGetVariable(name, &variable->Guid, nullptr, &size, value, store))) {
    IgnoreStatus(FreePoolAndClear(&value));
    return;
  }
  // Loading defaults never changes the passwords.
  if (slot == slot::kPasswords && size > kPasswordFieldsSize && entry->Size > kPasswordFieldsSize) {
    memcpy(value, entry->Buffer, kPasswordFieldsSize);
  }
  if (entry->Buffer != nullptr && entry->Size >= size) {
    memcpy(entry->Buffer, value, size);
    IgnoreStatus(FreePoolAndClear(&value));
    return;
  }
  FreeEntry(entry);
  entry->Buffer = value;
  entry->Size = size;
}

EFI_STATUS LoadNvarDefaults() {
  const UINT32 count = VariableCount();
  FreeValueCache(&gManufacturingDefaults);
  FreeValueCache(&gStandardDefaults);
  gManufacturingDefaults.Entries = PoolAllocZeroArray<VALUE_CACHE_ENTRY>(count == 0 ? 1 : count);
  gStandardDefaults.Entries = PoolAllocZeroArray<VALUE_CACHE_ENTRY>(count == 0 ? 1 : count);
  if (!gManufacturingDefaults || !gStandardDefaults) {
    FreeValueCache(&gManufacturingDefaults);
    FreeValueCache(&gStandardDefaults);
    return EFI_OUT_OF_RESOURCES;
  }
  gManufacturingDefaults.Count = count;
  gStandardDefaults.Count = count;

  for (UINT32 slot = 0; slot < count; ++slot) {
    UINTN size = 0;
    void* data = ReadVariableByIndex(slot, &size);
    if (size == 0) {
      IgnoreStatus(FreePoolAndClear(&data));
      continue;
    }
    if (data == nullptr) data = PoolAllocZero(size);
    void* copy = PoolAllocZero(size);
    if (data == nullptr || copy == nullptr) {
      IgnoreStatus(FreePoolAndClear(&data));
      IgnoreStatus(FreePoolAndClear(&copy));
      continue;
    }
    memcpy(copy, data, size);
    gStandardDefaults.Entries[slot] = {data, size};
    gManufacturingDefaults.Entries[slot] = {copy, size};
  }

  const UINT32 pages = PageCount();
  for (UINT32 pageNumber = 0; pageNumber < pages; ++pageNumber) {
    const PAGE_RECORD* page = PageAt(pageNumber);
    if (page == nullptr || page->Handle == kNoFormSet) continue;
    IgnoreStatus(StorePageDefaults(pageNumber, kDefaultsOnly));
  }

  LoadFromImage(kStdDefaultsName, gStandardDefaults);
  LoadFromImage(kMfgDefaultsName, gManufacturingDefaults);
  return EFI_SUCCESS;
}

namespace {

// The stored default legacy order, put into the group layout of the current one.
void LoadLegacyDevOrderDefault(VALUE_CACHE_ENTRY* entry) {
  UINTN size = 0;
  void* stored = ReadVariableToBuffer(u"DefaultLegacyDevOrder", &kDefaultLegacyDevOrderGuid, nullptr, &size);
  if (stored == nullptr || entry == nullptr) {
    IgnoreStatus(FreePoolAndClear(&stored));
    return;
  }
  FreeEntry(entry);
  entry->Buffer = ConvertLegacyDevOrderDefaults(stored, size);
  entry->Size = entry->Buffer != nullptr ? size : 0;
  IgnoreStatus(FreePoolAndClear(&stored));
}

}  // namespace

EFI_STATUS LoadDefaultsCaches() {
  const EFI_STATUS status = LoadNvarDefaults();
  for (const UINT32 orderSlot : {slot::kBootOrder, slot::kLegacyDevOrder, slot::kDriverOrder}) {
    if (VALUE_CACHE_ENTRY* entry = gStandardDefaults.Entry(orderSlot)) FreeEntry(entry);
    if (VALUE_CACHE_ENTRY* entry = gManufacturingDefaults.Entry(orderSlot)) FreeEntry(entry);
  }
  FreeEntry(&gStoredPlatformLanguage);
  UINTN size = 0;
  gStoredPlatformLanguage.Buffer = ReadVariableByIndex(slot::kPlatformLanguage, &size);
  gStoredPlatformLanguage.Size = gStoredPlatformLanguage.Buffer != nullptr ? size : 0;
  ReplaceFromVariable(u"DefaultBootOrder", kDefaultBootOrderGuid, gStandardDefaults.Entry(slot::kBootOrder));
  ReplaceFromVariable(u"DefaultDriverOrder", kDefaultDriverOrderGuid, gStandardDefaults.Entry(slot::kDriverOrder));
  LoadLegacyDevOrderDefault(gStandardDefaults.Entry(slot::kLegacyDevOrder));
  DefaultsCachesLoadedHook();
  return status;
}

void SaveUserDefaults() {
  VALUE_CACHE_ENTRY* snapshot = gCurrentValues.Entry(slot::kUserDefaults);
  if (snapshot == nullptr) return;
  FreeEntry(snapshot);
  UINTN size = sizeof(UINT32);
  UINT32 entries = 0;
  for (UINT32 slot = 0; slot < gCurrentValues.Count; ++slot) {
    if (!IsSnapshotSlot(slot) || GetVariableRecord(slot) == nullptr) continue;
    // The stored size field has 16 bits; a larger slot cannot be described.
    if (gCurrentValues.Entries[slot].Size > 0xFFFF) continue;
    size += sizeof(SNAPSHOT_ENTRY_HEADER) + gCurrentValues.Entries[slot].Size;
    ++entries;
  }
  auto* buffer = static_cast<UINT8*>(PoolAllocZero(size));
  if (buffer == nullptr) return;
  memcpy(buffer, &entries, sizeof(entries));
  UINTN position = sizeof(UINT32);
  for (UINT32 slot = 0; slot < gCurrentValues.Count; ++slot) {
    const VARIABLE_RECORD* variable = GetVariableRecord(slot);
    const VALUE_CACHE_ENTRY& entry = gCurrentValues.Entries[slot];
    if (!IsSnapshotSlot(slot) || variable == nullptr || entry.Size > 0xFFFF) continue;
    SNAPSHOT_ENTRY_HEADER header = {};
    header.Slot = slot;
    header.DataSize = static_cast<UINT16>(entry.Size);
    memcpy(header.Guid, &variable->Guid, sizeof(header.Guid));
    memcpy(header.Name, variable->Name, sizeof(header.Name));
    memcpy(buffer + position, &header, sizeof(header));
    position += sizeof(header);
    if (entry.Size != 0 && entry.Buffer != nullptr) memcpy(buffer + position, entry.Buffer, entry.Size);
    position += entry.Size;
  }
  snapshot->Buffer = buffer;
  snapshot->Size = size;
  IgnoreStatus(WriteVariableByIndex(slot::kUserDefaults, buffer, size));
}

void RestoreUserDefaults() {
  const VALUE_CACHE_ENTRY* snapshot = gCurrentValues.Entry(slot::kUserDefaults);
  if (snapshot == nullptr || snapshot->Buffer == nullptr || snapshot->Size < sizeof(UINT32)) return;
  // A copy: restoring may reload slot 3 itself.
  const UINTN total = snapshot->Size;
  auto* bytes = static_cast<UINT8*>(PoolAlloc(total));
  if (bytes == nullptr) return;
  memcpy(bytes, snapshot->Buffer, total);
  UINT32 count;
  memcpy(&count, bytes, sizeof(count));
  UINTN position = sizeof(UINT32);
  // The stored count and sizes are bounded by the snapshot's own size.
  for (UINT32 n = 0; n < count && total - position >= sizeof(SNAPSHOT_ENTRY_HEADER); ++n) {
    SNAPSHOT_ENTRY_HEADER header;
    memcpy(&header, bytes + position, sizeof(header));
    position += sizeof(header);
    if (header.DataSize > total - position) break;
    const UINT8* data = bytes + position;
    position += header.DataSize;

    UINT32 target = header.Slot;
    const VARIABLE_RECORD* variable = GetVariableRecord(target);
    const VALUE_CACHE_ENTRY* cached = gCurrentValues.Entry(target);
    const bool sameSlot =
        variable != nullptr && cached != nullptr && cached->Size == header.DataSize && SameVariable(*variable, header);
    if (!sameSlot) {
      target = ~UINT32{0};
      for (UINT32 slot = 0; slot < VariableCount(); ++slot) {
        const VARIABLE_RECORD* candidate = GetVariableRecord(slot);
        if (candidate != nullptr && candidate->Size == header.DataSize && SameVariable(*candidate, header)) {
          target = slot;
          break;
        }
      }
      if (target == ~UINT32{0}) continue;
    }
    if (header.DataSize != 0) {
      IgnoreStatus(
          AccessCacheBytes(CacheAccess::Write, gCurrentValues, target, 0, header.DataSize, const_cast<UINT8*>(data)));
    }
  }
  IgnoreStatus(FreePoolAndClear(&bytes));
  UserDefaultsRestoredHook();
  gResetRequired = 1;
}
