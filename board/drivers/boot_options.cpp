#include "board/drivers/boot_options.h"

#include <stdio.h>
#include <string.h>

#include "board/drivers/setup_services.h"
#include "platform/base/byte_reader.h"
#include "platform/base/hex_digit.h"
#include "platform/base/owners.h"
#include "platform/base/variable_name_walk.h"
#include "platform/runtime/debug.h"
#include "platform/runtime/services.h"
#include "platform/uefi/device_path.h"
#include "platform/uefi/file.h"

namespace {

constexpr UINT32 kBootAttributes = 7;
constexpr UINTN kMaxOptions = 128;
constexpr UINTN kMaxOptionSize = 1024;
constexpr CHAR16 kRemovableFile[] = u"\\EFI\\BOOT\\BOOTX64.EFI";
// Exactly four upper-case hex digits, as Boot#### and Key#### are named.
bool ReadOptionNumber(const CHAR16* digits, UINT32* number) {
  *number = 0;
  for (int i = 0; i < 4; ++i) {
    const int value = HexDigitValue(digits[i], HexCase::UpperOnly);
    if (value < 0) return false;
    *number = *number << 4 | static_cast<UINT32>(value);
  }
  return digits[4] == 0;
}

const CHAR16* OrderName(LoadOptionKind kind) { return kind == LoadOptionKind::Boot ? u"BootOrder" : u"DriverOrder"; }

// The order as it is stored, whatever its length, with room for `extra` more numbers. An
// absent order reads as empty; an order that cannot be read is an error, so that nobody
// rewrites it from nothing.
struct StoredOrder {
  PoolPtr<UINT16> numbers;
  UINTN count = 0;
};

EFI_STATUS ReadOrder(LoadOptionKind kind, UINTN extra, StoredOrder* order) {
  UINTN size = 0;
  EFI_STATUS status = gRT->GetVariable(OrderName(kind), &EFI_GLOBAL_VARIABLE, nullptr, &size, nullptr);
  if (status == EFI_NOT_FOUND || status == EFI_SUCCESS) {
    size = 0;
  } else if (status != EFI_BUFFER_TOO_SMALL) {
    return status;
  }
  void* buffer = nullptr;
  RETURN_IF_ERROR(gBS->AllocatePool(EfiBootServicesData, size + (extra + 1) * sizeof(UINT16), &buffer));
  order->numbers.Reset(static_cast<UINT16*>(buffer));
  order->count = 0;
  if (size == 0) return EFI_SUCCESS;
  RETURN_IF_ERROR(gRT->GetVariable(OrderName(kind), &EFI_GLOBAL_VARIABLE, nullptr, &size, buffer));
  order->count = size / sizeof(UINT16);
  return EFI_SUCCESS;
}

EFI_STATUS WriteOrder(LoadOptionKind kind, const UINT16* order, UINTN count) {
  return gRT->SetVariable(OrderName(kind), &EFI_GLOBAL_VARIABLE, kBootAttributes, count * sizeof(UINT16), order);
}

// A load option's device path, inside the bytes read, and its attributes.
bool OptionPath(const UINT8* option, UINTN size, const UINT8** path, UINTN* pathSize, UINT32* attributes) {
  LoadOptionView view;
  if (!ReadLoadOption(option, size, &view)) return false;
  *path = reinterpret_cast<const UINT8*>(view.FilePathList);
  *pathSize = view.FilePathListLength;
  *attributes = view.Attributes;
  return true;
}

// Boot#### read into the caller's buffer, and its device path and attributes in it.
struct BootOptionPath {
  const UINT8* path = nullptr;
  UINTN pathSize = 0;
  UINT32 attributes = 0;
};
bool ReadBootOptionPath(UINT16 number, UINT8 (&option)[kMaxOptionSize], BootOptionPath* read) {
  CHAR16 name[kOptionNameCapacity];
  OptionName(LoadOptionKind::Boot, number, name);
  UINTN size = sizeof(option);
  return !EFI_ERROR(gRT->GetVariable(name, &EFI_GLOBAL_VARIABLE, nullptr, &size, option)) &&
         OptionPath(option, size, &read->path, &read->pathSize, &read->attributes);
}

bool IsFirmwareApplication(const UINT8* path, UINTN size) {
  ByteReader reader(path, size);
  bool fvFile = false;
  while (auto node = reader.Peek<EFI_DEVICE_PATH_PROTOCOL>()) {
    if (node->NodeLength() < sizeof(EFI_DEVICE_PATH_PROTOCOL) || !reader.Skip(node->NodeLength())) return false;
    if (node->Type == device_path::kEnd) break;
    fvFile = node->Type == device_path::kMedia && node->SubType == device_path::kMediaFwVolFile;
  }
  return fvFile;
}

// Paths of the firmware's file systems; a broken one makes no option.
UINTN DevicePathBytes(const EFI_DEVICE_PATH_PROTOCOL* path) { return BoundedDevicePathSize(path, 0x10000); }

bool HasNode(const EFI_DEVICE_PATH_PROTOCOL* path, UINT8 type, UINT8 subType) {
  ByteReader reader(path, DevicePathBytes(path));
  while (auto node = reader.Peek<EFI_DEVICE_PATH_PROTOCOL>()) {
    if (node->NodeLength() < sizeof(EFI_DEVICE_PATH_PROTOCOL) || !reader.Skip(node->NodeLength())) break;
    if (node->Type == type && node->SubType == subType) return true;
  }
  return false;
}

const CHAR16* DiskDescription(const EFI_DEVICE_PATH_PROTOCOL* path) {
  constexpr UINT8 kMessagingSata = 18, kMessagingNvme = 23, kHardwarePci = 1;
  if (HasNode(path, device_path::kMessaging, device_path::kMessagingUsb)) return u"UEFI: USB Drive";
  if (HasNode(path, device_path::kMessaging, kMessagingSata)) return u"UEFI: SATA Drive";
  if (HasNode(path, device_path::kMessaging, kMessagingNvme)) return u"UEFI: NVMe Drive";
  if (HasNode(path, device_path::kHardware, kHardwarePci)) return u"UEFI: PCI Disk";
  return u"UEFI: Disk";
}

bool HasRemovableFile(EFI_HANDLE handle) {
  auto* fileSystem = HandleProtocol<EFI_SIMPLE_FILE_SYSTEM_PROTOCOL>(handle);
  if (fileSystem == nullptr) return false;
  FileOwner root, file;
  if (EFI_ERROR(fileSystem->OpenVolume(fileSystem, root.Out()))) return false;
  return !EFI_ERROR(root->Open(root.Get(), file.Out(), kRemovableFile, EFI_FILE_MODE_READ, 0));
}

// The option's path: the file system's device path, with the removable-media file behind it
// when asked for.
UINTN OptionPathFor(const EFI_DEVICE_PATH_PROTOCOL* device, bool withFile, UINT8* out, UINTN capacity) {
  const UINTN deviceSize = DevicePathBytes(device);
  constexpr UINTN kEndSize = sizeof(EFI_DEVICE_PATH_PROTOCOL);
  const UINTN fileSize = withFile ? sizeof(EFI_DEVICE_PATH_PROTOCOL) + sizeof(kRemovableFile) : 0;
  if (deviceSize < kEndSize || deviceSize + fileSize > capacity) return 0;
  memcpy(out, device, deviceSize - kEndSize);
  UINT8* at = out + deviceSize - kEndSize;
  if (withFile) {
    const UINT16 length = static_cast<UINT16>(fileSize);
    const EFI_DEVICE_PATH_PROTOCOL node = {device_path::kMedia,
                                           device_path::kMediaFilePath,
                                           {static_cast<UINT8>(length), static_cast<UINT8>(length >> 8)}};
    memcpy(at, &node, sizeof(node));
    memcpy(at + sizeof(node), kRemovableFile, sizeof(kRemovableFile));
    at += length;
  }
  const EFI_DEVICE_PATH_PROTOCOL end = {device_path::kEnd, device_path::kEndEntire, {4, 0}};
  memcpy(at, &end, sizeof(end));
  return static_cast<UINTN>(at + sizeof(end) - out);
}

// The Boot#### that starts this path, if any. Every option is looked at, whatever its number:
// options need not be numbered without gaps.
bool FindOptionWithPath(const UINT8* path, UINTN pathSize, UINT16* found) {
  UINT8 option[kMaxOptionSize];
  for (VariableNameWalk walk; walk.Next();) {
    const CHAR16* name = walk.Name();
    UINT32 number = 0;
    if (!(walk.Vendor() == EFI_GLOBAL_VARIABLE) || memcmp(name, u"Boot", 8) != 0 ||
        !ReadOptionNumber(name + 4, &number)) {
      continue;
    }
    UINTN size = sizeof(option);
    const UINT8* stored;
    UINTN storedSize;
    UINT32 attributes;
    if (!EFI_ERROR(gRT->GetVariable(name, &EFI_GLOBAL_VARIABLE, nullptr, &size, option)) &&
        OptionPath(option, size, &stored, &storedSize, &attributes) && storedSize == pathSize &&
        memcmp(stored, path, pathSize) == 0) {
      *found = static_cast<UINT16>(number);
      return true;
    }
  }
  return false;
}

// Points Boot#### at another path, keeping its attributes and description, so that it keeps
// its place in the order.
EFI_STATUS RepointOption(UINT16 number, const UINT8* path, UINTN pathSize) {
  CHAR16 name[kOptionNameCapacity];
  OptionName(LoadOptionKind::Boot, number, name);
  UINT8 option[kMaxOptionSize];
  UINTN size = sizeof(option);
  RETURN_IF_ERROR(gRT->GetVariable(name, &EFI_GLOBAL_VARIABLE, nullptr, &size, option));
  const UINT8* oldPath;
  UINTN oldPathSize;
  UINT32 attributes;
  if (!OptionPath(option, size, &oldPath, &oldPathSize, &attributes)) return EFI_VOLUME_CORRUPTED;
  // The description ends where the old path begins; it is copied before the option is rebuilt.
  const UINTN descriptionSize = static_cast<UINTN>(oldPath - option) - sizeof(UINT32) - sizeof(UINT16);
  CHAR16 description[kMaxOptionSize / sizeof(CHAR16)];
  memcpy(description, option + sizeof(UINT32) + sizeof(UINT16), descriptionSize);
  UINT8 rebuilt[kMaxOptionSize];
  const UINTN rebuiltSize = BuildLoadOption(attributes, description, path, pathSize, rebuilt, sizeof(rebuilt));
  if (rebuiltSize == 0) return EFI_BUFFER_TOO_SMALL;
  return gRT->SetVariable(name, &EFI_GLOBAL_VARIABLE, kBootAttributes, rebuiltSize, rebuilt);
}

// The lowest number that no Boot#### uses.
bool FreeOptionNumber(UINT16* freeNumber) {
  for (UINT32 number = 0; number < 0xFFFF; ++number) {
    CHAR16 name[kOptionNameCapacity];
    OptionName(LoadOptionKind::Boot, static_cast<UINT16>(number), name);
    UINTN size = 0;
    if (gRT->GetVariable(name, &EFI_GLOBAL_VARIABLE, nullptr, &size, nullptr) == EFI_NOT_FOUND) {
      *freeNumber = static_cast<UINT16>(number);
      return true;
    }
  }
  return false;
}

// Whether Boot#### exists and is shown: an order's other entries (setup's mark of a disabled
// place, hidden options, numbers of no option) keep their places when it is sorted.
bool IsVisibleBootOption(UINT16 number) {
  UINT8 option[kMaxOptionSize];
  BootOptionPath read;
  return ReadBootOptionPath(number, option, &read) && (read.attributes & kLoadOptionHidden) == 0;
}

// The visible options of an order by their numbers, in the places visible options held.
void SortVisibleOptions(UINT16* order, UINTN count) {
  bool visible[kMaxOptions];
  if (count > kMaxOptions) count = kMaxOptions;
  for (UINTN i = 0; i < count; ++i) visible[i] = IsVisibleBootOption(order[i]);
  for (UINTN i = 0; i < count; ++i) {
    if (!visible[i]) continue;
    UINTN lowest = i;
    for (UINTN j = i + 1; j < count; ++j) {
      if (visible[j] && order[j] < order[lowest]) lowest = j;
    }
    const UINT16 number = order[i];
    order[i] = order[lowest];
    order[lowest] = number;
  }
}

}  // namespace

void NumberedVariableName(const char* prefix, UINT16 number, CHAR16* out) {
  char text[kOptionNameCapacity];
  snprintf(text, sizeof(text), "%s%04X", prefix, number);
  UINTN i = 0;
  for (; text[i] != 0; ++i) out[i] = static_cast<CHAR16>(text[i]);
  out[i] = 0;
}

void OptionName(LoadOptionKind kind, UINT16 number, CHAR16* out) {
  NumberedVariableName(kind == LoadOptionKind::Boot ? "Boot" : "Driver", number, out);
}

EFI_STATUS RestoreBootOrder() {
  // While setup runs the order lives in its value cache until the user saves or discards: it
  // is sorted there, so that the pages and the next save see it.
  void* cached = nullptr;
  UINTN cachedSize = 0;
  if (SetupCachedVariable(u"BootOrder", EFI_GLOBAL_VARIABLE, &cached, &cachedSize)) {
    SortVisibleOptions(static_cast<UINT16*>(cached), cachedSize / sizeof(UINT16));
    return EFI_SUCCESS;
  }
  StoredOrder stored;
  RETURN_IF_ERROR(ReadOrder(LoadOptionKind::Boot, 0, &stored));
  if (stored.count == 0) return EFI_NOT_FOUND;
  SortVisibleOptions(stored.numbers.Get(), stored.count);
  return WriteOrder(LoadOptionKind::Boot, stored.numbers.Get(), stored.count);
}

UINTN ReadLoadOrder(LoadOptionKind kind, UINT16* order, UINTN capacity) {
  StoredOrder stored;
  if (EFI_ERROR(ReadOrder(kind, 0, &stored))) return 0;
  const UINTN taken = stored.count < capacity ? stored.count : capacity;
  memcpy(order, stored.numbers.Get(), taken * sizeof(UINT16));
  return taken;
}

bool ReadLoadOptionDescription(LoadOptionKind kind, UINT16 number, CHAR16* description, UINTN capacity) {
  if (capacity == 0) return false;
  CHAR16 name[kOptionNameCapacity];
  OptionName(kind, number, name);
  UINT8 option[kMaxOptionSize];
  UINTN size = sizeof(option);
  if (EFI_ERROR(gRT->GetVariable(name, &EFI_GLOBAL_VARIABLE, nullptr, &size, option))) return false;
  ByteReader reader(option, size);
  if (!reader.Skip(sizeof(UINT32) + sizeof(UINT16))) return false;
  UINTN length = 0;
  for (auto c = reader.Read<CHAR16>(); c && *c != 0; c = reader.Read<CHAR16>()) {
    if (length + 1 < capacity) description[length++] = *c;
  }
  description[length] = 0;
  return true;
}

UINTN BuildLoadOption(UINT32 attributes, const CHAR16* description, const void* path, UINTN pathSize, UINT8* out,
                      UINTN capacity) {
  UINTN descriptionSize = sizeof(CHAR16);
  while (description[descriptionSize / sizeof(CHAR16) - 1] != 0) descriptionSize += sizeof(CHAR16);
  const UINTN size = sizeof(UINT32) + sizeof(UINT16) + descriptionSize + pathSize;
  if (size > capacity || pathSize > 0xFFFF) return 0;
  const UINT16 length = static_cast<UINT16>(pathSize);
  memcpy(out, &attributes, sizeof(attributes));
  memcpy(out + 4, &length, sizeof(length));
  memcpy(out + 6, description, descriptionSize);
  memcpy(out + 6 + descriptionSize, path, pathSize);
  return size;
}

bool BootOptionIsLegacy(UINT16 number) {
  UINT8 option[kMaxOptionSize];
  BootOptionPath read;
  constexpr UINT8 kBbsDevicePath = 1;
  // The type byte's top bit is not part of the type.
  return ReadBootOptionPath(number, option, &read) && read.pathSize >= 2 &&
         (read.path[0] & 0x7F) == device_path::kBiosBoot && read.path[1] == kBbsDevicePath;
}

EFI_STATUS DeleteLoadOption(LoadOptionKind kind, UINT16 number) {
  CHAR16 name[kOptionNameCapacity];
  OptionName(kind, number, name);
  UINTN size = 0;
  if (gRT->GetVariable(name, &EFI_GLOBAL_VARIABLE, nullptr, &size, nullptr) == EFI_NOT_FOUND) return EFI_NOT_FOUND;
  // Setup keeps a legacy option in its lists whatever is asked: its variable stays too, so
  // that the next save does not name an option that is gone.
  if (kind == LoadOptionKind::Boot && BootOptionIsLegacy(number)) return EFI_ACCESS_DENIED;
  RETURN_IF_ERROR(gRT->SetVariable(name, &EFI_GLOBAL_VARIABLE, 0, 0, nullptr));
  StoredOrder stored;
  RETURN_IF_ERROR(ReadOrder(kind, 0, &stored));
  UINT16* order = stored.numbers.Get();
  UINTN kept = 0;
  for (UINTN i = 0; i < stored.count; ++i) {
    if (order[i] != number) order[kept++] = order[i];
  }
  return kept == stored.count ? EFI_SUCCESS : WriteOrder(kind, order, kept);
}

EFI_STATUS RemoveFirmwareMenuOptions() {
  // Names are gathered first: deleting while walking would lose the walk's place.
  UINT16 keys[kMaxOptions], boots[kMaxOptions];
  UINTN keyCount = 0, bootCount = 0;
  for (VariableNameWalk walk; walk.Next();) {
    const CHAR16* name = walk.Name();
    if (!(walk.Vendor() == EFI_GLOBAL_VARIABLE)) continue;
    const bool key = memcmp(name, u"Key", 6) == 0, boot = memcmp(name, u"Boot", 8) == 0;
    const CHAR16* digits = key ? name + 3 : name + 4;
    UINT32 number = 0;
    if (!(key || boot) || !ReadOptionNumber(digits, &number)) continue;
    if (key && keyCount < kMaxOptions) keys[keyCount++] = static_cast<UINT16>(number);
    if (boot && bootCount < kMaxOptions) boots[bootCount++] = static_cast<UINT16>(number);
  }
  UINT8 option[kMaxOptionSize];
  UINT16 removed[kMaxOptions];
  UINTN removedCount = 0;
  for (UINTN i = 0; i < bootCount; ++i) {
    BootOptionPath read;
    if (!ReadBootOptionPath(boots[i], option, &read)) continue;
    if ((read.attributes & kLoadOptionHidden) && IsFirmwareApplication(read.path, read.pathSize)) {
      IgnoreStatus(DeleteLoadOption(LoadOptionKind::Boot, boots[i]));
      removed[removedCount++] = boots[i];
      DebugPrint("board: removed the firmware's own menu option Boot%04X\n", boots[i]);
    }
  }
  // The firmware's keys open its own menu; a key of the user's stays while its option does.
  for (UINTN i = 0; i < keyCount; ++i) {
    CHAR16 keyName[kOptionNameCapacity];
    NumberedVariableName("Key", keys[i], keyName);
    UINT8 key[kMaxOptionSize];
    UINTN size = sizeof(key);
    constexpr UINTN kBootOptionAt = 8;
    bool keep = false;
    if (!EFI_ERROR(gRT->GetVariable(keyName, &EFI_GLOBAL_VARIABLE, nullptr, &size, key)) && size >= 12) {
      UINT16 target = 0;
      memcpy(&target, key + kBootOptionAt, sizeof(target));
      CHAR16 bootName[kOptionNameCapacity];
      OptionName(LoadOptionKind::Boot, target, bootName);
      UINTN bootSize = 0;
      keep = gRT->GetVariable(bootName, &EFI_GLOBAL_VARIABLE, nullptr, &bootSize, nullptr) == EFI_BUFFER_TOO_SMALL;
      for (UINTN r = 0; r < removedCount; ++r) keep = keep && removed[r] != target;
    }
    if (!keep) IgnoreStatus(gRT->SetVariable(keyName, &EFI_GLOBAL_VARIABLE, 0, 0, nullptr));
  }
  return EFI_SUCCESS;
}

EFI_STATUS CreateDiskBootOptions() {
  EFI_HANDLE* handles = nullptr;
  UINTN count = 0;
  if (EFI_ERROR(
          gBS->LocateHandleBuffer(ByProtocol, &EFI_SIMPLE_FILE_SYSTEM_PROTOCOL::kGuid, nullptr, &count, &handles))) {
    return EFI_NOT_FOUND;
  }
  PoolPtr<EFI_HANDLE> owner(handles);
  StoredOrder stored;
  RETURN_IF_ERROR(ReadOrder(LoadOptionKind::Boot, count, &stored));
  UINT16* order = stored.numbers.Get();
  UINTN orderCount = stored.count;
  const UINTN before = orderCount;
  for (UINTN i = 0; i < count; ++i) {
    auto* device = HandleProtocol<EFI_DEVICE_PATH_PROTOCOL>(handles[i]);
    if (device == nullptr) continue;
    const bool withFile = HasRemovableFile(handles[i]);
    if (!withFile && !HasNode(device, device_path::kMedia, device_path::kMediaHardDrive)) continue;
    UINT8 path[512];
    const UINTN pathSize = OptionPathFor(device, withFile, path, sizeof(path));
    UINT16 number = 0;
    if (pathSize == 0 || FindOptionWithPath(path, pathSize, &number)) continue;
    // The disk's option from a boot when it did (or did not) hold the removable-media file
    // follows the disk, rather than a second option appearing beside it.
    UINT8 other[512];
    const UINTN otherSize = OptionPathFor(device, !withFile, other, sizeof(other));
    if (otherSize != 0 && FindOptionWithPath(other, otherSize, &number)) {
      if (!EFI_ERROR(RepointOption(number, path, pathSize))) DebugPrint("board: Boot%04X follows its disk\n", number);
      continue;
    }
    if (!FreeOptionNumber(&number)) continue;
    UINT8 option[kMaxOptionSize];
    const UINTN size =
        BuildLoadOption(kLoadOptionActive, DiskDescription(device), path, pathSize, option, sizeof(option));
    CHAR16 name[kOptionNameCapacity];
    OptionName(LoadOptionKind::Boot, number, name);
    if (size == 0 || EFI_ERROR(gRT->SetVariable(name, &EFI_GLOBAL_VARIABLE, kBootAttributes, size, option))) continue;
    order[orderCount++] = number;
    DebugPrint("board: Boot%04X for a disk\n", number);
  }
  return orderCount == before ? EFI_SUCCESS : WriteOrder(LoadOptionKind::Boot, order, orderCount);
}
