// "LegacyDevOrder" as a variable holds it: the group walk, the edits of every group's entries,
// and the BBS priorities and rebuild over a small table.

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "engine/core/boot/boot_options.h"
#include "engine/core/legacy/bbs_priorities.h"
#include "engine/core/legacy/legacy_groups.h"
#include "engine/core/legacy/legacy_order.h"
#include "engine/core/util/memory.h"
#include "platform/runtime/services.h"
#include "tests/fake/fake_firmware.h"

namespace {

BBS_TABLE gTable[4] = {};

EFI_STATUS EFIAPI GetBbsInfo(EFI_LEGACY_BIOS_PROTOCOL*, UINT16* hddCount, HDD_INFO** hddInfo, UINT16* bbsCount,
                             BBS_TABLE** bbsTable) {
  *hddCount = 0;
  *hddInfo = nullptr;
  *bbsCount = 4;
  *bbsTable = gTable;
  return EFI_SUCCESS;
}

// Two legacy options, a hard disk and a CD, as the option lists hold them.
void AddLegacyOptions() {
  gBootOptions = PoolAllocZeroArray<BOOT_OPTION_RECORD>(2);
  gBootOptionCount = 2;
  for (UINT16 i = 0; i < 2; ++i) {
    const UINT8 path[12] = {device_path::kBiosBoot, bbs::kBbsSubType,        8, 0, static_cast<UINT8>(2 + i), 0, 0, 0,
                            device_path::kEnd,      device_path::kEndEntire, 4, 0};
    BOOT_OPTION_RECORD& record = gBootOptions[i];
    record.Number = static_cast<UINT16>(i + 1);
    record.Attributes = kLoadOptionActive;
    record.DevicePath = static_cast<EFI_DEVICE_PATH_PROTOCOL*>(PoolAlloc(sizeof(path)));
    memcpy(record.DevicePath, path, sizeof(path));
    record.DevicePathSize = sizeof(path);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FakeFirmware* firmware = new FakeFirmware();
  static EFI_LEGACY_BIOS_PROTOCOL bios = {};
  if (bios.GetBbsInfo == nullptr) {
    bios.GetBbsInfo = GetBbsInfo;
    EFI_HANDLE handle = nullptr;
    IgnoreStatus(gBS->InstallProtocolInterface(&handle, &EFI_LEGACY_BIOS_PROTOCOL::kGuid, EFI_NATIVE_INTERFACE, &bios));
    AddLegacyOptions();
  }
  // An exact copy, so that reading one byte past the variable is caught.
  std::vector<UINT8> image(data, data + size);
  WalkLegacyGroups(image, [&](const LegacyGroup& group) {
    std::vector<UINT16> entries(group.entryCount);
    for (UINTN i = 0; i < group.entryCount; ++i) entries[i] = LegacyEntryAt(image, group, i);
    NormalizeLegacyEntries(entries, [](UINT16 entry) { return (entry & 1) != 0; });
    for (UINTN i = 0; i < entries.size(); ++i) EditLegacyEntries(entries, i, static_cast<UINT16>(i), 0xFFF0);
    return true;
  });
  for (BBS_TABLE& entry : gTable) entry.BootPriority = bbs::kUnprioritized;
  firmware->Variables().Write(u"LegacyDevOrder", kLegacyDevOrderGuid, 7, image);
  firmware->Variables().Write(u"BootOrder", EFI_GLOBAL_VARIABLE, 7, {1, 0, 2, 0});
  // The disk's group where the input's last byte says, before the rebuild sets it.
  if (size != 0) gBootOptions[0].LegacyGroupOffset = data[size - 1];
  ApplyBbsPriorities(0);
  BuildLegacyGroups();
  UpdateBbsPriorities(gBootOptions[0], nullptr, 0);
  ApplyBbsPriorities(0);
  void* converted = ConvertLegacyDevOrderDefaults(image.data(), image.size());
  IgnoreStatus(FreePoolAndClear(&converted));
  return 0;
}
