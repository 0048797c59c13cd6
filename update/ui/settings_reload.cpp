#include "update/ui/settings_reload.h"

#include <string.h>

#include "engine/core/util/memory.h"
#include "engine/core/values/value_cache.h"
#include "engine/forms/tables/tables.h"
#include "frontend/model/form_pages.h"

namespace {

bool SameBytes(const VALUE_CACHE_ENTRY& entry, const void* bytes, UINTN size) {
  if (entry.Size != size) return false;
  return size == 0 || (entry.Buffer != nullptr && bytes != nullptr && memcmp(entry.Buffer, bytes, size) == 0);
}

}  // namespace

CSettingsSnapshot::CSettingsSnapshot() {
  const UINT32 count = gCurrentValues.Count;
  copies_ = PoolAllocZeroArray<Copy>(count == 0 ? 1 : count);
  if (copies_ == nullptr) return;
  count_ = count;
  for (UINT32 slot = 0; slot < count_; ++slot) {
    const VALUE_CACHE_ENTRY& entry = gCurrentValues.Entries[slot];
    if (entry.Buffer == nullptr || entry.Size == 0) continue;
    copies_[slot].bytes = PoolAlloc(entry.Size);
    if (copies_[slot].bytes == nullptr) continue;
    memcpy(copies_[slot].bytes, entry.Buffer, entry.Size);
    copies_[slot].size = entry.Size;
  }
}

CSettingsSnapshot::~CSettingsSnapshot() {
  for (UINT32 slot = 0; copies_ != nullptr && slot < count_; ++slot)
    IgnoreStatus(FreePoolAndClear(&copies_[slot].bytes));
  IgnoreStatus(FreePoolAndClear(&copies_));
}

UINT32 CSettingsSnapshot::ReloadUnchanged() {
  UINT32 reloaded = 0;
  // A cache that grew or shrank meanwhile was rebuilt from the stores already.
  if (copies_ == nullptr || gCurrentValues.Count != count_) return reloaded;
  for (UINT32 slot = 0; slot < count_; ++slot) {
    const VALUE_CACHE_ENTRY& entry = gCurrentValues.Entries[slot];
    // A copy that could not be made leaves the entry as the serializer left it.
    if (entry.Size != 0 && copies_[slot].bytes == nullptr) continue;
    if (!SameBytes(entry, copies_[slot].bytes, copies_[slot].size)) continue;
    ReloadVariable(slot);
    ++reloaded;
  }
  gFormPages.refreshAll = true;
  return reloaded;
}
