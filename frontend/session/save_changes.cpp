#include "frontend/session/save_changes.h"

#include <string.h>

#include "engine/core/boot/boot_options.h"
#include "engine/core/hooks/hook_ids.h"
#include "engine/core/hooks/hooks.h"
#include "engine/core/legacy/legacy_groups.h"
#include "engine/core/util/events.h"
#include "engine/core/util/format.h"
#include "engine/core/util/memory.h"
#include "engine/core/util/trivial_handlers.h"
#include "engine/core/util/variables.h"
#include "engine/core/values/value_cache.h"
#include "engine/forms/tables/tables.h"
#include "engine/forms/values/question_values.h"
#include "platform/runtime/services.h"

namespace {

constexpr UINT32 kBootOrderSlot = 7;
constexpr UINT32 kLegacyOrderSlot = 8;
constexpr UINT32 kDriverOrderSlot = 23;
constexpr UINT32 kNvBsRt = 7;

constexpr EFI_GUID kBeforeSaveGuid = {0xF7AE935C, 0xE0CF, 0x42C6, {0xA6, 0x34, 0xE9, 0x2D, 0x73, 0xAE, 0xB1, 0x07}};
constexpr EFI_GUID kAfterSaveGuid = {0xD84BEFF0, 0x159A, 0x4B60, {0x9A, 0xB9, 0xAC, 0x5C, 0x47, 0x4B, 0xD3, 0xB1}};
constexpr EFI_GUID kBootOrderChangedGuid = {
    0x1B6BC809, 0xC986, 0x4937, {0x93, 0x4F, 0x1E, 0xA5, 0x86, 0x22, 0xFE, 0x50}};

struct OrderKind {
  const CHAR16* orderName;
  const CHAR16* optionFormat;
  BOOT_OPTION_RECORD* options;
  UINTN count;
  UINT16 disabledMarker;
  bool signalChange;
};

bool Names(const UINT16* order, UINTN entries, UINT16 number) {
  for (UINTN i = 0; i < entries; ++i) {
    if (order[i] == number) return true;
  }
  return false;
}

// The active bits follow the order, each option's load option gets them, and the disabled
// markers of the order are filled with the options that are now inactive.
EFI_STATUS SaveOrder(UINT32 slot, const OrderKind& kind) {
  UINTN size = 0;
  auto* order = static_cast<UINT16*>(GetCachedVariableCopy(slot, &size));
  if (order == nullptr) return EFI_SUCCESS;
  const UINTN entries = size / sizeof(UINT16);
  for (UINTN i = 0; i < kind.count; ++i) {
    BOOT_OPTION_RECORD& option = kind.options[i];
    if (option.IsHidden()) continue;
    option.Attributes &= ~kLoadOptionActive;
    if (Names(order, entries, option.Number)) option.Attributes |= kLoadOptionActive;
  }
  for (UINTN i = 0; i < kind.count; ++i) {
    const BOOT_OPTION_RECORD& option = kind.options[i];
    CHAR16 name[16];
    FormatStringN(name, 16, kind.optionFormat, static_cast<UINT32>(option.Number));
    UINTN optionSize = 0;
    auto* load = static_cast<UINT8*>(ReadVariableToBuffer(name, &EFI_GLOBAL_VARIABLE, nullptr, &optionSize));
    if (load == nullptr || optionSize < sizeof(UINT32)) {
      IgnoreStatus(FreePoolAndClear(&load));
      continue;
    }
    memcpy(load, &option.Attributes, sizeof(UINT32));
    IgnoreStatus(gRT->SetVariable(name, &EFI_GLOBAL_VARIABLE, kNvBsRt, optionSize, load));
    IgnoreStatus(FreePoolAndClear(&load));
  }
  // Each disabled marker takes the next option, in list order and each once, that is neither
  // active nor hidden: the order keeps every option.
  UINTN next = 0;
  for (UINTN i = 0; i < entries; ++i) {
    if (order[i] != kind.disabledMarker) continue;
    while (next < kind.count && (kind.options[next].IsActive() || kind.options[next].IsHidden())) ++next;
    if (next == kind.count) break;
    order[i] = kind.options[next++].Number;
  }
  if (kind.signalChange) {
    UINTN storedSize = 0;
    void* stored = ReadVariableToBuffer(kind.orderName, &EFI_GLOBAL_VARIABLE, nullptr, &storedSize);
    if (stored == nullptr || storedSize != size || memcmp(stored, order, size) != 0) {
      IgnoreStatus(SignalProtocolEvent(&kBootOrderChangedGuid));
    }
    IgnoreStatus(FreePoolAndClear(&stored));
  }
  const EFI_STATUS status = gRT->SetVariable(kind.orderName, &EFI_GLOBAL_VARIABLE, kNvBsRt, size, order);
  // The cache holds what was written, so a later save does not bring the old order back.
  if (!EFI_ERROR(status)) ReloadVariable(slot);
  IgnoreStatus(FreePoolAndClear(&order));
  return status;
}

}  // namespace

EFI_STATUS SaveSetupChanges() {
  if (ReportNoSubmitControl()) return EFI_ABORTED;
  IgnoreStatus(SignalProtocolEvent(&kBeforeSaveGuid));
  if (gResetRequired != 0) {
    UINT32 slot = 0;
    if (FindResetRequestVariable(&slot) != nullptr) {
      const UINT16 one = 1;
      IgnoreStatus(WriteCachedValue(slot, 0, sizeof(one), &one));
    }
  }
  EFI_STATUS result = EFI_SUCCESS;
  for (UINT32 slot = 0; slot < gCurrentValues.Count; ++slot) {
    EFI_STATUS status = EFI_SUCCESS;
    if (slot == kBootOrderSlot) {
      status =
          SaveOrder(slot, {u"BootOrder", u"Boot%04X", gBootOptions, gBootOptionCount, gFreeBootOptionNumber, true});
    } else if (slot == kDriverOrderSlot) {
      status = SaveOrder(
          slot, {u"DriverOrder", u"Driver%04X", gDriverOptions, gDriverOptionCount, gFreeDriverOptionNumber, false});
    } else if (slot == kLegacyOrderSlot) {
      SaveLegacyDevOrder(gCurrentValues.Entry(slot));
    } else {
      const VALUE_CACHE_ENTRY& entry = gCurrentValues.Entries[slot];
      if (entry.Buffer == nullptr) continue;
      status = WriteVariableByIndex(slot, entry.Buffer, entry.Size);
    }
    if (EFI_ERROR(status) && !EFI_ERROR(result)) result = status;
  }
  RunHook(HOOK_CHANGES_SAVED, DoNothing);
  IgnoreStatus(SignalProtocolEvent(&kAfterSaveGuid));
  return result;
}
