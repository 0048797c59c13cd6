#include "engine/core/boot/order_edit.h"

#include <string.h>

#include "engine/core/boot/boot_options.h"
#include "engine/core/post/post_variables.h"
#include "engine/core/util/events.h"
#include "engine/core/util/format.h"
#include "engine/core/util/memory.h"
#include "engine/core/util/variables.h"
#include "engine/core/values/save.h"
#include "engine/core/values/value_cache.h"
#include "platform/base/owners.h"
#include "platform/runtime/services.h"

namespace {

// One of the two option lists with everything that differs between them.
struct OrderKind {
  UINT32 slot;
  BOOT_OPTION_RECORD* records;
  UINTN count;
  UINT16 freeNumber;
  const CHAR16* orderName;
  const CHAR16* optionFormat;
  bool signalChange;
};

OrderKind BootKind() {
  return {slot::kBootOrder, gBootOptions, gBootOptionCount, gFreeBootOptionNumber, kBootOrderName, u"Boot%04X", true};
}
OrderKind DriverKind() {
  return {slot::kDriverOrder, gDriverOptions, gDriverOptionCount, gFreeDriverOptionNumber, u"DriverOrder",
          u"Driver%04X",      false};
}

const BOOT_OPTION_RECORD* Find(const OrderKind& kind, UINT16 number) {
  for (UINTN i = 0; i < kind.count; ++i) {
    if (kind.records[i].Number == number) return &kind.records[i];
  }
  return nullptr;
}

bool IsHidden(const OrderKind& kind, UINT16 number) {
  const BOOT_OPTION_RECORD* record = Find(kind, number);
  return record != nullptr && record->IsHidden();
}

// Position of the first entry equal to number at or after `from`; count when none.
UINTN IndexOf(const UINT16* order, UINTN count, UINT16 number, UINTN from) {
  for (UINTN i = from; i < count; ++i) {
    if (order[i] == number) return i;
  }
  return count;
}

void EditOrder(const OrderKind& kind, UINT16* order, UINTN count, UINTN position, UINT16 wanted) {
  const UINT16 old = order[position];
  const UINT16 free = kind.freeNumber;
  if (wanted == old) return;
  if (wanted == free) {
    // Hidden options keep their places at the end; the disabled place goes just before them.
    UINTN end = count;
    while (end > position + 1 && IsHidden(kind, order[end - 1])) --end;
    for (UINTN i = position; i + 1 < end; ++i) order[i] = order[i + 1];
    order[end - 1] = free;
    return;
  }
  if (old == free) {
    const UINTN at = IndexOf(order, count, wanted, 0);
    if (at == count) {
      const UINTN firstFree = IndexOf(order, count, free, 0);
      if (firstFree < count) order[firstFree] = wanted;
      return;
    }
    // The option moves behind the enabled entries.
    const UINTN firstFree = IndexOf(order, count, free, at + 1);
    for (UINTN i = at; i + 1 < firstFree; ++i) order[i] = order[i + 1];
    order[firstFree - 1] = wanted;
    return;
  }
  const UINTN other = IndexOf(order, count, wanted, 0);
  order[position] = wanted;
  if (other < count && other != position) order[other] = old;
}

EFI_STATUS ApplyEdit(const OrderKind& kind, const void* value, UINTN* offset, UINTN* size, void** out) {
  UINTN cachedSize = 0;
  PoolPtr<UINT16> order(static_cast<UINT16*>(GetCachedVariableCopy(kind.slot, &cachedSize)));
  if (order.Get() == nullptr) return EFI_NOT_FOUND;
  const UINTN count = cachedSize / sizeof(UINT16);
  // A write of the whole order (a reordered list) is the new order as it stands; only a write
  // of one position is an edit of that place.
  if (*offset == 0 && *size == cachedSize && count > 1) {
    memcpy(order.Get(), value, cachedSize);
    *out = order.Release();
    return EFI_SUCCESS;
  }
  UINT16 wanted = 0;
  memcpy(&wanted, value, *size < sizeof(wanted) ? *size : sizeof(wanted));
  const UINTN position = *offset / sizeof(UINT16);
  if (position < count) EditOrder(kind, order.Get(), count, position, wanted);
  *offset = 0;
  *size = cachedSize;
  *out = order.Release();
  return EFI_SUCCESS;
}

bool Contains(const UINT16* order, UINTN count, UINT16 number) { return IndexOf(order, count, number, 0) < count; }

// The active bits follow the order; each option's variable is written back with them.
EFI_STATUS WriteActiveBits(const OrderKind& kind, const UINT16* order, UINTN count) {
  EFI_STATUS result = EFI_SUCCESS;
  for (UINTN i = 0; i < kind.count; ++i) {
    BOOT_OPTION_RECORD& record = kind.records[i];
    if (record.IsHidden()) continue;
    record.Attributes &= ~kLoadOptionActive;
    if (Contains(order, count, record.Number)) record.Attributes |= kLoadOptionActive;
  }
  for (UINTN i = 0; i < kind.count; ++i) {
    const BOOT_OPTION_RECORD& record = kind.records[i];
    CHAR16 name[16];
    FormatStringN(name, 16, kind.optionFormat, static_cast<UINT64>(record.Number));
    UINTN size = 0;
    PoolPtr<UINT8> bytes(static_cast<UINT8*>(ReadVariableToBuffer(name, &EFI_GLOBAL_VARIABLE, nullptr, &size)));
    if (bytes.Get() == nullptr) {
      // A size without bytes: the option is there, but the pool could not hold it.
      if (size != 0 && !EFI_ERROR(result)) result = EFI_OUT_OF_RESOURCES;
      continue;
    }
    if (size < sizeof(UINT32)) continue;
    memcpy(bytes.Get(), &record.Attributes, sizeof(UINT32));
    const EFI_STATUS status = gRT->SetVariable(name, &EFI_GLOBAL_VARIABLE, kNvBsRt, size, bytes.Get());
    if (EFI_ERROR(status) && !EFI_ERROR(result)) result = status;
  }
  return result;
}

// Disabled places take the options that are neither active nor hidden, in list order.
void FillDisabledPlaces(const OrderKind& kind, UINT16* order, UINTN count) {
  UINTN next = 0;
  for (UINTN i = 0; i < count; ++i) {
    if (order[i] != kind.freeNumber) continue;
    while (next < kind.count && (kind.records[next].IsActive() || kind.records[next].IsHidden())) ++next;
    if (next == kind.count) return;
    order[i] = kind.records[next++].Number;
  }
}

void MarkDisabledPlaces(const OrderKind& kind, UINT16* order, UINTN count) {
  if (kind.records == nullptr || order == nullptr) return;
  for (UINTN i = 0; i < count; ++i) {
    const BOOT_OPTION_RECORD* record = Find(kind, order[i]);
    if (record != nullptr && !record->IsActive() && !record->IsHidden()) order[i] = kind.freeNumber;
  }
}

EFI_STATUS SaveOrder(const OrderKind& kind) {
  UINTN cachedSize = 0;
  PoolPtr<UINT16> order(static_cast<UINT16*>(GetCachedVariableCopy(kind.slot, &cachedSize)));
  // No cached order is nothing to save; a cached one that could not be copied is a failed save.
  if (order.Get() == nullptr) return cachedSize != 0 ? EFI_OUT_OF_RESOURCES : EFI_SUCCESS;
  // The cached order decides the length: it may hold fewer entries than there are options.
  const UINTN count = cachedSize / sizeof(UINT16);
  EFI_STATUS result = WriteActiveBits(kind, order.Get(), count);
  FillDisabledPlaces(kind, order.Get(), count);
  if (kind.signalChange) {
    UINTN storedSize = 0;
    PoolPtr<void> stored(ReadVariableToBuffer(kind.orderName, &EFI_GLOBAL_VARIABLE, nullptr, &storedSize));
    if (storedSize != count * sizeof(UINT16) || stored.Get() == nullptr ||
        memcmp(stored.Get(), order.Get(), storedSize) != 0) {
      IgnoreStatus(SignalProtocolEvent(&BOOT_ORDER_CHANGED_SIGNAL_GUID));
    }
  }
  const EFI_STATUS status =
      gRT->SetVariable(kind.orderName, &EFI_GLOBAL_VARIABLE, kNvBsRt, count * sizeof(UINT16), order.Get());
  if (EFI_ERROR(status) && !EFI_ERROR(result)) result = status;
  return result;
}

}  // namespace

EFI_STATUS ApplyBootOrderEdit(const void* value, UINTN* offset, UINTN* size, void** out) {
  return ApplyEdit(BootKind(), value, offset, size, out);
}

EFI_STATUS ApplyDriverOrderEdit(const void* value, UINTN* offset, UINTN* size, void** out) {
  return ApplyEdit(DriverKind(), value, offset, size, out);
}

void MarkDisabledBootPlaces(UINT16* order, UINTN count) { MarkDisabledPlaces(BootKind(), order, count); }
void MarkDisabledDriverPlaces(UINT16* order, UINTN count) { MarkDisabledPlaces(DriverKind(), order, count); }
void FillDisabledBootPlaces(UINT16* order, UINTN count) {
  if (order != nullptr) FillDisabledPlaces(BootKind(), order, count);
}

EFI_STATUS SaveBootOrder() { return SaveOrder(BootKind()); }
EFI_STATUS SaveDriverOrder() { return SaveOrder(DriverKind()); }
