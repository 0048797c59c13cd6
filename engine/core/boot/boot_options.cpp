#include "engine/core/boot/boot_options.h"

#include <string.h>

#include "engine/core/boot/hot_keys.h"
#include "engine/core/hii/hii_strings.h"
#include "engine/core/post/post_calls.h"
#include "engine/core/post/post_flow.h"
#include "engine/core/post/post_variables.h"
#include "engine/core/util/device_path.h"
#include "engine/core/util/format.h"
#include "engine/core/util/hex.h"
#include "engine/core/util/memory.h"
#include "engine/core/util/strings.h"
#include "engine/core/util/variables.h"
#include "engine/core/values/value_cache.h"
#include "engine/forms/tables/tables.h"
#include "platform/base/owners.h"
#include "platform/base/variable_name_walk.h"
#include "platform/protocols/post_services.h"
#include "platform/runtime/services.h"
#include "platform/uefi/block_io.h"

BOOT_OPTION_RECORD* gBootOptions = nullptr;
UINTN gBootOptionCount = 0;
BOOT_OPTION_RECORD* gDriverOptions = nullptr;
UINTN gDriverOptionCount = 0;
UINT16 gFreeDriverOptionNumber = 0xFFFF;

namespace {

constexpr UINT32 kOrderAttributes = kNvBsRt;
constexpr UINTN kListGrowth = 10;
constexpr const CHAR16* kDriverOrderName = u"DriverOrder";
constexpr UINT32 kDriverOrderSlot = slot::kDriverOrder;

// One of the two lists with its capacity while it is read.
struct OptionList {
  BOOT_OPTION_RECORD** records;
  UINTN* count;
  UINTN capacity;
};

void FreeRecord(BOOT_OPTION_RECORD* record) {
  IgnoreStatus(FreePoolAndClear(&record->Description));
  IgnoreStatus(FreePoolAndClear(&record->DevicePath));
  IgnoreStatus(FreePoolAndClear(&record->OptionalData));
  IgnoreStatus(FreePoolAndClear(&record->LegacyDevices));
}

void FreeList(BOOT_OPTION_RECORD** records, UINTN* count) {
  for (UINTN i = 0; *records != nullptr && i < *count; ++i) FreeRecord(&(*records)[i]);
  IgnoreStatus(FreePoolAndClear(records));
  *count = 0;
}

bool Grow(OptionList& list) {
  if (*list.count < list.capacity) return true;
  const UINTN newCapacity = list.capacity + kListGrowth;
  void* grown = ResizePoolBuffer(*list.records, list.capacity * sizeof(BOOT_OPTION_RECORD),
                                 newCapacity * sizeof(BOOT_OPTION_RECORD));
  if (grown == nullptr) return false;
  *list.records = static_cast<BOOT_OPTION_RECORD*>(grown);
  list.capacity = newCapacity;
  return true;
}

void Shrink(BOOT_OPTION_RECORD** records, UINTN count, UINTN capacity) {
  if (*records == nullptr || count == capacity) return;
  if (count == 0) {
    IgnoreStatus(FreePoolAndClear(records));
    return;
  }
  void* shrunk = ResizePoolBuffer(*records, capacity * sizeof(BOOT_OPTION_RECORD), count * sizeof(BOOT_OPTION_RECORD));
  if (shrunk != nullptr) *records = static_cast<BOOT_OPTION_RECORD*>(shrunk);
}

void* Copy(const void* bytes, UINTN size) {
  void* copy = PoolAlloc(size);
  if (copy != nullptr) memcpy(copy, bytes, size);
  return copy;
}

// Four hex digits behind the prefix, either case.
bool ParseOptionNumber(const CHAR16* digits, UINT16* number) {
  CHAR16 value = 0;
  if (!DecodeHexCharacter(digits, &value) || digits[4] != 0) return false;
  *number = value;
  return true;
}

// The description with its trailing blanks removed and the suffix behind it.
CHAR16* DescriptionWithSuffix(const CHAR16* description, UINTN descriptionSize, const CHAR16* suffix) {
  UINTN length = descriptionSize / sizeof(CHAR16) - 1;
  while (length > 0 && description[length - 1] == u' ') --length;
  const UINTN suffixLength = StringLength(suffix);
  auto* text = static_cast<CHAR16*>(PoolAllocZero((length + suffixLength + 1) * sizeof(CHAR16)));
  if (text == nullptr) return nullptr;
  memcpy(text, description, length * sizeof(CHAR16));
  memcpy(text + length, suffix, suffixLength * sizeof(CHAR16));
  return text;
}

// A new record from the variable's bytes; false when the bytes are no load option, or a copy
// could not be made (the record then holds nothing).
bool FillRecord(BOOT_OPTION_RECORD* record, UINT16 number, const void* bytes, UINTN size, bool isBoot) {
  LoadOptionView view;
  *record = {};
  if (!ReadLoadOption(bytes, size, &view)) return false;
  record->Number = number;
  record->Attributes = view.Attributes;
  record->DevicePathSize = view.FilePathListLength;
  record->DevicePath = static_cast<EFI_DEVICE_PATH_PROTOCOL*>(Copy(view.FilePathList, view.FilePathListLength));
  CHAR16* suffix = isBoot ? GetDeviceSizeSuffix(view.FilePathList, view.FilePathListLength) : nullptr;
  record->Description = suffix != nullptr ? DescriptionWithSuffix(view.Description, view.DescriptionSize, suffix)
                                          : static_cast<CHAR16*>(Copy(view.Description, view.DescriptionSize));
  IgnoreStatus(FreePoolAndClear(&suffix));
  if (view.OptionalDataSize != 0) {
    record->OptionalData = static_cast<UINT8*>(Copy(view.OptionalData, view.OptionalDataSize));
    record->OptionalDataSize = view.OptionalDataSize;
  }
  const bool whole = record->DevicePath != nullptr && record->Description != nullptr &&
                     (view.OptionalDataSize == 0 || record->OptionalData != nullptr);
  if (!whole) FreeRecord(record);
  return whole;
}

// Reads Boot#### or Driver#### under the global variable GUID into the list. A variable that
// is absent or malformed is passed over and kept as it is.
EFI_STATUS AddOption(OptionList& list, const CHAR16* name, UINT16 number, bool isBoot) {
  UINTN size = 0;
  PoolPtr<void> bytes(ReadVariableToBuffer(name, &EFI_GLOBAL_VARIABLE, nullptr, &size));
  if (bytes.Get() == nullptr) return EFI_SUCCESS;
  if (!Grow(list)) return EFI_UNSUPPORTED;
  BOOT_OPTION_RECORD* record = &(*list.records)[*list.count];
  if (FillRecord(record, number, bytes.Get(), size, isBoot)) ++*list.count;
  return EFI_SUCCESS;
}

bool NumberInUse(const BOOT_OPTION_RECORD* records, UINTN count, UINT16 number) {
  for (UINTN i = 0; i < count; ++i) {
    if (records[i].Number == number) return true;
  }
  return false;
}

// The highest number, down from 0xFFFF, that no option of the list uses.
UINT16 FindFreeNumber(const BOOT_OPTION_RECORD* records, UINTN count) {
  UINT16 candidate = 0xFFFF;
  while (candidate > 0 && NumberInUse(records, count, candidate)) --candidate;
  return candidate;
}

// The walk over every variable name. Only the global variable GUID's names are options: the
// same name under another vendor is a different variable and must not load a second time.
EFI_STATUS WalkOptionNames(EFI_UNICODE_COLLATION_PROTOCOL* collation, OptionList& boot, OptionList& driver) {
  for (VariableNameWalk walk; walk.Next();) {
    if (!(walk.Vendor() == EFI_GLOBAL_VARIABLE)) continue;
    const CHAR16* name = walk.Name();
    const UINTN nameSize = StringSize(name);
    UINT16 number = 0;
    if (nameSize == 18 || nameSize == 22) {
      if (collation->MetaiMatch(collation, name, u"boot[0-9a-f][0-9a-f][0-9a-f][0-9a-f]") &&
          ParseOptionNumber(name + 4, &number)) {
        RETURN_IF_ERROR(AddOption(boot, name, number, true));
      } else if (collation->MetaiMatch(collation, name, u"Driver[0-9a-f][0-9a-f][0-9a-f][0-9a-f]") &&
                 ParseOptionNumber(name + 6, &number)) {
        RETURN_IF_ERROR(AddOption(driver, name, number, false));
      }
    } else if (nameSize == 16 && collation->MetaiMatch(collation, name, u"Key[0-9a-f][0-9a-f][0-9a-f][0-9a-f]")) {
      AddBootOptionHotKey(name);
    }
  }
  return EFI_SUCCESS;
}

// The single-boot flow loads only the first option of the cached boot order.
EFI_STATUS LoadFirstOrderedOption(OptionList& boot) {
  UINTN size = 0;
  PoolPtr<UINT16> order(static_cast<UINT16*>(ReadVariableCachedFirst(slot::kBootOrder, &size)));
  if (order.Get() == nullptr || size < sizeof(UINT16)) return EFI_SUCCESS;
  CHAR16 name[16];
  FormatStringN(name, 16, u"Boot%04X", static_cast<UINT64>(order.Get()[0]));
  return AddOption(boot, name, order.Get()[0], true);
}

bool IsHiddenNumber(bool isDriverList, UINT16 number) {
  const BOOT_OPTION_RECORD* record = isDriverList ? FindDriverOption(number) : FindBootOption(number);
  return record != nullptr && record->IsHidden();
}

bool Contains(const UINT16* list, UINTN count, UINT16 number) {
  for (UINTN i = 0; i < count; ++i) {
    if (list[i] == number) return true;
  }
  return false;
}

// The new order: the stored entries that name active options (each once), then the other
// active options, then the inactive ones, in list order.
UINTN BuildOrder(const BOOT_OPTION_RECORD* records, UINTN count, const UINT16* stored, UINTN storedCount, UINT16* out) {
  UINTN n = 0;
  for (UINTN i = 0; i < storedCount; ++i) {
    if (Contains(out, n, stored[i])) continue;
    for (UINTN j = 0; j < count; ++j) {
      if (records[j].Number == stored[i] && records[j].IsActive()) {
        out[n++] = stored[i];
        break;
      }
    }
  }
  for (UINTN j = 0; j < count; ++j) {
    if (records[j].IsActive() && !Contains(out, n, records[j].Number)) out[n++] = records[j].Number;
  }
  for (UINTN j = 0; j < count; ++j) {
    if (!records[j].IsActive() && !Contains(out, n, records[j].Number)) out[n++] = records[j].Number;
  }
  return n;
}

EFI_STATUS WriteCount(const CHAR16* name, const EFI_GUID& guid, UINT16 value) {
  return gRT->SetVariable(name, &guid, kBootServiceAccess, sizeof(value), &value);
}

// Removes the option with that number from a list and its cached order; false when nothing
// changed.
bool RemoveFromList(BOOT_OPTION_RECORD** records, UINTN* count, UINT16 number, UINT32 orderSlot, bool isDriverList) {
  UINTN index = 0;
  while (index < *count && (*records)[index].Number != number) ++index;
  if (index == *count) return false;
  UINTN cachedSize = 0;
  PoolPtr<UINT16> cached(static_cast<UINT16*>(GetCachedVariableCopy(orderSlot, &cachedSize)));
  if (cached.Get() == nullptr) return false;
  const UINTN newCount = *count - 1;
  PoolPtr<UINT16> order(PoolAllocZeroArray<UINT16>(newCount > 0 ? newCount : 1));
  auto* list =
      static_cast<BOOT_OPTION_RECORD*>(PoolAllocZero((newCount > 0 ? newCount : 1) * sizeof(BOOT_OPTION_RECORD)));
  if (order.Get() == nullptr || list == nullptr) {
    IgnoreStatus(FreePoolAndClear(&list));
    return false;
  }
  UINTN kept = 0;
  const UINTN cachedEntries = cachedSize / sizeof(UINT16);
  for (UINTN i = 0; i < *count && i < cachedEntries && kept < newCount; ++i) {
    if (cached.Get()[i] != number) order.Get()[kept++] = cached.Get()[i];
  }
  FreeRecord(&(*records)[index]);
  for (UINTN i = 0, j = 0; i < *count; ++i) {
    if (i != index) list[j++] = (*records)[i];
  }
  IgnoreStatus(FreePoolAndClear(records));
  *records = list;
  *count = newCount;
  MoveHiddenOptionsLast(isDriverList, order.Get(), newCount);
  VALUE_CACHE_ENTRY* entry = gCurrentValues.Entry(orderSlot);
  if (entry != nullptr) {
    IgnoreStatus(FreePoolAndClear(&entry->Buffer));
    entry->Buffer = order.Release();
    entry->Size = newCount * sizeof(UINT16);
  }
  return true;
}

}  // namespace

bool IsLegacyDevicePath(const EFI_DEVICE_PATH_PROTOCOL* path) {
  constexpr UINT8 kBbsSubType = 1;
  return (path->Type & 0x7F) == device_path::kBiosBoot && path->SubType == kBbsSubType;
}

bool IsLegacyOption(const BOOT_OPTION_RECORD& record) {
  // The first node's header is read only when the bytes hold it.
  return record.DevicePath != nullptr && record.DevicePathSize >= sizeof(EFI_DEVICE_PATH_PROTOCOL) &&
         IsLegacyDevicePath(record.DevicePath);
}

void FreeBootAndDriverOptions() {
  FreeList(&gBootOptions, &gBootOptionCount);
  FreeList(&gDriverOptions, &gDriverOptionCount);
}

EFI_STATUS LoadBootAndDriverOptions() {
  FreeBootAndDriverOptions();
  gFreeBootOptionNumber = 0xFFFF;
  gFreeDriverOptionNumber = 0xFFFF;
  EFI_UNICODE_COLLATION_PROTOCOL* collation = nullptr;
  RETURN_IF_ERROR(LocateUnicodeCollation(&collation));
  ClearBootOptionHotKeys();
  OptionList boot = {&gBootOptions, &gBootOptionCount, 0};
  OptionList driver = {&gDriverOptions, &gDriverOptionCount, 0};
  UINT32 flow = 0;
  UINTN flowSize = sizeof(flow);
  const bool singleBoot = !EFI_ERROR(gRT->GetVariable(kBootFlowName, &kBootFlowGuid, nullptr, &flowSize, &flow)) &&
                          flowSize == sizeof(flow) && flow == boot_flow::kSpecialBoot;
  const EFI_STATUS status = singleBoot ? LoadFirstOrderedOption(boot) : WalkOptionNames(collation, boot, driver);
  if (status == EFI_UNSUPPORTED) return status;
  gFreeBootOptionNumber = FindFreeNumber(gBootOptions, gBootOptionCount);
  gFreeDriverOptionNumber = FindFreeNumber(gDriverOptions, gDriverOptionCount);
  Shrink(&gBootOptions, gBootOptionCount, boot.capacity);
  Shrink(&gDriverOptions, gDriverOptionCount, driver.capacity);
  ShrinkBootOptionHotKeys();
  if (singleBoot) return status;
  IgnoreStatus(RebuildBootOrder());
  RebuildDriverOrder();
  return status;
}

BOOT_OPTION_RECORD* FindBootOption(UINT16 number) {
  for (UINTN i = 0; i < gBootOptionCount; ++i) {
    if (gBootOptions[i].Number == number) return &gBootOptions[i];
  }
  return nullptr;
}

BOOT_OPTION_RECORD* FindDriverOption(UINT16 number) {
  for (UINTN i = 0; i < gDriverOptionCount; ++i) {
    if (gDriverOptions[i].Number == number) return &gDriverOptions[i];
  }
  return nullptr;
}

BOOLEAN IsBootOptionActive(UINT16 number) {
  const BOOT_OPTION_RECORD* record = FindBootOption(number);
  return record != nullptr && record->IsActive() ? TRUE : FALSE;
}

EFI_STATUS RebuildBootOrder() {
  PoolPtr<UINT16> order(PoolAllocZeroArray<UINT16>(gBootOptionCount > 0 ? gBootOptionCount : 1));
  if (order.Get() == nullptr) return EFI_OUT_OF_RESOURCES;
  UINTN storedSize = 0;
  PoolPtr<UINT16> stored(
      static_cast<UINT16*>(ReadVariableToBuffer(kBootOrderName, &EFI_GLOBAL_VARIABLE, nullptr, &storedSize)));
  const UINTN storedCount = stored.Get() != nullptr ? storedSize / sizeof(UINT16) : 0;
  const UINTN count = BuildOrder(gBootOptions, gBootOptionCount, stored.Get(), storedCount, order.Get());
  stored.Reset();
  if (count != 0) MoveHiddenOptionsLast(false, order.Get(), count);
  // The rebuild answers with its last write's status; the earlier ones are tried all the same.
  IgnoreStatus(
      gRT->SetVariable(kBootOrderName, &EFI_GLOBAL_VARIABLE, kOrderAttributes, count * sizeof(UINT16), order.Get()));
  BuildLegacyGroups();
  ReloadVariable(slot::kBootOrder);
  ReloadVariable(slot::kLegacyDevOrder);
  IgnoreStatus(WriteCount(u"BootManager", kBootManagerGuid, static_cast<UINT16>(gBootOptionCount)));
  return WriteCount(u"BootNowCount", kBootNowCountGuid, CountBootMenuEntries());
}

void RebuildDriverOrder() {
  PoolPtr<UINT16> order(PoolAllocZeroArray<UINT16>(gDriverOptionCount > 0 ? gDriverOptionCount : 1));
  if (order.Get() == nullptr) return;
  UINTN storedSize = 0;
  PoolPtr<UINT16> stored(
      static_cast<UINT16*>(ReadVariableToBuffer(kDriverOrderName, &EFI_GLOBAL_VARIABLE, nullptr, &storedSize)));
  const UINTN storedCount = stored.Get() != nullptr ? storedSize / sizeof(UINT16) : 0;
  const UINTN count = BuildOrder(gDriverOptions, gDriverOptionCount, stored.Get(), storedCount, order.Get());
  if (count != 0) MoveHiddenOptionsLast(true, order.Get(), count);
  IgnoreStatus(
      gRT->SetVariable(kDriverOrderName, &EFI_GLOBAL_VARIABLE, kOrderAttributes, count * sizeof(UINT16), order.Get()));
  IgnoreStatus(WriteCount(u"DriverManager", kDriverManagerGuid, static_cast<UINT16>(gDriverOptionCount)));
  ReloadVariable(kDriverOrderSlot);
}

void MoveHiddenOptionsLast(bool isDriverList, UINT16* list, UINTN count) {
  for (UINTN i = 0; i + 1 < count; ++i) {
    if (!IsHiddenNumber(isDriverList, list[i])) continue;
    for (UINTN j = i + 1; j < count; ++j) {
      if (IsHiddenNumber(isDriverList, list[j])) continue;
      const UINT16 swap = list[i];
      list[i] = list[j];
      list[j] = swap;
      break;
    }
  }
}

const CHAR16* GetBootOptionName(const BOOT_OPTION_RECORD& record) {
  return IsLegacyOption(record) ? GetLegacyDeviceOrderName(record) : record.Description;
}

UINT16 CountBootMenuEntries() {
  UINTN entries = 0;
  for (UINTN i = 0; i < gBootOptionCount; ++i) {
    entries += IsLegacyOption(gBootOptions[i]) ? gBootOptions[i].LegacyDeviceCount : 1;
  }
  return static_cast<UINT16>(entries);
}

CHAR16* FormatDiskSizeSuffix(const EFI_DEVICE_PATH_PROTOCOL* devicePath) {
  auto* remaining = const_cast<EFI_DEVICE_PATH_PROTOCOL*>(devicePath);
  EFI_HANDLE handle = nullptr;
  if (EFI_ERROR(gBS->LocateDevicePath(&EFI_BLOCK_IO_PROTOCOL::kGuid, &remaining, &handle))) return nullptr;
  auto* blockIo = HandleProtocol<EFI_BLOCK_IO_PROTOCOL>(GetDiskHandleOfPartition(handle));
  if (blockIo == nullptr || blockIo->Media == nullptr) return nullptr;
  const EFI_BLOCK_IO_MEDIA& media = *blockIo->Media;
  if (!media.MediaPresent || media.BlockSize == 0xFFFF) return nullptr;
  constexpr UINTN kSuffixChars = 40 / sizeof(CHAR16);
  auto* text = static_cast<CHAR16*>(PoolAllocZero(kSuffixChars * sizeof(CHAR16)));
  if (text == nullptr) return nullptr;
  const UINT64 mebibytes = (media.LastBlock + 1) * media.BlockSize >> 20;
  FormatStringN(text, kSuffixChars, u" (%dMB) ", mebibytes);
  return text;
}

CHAR16* GetDeviceSizeSuffix(const EFI_DEVICE_PATH_PROTOCOL* devicePath, UINTN pathSize) {
  constexpr UINT8 kAtapi = 1, kUsb = 5, kSata = 18, kNvme = 23, kPlatformBbs = 9;
  if (!IsWellFormedDevicePath(devicePath, pathSize)) return nullptr;
  for (const auto* node = devicePath; !IsEndNode(node); node = NextNode(node)) {
    const bool disk = (node->Type == device_path::kMessaging && (node->SubType == kAtapi || node->SubType == kUsb ||
                                                                 node->SubType == kSata || node->SubType == kNvme)) ||
                      (node->Type == device_path::kBiosBoot && node->SubType == kPlatformBbs);
    if (!disk) continue;
    if (CHAR16* suffix = FormatDiskSizeSuffix(devicePath)) return suffix;
  }
  return nullptr;
}

namespace {

// The note after a deletion is the POST services' to show: without them nothing is deleted.
EFI_STATUS LocatePostServices() {
  void* services = nullptr;
  return gBS->LocateProtocol(&POST_SERVICES_PROTOCOL::kGuid, nullptr, &services);
}

}  // namespace

EFI_STATUS DeleteBootOption(UINT16 number) {
  RETURN_IF_ERROR(LocatePostServices());
  const BOOT_OPTION_RECORD* record = FindBootOption(number);
  if (record == nullptr) return EFI_NOT_FOUND;
  if (IsLegacyOption(*record)) return EFI_ACCESS_DENIED;
  if (GetVariableRecord(slot::kBootOrder) == nullptr ||
      !RemoveFromList(&gBootOptions, &gBootOptionCount, number, slot::kBootOrder, false)) {
    return EFI_SUCCESS;
  }
  const UINT16 count = static_cast<UINT16>(gBootOptionCount);
  IgnoreStatus(WriteCachedValue(slot::kBootOptionCount, 0, sizeof(count), &count));
  const UINT16 entries = CountBootMenuEntries();
  RETURN_IF_ERROR(WriteCachedValue(slot::kBootMenuCount, 0, sizeof(entries), &entries));
  IgnoreStatus(ShowOneButtonMessage(u"SUCCESS", u"Boot Option Deleted Successfully"));
  return EFI_SUCCESS;
}

void DeleteDriverOption(UINT16 number) {
  if (EFI_ERROR(LocatePostServices()) || gDriverOptionCount == 0) return;
  if (GetVariableRecord(kDriverOrderSlot) == nullptr ||
      !RemoveFromList(&gDriverOptions, &gDriverOptionCount, number, kDriverOrderSlot, true)) {
    return;
  }
  const UINT16 count = static_cast<UINT16>(gDriverOptionCount);
  IgnoreStatus(WriteCachedValue(slot::kDriverOptionCount, 0, sizeof(count), &count));
  IgnoreStatus(ShowOneButtonMessage(u"SUCCESS", u"Driver Deleted Successfully"));
}
