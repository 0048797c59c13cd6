#include "board/drivers/boot_options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/runtime/services.h"
#include "platform/uefi/device_path.h"
#include "platform/uefi/file.h"
#include "tests/fake/file_volume.h"
#include "tests/fake/firmware_test.h"

namespace {

constexpr EFI_GUID kGlobal = {0x8BE4DF61, 0x93CA, 0x11D2, {0xAA, 0x0D, 0x00, 0xE0, 0x98, 0x03, 0x2B, 0x8C}};

std::vector<UINT8> Order(std::initializer_list<UINT16> numbers) {
  std::vector<UINT8> out;
  for (UINT16 n : numbers) out.insert(out.end(), {static_cast<UINT8>(n), static_cast<UINT8>(n >> 8)});
  return out;
}

// A load option whose path is one node of the given type and subtype, then the end.
std::vector<UINT8> Option(UINT32 attributes, UINT8 type, UINT8 subType) {
  UINT8 path[24] = {type, subType, 20, 0};
  const UINT8 end[4] = {0x7F, 0xFF, 4, 0};
  memcpy(path + 20, end, 4);
  std::vector<UINT8> out(256);
  out.resize(BuildLoadOption(attributes, u"Item", path, sizeof(path), out.data(), out.size()));
  return out;
}

EFI_STATUS EFIAPI NoVolume(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL* /*self*/, EFI_FILE_PROTOCOL** /*root*/) {
  return EFI_UNSUPPORTED;
}

class BootOptionsTest : public FirmwareTest {
 protected:
  FakeVariables& Variables() { return firmware_.Variables(); }
  bool Exists(std::u16string_view name) { return Variables().Read(name, kGlobal).has_value(); }
};

TEST(LoadOption, IsLaidOutAsUefiSaysAndRefusesWhatDoesNotFit) {
  const UINT8 path[4] = {0x7F, 0xFF, 4, 0};
  UINT8 out[32];
  const UINTN size = BuildLoadOption(kLoadOptionActive, u"Ab", path, sizeof(path), out, sizeof(out));
  const UINT8 expected[] = {1, 0, 0, 0, 4, 0, 'A', 0, 'b', 0, 0, 0, 0x7F, 0xFF, 4, 0};
  ASSERT_EQ(size, sizeof(expected));
  EXPECT_EQ(memcmp(out, expected, size), 0);
  EXPECT_EQ(BuildLoadOption(kLoadOptionActive, u"Ab", path, sizeof(path), out, 15), 0u);
}

TEST_F(BootOptionsTest, DeletingAnOptionTakesItOutOfTheOrder) {
  Variables().Write(u"Boot0001", kGlobal, 7, Option(kLoadOptionActive, 4, 1));
  Variables().Write(u"BootOrder", kGlobal, 7, Order({3, 1, 2}));
  ASSERT_EQ(DeleteLoadOption(LoadOptionKind::Boot, 1), EFI_SUCCESS);
  EXPECT_FALSE(Exists(u"Boot0001"));
  EXPECT_EQ(Variables().Read(u"BootOrder", kGlobal)->data, Order({3, 2}));
  EXPECT_EQ(DeleteLoadOption(LoadOptionKind::Boot, 1), EFI_NOT_FOUND);
  EXPECT_EQ(DeleteLoadOption(LoadOptionKind::Driver, 7), EFI_NOT_FOUND);
}

TEST_F(BootOptionsTest, TheFirmwaresOwnMenuGoesAndEverythingElseStays) {
  constexpr UINT8 kFvFile = device_path::kMediaFwVolFile;
  // A name far longer than any buffer the walk starts with comes first.
  Variables().Write(std::u16string(600, u'x'), kGlobal, 7, {1});
  Variables().Write(u"Boot0000", kGlobal, 7, Option(kLoadOptionActive | kLoadOptionHidden, 4, kFvFile));
  Variables().Write(u"Boot0001", kGlobal, 7, Option(kLoadOptionActive, 4, kFvFile));  // a shell the user may boot
  Variables().Write(u"Boot0002", kGlobal, 7, Option(kLoadOptionActive | kLoadOptionHidden, 4, 1));
  Variables().Write(u"Key0000", kGlobal, 7, {1, 2, 3});
  Variables().Write(u"Key0001", kGlobal, 7, {1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0});  // opens the firmware's menu
  Variables().Write(u"Key0002", kGlobal, 7, {0, 0, 0, 0x40, 5, 6, 7, 8, 2, 0, 0, 0, 0x0B, 0, 0, 0});
  Variables().Write(u"Key0003", kGlobal, 7, {0, 0, 0, 0x40, 5, 6, 7, 8, 9, 0, 0, 0, 0x0B, 0, 0, 0});
  Variables().Write(u"KeyboardLayout", kGlobal, 7, {1});
  Variables().Write(u"BootOrder", kGlobal, 7, Order({0, 1, 2}));
  ASSERT_EQ(RemoveFirmwareMenuOptions(), EFI_SUCCESS);
  EXPECT_FALSE(Exists(u"Boot0000"));
  EXPECT_TRUE(Exists(u"Boot0001"));
  EXPECT_TRUE(Exists(u"Boot0002"));
  EXPECT_FALSE(Exists(u"Key0000"));
  EXPECT_FALSE(Exists(u"Key0001"));
  EXPECT_TRUE(Exists(u"Key0002")) << "the user's key for Boot0002";
  EXPECT_FALSE(Exists(u"Key0003")) << "Boot0009 does not exist";
  EXPECT_TRUE(Exists(u"KeyboardLayout"));
  EXPECT_EQ(Variables().Read(u"BootOrder", kGlobal)->data, Order({1, 2}));
}

TEST_F(BootOptionsTest, ADiskPathWhoseNodeRunsPastItsLastBytesMakesNoOption) {
  // Two nodes fill the 64 KiB a device path may span; the second claims one byte more.
  std::vector<UINT8> path(0x10000);
  const UINT8 first[4] = {device_path::kHardware, 1, 0x00, 0x80};
  const UINT8 second[4] = {device_path::kHardware, 1, 0x01, 0x80};
  memcpy(path.data(), first, sizeof(first));
  memcpy(path.data() + 0x8000, second, sizeof(second));
  EFI_SIMPLE_FILE_SYSTEM_PROTOCOL fileSystem{};
  fileSystem.OpenVolume = NoVolume;
  EFI_HANDLE handle = nullptr;
  ASSERT_EQ(firmware_.Handles().InstallProtocol(&handle, &EFI_SIMPLE_FILE_SYSTEM_PROTOCOL::kGuid, &fileSystem),
            EFI_SUCCESS);
  ASSERT_EQ(firmware_.Handles().InstallProtocol(&handle, &EFI_DEVICE_PATH_PROTOCOL::kGuid, path.data()), EFI_SUCCESS);
  EXPECT_EQ(CreateDiskBootOptions(), EFI_SUCCESS);
  EXPECT_FALSE(Exists(u"BootOrder"));
}

// Setup lists no option whose path runs to no end node; the board counts such a variable as
// no option either: it keeps its place when the order is restored, and is not refused as legacy.
TEST_F(BootOptionsTest, AnOptionWhosePathHasNoEndIsNoOption) {
  std::vector<UINT8> broken = Option(kLoadOptionActive, device_path::kBiosBoot, 1);
  broken[broken.size() - 4] = device_path::kHardware;  // the end node becomes a hardware node
  Variables().Write(u"Boot0003", kGlobal, 7, broken);
  Variables().Write(u"Boot0001", kGlobal, 7, Option(kLoadOptionActive, 4, 1));
  Variables().Write(u"Boot0002", kGlobal, 7, Option(kLoadOptionActive, 4, 1));
  Variables().Write(u"BootOrder", kGlobal, 7, Order({2, 3, 1}));
  ASSERT_EQ(RestoreBootOrder(), EFI_SUCCESS);
  EXPECT_EQ(Variables().Read(u"BootOrder", kGlobal)->data, Order({1, 3, 2}));
  EXPECT_FALSE(BootOptionIsLegacy(3));
  EXPECT_EQ(DeleteLoadOption(LoadOptionKind::Boot, 3), EFI_SUCCESS);
}

// A file system on a partition (no removable-media file on it): the board offers the partition.
class DiskOptionsTest : public BootOptionsTest {
 protected:
  void SetUp() override {
    fileSystem_.OpenVolume = NoVolume;
    ASSERT_EQ(firmware_.Handles().InstallProtocol(&handle_, &EFI_SIMPLE_FILE_SYSTEM_PROTOCOL::kGuid, &fileSystem_),
              EFI_SUCCESS);
    ASSERT_EQ(firmware_.Handles().InstallProtocol(&handle_, &EFI_DEVICE_PATH_PROTOCOL::kGuid, path_), EFI_SUCCESS);
  }
  // The option the board makes for this partition.
  std::vector<UINT8> PartitionOption() {
    std::vector<UINT8> out(256);
    out.resize(BuildLoadOption(kLoadOptionActive, u"UEFI: Disk", path_, sizeof(path_), out.data(), out.size()));
    return out;
  }
  UINT8 path_[46] = {device_path::kMedia,
                     device_path::kMediaHardDrive,
                     42,
                     0,
                     1,
                     0,
                     0,
                     0,
                     0,
                     0,
                     0,
                     0,
                     0,
                     0,
                     0,
                     0,
                     0,
                     0,
                     0,
                     0,
                     0,
                     0,
                     0,
                     0,
                     9,
                     9,
                     9,
                     9,
                     9,
                     9,
                     9,
                     9,
                     9,
                     9,
                     9,
                     9,
                     9,
                     9,
                     9,
                     9,
                     2,
                     2,
                     0x7F,
                     0xFF,
                     4,
                     0};
  EFI_SIMPLE_FILE_SYSTEM_PROTOCOL fileSystem_{};
  EFI_HANDLE handle_ = nullptr;
};

TEST_F(DiskOptionsTest, ALongBootOrderKeepsEveryEntry) {
  std::vector<UINT8> order;
  for (UINT16 n = 0; n < 200; ++n) order.insert(order.end(), {static_cast<UINT8>(n + 0x100), 1});
  Variables().Write(u"BootOrder", kGlobal, 7, order);
  ASSERT_EQ(CreateDiskBootOptions(), EFI_SUCCESS);
  const auto stored = Variables().Read(u"BootOrder", kGlobal)->data;
  ASSERT_EQ(stored.size(), order.size() + 2);
  EXPECT_TRUE(std::equal(order.begin(), order.end(), stored.begin())) << "the user's order stays in front";
  EXPECT_EQ(std::vector<UINT8>(stored.end() - 2, stored.end()), Order({0}));
  EXPECT_EQ(Variables().Read(u"Boot0000", kGlobal)->data, PartitionOption());

  UINT16 read[300];
  EXPECT_EQ(ReadLoadOrder(LoadOptionKind::Boot, read, 300), 201u);
  ASSERT_EQ(RestoreBootOrder(), EFI_SUCCESS);
  EXPECT_EQ(Variables().Read(u"BootOrder", kGlobal)->data.size(), order.size() + 2);
}

TEST_F(DiskOptionsTest, AnOptionAboveAGapInTheNumbersIsStillFound) {
  Variables().Write(u"Boot0000", kGlobal, 7, Option(kLoadOptionActive, 4, 1));
  Variables().Write(u"Boot0200", kGlobal, 7, PartitionOption());
  Variables().Write(u"BootOrder", kGlobal, 7, Order({0, 0x200}));
  ASSERT_EQ(CreateDiskBootOptions(), EFI_SUCCESS);
  EXPECT_FALSE(Exists(u"Boot0001")) << "no second option for the same partition";
  EXPECT_EQ(Variables().Read(u"BootOrder", kGlobal)->data, Order({0, 0x200}));

  Variables().Erase(u"Boot0200", kGlobal);
  ASSERT_EQ(CreateDiskBootOptions(), EFI_SUCCESS);
  EXPECT_EQ(Variables().Read(u"Boot0001", kGlobal)->data, PartitionOption()) << "the lowest free number";
  EXPECT_EQ(Variables().Read(u"BootOrder", kGlobal)->data, Order({0, 0x200, 1}));
}

}  // namespace

TEST_F(BootOptionsTest, ADiskKeepsOneOptionWhetherItsRemovableFileComesOrGoes) {
  FakeFileVolume disk(FakeFileVolume::Bus::Sata);
  disk.files[u"\\EFI\\BOOT\\BOOTX64.EFI"] = {1, 2, 3};
  Variables().Write(u"Boot0007", kGlobal, 7, Option(kLoadOptionActive, 4, 1));
  Variables().Write(u"BootOrder", kGlobal, 7, Order({7}));
  // The path of the disk's option: the file node follows the disk's own nodes while it is there.
  const auto optionPath = [&] {
    UINT16 order[4];
    EXPECT_EQ(ReadLoadOrder(LoadOptionKind::Boot, order, 4), 2u);
    const auto option = Variables().Read(u"Boot0000", kGlobal);
    EXPECT_TRUE(option);
    return option ? std::u16string(reinterpret_cast<const char16_t*>(option->data.data()), option->data.size() / 2)
                  : std::u16string();
  };
  ASSERT_EQ(CreateDiskBootOptions(), EFI_SUCCESS);
  EXPECT_NE(optionPath().find(u"\\EFI\\BOOT\\BOOTX64.EFI"), std::u16string::npos);
  // The user puts the disk first; the file goes and comes back over two boots.
  Variables().Write(u"BootOrder", kGlobal, 7, Order({0, 7}));
  disk.files.clear();
  ASSERT_EQ(CreateDiskBootOptions(), EFI_SUCCESS);
  EXPECT_EQ(optionPath().find(u"BOOTX64"), std::u16string::npos) << "the bare partition now";
  EXPECT_NE(optionPath().find(u"UEFI: SATA Drive"), std::u16string::npos) << "its description stays";
  disk.files[u"\\EFI\\BOOT\\BOOTX64.EFI"] = {1, 2, 3};
  ASSERT_EQ(CreateDiskBootOptions(), EFI_SUCCESS);
  EXPECT_NE(optionPath().find(u"\\EFI\\BOOT\\BOOTX64.EFI"), std::u16string::npos);
  EXPECT_FALSE(Exists(u"Boot0001")) << "never a second option for the disk";
  EXPECT_EQ(Variables().Read(u"BootOrder", kGlobal)->data, Order({0, 7})) << "the user's order";
}
