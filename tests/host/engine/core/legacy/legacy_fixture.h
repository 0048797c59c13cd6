/*
 * Builds the state that legacy boot code works on and puts a fake module in front of it. A test
 * adds devices, which fill the BBS table, installs the protocol, then adds options and variables.
 * The code under test reads and changes that same table through GetBbsInfo, and each LegacyBoot
 * call records what the table looked like. The option records go into the engine's global list, so
 * TearDown frees them and clears the global pointers.
 */
#pragma once
// A machine with a compatibility module: a recording Legacy BIOS over a BBS table whose entries
// carry device handles with paths, and legacy boot options in the engine's list.

#include <string.h>

#include <deque>
#include <vector>

#include "engine/core/boot/boot_options.h"
#include "engine/core/legacy/bbs_priorities.h"
#include "engine/core/legacy/legacy_groups.h"
#include "engine/core/legacy/legacy_order.h"
#include "engine/core/util/memory.h"
#include "tests/fake/device_paths.h"
#include "tests/fake/firmware_test.h"

struct RecordingLegacyBios {
  // Must stay the first member: both callbacks cast the protocol pointer they are given back to
  // the whole struct.
  EFI_LEGACY_BIOS_PROTOCOL protocol{};
  std::vector<BBS_TABLE> table;
  std::vector<std::vector<UINT16>> prioritiesAtBoot;  // the table's priorities at each boot
  std::vector<UINT16> bootedTypes;                    // BBS type of each boot's path, 0 for none

  RecordingLegacyBios() {
    protocol.LegacyBoot = LegacyBoot;
    protocol.GetBbsInfo = GetBbsInfo;
  }
  std::vector<UINT16> Priorities() const {
    std::vector<UINT16> result;
    for (const BBS_TABLE& entry : table) result.push_back(UINT16{entry.BootPriority});
    return result;
  }
  // Takes the snapshot at the moment of the boot, so later renumbering does not change it. A null
  // path is allowed and recorded as type 0.
  static EFI_STATUS EFIAPI LegacyBoot(EFI_LEGACY_BIOS_PROTOCOL* self, BBS_BBS_DEVICE_PATH* path, UINT32, void*) {
    auto* bios = reinterpret_cast<RecordingLegacyBios*>(self);
    bios->prioritiesAtBoot.push_back(bios->Priorities());
    bios->bootedTypes.push_back(path != nullptr ? path->DeviceType : 0);
    return EFI_NOT_FOUND;  // nothing to boot from in a test
  }
  // Hands out the vector's own storage, so priorities written by the caller show up in
  // Priorities(). The pointer can go stale when a further AddDevice makes the table grow.
  static EFI_STATUS EFIAPI GetBbsInfo(EFI_LEGACY_BIOS_PROTOCOL* self, UINT16* hddCount, HDD_INFO** hddInfo,
                                      UINT16* bbsCount, BBS_TABLE** bbsTable) {
    auto* bios = reinterpret_cast<RecordingLegacyBios*>(self);
    *hddCount = 0;
    *hddInfo = nullptr;
    *bbsCount = static_cast<UINT16>(bios->table.size());
    *bbsTable = bios->table.data();
    return EFI_SUCCESS;
  }
};

// The layout is a 4-byte type, a 2-byte length and 2 bytes per entry. The length counts itself but
// not the type: two entries give a length of 6 in a group of 10 bytes.
inline std::vector<UINT8> LegacyGroupBytes(UINT32 type, std::vector<UINT16> entries) {
  std::vector<UINT8> bytes(6 + 2 * entries.size());
  const UINT16 length = static_cast<UINT16>(2 + 2 * entries.size());
  memcpy(bytes.data(), &type, 4);
  memcpy(bytes.data() + 4, &length, 2);
  if (!entries.empty()) memcpy(bytes.data() + 6, entries.data(), 2 * entries.size());
  return bytes;
}

inline std::vector<UINT8> Concat(std::initializer_list<std::vector<UINT8>> parts) {
  std::vector<UINT8> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

inline std::vector<UINT8> U16Bytes(std::vector<UINT16> values) {
  std::vector<UINT8> bytes(2 * values.size());
  memcpy(bytes.data(), values.data(), bytes.size());
  return bytes;
}

// Over any fixture with a fake firmware (the forms fixture for tests that need the caches).
template <typename Base>
class LegacyFixture : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    gLegacyBios = nullptr;
  }
  // gEditedLegacyOption may point into the list just freed, so it is cleared with it; the base
  // fixture goes last, after the options have been given back.
  void TearDown() override {
    FreeBootAndDriverOptions();
    gEditedLegacyOption = nullptr;
    gLegacyBios = nullptr;
    Base::TearDown();
  }

  void InstallLegacyBios() {
    EFI_HANDLE handle = nullptr;
    ASSERT_EQ(this->firmware_.Handles().InstallProtocol(&handle, &EFI_LEGACY_BIOS_PROTOCOL::kGuid, &bios_.protocol),
              EFI_SUCCESS);
  }

  // A BBS entry whose handle carries a PCI path of its own; its index is returned.
  UINT16 AddDevice(UINT16 type, UINT16 priority = bbs::kUnprioritized) {
    // The table index is the node's second data byte, which makes the path of each device differ
    // for the first 256 entries.
    const UINT8 pci[2] = {0, static_cast<UINT8>(bios_.table.size())};
    paths_.emplace_back();
    paths_.back().Node(device_path::kHardware, 1, pci, sizeof(pci)).End();
    EFI_HANDLE handle = nullptr;
    EXPECT_EQ(
        this->firmware_.Handles().InstallProtocol(&handle, &EFI_DEVICE_PATH_PROTOCOL::kGuid, paths_.back().Data()),
        EFI_SUCCESS);
    BBS_TABLE entry = {};
    entry.BootPriority = priority;
    entry.DeviceType = type;
    // The handle travels in two 32-bit fields of the entry, low half in IBV1; on a 32-bit build
    // the upper half is 0.
    const UINT64 value = reinterpret_cast<UINTN>(handle);
    entry.IBV1 = static_cast<UINT32>(value);
    entry.IBV2 = static_cast<UINT32>(value >> 32);
    bios_.table.push_back(entry);
    return static_cast<UINT16>(bios_.table.size() - 1);
  }
  const EFI_DEVICE_PATH_PROTOCOL* PathOf(UINT16 index) { return paths_[index].Data(); }

  // A legacy option of one BBS class with the given devices in its record.
  BOOT_OPTION_RECORD& AddLegacyOption(UINT16 number, UINT16 type, std::vector<UINT16> devices = {},
                                      UINT64 groupOffset = 0) {
    const UINT8 node[8] = {
        device_path::kBiosBoot, bbs::kBbsSubType, 8, 0, static_cast<UINT8>(type), static_cast<UINT8>(type >> 8), 0, 0};
    const UINT8 end[4] = {device_path::kEnd, device_path::kEndEntire, 4, 0};
    BOOT_OPTION_RECORD& record = AddRecord(number);
    record.DevicePathSize = sizeof(node) + sizeof(end);
    // Pool memory, as a test may free and replace the path with the pool functions.
    auto* path = static_cast<UINT8*>(PoolAlloc(record.DevicePathSize));
    memcpy(path, node, sizeof(node));
    memcpy(path + sizeof(node), end, sizeof(end));
    record.DevicePath = reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL*>(path);
    record.LegacyGroupOffset = groupOffset;
    record.LegacyDeviceCount = static_cast<UINT16>(devices.size());
    if (!devices.empty()) {
      // Zeroed, so that names not filled in by a test are empty strings.
      record.LegacyDevices = PoolAllocZeroArray<LEGACY_DEVICE_ENTRY>(devices.size());
      for (size_t i = 0; i < devices.size(); ++i) record.LegacyDevices[i].BbsIndex = devices[i];
    }
    return record;
  }
  // A UEFI option on a file path.
  BOOT_OPTION_RECORD& AddUefiOption(UINT16 number) {
    const UINT8 path[8] = {device_path::kMedia, device_path::kMediaFilePath, 4, 0,
                           device_path::kEnd,   device_path::kEndEntire,     4, 0};
    BOOT_OPTION_RECORD& record = AddRecord(number);
    record.DevicePathSize = sizeof(path);
    record.DevicePath = static_cast<EFI_DEVICE_PATH_PROTOCOL*>(PoolAlloc(sizeof(path)));
    memcpy(record.DevicePath, path, sizeof(path));
    return record;
  }

  void SetVariable(const CHAR16* name, const EFI_GUID& guid, std::vector<UINT8> bytes) {
    this->firmware_.Variables().Write(name, guid, 7, std::move(bytes));
  }
  // A variable that does not exist and one without data both give an empty vector; HasVariable
  // tells them apart.
  std::vector<UINT8> Variable(const CHAR16* name, const EFI_GUID& guid) {
    const auto found = this->firmware_.Variables().Read(name, guid);
    return found ? found->data : std::vector<UINT8>{};
  }
  bool HasVariable(const CHAR16* name, const EFI_GUID& guid) {
    return this->firmware_.Variables().Read(name, guid).has_value();
  }

  RecordingLegacyBios bios_;

 private:
  BOOT_OPTION_RECORD& AddRecord(UINT16 number) {
    // Grows the array by one record, which may move it: a record reference or a
    // gEditedLegacyOption taken before this call must be looked up again.
    auto* grown =
        static_cast<BOOT_OPTION_RECORD*>(ResizePoolBuffer(gBootOptions, gBootOptionCount * sizeof(BOOT_OPTION_RECORD),
                                                          (gBootOptionCount + 1) * sizeof(BOOT_OPTION_RECORD)));
    gBootOptions = grown;
    BOOT_OPTION_RECORD& record = gBootOptions[gBootOptionCount++];
    record.Number = number;
    record.Attributes = kLoadOptionActive;
    record.Description = static_cast<CHAR16*>(PoolAllocZero(sizeof(u"Option")));
    memcpy(record.Description, u"Option", sizeof(u"Option"));
    return record;
  }

  // A deque, as the installed protocols point at the builders' bytes: emplace_back at its end
  // leaves existing elements where they are, which a growing vector would not.
  std::deque<DevicePathBuilder> paths_;
};

using LegacyTest = LegacyFixture<FirmwareTest>;
