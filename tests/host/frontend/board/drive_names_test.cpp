/*
 * Builds disks out of raw device path bytes and checks the drive text made for a boot option.
 * AddDisk publishes one handle for the whole disk and one for its partition, whose path extends
 * the disk's. Rename then passes a path holding only the partition node, so the builder has to
 * find the matching partition before it can tell where the disk is attached. PCI registers, CPUID
 * values and driver names are set by each test as its route requires.
 */
#include "frontend/board/drive_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/util/memory.h"
#include "platform/hardware/pci_window.h"
#include "platform/runtime/services.h"
#include "platform/uefi/block_io.h"
#include "platform/uefi/component_name.h"
#include "platform/uefi/disk_info.h"
#include "platform/uefi/file.h"
#include "tests/fake/firmware_test.h"

namespace {

using Bytes = std::vector<UINT8>;

// Each node starts with type, subtype and a 16-bit little-endian length, which must equal the
// node's real size or a walk along the path goes astray.
const Bytes kRoot = {0x02, 0x01, 12, 0, 0xD0, 0x41, 0x03, 0x0A, 0, 0, 0, 0};
const Bytes kEnd = {0x7F, 0xFF, 4, 0};
// The node stores the function before the device, the reverse of the parameter order.
Bytes Pci(UINT8 device, UINT8 function) { return {0x01, 0x01, 6, 0, function, device}; }
Bytes Sata(UINT8 port) { return {0x03, 0x12, 10, 0, port, 0, 0xFF, 0xFF, 0, 0}; }
Bytes Nvme() { return {0x03, 0x17, 16, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}; }
// Partition 1 of an MBR disk with signature 0x12345678.
Bytes HardDrive() {
  Bytes node = {0x04, 0x01, 42, 0, 1, 0, 0, 0};
  // Fills the node up to its declared 42 bytes. The partition's start and size stay zero, and the
  // signature at byte 24 is little-endian.
  node.resize(42, 0);
  node[24] = 0x78, node[25] = 0x56, node[26] = 0x34, node[27] = 0x12;
  node[40] = 1;  // MBR
  node[41] = 1;  // 32-bit signature
  return node;
}
Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

class DriveNamesTest : public FirmwareTest {
 protected:
  // A disk at the end of `diskPath` with one partition, which has a file system when asked.
  void AddDisk(Bytes diskPath, UINT32 channel, bool fileSystem) {
    // LogicalPartition is what tells the two block devices apart, as both handles carry Block I/O.
    diskMedia_.LogicalPartition = FALSE;
    partitionMedia_.LogicalPartition = TRUE;
    diskBlock_.Media = &diskMedia_;
    partitionBlock_.Media = &partitionMedia_;
    channel_ = channel;
    info_.WhichIde = WhichIde;
    // The paths are members because the firmware keeps the pointers given to it, so the bytes must
    // live on after this function returns.
    diskPath_ = Join({diskPath, kEnd});
    partitionPath_ = Join({diskPath, HardDrive(), kEnd});
    // The new handle is written through to disk_, which the NVMe test needs later to open the
    // disk.
    EFI_HANDLE& disk = disk_;
    ASSERT_EQ(gBS->InstallMultipleProtocolInterfaces(&disk, &EFI_DEVICE_PATH_PROTOCOL::kGuid, diskPath_.data(),
                                                     &EFI_BLOCK_IO_PROTOCOL::kGuid, &diskBlock_,
                                                     &EFI_DISK_INFO_PROTOCOL::kGuid, &info_, nullptr),
              EFI_SUCCESS);
    EFI_HANDLE partition = nullptr;
    ASSERT_EQ(
        gBS->InstallMultipleProtocolInterfaces(&partition, &EFI_DEVICE_PATH_PROTOCOL::kGuid, partitionPath_.data(),
                                               &EFI_BLOCK_IO_PROTOCOL::kGuid, &partitionBlock_, nullptr),
        EFI_SUCCESS);
    // The file system goes on the partition's handle, not the disk's. Without it the drive counts
    // as not present.
    if (fileSystem) {
      ASSERT_EQ(gBS->InstallProtocolInterface(&partition, &EFI_SIMPLE_FILE_SYSTEM_PROTOCOL::kGuid, EFI_NATIVE_INTERFACE,
                                              &fileSystem_),
                EFI_SUCCESS);
    }
  }
  std::u16string Rename() {
    optionPath_ = Join({HardDrive(), kEnd});
    BOOT_OPTION_RECORD option = {};
    option.DevicePath = reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL*>(optionPath_.data());
    // A null result means that the option's description should stay as it is, shown here as
    // "(kept)".
    CHAR16* text = BuildBootOptionDriveName(option, u"Disk");
    const std::u16string result = text != nullptr ? text : u"(kept)";
    IgnoreStatus(FreePoolAndClear(&text));
    return result;
  }
  static EFI_STATUS EFIAPI WhichIde(EFI_DISK_INFO_PROTOCOL*, UINT32* channel, UINT32* device) {
    *channel = channel_;
    *device = 0;
    return EFI_SUCCESS;
  }

  static inline UINT32 channel_ = 0;
  EFI_HANDLE disk_ = nullptr;
  EFI_BLOCK_IO_MEDIA diskMedia_{};
  EFI_BLOCK_IO_MEDIA partitionMedia_{};
  EFI_BLOCK_IO_PROTOCOL diskBlock_{};
  EFI_BLOCK_IO_PROTOCOL partitionBlock_{};
  EFI_DISK_INFO_PROTOCOL info_{};
  EFI_SIMPLE_FILE_SYSTEM_PROTOCOL fileSystem_{};
  Bytes diskPath_, partitionPath_, optionPath_;
};

TEST_F(DriveNamesTest, ChipsetChannelTwoIsLabelFive) {
  // The chipset's SATA (0:1.1 of the link's bus 3) behind the bridge 0:1.2.
  firmware_.Hardware().SetMmio(PciWindowAddress({0, 1, 2}, 0x18), 0x00030300);
  firmware_.Hardware().SetMmio(PciWindowAddress({3, 0, 1}, 0), 0x43B51022);
  AddDisk(Join({kRoot, Pci(1, 2), Pci(0, 1), Sata(2)}), 2, true);
  // Channel 2 is port 4 counted from zero, hence label 5. Nothing follows the colon because no
  // driver here names the disk.
  EXPECT_EQ(Rename(), u"Disk (SATA6G_5: )");
}

TEST_F(DriveNamesTest, OwnControllerOfTheSataRouteNumbersByChannel) {
  firmware_.Hardware().SetCpuid(0x80000001, 0, {0x00060FB1, 0, 0, 0});
  firmware_.Hardware().SetMmio(PciWindowAddress({0, 0x1F, 2}, 0), 0x29228086);
  AddDisk(Join({kRoot, Pci(0x1F, 2), Sata(0)}), 0, true);
  EXPECT_EQ(Rename(), u"Disk (SATA6G_1: )");
}

TEST_F(DriveNamesTest, HighChipsetChannelHasNoLocation) {
  firmware_.Hardware().SetMmio(PciWindowAddress({0, 1, 2}, 0x18), 0x00030300);
  firmware_.Hardware().SetMmio(PciWindowAddress({3, 0, 1}, 0), 0x43B51022);
  AddDisk(Join({kRoot, Pci(1, 2), Pci(0, 1), Sata(9)}), 9, true);
  // Channel 9 has no port label and no driver gives a name, so the brackets are dropped
  // altogether.
  EXPECT_EQ(Rename(), u"Disk");
}

// A driver that names the disks it manages, with blanks after the name.
EFI_STATUS EFIAPI NameTheDisk(EFI_COMPONENT_NAME2_PROTOCOL*, EFI_HANDLE, EFI_HANDLE, const CHAR8*, CHAR16** name) {
  // Static, because the caller receives a pointer to the text and reads it after the function has
  // returned.
  static CHAR16 text[] = u"Fast NVMe  ";
  *name = text;
  return EFI_SUCCESS;
}

TEST_F(DriveNamesTest, NvmeDriveHasNoPortButItsControllerName) {
  AddDisk(Join({kRoot, Pci(1, 0), Nvme()}), 0, true);
  EFI_COMPONENT_NAME2_PROTOCOL names = {};
  names.GetControllerName = NameTheDisk;
  EFI_HANDLE driver = nullptr;
  ASSERT_EQ(gBS->InstallProtocolInterface(&driver, &EFI_COMPONENT_NAME2_PROTOCOL::kGuid, EFI_NATIVE_INTERFACE, &names),
            EFI_SUCCESS);
  void* opened = nullptr;
  // Opening BY_DRIVER records the driver as the disk's manager. That record links the name
  // protocol on the driver's handle to this disk.
  ASSERT_EQ(
      gBS->OpenProtocol(disk_, &EFI_BLOCK_IO_PROTOCOL::kGuid, &opened, driver, disk_, EFI_OPEN_PROTOCOL_BY_DRIVER),
      EFI_SUCCESS);
  EXPECT_EQ(Rename(), u"Disk (Fast NVMe)");
}

TEST_F(DriveNamesTest, DriveWithoutFileSystemIsNotPresent) {
  AddDisk(Join({kRoot, Pci(0x1F, 2), Sata(0)}), 0, false);
  EXPECT_EQ(Rename(), u"Disk (Drive not present)");
}

// No disk was added, so no partition matches the option's path.
TEST_F(DriveNamesTest, UnresolvedPathKeepsItsDescription) { EXPECT_EQ(Rename(), u"(kept)"); }

}  // namespace
