#include "board/drivers/legacy_bios.h"

#include <stdio.h>
#include <string.h>

#include "board/drivers/boot_options.h"
#include "board/drivers/legacy_region.h"
#include "platform/protocols/legacy_dev_order.h"
#include "platform/runtime/services.h"
#include "platform/uefi/device_path.h"
#include "platform/uefi/legacy_bios.h"

namespace {

constexpr UINT32 kNvBsRt = 7;

// Each device's own path: the board's vendor node, then a controller node with its index.
#pragma pack(push, 1)
struct BoardDevicePath {
  EFI_DEVICE_PATH_PROTOCOL vendor;
  EFI_GUID guid;
  EFI_DEVICE_PATH_PROTOCOL controller;
  UINT32 index;
  EFI_DEVICE_PATH_PROTOCOL end;
};
#pragma pack(pop)
static_assert(sizeof(BoardDevicePath) == 32);

struct BoardDevice {
  UINT16 type;
  UINT16 priority;
};
constexpr BoardDevice kDevices[kBoardBbsCount] = {
    {bbs::kTypeFloppy, bbs::kIgnoreEntry},
    {bbs::kTypeHardDisk, bbs::kUnprioritized},
    {bbs::kTypeHardDisk, bbs::kUnprioritized},
    {bbs::kTypeCdRom, bbs::kUnprioritized},
    {bbs::kTypeEmbeddedNetwork, bbs::kUnprioritized},
};

struct BoardOption {
  UINT16 type;
  const CHAR16* description;
};
constexpr BoardOption kOptions[] = {
    {bbs::kTypeHardDisk, u"Hard Disk"},
    {bbs::kTypeCdRom, u"CD/DVD"},
    {bbs::kTypeEmbeddedNetwork, u"Network"},
};

struct BoardLegacyBios {
  EFI_LEGACY_BIOS_PROTOCOL protocol;
  BBS_TABLE table[kBoardBbsCount];
  BoardDevicePath paths[kBoardBbsCount];
  void (*log)(const char* line);
};
BoardLegacyBios gBios;

EFI_STATUS EFIAPI GetBbsInfo(EFI_LEGACY_BIOS_PROTOCOL*, UINT16* hddCount, HDD_INFO** hddInfo, UINT16* bbsCount,
                             BBS_TABLE** bbsTable) {
  *hddCount = 0;
  *hddInfo = nullptr;
  *bbsCount = kBoardBbsCount;
  *bbsTable = gBios.table;
  return EFI_SUCCESS;
}

// There is no 16-bit code to run: the boot records what it was given and fails.
EFI_STATUS EFIAPI LegacyBoot(EFI_LEGACY_BIOS_PROTOCOL*, BBS_BBS_DEVICE_PATH* option, UINT32, void*) {
  char line[160];
  int used = snprintf(line, sizeof(line), "board: legacy boot of class %u; priorities",
                      option != nullptr ? static_cast<unsigned>(option->DeviceType) : 0u);
  for (UINTN i = 0; i < kBoardBbsCount && used > 0 && static_cast<UINTN>(used) < sizeof(line); ++i) {
    used += snprintf(line + used, sizeof(line) - used, " %u:%u", static_cast<unsigned>(i),
                     static_cast<unsigned>(UINT16{gBios.table[i].BootPriority}));
  }
  if (used > 0 && static_cast<UINTN>(used) < sizeof(line) - 1) snprintf(line + used, sizeof(line) - used, "\n");
  if (gBios.log != nullptr) gBios.log(line);
  // What a legacy system would find of the tables copied for it.
  char region[112];
  DescribeLegacyRegion(region, sizeof(region));
  snprintf(line, sizeof(line), "board: legacy region at the legacy boot: %s\n", region);
  if (gBios.log != nullptr) gBios.log(line);
  return EFI_NOT_FOUND;
}

bool SwitchedOn() {
  UINT8 on = 0;
  UINTN size = sizeof(on);
  return !EFI_ERROR(gRT->GetVariable(u"BoardLegacyBios", &kBoardLegacyBiosGuid, nullptr, &size, &on)) && on != 0;
}

EFI_STATUS InstallDevice(UINTN index) {
  BoardDevicePath& path = gBios.paths[index];
  path.vendor = {device_path::kHardware, 4, {20, 0}};
  path.guid = kBoardLegacyBiosGuid;
  path.controller = {device_path::kHardware, 5, {8, 0}};
  path.index = static_cast<UINT32>(index);
  path.end = {device_path::kEnd, device_path::kEndEntire, {4, 0}};
  EFI_HANDLE handle = nullptr;
  RETURN_IF_ERROR(gBS->InstallMultipleProtocolInterfaces(&handle, &EFI_DEVICE_PATH_PROTOCOL::kGuid, &path, nullptr));
  BBS_TABLE& entry = gBios.table[index];
  entry = {};
  entry.BootPriority = kDevices[index].priority;
  entry.DeviceType = kDevices[index].type;
  entry.Device = static_cast<UINT32>(index);
  const UINT64 value = reinterpret_cast<UINTN>(handle);
  entry.IBV1 = static_cast<UINT32>(value);
  entry.IBV2 = static_cast<UINT32>(value >> 32);
  return EFI_SUCCESS;
}

// A legacy Boot#### for a class: its BBS node and nothing more, at the front of BootOrder.
EFI_STATUS WriteLegacyOption(UINT16 number, const BoardOption& option) {
  CHAR16 name[kOptionNameCapacity];
  OptionName(LoadOptionKind::Boot, number, name);
  UINTN size = 0;
  if (gRT->GetVariable(name, &EFI_GLOBAL_VARIABLE, nullptr, &size, nullptr) == EFI_BUFFER_TOO_SMALL) {
    return EFI_SUCCESS;
  }
#pragma pack(push, 1)
  struct {
    BBS_BBS_DEVICE_PATH bbs;
    CHAR8 text;
    EFI_DEVICE_PATH_PROTOCOL end;
  } path = {{{device_path::kBiosBoot, bbs::kBbsSubType, {9, 0}}, option.type, 0},
            0,
            {device_path::kEnd, device_path::kEndEntire, {4, 0}}};
#pragma pack(pop)
  UINT8 bytes[128];
  const UINTN length =
      BuildLoadOption(kLoadOptionActive, option.description, &path, sizeof(path), bytes, sizeof(bytes));
  if (length == 0) return EFI_BUFFER_TOO_SMALL;
  RETURN_IF_ERROR(gRT->SetVariable(name, &EFI_GLOBAL_VARIABLE, kNvBsRt, length, bytes));
  UINT16 order[128];
  const UINTN count = ReadLoadOrder(LoadOptionKind::Boot, order, 127);
  memmove(order + 1, order, count * sizeof(UINT16));
  order[0] = number;
  return gRT->SetVariable(u"BootOrder", &EFI_GLOBAL_VARIABLE, kNvBsRt, (count + 1) * sizeof(UINT16), order);
}

// Every device of each class enabled, in BBS order.
EFI_STATUS WriteLegacyDevOrder() {
  UINTN size = 0;
  if (gRT->GetVariable(kLegacyDevOrderName, &kLegacyDevOrderGuid, nullptr, &size, nullptr) == EFI_BUFFER_TOO_SMALL) {
    return EFI_SUCCESS;
  }
  UINT8 image[64];
  UINTN written = 0;
  for (const BoardOption& option : kOptions) {
    const UINT32 type = option.type;
    UINT16 entries[kBoardBbsCount];
    UINT16 count = 0;
    for (UINT16 i = 0; i < kBoardBbsCount; ++i) {
      if (kDevices[i].type == option.type) entries[count++] = i;
    }
    const UINT16 length = static_cast<UINT16>(2 + 2 * count);
    memcpy(image + written, &type, 4);
    memcpy(image + written + 4, &length, 2);
    memcpy(image + written + 6, entries, 2 * count);
    written += 4 + length;
  }
  return gRT->SetVariable(kLegacyDevOrderName, &kLegacyDevOrderGuid, kNvBsRt, written, image);
}

}  // namespace

EFI_STATUS InstallBoardLegacyBios(void (*log)(const char* line)) {
  if (!SwitchedOn()) return EFI_NOT_STARTED;
  gBios.log = log;
  for (UINTN i = 0; i < kBoardBbsCount; ++i) RETURN_IF_ERROR(InstallDevice(i));
  gBios.protocol = {};
  gBios.protocol.LegacyBoot = LegacyBoot;
  gBios.protocol.GetBbsInfo = GetBbsInfo;
  EFI_HANDLE handle = nullptr;
  RETURN_IF_ERROR(
      gBS->InstallMultipleProtocolInterfaces(&handle, &EFI_LEGACY_BIOS_PROTOCOL::kGuid, &gBios.protocol, nullptr));
  // Options are put at the front in reverse, so the disk ends up first.
  for (UINTN i = sizeof(kOptions) / sizeof(kOptions[0]); i-- > 0;) {
    RETURN_IF_ERROR(WriteLegacyOption(static_cast<UINT16>(kBoardLegacyFirstOption + i), kOptions[i]));
  }
  return WriteLegacyDevOrder();
}
