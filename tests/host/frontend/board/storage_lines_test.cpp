/*
 * Checks the storage lines of the board page and the mapping from chipset channels to ports. Fake
 * disks carry a device path, a channel and identify data, and the list builder matches them to a
 * controller it knows for the current processor. The processor and disks must be in place before
 * BuildStorageDeviceList runs, because the lines are read from what it built. Line numbers and
 * ports count from zero, the printed labels from one.
 */
#include "frontend/board/storage_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/board/board_data.h"
#include "platform/uefi/disk_info.h"
#include "tests/host/frontend/board/board_fixture.h"

namespace {

const std::u16string kLabel = kLabelColour;
const std::u16string kValue = kValueColour;

// A SATA disk: its path (root, then PCI nodes), its channel and its IDENTIFY words.
struct FakeDisk {
  // Must stay the first member: From casts the protocol pointer straight back to the whole disk.
  EFI_DISK_INFO_PROTOCOL info{};
  UINT32 channel = 0;
  UINT16 identify[256] = {};
  std::vector<UINT8> path;

  FakeDisk(std::vector<std::pair<UINT8, UINT8>> pci, UINT32 port, const char* model, UINT32 sectors) : channel(port) {
    info.Identify = Identify;
    info.WhichIde = WhichIde;
    path = {0x02, 0x01, 12, 0, 0xD0, 0x41, 0x03, 0x0A, 0, 0, 0, 0};
    for (auto [device, function] : pci) path.insert(path.end(), {0x01, 0x01, 6, 0, function, device});
    // The SATA node: HBA port, port-multiplier port, LUN.
    path.insert(path.end(), {0x03, 0x12, 10, 0, static_cast<UINT8>(port), 0, 0xFF, 0xFF, 0, 0});
    path.insert(path.end(), {0x7F, 0xFF, 4, 0});
    for (UINTN i = 0; i < 40 && model[i] != 0; ++i) {
      // ATA strings hold the first character of each pair in the high byte, so "QE" becomes 0x5145
      // in word 27.
      UINT16& word = identify[27 + i / 2];
      word |= static_cast<UINT16>(static_cast<UINT8>(model[i]) << (i % 2 == 0 ? 8 : 0));
    }
    // Pads the 40-character model field with spaces, as real drives do. Working by byte also fills
    // the half word left by an odd length such as "HIGH PORT".
    for (UINTN i = 0; i < 40; ++i) {
      UINT16& word = identify[27 + i / 2];
      const UINT16 shift = i % 2 == 0 ? 8 : 0;
      if (((word >> shift) & 0xFF) == 0) word |= static_cast<UINT16>(' ' << shift);
    }
    // The sector count is stored low word first: 2097152 is 0x200000, so word 60 is 0 and word 61
    // is 0x20.
    identify[60] = static_cast<UINT16>(sectors);
    identify[61] = static_cast<UINT16>(sectors >> 16);
  }
  static FakeDisk* From(EFI_DISK_INFO_PROTOCOL* self) { return reinterpret_cast<FakeDisk*>(self); }
  static EFI_STATUS EFIAPI Identify(EFI_DISK_INFO_PROTOCOL* self, void* data, UINT32* size) {
    // The size is the buffer's capacity on entry and the number of bytes written on return.
    if (*size < sizeof(identify)) return EFI_BUFFER_TOO_SMALL;
    memcpy(data, From(self)->identify, sizeof(identify));
    *size = sizeof(identify);
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI WhichIde(EFI_DISK_INFO_PROTOCOL* self, UINT32* channel, UINT32* device) {
    *channel = From(self)->channel;
    *device = 0;
    return EFI_SUCCESS;
  }
};

class StorageLinesTest : public BoardFixture {
 protected:
  void AddDisk(FakeDisk& disk) {
    EFI_HANDLE handle = nullptr;
    // Both protocols share one handle, so the path can be found from the disk information. The
    // firmware keeps pointers into the disk, which must outlive its use.
    ASSERT_EQ(gBS->InstallMultipleProtocolInterfaces(&handle, &EFI_DISK_INFO_PROTOCOL::kGuid, &disk.info,
                                                     &EFI_DEVICE_PATH_PROTOCOL::kGuid, disk.path.data(), nullptr),
              EFI_SUCCESS);
  }
  std::u16string Line(UINT8 line) {
    CHAR16* text = nullptr;
    EXPECT_EQ(GetPlatformDataRecord(line, &text), EFI_SUCCESS);
    return text;
  }
  // QEMU's q35 machine: its processor signature and the AHCI controller at 0:1F.2.
  void UseQemuMachine() {
    firmware_.Hardware().SetCpuid(0x80000001, 0, {0x00060FB1, 0, 0, 0});
    // The register at offset 8 holds the class code in its upper three bytes. 01 06 01 marks a
    // SATA controller with the AHCI interface.
    firmware_.Hardware().SetMmio(PciWindowAddress({0, 0x1F, 2}, 0x08), 0x01060102);
  }
};

TEST_F(StorageLinesTest, WithoutDisksEveryLineSaysNA) {
  UseQemuMachine();
  BuildStorageDeviceList();
  for (UINT8 line = 0; line < 6; ++line) {
    // The sum is an int and needs the cast back to a character, or the label would not be appended
    // as a digit.
    EXPECT_EQ(Line(line), kLabel + u"SATA6G_" + static_cast<char16_t>(u'1' + line) + u": " + kValue + u"N/A");
  }
  EXPECT_EQ(Line(6), kLabel + u"M.2: " + kValue + u"N/A");
}

TEST_F(StorageLinesTest, DiskOnTheOwnControllerNamesItsPort) {
  UseQemuMachine();
  FakeDisk disk({{0x1F, 2}}, 2, "QEMU HARDDISK", 2097152);   // 1 GiB of 512-byte sectors
  FakeDisk high({{0x1F, 2}}, 9, "HIGH PORT", 2097152);       // beyond the lines: no line
  FakeDisk elsewhere({{0x03, 0}}, 0, "ELSEWHERE", 2097152);  // not on a known controller
  AddDisk(disk);
  AddDisk(high);
  AddDisk(elsewhere);
  BuildStorageDeviceList();
  // The padding of the model field is trimmed before the size is added.
  EXPECT_EQ(Line(2), kLabel + u"SATA6G_3: " + kValue + u"QEMU HARDDISK (1.0GB)");
  EXPECT_EQ(Line(0), kLabel + u"SATA6G_1: " + kValue + u"N/A");
  EXPECT_EQ(Line(6), kLabel + u"M.2: " + kValue + u"N/A");
}

TEST_F(StorageLinesTest, UnknownProcessorLeavesEveryLineNA) {
  // The disk is the one from the test above, but this signature selects no known controller, so
  // the list stays empty without an error.
  firmware_.Hardware().SetCpuid(0x80000001, 0, {0x00A00F00, 0, 0, 0});
  FakeDisk disk({{0x1F, 2}}, 2, "QEMU HARDDISK", 2097152);
  AddDisk(disk);
  BuildStorageDeviceList();
  EXPECT_EQ(Line(2), kLabel + u"SATA6G_3: " + kValue + u"N/A");
}

TEST(ChipsetPorts, ChannelsFollowTheBoardLabelsAndHighChannelsHaveNone) {
  // The order is not straight: channels 2 and 3 trade places with 4 and 5, and from 7 on there is
  // no port. Channel 2 gives port 4, labelled SATA6G_5.
  const std::pair<UINT32, UINT8> cases[] = {{0, 0}, {1, 1}, {2, 4},       {3, 5},       {4, 2},
                                            {5, 3}, {6, 6}, {7, kNoPort}, {8, kNoPort}, {200, kNoPort}};
  for (const auto& [channel, port] : cases) EXPECT_EQ(ChipsetPortOfChannel(channel), port) << channel;
}

}  // namespace
