#include "engine/core/values/value_cache.h"

#include <string.h>

#include "engine/core/boot/order_edit.h"
#include "engine/core/entry/post_status.h"
#include "engine/core/hii/languages.h"
#include "engine/core/hooks/hooks.h"
#include "engine/core/legacy/legacy_groups.h"
#include "engine/core/util/memory.h"
#include "engine/core/util/strings.h"
#include "engine/core/util/variables.h"
#include "engine/forms/tables/tables.h"
#include "engine/forms/textbrowser/browser.h"
#include "platform/runtime/services.h"

VALUE_CACHE gCurrentValues;
VALUE_CACHE gStandardDefaults;
VALUE_CACHE gManufacturingDefaults;
VALUE_CACHE gLoadedValues;
VALUE_CACHE_ENTRY gStoredPlatformLanguage = {};
BOOLEAN gCacheBuffersLent = FALSE;
UINT8 gValuesChanged = 0;
UINT8 gResetRequired = 0;
UINT8 gInDriverCallback = 0;
UINT8 gInConfigRequest = 0;
UINT16 gFreeBootOptionNumber = 0;

namespace {

// A variable record's name, terminated even when the record fills all 40 characters.
struct VariableName {
  CHAR16 Text[kVariableNameChars + 1] = {};
  explicit VariableName(const VARIABLE_RECORD& variable) { memcpy(Text, variable.Name, sizeof(variable.Name)); }
};

UINT32 AttributesOf(VARIABLE_RECORD* variable) {
  if (variable->Attributes == 0) variable->Attributes = kDefaultVariableAttributes;
  return variable->Attributes;
}

void FreeEntry(VALUE_CACHE_ENTRY* entry) {
  IgnoreStatus(FreePoolAndClear(&entry->Buffer));
  entry->Size = 0;
}

// The engine's own lists, counts and deletion choices, with the spare slots among them: writing
// them is never a change of the user's settings.
constexpr slot::Range kQuietSlots[] = {
    {slot::kFormSetList, slot::kFormSetList},
    {slot::kDeleteBootOption, slot::kLegacyDeviceCount},
    {slot::kFirstSpareCountSlot, slot::kLastSpareCountSlot},
    {slot::kDriverOptionCount, slot::kDriverOptionCount},
    {slot::kDeleteDriverOptionPair, slot::kLastSpareDriverListSlot},
};

// Slots that are plain EFI variables by their number, whatever their record says.
constexpr slot::Range kDirectEfiSlots[] = {
    {slot::kPlatformLanguage, slot::kLegacyDeviceCount},
    {slot::kDriverOptionCount, slot::kDeleteDriverOption},
    {slot::kFirstBoardEfiSlot, slot::kLastBoardEfiSlot},
};

template <size_t N>
bool InAnyRange(const slot::Range (&ranges)[N], UINT32 slot) {
  for (const slot::Range& range : ranges) {
    if (range.Contains(slot)) return true;
  }
  return false;
}

bool IsQuietSlot(UINT32 slot) { return InAnyRange(kQuietSlots, slot); }

// Grows or shrinks a cache array to `count` entries; dropped entries are freed.
EFI_STATUS ResizeCache(VALUE_CACHE* cache, UINT32 count) {
  if (cache->Entries == nullptr || cache->Count == count) return EFI_SUCCESS;
  for (UINT32 slot = count; slot < cache->Count; ++slot) FreeEntry(&cache->Entries[slot]);
  auto* entries = static_cast<VALUE_CACHE_ENTRY*>(ResizePoolBuffer(
      cache->Entries, UINTN{cache->Count} * sizeof(VALUE_CACHE_ENTRY), UINTN{count} * sizeof(VALUE_CACHE_ENTRY)));
  if (entries == nullptr && count != 0) return EFI_OUT_OF_RESOURCES;
  cache->Entries = entries;
  cache->Count = count;
  return EFI_SUCCESS;
}

EFI_STATUS NewCache(VALUE_CACHE* cache, UINT32 count) {
  cache->Entries = PoolAllocZeroArray<VALUE_CACHE_ENTRY>(count == 0 ? 1 : count);
  cache->Count = cache->Entries != nullptr ? count : 0;
  return cache->Entries != nullptr ? EFI_SUCCESS : EFI_OUT_OF_RESOURCES;
}

bool CopyEntry(VALUE_CACHE_ENTRY* to, const VALUE_CACHE_ENTRY& from) {
  FreeEntry(to);
  if (from.Size == 0) return true;
  to->Buffer = PoolAllocZero(from.Size);
  if (to->Buffer == nullptr) return false;
  if (from.Buffer != nullptr) memcpy(to->Buffer, from.Buffer, from.Size);
  to->Size = from.Size;
  return true;
}

// Disabled devices of the cached legacy order read as the free option number.
void MarkDisabledLegacyDevices(VALUE_CACHE_ENTRY* entry) {
  auto* bytes = static_cast<UINT8*>(entry->Buffer);
  UINTN walked = 0;
  while (walked + 6 <= entry->Size) {
    UINT16 length;
    memcpy(&length, bytes + walked + 4, sizeof(length));
    if (length == 0 || length >= entry->Size) break;
    const UINTN devices = length / 2 - 1;
    for (UINTN i = 0; i < devices && walked + 6 + 2 * i + 2 <= entry->Size; ++i) {
      UINT16 device;
      memcpy(&device, bytes + walked + 6 + 2 * i, sizeof(device));
      if (device >= 0x100) memcpy(bytes + walked + 6 + 2 * i, &gFreeBootOptionNumber, sizeof(UINT16));
    }
    walked += length + 4;
  }
}

}  // namespace

BOOLEAN IsDirectEfiVariable(UINT32 slot, const VARIABLE_RECORD* variable) {
  if (variable != nullptr && (variable->Flags & VARIABLE_FLAG_EFI) != 0) return TRUE;
  return InAnyRange(kDirectEfiSlots, slot) ? TRUE : FALSE;
}

bool HasStorableDefault(const CONTROL_RECORD& control) {
  const UINT32 slot = control.VariableSlot;
  if (slot == slot::kPlatformLanguage || slot == slot::kBootOrder || slot == slot::kLegacyDevOrder) return false;
  return control.DefaultSize != 0 && control.Opcode != 0;
}

void* ReadVariableByIndex(UINT32 slot, UINTN* size) {
  *size = 0;
  VARIABLE_RECORD* variable = GetVariableRecord(slot);
  if (variable == nullptr) return nullptr;
  if ((variable->Flags & VARIABLE_FLAG_INTERNAL) != 0) {
    const VALUE_CACHE_ENTRY* entry = gCurrentValues.Entry(slot);
    if (entry == nullptr || entry->Buffer == nullptr || entry->Size == 0) return nullptr;
    void* copy = PoolAllocZero(entry->Size);
    if (copy == nullptr) return nullptr;
    memcpy(copy, entry->Buffer, entry->Size);
    *size = entry->Size;
    return copy;
  }
  const VariableName name(*variable);
  if (IsDirectEfiVariable(slot, variable)) {
    UINT32 attributes = AttributesOf(variable);
    void* data = ReadVariableToBuffer(name.Text, &variable->Guid, &attributes, size);
    if (data != nullptr) variable->Attributes = attributes;
    return data;
  }
  void* data = nullptr;
  const UINTN width = variable->Size;
  if (EFI_ERROR(ExtractVarStoreConfig(variable, &data, 0, width))) return nullptr;
  *size = width;
  return data;
}

EFI_STATUS WriteVariableByIndex(UINT32 slot, const void* data, UINTN size) {
  VARIABLE_RECORD* variable = GetVariableRecord(slot);
  if (data == nullptr || variable == nullptr) return EFI_INVALID_PARAMETER;
  EFI_STATUS status = EFI_SUCCESS;
  // An engine-internal variable has no store; its value lives in the caches only.
  if ((variable->Flags & (VARIABLE_FLAG_NO_WRITE_BACK | VARIABLE_FLAG_INTERNAL)) == 0) {
    if (IsDirectEfiVariable(slot, variable)) {
      const VariableName name(*variable);
      status = gRT->SetVariable(name.Text, &variable->Guid, AttributesOf(variable), size, data);
    } else {
      status = SaveVarstoreViaConfigRouting(variable, data, size);
    }
    if (EFI_ERROR(status)) return status;
  }
  ReloadVariable(slot);
  return status;
}

void ReloadCacheEntry(VALUE_CACHE_ENTRY* entry, UINT32 slot) {
  if (entry == nullptr) return;
  UINTN size = 0;
  void* data = ReadVariableByIndex(slot, &size);
  if (data == nullptr) return;
  // A buffer lent to other drivers keeps its address when the value still fits it.
  if (gCacheBuffersLent && entry->Buffer != nullptr && entry->Size == size) {
    memcpy(entry->Buffer, data, size);
    IgnoreStatus(FreePoolAndClear(&data));
    return;
  }
  FreeEntry(entry);
  entry->Buffer = data;
  entry->Size = size;
}

void ReloadVariable(UINT32 slot) {
  if (!gCurrentValues && EFI_ERROR(BuildVariableCache(nullptr))) return;
  ReloadCacheEntry(gCurrentValues.Entry(slot), slot);
}

void FreeValueCache(VALUE_CACHE* cache) {
  for (UINT32 slot = 0; cache->Entries != nullptr && slot < cache->Count; ++slot) FreeEntry(&cache->Entries[slot]);
  IgnoreStatus(FreePoolAndClear(&cache->Entries));
  cache->Count = 0;
}

void FreeLoadedValues() { FreeValueCache(&gLoadedValues); }

EFI_STATUS CloneLoadedValues(VALUE_CACHE* out) {
  const UINT32 count = VariableCount();
  if (!gLoadedValues || gLoadedValues.Count != count || gPostStatus <= kPostStatusBeforeFrontEnd) {
    FreeLoadedValues();
    RETURN_IF_ERROR(NewCache(&gLoadedValues, count));
    for (UINT32 slot = 0; slot < count; ++slot) {
      VALUE_CACHE_ENTRY& entry = gLoadedValues.Entries[slot];
      UINTN size = 0;
      entry.Buffer = ReadVariableByIndex(slot, &size);
      if (entry.Buffer == nullptr && size != 0) entry.Buffer = PoolAllocZero(size);
      entry.Size = entry.Buffer != nullptr ? size : 0;
    }
  }
  VALUE_CACHE clone;
  RETURN_IF_ERROR(NewCache(&clone, count));
  // Handed out at once: reads made while it fills see the new cache.
  *out = clone;
  EFI_STATUS result = EFI_SUCCESS;
  for (UINT32 slot = 0; slot < count; ++slot) {
    VALUE_CACHE_ENTRY& loaded = gLoadedValues.Entries[slot];
    if (loaded.Size == 0) continue;
    if (slot == slot::kDynamicPageCount && loaded.Size >= 2) {
      UINT16 pages = 0;
      if (!EFI_ERROR(ReadCachedValue(slot, 0, sizeof(pages), &pages, FALSE))) memcpy(loaded.Buffer, &pages, 2);
    }
    if (!CopyEntry(out->Entry(slot), loaded)) result = EFI_OUT_OF_RESOURCES;
  }
  return result;
}

namespace {

// Other drivers that were lent the old buffers go on reading them: where a slot's value kept
// its size, the new value moves into the old buffer and the new buffer goes. A buffer whose
// size changed stays allocated, since a pointer into it may still be held.
void KeepLentBuffers(VALUE_CACHE& previous) {
  for (UINT32 slot = 0; slot < previous.Count && slot < gCurrentValues.Count; ++slot) {
    VALUE_CACHE_ENTRY& lent = previous.Entries[slot];
    VALUE_CACHE_ENTRY& fresh = gCurrentValues.Entries[slot];
    if (lent.Buffer == nullptr || fresh.Buffer == nullptr || lent.Buffer == fresh.Buffer || lent.Size != fresh.Size)
      continue;
    memcpy(lent.Buffer, fresh.Buffer, fresh.Size);
    IgnoreStatus(FreePoolAndClear(&fresh.Buffer));
    fresh.Buffer = lent.Buffer;
    lent.Buffer = nullptr;
  }
}

}  // namespace

EFI_STATUS BuildVariableCache(const VALUE_CACHE* defaults) {
  // The old array goes only once the new one is built: engine-internal slots are read from
  // it on the way.
  VALUE_CACHE previous = gCurrentValues;
  if (previous) FreeLoadedValues();
  const EFI_STATUS cloned = CloneLoadedValues(&gCurrentValues);
  const bool replaced = previous.Entries != gCurrentValues.Entries;
  if (replaced && !gCacheBuffersLent) FreeValueCache(&previous);
  if (EFI_ERROR(cloned)) {
    if (replaced) IgnoreStatus(FreePoolAndClear(&previous.Entries));
    return cloned;
  }
  EFI_STATUS result = EFI_SUCCESS;
  for (UINT32 slot = 0; slot < gCurrentValues.Count; ++slot) {
    // A cache has entries whenever its count is not zero.
    VALUE_CACHE_ENTRY& entry = gCurrentValues.Entries[slot];  // NOLINT(clang-analyzer-core.NullDereference)
    if (entry.Size == 0 && defaults != nullptr) {
      const VALUE_CACHE_ENTRY* fallback = defaults->Entry(slot);
      if (fallback != nullptr && fallback->Size != 0 && !CopyEntry(&entry, *fallback)) result = EFI_OUT_OF_RESOURCES;
    }
    if (entry.Size == 0) continue;
    // The boot and driver orders mark their disabled positions once the option lists exist.
    if (slot == slot::kBootOrder) MarkDisabledBootPlaces(static_cast<UINT16*>(entry.Buffer), entry.Size / 2);
    if (slot == slot::kDriverOrder) MarkDisabledDriverPlaces(static_cast<UINT16*>(entry.Buffer), entry.Size / 2);
    if (slot == slot::kLegacyDevOrder) MarkDisabledLegacyDevices(&entry);
  }
  if (replaced) {
    KeepLentBuffers(previous);
    IgnoreStatus(FreePoolAndClear(&previous.Entries));
  }
  return result;
}

EFI_STATUS AccessCacheBytes(CacheAccess mode, VALUE_CACHE& cache, UINT32 slot, UINTN offset, UINTN size, void* buffer) {
  VALUE_CACHE_ENTRY* entry = cache.Entry(slot);
  if (slot >= VariableCount() || entry == nullptr || buffer == nullptr || size == 0) return EFI_INVALID_PARAMETER;
  if (offset > 0xFFFFFFFF || size > 0xFFFFFFFF) return EFI_INVALID_PARAMETER;
  if (mode == CacheAccess::Write && entry->Buffer == nullptr) {
    entry->Buffer = PoolAllocZero(offset + size);
    if (entry->Buffer == nullptr) return EFI_OUT_OF_RESOURCES;
    entry->Size = offset + size;
  }
  if (entry->Size == 0 || entry->Buffer == nullptr) {
    UINTN loadedSize = 0;
    void* loaded = ReadVariableByIndex(slot, &loadedSize);
    if (loaded == nullptr) return EFI_INVALID_PARAMETER;
    IgnoreStatus(FreePoolAndClear(&entry->Buffer));
    entry->Buffer = loaded;
    entry->Size = loadedSize;
  }
  if (mode == CacheAccess::Write) {
    if (offset + size > entry->Size) {
      void* grown = ResizePoolBuffer(entry->Buffer, entry->Size, offset + size);
      if (grown == nullptr) return EFI_INVALID_PARAMETER;
      entry->Buffer = grown;
      entry->Size = offset + size;
    }
    memcpy(static_cast<UINT8*>(entry->Buffer) + offset, buffer, size);
    return EFI_SUCCESS;
  }
  memset(buffer, 0, size);
  if (offset >= entry->Size) return EFI_SUCCESS;
  const UINTN available = entry->Size - offset;
  memcpy(buffer, static_cast<const UINT8*>(entry->Buffer) + offset, size < available ? size : available);
  return EFI_SUCCESS;
}

EFI_STATUS LanguageCodeToIndex(UINT32 slot, UINTN offset, UINTN size, void* buffer) {
  if (slot != slot::kPlatformLanguage) return EFI_SUCCESS;
  const VALUE_CACHE_ENTRY* entry = gCurrentValues.Entry(slot);
  if (entry == nullptr || entry->Buffer == nullptr || entry->Size == 0) return EFI_SUCCESS;
  const auto* code = static_cast<const CHAR8*>(entry->Buffer);
  UINTN length = 0;
  while (length < entry->Size && code[length] != 0) ++length;
  for (UINTN index = 0; index < gLanguageCount; ++index) {
    const CHAR8* candidate = gLanguageList[index].Code;
    if (candidate == nullptr || AsciiStringLength(candidate) != length || memcmp(candidate, code, length) != 0) {
      continue;
    }
    memset(buffer, 0, size);
    const UINT16 value = static_cast<UINT16>(index);
    memcpy(buffer, &value, size < sizeof(value) ? size : sizeof(value));
    break;
  }
  return EFI_SUCCESS;
}

EFI_STATUS ReadCachedValue(UINT32 slot, UINTN offset, UINTN size, void* buffer, BOOLEAN fromDefaults) {
  VALUE_CACHE& cache = (fromDefaults || !gCurrentValues) ? gStandardDefaults : gCurrentValues;
  RETURN_IF_ERROR(AccessCacheBytes(CacheAccess::Read, cache, slot, offset, size, buffer));
  return LanguageCodeToIndex(slot, offset, size, buffer);
}

EFI_STATUS ConvertValueForStore(UINT32 slot, UINTN* offset, UINTN* size, const void* value, void** converted) {
  if (slot == slot::kSetup) return EFI_UNSUPPORTED;
  if (slot == slot::kPlatformLanguage) {
    UINT16 index = 0;
    memcpy(&index, value, *size < sizeof(index) ? *size : sizeof(index));
    if (index >= gLanguageCount || gLanguageList[index].Code == nullptr) return EFI_INVALID_PARAMETER;
    CHAR8* code = DuplicateAsciiString(gLanguageList[index].Code);
    if (code == nullptr) return EFI_OUT_OF_RESOURCES;
    *converted = code;
    *size = AsciiStringLength(code) + 1;
    return EFI_SUCCESS;
  }
  // An edited position of the boot or driver order becomes the whole order to store.
  if (slot == slot::kBootOrder) return ApplyBootOrderEdit(value, offset, size, converted);
  if (slot == slot::kDriverOrder) return ApplyDriverOrderEdit(value, offset, size, converted);
  if (slot == slot::kLegacyDevOrder) return SetLegacyDevOrderEntry(value, offset, size, converted);
  (void)offset;
  return EFI_INVALID_PARAMETER;
}

namespace {

EFI_STATUS WriteCached(UINT32 slot, UINTN offset, UINTN size, const void* data, bool silently) {
  void* converted = nullptr;
  UINTN storeOffset = offset;
  UINTN storeSize = size;
  const bool didConvert = !EFI_ERROR(ConvertValueForStore(slot, &storeOffset, &storeSize, data, &converted));
  const void* bytes = didConvert ? converted : data;
  if (!didConvert) {
    storeOffset = offset;
    storeSize = size;
  }
  EFI_STATUS status =
      AccessCacheBytes(CacheAccess::Write, gCurrentValues, slot, storeOffset, storeSize, const_cast<void*>(bytes));
  // The language takes effect at once: its code is written through to its store. A value that
  // names no language has no code, and its bytes never go over the stored one.
  if (!silently && !EFI_ERROR(status) && slot == slot::kPlatformLanguage) {
    MarkTextBrowserPageForRedraw(PageEdit::Keep);
    status = didConvert ? WriteVariableByIndex(slot, converted, storeSize) : EFI_INVALID_PARAMETER;
  }
  IgnoreStatus(FreePoolAndClear(&converted));
  if (!silently && !IsQuietSlot(slot)) {
    SetupValueChangedHook();
    gValuesChanged = 1;
  }
  return status;
}

}  // namespace

EFI_STATUS WriteCachedValue(UINT32 slot, UINTN offset, UINTN size, const void* data) {
  return WriteCached(slot, offset, size, data, false);
}

EFI_STATUS WriteCachedValueSilently(UINT32 slot, UINTN offset, UINTN size, const void* data) {
  return WriteCached(slot, offset, size, data, true);
}

void* GetCachedVariableCopy(UINT32 slot, UINTN* size) {
  const VALUE_CACHE_ENTRY* entry = gCurrentValues.Entry(slot);
  if (entry == nullptr) return nullptr;
  if (*size == 0 || *size > entry->Size) *size = entry->Size;
  if (*size == 0) return nullptr;
  void* copy = PoolAllocZero(*size);
  if (copy == nullptr) return nullptr;
  if (entry->Buffer == nullptr) {
    *size = 0;
    return copy;
  }
  memcpy(copy, entry->Buffer, *size);
  return copy;
}

void* ReadVariableCachedFirst(UINT32 slot, UINTN* size) {
  void* copy = GetCachedVariableCopy(slot, size);
  if (copy != nullptr && *size != 0) return copy;
  IgnoreStatus(FreePoolAndClear(&copy));
  return ReadVariableByIndex(slot, size);
}

VARIABLE_RECORD* FindResetRequestVariable(UINT32* slot) {
  const UINT32 count = VariableCount();
  for (UINT32 i = 0; i < count; ++i) {
    VARIABLE_RECORD* variable = GetVariableRecord(i);
    if (variable == nullptr || variable->VarStoreId != kResetRequestVarStoreId) continue;
    if (slot != nullptr) *slot = i;
    return variable;
  }
  return nullptr;
}

EFI_STATUS ResizeValueCaches(UINT32 newCount) {
  RETURN_IF_ERROR(ResizeCache(&gCurrentValues, newCount));
  RETURN_IF_ERROR(ResizeCache(&gManufacturingDefaults, newCount));
  return ResizeCache(&gStandardDefaults, newCount);
}
