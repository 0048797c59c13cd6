#include "engine/core/boot/boot_menu.h"

#include <string.h>

#include "engine/core/boot/launch.h"
#include "engine/core/hii/hii_strings.h"
#include "engine/core/hooks/hooks.h"
#include "engine/core/legacy/legacy_device.h"
#include "engine/core/legacy/legacy_groups.h"
#include "engine/core/legacy/legacy_order.h"
#include "engine/core/post/post_calls.h"
#include "engine/core/post/post_flow.h"
#include "engine/core/post/post_variables.h"
#include "engine/core/post/screen_buffer.h"
#include "engine/core/text/popup_menu.h"
#include "engine/core/util/memory.h"
#include "engine/core/values/value_cache.h"
#include "engine/forms/textui/text_block.h"
#include "platform/base/owners.h"
#include "platform/protocols/post_services.h"
#include "platform/runtime/debug.h"
#include "platform/runtime/services.h"
#include "string_ids.h"

BOOT_NOW_ENTRY* gBootNowList = nullptr;
UINTN gBootNowCount = 0;
UINT16 gBootMenuChoice = 0;

namespace {

// The option that entry n falls on and n's place among the option's entries.
const BOOT_OPTION_RECORD* OptionOfEntry(UINTN n, UINTN* deviceIndex) {
  UINTN first = 0;
  for (UINTN i = 0; i < gBootOptionCount; ++i) {
    const BOOT_OPTION_RECORD& record = gBootOptions[i];
    const UINTN entries = IsLegacyOption(record) ? record.LegacyDeviceCount : 1;
    if (n < first + entries) {
      *deviceIndex = n - first;
      return &record;
    }
    first += entries;
  }
  return nullptr;
}

bool CachedOrderHolds(UINT16 number) {
  UINTN size = 0;
  PoolPtr<UINT16> order(static_cast<UINT16*>(ReadVariableCachedFirst(slot::kBootOrder, &size)));
  if (order.Get() == nullptr) return false;
  const UINTN count = size / sizeof(UINT16) < gBootOptionCount ? size / sizeof(UINT16) : gBootOptionCount;
  for (UINTN i = 0; i < count; ++i) {
    if (order.Get()[i] == number) return true;
  }
  return false;
}

EFI_STATUS WriteBootNowCount(UINT16 count) {
  return gRT->SetVariable(u"BootNowCount", &kBootNowCountGuid, kBootServiceAccess, sizeof(count), &count);
}

}  // namespace

void FreeBootNowList() {
  IgnoreStatus(FreePoolAndClear(&gBootNowList));
  gBootNowCount = 0;
}

EFI_STATUS PrepareBootNowList() {
  IgnoreStatus(PrepareSetupScreen());
  IgnoreStatus(WriteBootNowCount(CountBootMenuEntries()));
  RETURN_IF_ERROR(BuildVariableCache(&gStandardDefaults));
  gTextColumns = kMaxTextColumns;
  gTextRows = kMaxTextRows;
  // The count as stored; when it cannot be read back, the one just counted.
  UINT16 count = CountBootMenuEntries();
  UINTN size = sizeof(count);
  UINT16 stored = 0;
  if (!EFI_ERROR(gRT->GetVariable(u"BootNowCount", &kBootNowCountGuid, nullptr, &size, &stored)) &&
      size == sizeof(stored) && stored <= count) {
    count = stored;
  }
  FreeBootNowList();
  if (count == 0) return EFI_SUCCESS;
  gBootNowList = PoolAllocZeroArray<BOOT_NOW_ENTRY>(count);
  if (gBootNowList == nullptr) return EFI_OUT_OF_RESOURCES;
  for (UINT16 i = 0; i < count; ++i) gBootNowList[i] = {GetBootMenuEntryName(i), i};
  gBootNowCount = count;
  return EFI_SUCCESS;
}

const CHAR16* GetBootMenuEntryName(UINTN n) {
  UINTN device = 0;
  const BOOT_OPTION_RECORD* record = OptionOfEntry(n, &device);
  if (record == nullptr || record->IsHidden()) return nullptr;
  if (!IsLegacyOption(*record)) return record->Description;
  return record->LegacyDevices != nullptr && device < record->LegacyDeviceCount ? record->LegacyDevices[device].Name
                                                                                : nullptr;
}

BOOLEAN IsBootMenuEntryDisabled(UINTN n, OrderCheck check) {
  UINTN device = 0;
  const BOOT_OPTION_RECORD* record = OptionOfEntry(n, &device);
  if (record == nullptr) return FALSE;
  return IsLegacyOption(*record) ? IsLegacyDeviceDisabled(*record, device, check) : IsOptionDisabled(*record, check);
}

BOOLEAN IsOptionDisabled(const BOOT_OPTION_RECORD& record, OrderCheck check) {
  if (check == OrderCheck::Attributes) return record.IsActive() ? FALSE : TRUE;
  return CachedOrderHolds(record.Number) ? FALSE : TRUE;
}

BOOLEAN IsLegacyDeviceDisabled(const BOOT_OPTION_RECORD& record, UINTN deviceIndex, OrderCheck check) {
  if (IsOptionDisabled(record, check)) return TRUE;
  UINTN size = 0;
  PoolPtr<UINT8> order(static_cast<UINT8*>(ReadVariableCachedFirst(slot::kLegacyDevOrder, &size)));
  if (order.Get() == nullptr) return TRUE;
  const std::span<const UINT8> image(order.Get(), size);
  const auto group = LegacyGroupAt(image, static_cast<UINTN>(record.LegacyGroupOffset));
  if (!group) return TRUE;
  if (check == OrderCheck::Attributes) {
    return deviceIndex >= group->entryCount || LegacyEntryAt(image, *group, deviceIndex) == gFreeBootOptionNumber;
  }
  if (record.LegacyDevices == nullptr || deviceIndex >= record.LegacyDeviceCount) return TRUE;
  const UINT16 bbsIndex = record.LegacyDevices[deviceIndex].BbsIndex;
  const UINTN entries = record.LegacyDeviceCount < group->entryCount ? record.LegacyDeviceCount : group->entryCount;
  for (UINTN i = 0; i < entries; ++i) {
    if (LegacyEntryAt(image, *group, i) == bbsIndex) return FALSE;
  }
  return TRUE;
}

EFI_STATUS BootMenuEntryByIndex(UINTN n) {
  BootOverrideHook();
  if (gBootOptionCount == 0) return EFI_NOT_FOUND;
  UINTN device = 0;
  const BOOT_OPTION_RECORD* record = OptionOfEntry(n, &device);
  if (record == nullptr) return EFI_OUT_OF_RESOURCES;
  if (IsLegacyOption(*record) && EFI_ERROR(PrioritizeSingleBbsDevice(*record, device))) return EFI_UNSUPPORTED;
  const UINT16 number = record->Number;
  DebugPrint("boot: Boot%04X, entry %u of the boot menu\n", static_cast<UINT32>(number), static_cast<UINT32>(n));
  IgnoreStatus(gRT->SetVariable(u"BootCurrent", &EFI_GLOBAL_VARIABLE, kBsRt, sizeof(number), &number));
  EFI_HANDLE marker = nullptr;
  const bool marked =
      !EFI_ERROR(gBS->InstallProtocolInterface(&marker, &kBootMenuLaunchMarkerGuid, EFI_NATIVE_INTERFACE, nullptr));
  const EFI_STATUS status = LaunchBootOption(record->DevicePath, record->OptionalData,
                                             static_cast<UINT32>(record->OptionalDataSize), LaunchReport::Errors);
  if (marked) IgnoreStatus(gBS->UninstallProtocolInterface(marker, &kBootMenuLaunchMarkerGuid, nullptr));
  IgnoreStatus(gRT->SetVariable(u"BootCurrent", &EFI_GLOBAL_VARIABLE, kBsRt, 0, nullptr));
  return status;
}

void BootSelectedMenuEntry() {
  if (gEnterSetup == 1) return;
  IgnoreStatus(BootMenuEntryByIndex(gBootMenuChoice));
  // The list may change while an entry runs; its count is read afresh each time.
  for (UINTN i = 0; i < gBootNowCount; ++i) {
    if (i == gBootMenuChoice || IsBootMenuEntryDisabled(i, OrderCheck::Attributes)) continue;
    IgnoreStatus(BootMenuEntryByIndex(i));
  }
}

EFI_STATUS ShowBootPopupMenu() {
  // Through the POST services' slot, which interactive setup replaces by its own list.
  POST_SERVICES_PROTOCOL* services = nullptr;
  RETURN_IF_ERROR(gBS->LocateProtocol(&POST_SERVICES_PROTOCOL::kGuid, nullptr, reinterpret_cast<void**>(&services)));
  if (services == nullptr || services->ShowPopupMenu == nullptr) return EFI_NOT_FOUND;
  ClearTextScreen();
  IgnoreStatus(InitTextBrowserLayout());
  PoolPtr<POPUP_MENU_ITEM> items(PoolAllocZeroArray<POPUP_MENU_ITEM>(gBootNowCount + 1));
  if (items.Get() == nullptr) return EFI_OUT_OF_RESOURCES;
  // Disabled and nameless entries keep their places, listed after the others and not chosen.
  constexpr EFI_STRING_ID kNotSelectable = 1;
  for (UINTN i = 0; i < gBootNowCount; ++i) {
    const CHAR16* name = gBootNowList[i].Name;
    items.Get()[i].StringId = IsBootMenuEntryDisabled(i, OrderCheck::Attributes) || name == nullptr
                                  ? kNotSelectable
                                  : AddStringToAllLanguages(EngineStringsHandle(), name);
  }
  items.Get()[gBootNowCount].StringId = Str::EnterSetup;
  gBootMenuChoice = 0;
  UINT16 selection = 0;
  const EFI_STATUS status = services->ShowPopupMenu(EngineStringsHandle(), Str::SelectBootDevice, Str::BootMenuHelp,
                                                    items.Get(), gBootNowCount + 1, &selection);
  if (status == EFI_ABORTED) {
    BeforeBootHook();
  } else if (!EFI_ERROR(status)) {
    if (selection == gBootNowCount) {
      gEnterSetup = 1;
    } else {
      gBootMenuChoice = selection;
    }
  }
  gBootFlow = boot_flow::kNone;
  return gRT->SetVariable(kBootFlowName, &kBootFlowGuid, kBootServiceAccess, sizeof(gBootFlow), &gBootFlow);
}

void ShowBootPopupMenuHook() { IgnoreStatus(ShowBootPopupMenu()); }
