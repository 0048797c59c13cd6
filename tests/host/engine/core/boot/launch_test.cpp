// Launching options over the fake firmware: what an image is started with, the variables and
// status codes around it, and the fall-backs that find the image elsewhere.

#include "engine/core/boot/launch.h"

#include <algorithm>

#include "engine/core/boot/usb_match.h"
#include "engine/core/post/post_calls.h"
#include "platform/uefi/file.h"
#include "platform/uefi/firmware_volume.h"
#include "tests/host/engine/core/boot/boot_fixture.h"

namespace {

using boot_test::FilePath;
using boot_test::LoadOption;

// Runs launches against fake images, file systems, firmware volumes and USB devices, and checks
// what was loaded, what was started and which status codes were reported. A test registers the
// path of each image that may load in images_.files, launches, and reads images_.loads and
// images_.starts. Those keys are device path bytes without the end node, so expected paths are
// built by cutting the last four bytes. CodesOf reduces the reports to their numeric codes in
// order, so that debug text does not disturb the comparisons.
std::vector<UINT32> CodesOf(const FakeStatusCodes& codes) {
  std::vector<UINT32> values;
  for (const auto& report : codes.Reports()) {
    if (!report.text) values.push_back(report.value);
  }
  return values;
}

// The context is the address of a test's local counter, so the event must be closed before that
// local goes away.
void EFIAPI CountSignal(EFI_EVENT, void* context) { ++*static_cast<int*>(context); }

TEST_F(BootTest, AnOptionStartsWithItsOptionalDataAndBootCurrent) {
  // The optional data is the UTF-16 text "arg" without a terminator, six bytes, and must reach the
  // image unchanged.
  const auto path = AddBoot(5, kLoadOptionActive, {'a', 0, 'r', 0, 'g', 0});
  images_.files[DevicePathBytes(reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL*>(path.data())).value()] = EFI_SUCCESS;
  ASSERT_EQ(LoadBootAndDriverOptions(), EFI_SUCCESS);
  int readyToBoot = 0;
  EFI_EVENT group = nullptr;
  // Joining the ready-to-boot event group lets the test count its signals: one launch must give
  // exactly one.
  ASSERT_EQ(gBS->CreateEventEx(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, CountSignal, &readyToBoot, &kReadyToBootGroup, &group),
            EFI_SUCCESS);
  gPostStatus = kPostStatusReady;

  EXPECT_EQ(BootOptionByNumber(5), EFI_SUCCESS);
  ASSERT_EQ(images_.starts.size(), 1u);
  EXPECT_EQ(images_.starts[0].loadOptions, (std::vector<UINT8>{'a', 0, 'r', 0, 'g', 0}));
  // BootCurrent is captured while the image starts, low byte first. After the launch it can no
  // longer be read.
  EXPECT_EQ(images_.starts[0].bootCurrent, (std::vector<UINT8>{5, 0}));
  EXPECT_FALSE(Global(u"BootCurrent")) << "deleted once the launch returned";
  EXPECT_EQ(readyToBoot, 1);
  EXPECT_EQ(gPostStatus, kPostStatusReady);
  EXPECT_EQ(CodesOf(firmware_.StatusCodes()), (std::vector<UINT32>{kReadyToBootCode}));
  IgnoreStatus(gBS->CloseEvent(group));

  EXPECT_EQ(BootOptionByNumber(6), EFI_NOT_FOUND);
}

TEST_F(BootTest, FailuresReportErrorCodesOnlyWhenAsked) {
  AddBoot(1);
  ASSERT_EQ(LoadBootAndDriverOptions(), EFI_SUCCESS);
  EXPECT_EQ(BootOptionByNumber(1), EFI_NOT_FOUND) << "nothing holds the file and no file system takes it";
  EXPECT_EQ(CodesOf(firmware_.StatusCodes()), (std::vector<UINT32>{kReadyToBootCode, kLoadErrorCode}));

  // Cleared between launches so that each list of codes belongs to one launch only.
  firmware_.StatusCodes().Clear();
  const auto file = FilePath(u"\\x.efi");
  images_.files[DevicePathBytes(reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL*>(file.data())).value()] = EFI_SUCCESS;
  // The image now loads but its start fails, so the expected code changes from kLoadErrorCode to
  // kStartErrorCode.
  images_.startResult = EFI_LOAD_ERROR;
  // Quiet and Errors return the same status. They differ only in whether the error code follows
  // the ready-to-boot code.
  EXPECT_EQ(
      LaunchBootOption(reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL*>(file.data()), nullptr, 0, LaunchReport::Quiet),
      EFI_LOAD_ERROR);
  EXPECT_EQ(CodesOf(firmware_.StatusCodes()), (std::vector<UINT32>{kReadyToBootCode}));
  firmware_.StatusCodes().Clear();
  EXPECT_EQ(LaunchBootOption(reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL*>(file.data()), nullptr, 0,
                             LaunchReport::Errors),
            EFI_LOAD_ERROR);
  EXPECT_EQ(CodesOf(firmware_.StatusCodes()), (std::vector<UINT32>{kReadyToBootCode, kStartErrorCode}));
}

// A partition of a disk and a hard-drive node naming it.
std::vector<UINT8> HardDriveNode(UINT32 partition, UINT8 fill) {
  // Bytes 8 to 23, the partition's start and size, stay zero, so nodes made here differ only in
  // partition number and signature.
  std::vector<UINT8> node(42, 0);
  node[0] = device_path::kMedia, node[1] = device_path::kMediaHardDrive, node[2] = 42;
  memcpy(&node[4], &partition, 4);
  // The 16-byte signature starts at offset 24. One repeated byte is enough to tell two partitions
  // apart.
  for (int i = 0; i < 16; ++i) node[24 + i] = fill;
  // Marks a GPT partition whose signature is a GUID.
  node[40] = 2, node[41] = 2;
  return node;
}

TEST_F(BootTest, ShortFormHardDrivePathsExpandToTheMatchingPartition) {
  // One PCI node for device 3, function 0, without an end node, so that both partitions can be
  // appended to the same disk.
  const auto disk = std::vector<UINT8>{1, 1, 6, 0, 0, 3};
  boot_test::FakeDisk other, partition;
  auto otherPath = disk;
  // This decoy is added before the right partition and differs in number and signature, so taking
  // the first partition found would fail the test.
  auto wrong = HardDriveNode(1, 0x11);
  otherPath.insert(otherPath.end(), wrong.begin(), wrong.end());
  otherPath.insert(otherPath.end(), {0x7F, 0xFF, 4, 0});
  AddDisk(other, otherPath, 100, 512, true);
  auto partitionPath = disk;
  const auto node = HardDriveNode(2, 0x22);
  partitionPath.insert(partitionPath.end(), node.begin(), node.end());
  partitionPath.insert(partitionPath.end(), {0x7F, 0xFF, 4, 0});
  AddDisk(partition, partitionPath, 100, 512, true);

  // The short form starts at the hard-drive node and leaves out the PCI node before it. The
  // launcher has to supply that part from the matching partition's own path.
  auto shortForm = node;
  const auto file = FilePath(u"\\EFI\\os.efi");
  shortForm.insert(shortForm.end(), file.begin(), file.end());
  auto expected = partitionPath;
  // Drops the partition's end node so that the file node can follow directly. The file's own end
  // node is left off as well.
  expected.resize(expected.size() - 4);
  expected.insert(expected.end(), file.begin(), file.end() - 4);
  images_.files[expected] = EFI_SUCCESS;
  EXPECT_EQ(LaunchBootOption(reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL*>(shortForm.data()), nullptr, 0,
                             LaunchReport::Errors),
            EFI_SUCCESS);
  ASSERT_EQ(images_.starts.size(), 1u);
  EXPECT_EQ(images_.starts[0].path, expected);

  // Partition 3 carries the signature of partition 2, so an equal signature alone must not count
  // as a match.
  auto unknown = HardDriveNode(3, 0x22);
  unknown.insert(unknown.end(), {0x7F, 0xFF, 4, 0});
  EXPECT_EQ(LaunchBootOption(reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL*>(unknown.data()), nullptr, 0,
                             LaunchReport::Quiet),
            EFI_NOT_FOUND);
  EXPECT_EQ(images_.loads.size(), 1u) << "no partition matched, so nothing was loaded";
}

// A file system on a handle with a device path; only its presence matters to the launcher.
struct FakeFileSystem {
  EFI_SIMPLE_FILE_SYSTEM_PROTOCOL protocol{};
  // The protocol database is given a pointer into this vector, so the object must outlive its use
  // there and the path must not be resized after installation.
  std::vector<UINT8> path;
  EFI_HANDLE handle = nullptr;
};

// Without a handle, the first install creates one and stores it in fs.handle, and the device path
// joins it there. A caller that passes a handle must have put the device path on it already, since
// a protocol can be installed only once per handle.
EFI_HANDLE AddFileSystem(FakeFileSystem& fs, std::vector<UINT8> path, EFI_HANDLE handle = nullptr) {
  fs.path = std::move(path);
  fs.handle = handle;
  EXPECT_EQ(gBS->InstallProtocolInterface(&fs.handle, &EFI_SIMPLE_FILE_SYSTEM_PROTOCOL::kGuid, EFI_NATIVE_INTERFACE,
                                          &fs.protocol),
            EFI_SUCCESS);
  if (handle == nullptr) {
    EXPECT_EQ(gBS->InstallProtocolInterface(&fs.handle, &EFI_DEVICE_PATH_PROTOCOL::kGuid, EFI_NATIVE_INTERFACE,
                                            fs.path.data()),
              EFI_SUCCESS);
  }
  return fs.handle;
}

// The device path must end in a four-byte end node, which is cut off blindly. A ten-byte volume
// path keeps its six-byte PCI node, and the loader's file node follows without an end node, as
// images_.files expects.
std::vector<UINT8> WithLoader(std::vector<UINT8> device) {
  device.resize(device.size() - 4);
  const auto file = FilePath(kRemovableMediaLoader);
  device.insert(device.end(), file.begin(), file.end() - 4);
  return device;
}

TEST_F(BootTest, ABarePartitionBootsItsRemovableMediaFile) {
  const std::vector<UINT8> volume = {1, 1, 6, 0, 0, 4, 0x7F, 0xFF, 4, 0};
  FakeFileSystem fs;
  AddFileSystem(fs, volume);
  images_.files[WithLoader(volume)] = EFI_SUCCESS;
  EXPECT_EQ(LaunchBootOption(reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL*>(volume.data()), nullptr, 0,
                             LaunchReport::Errors),
            EFI_SUCCESS);
  ASSERT_EQ(images_.starts.size(), 1u);
  EXPECT_EQ(images_.starts[0].path, WithLoader(volume));
}

TEST_F(BootTest, FileLaunchesTryEveryFileSystemInTurn) {
  // With no file system present the launch gives EFI_UNSUPPORTED and does not even try a load.
  EXPECT_EQ(LaunchFileFromAnyFileSystem(u"\\tool.efi"), EFI_UNSUPPORTED);
  EXPECT_TRUE(images_.loads.empty());

  FakeFileSystem first, second;
  AddFileSystem(first, {1, 1, 6, 0, 0, 5, 0x7F, 0xFF, 4, 0});
  AddFileSystem(second, {1, 1, 6, 0, 0, 6, 0x7F, 0xFF, 4, 0});
  // Only the second file system holds the file, so the failed load from the first must not end the
  // search.
  std::vector<UINT8> onSecond = {1, 1, 6, 0, 0, 6};
  const auto file = FilePath(u"\\tool.efi");
  onSecond.insert(onSecond.end(), file.begin(), file.end() - 4);
  images_.files[onSecond] = EFI_SUCCESS;
  EXPECT_EQ(LaunchFileFromAnyFileSystem(u"\\tool.efi"), EFI_SUCCESS);
  ASSERT_EQ(images_.starts.size(), 1u);
  EXPECT_EQ(images_.starts[0].path, onSecond);
}

TEST_F(BootTest, AFirmwareFileIsLaunchedFromTheVolumesInTurn) {
  constexpr EFI_GUID kFile = {0xF11E, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
  // Plain integers stand in for the volume protocols. Their addresses serve as interfaces, and no
  // member of them can be called.
  UINT64 volumes[3] = {};
  // The middle volume gets no device path, so no load path can be built for it.
  std::vector<UINT8> paths[3] = {{1, 1, 6, 0, 0, 1, 0x7F, 0xFF, 4, 0}, {}, {1, 1, 6, 0, 0, 3, 0x7F, 0xFF, 4, 0}};
  for (int i = 0; i < 3; ++i) {
    // A null handle in each pass gives every volume a handle of its own.
    EFI_HANDLE handle = nullptr;
    ASSERT_EQ(gBS->InstallProtocolInterface(&handle, &EFI_FIRMWARE_VOLUME2_PROTOCOL::kGuid, EFI_NATIVE_INTERFACE,
                                            &volumes[i]),
              EFI_SUCCESS);
    if (!paths[i].empty()) {
      ASSERT_EQ(gBS->InstallProtocolInterface(&handle, &EFI_DEVICE_PATH_PROTOCOL::kGuid, EFI_NATIVE_INTERFACE,
                                              paths[i].data()),
                EFI_SUCCESS);
    }
  }
  auto onVolume = [&](int i) {
    DevicePathBuilder path;
    // Rebuilds the volume's PCI node from its two body bytes at offset 4, function and device,
    // then adds the node that names the file.
    path.Node(1, 1, paths[i].data() + 4, 2).FirmwareFile(kFile);
    return path.Bytes();
  };
  EXPECT_EQ(LaunchFirmwareFile(&kFile), EFI_NOT_FOUND) << "the last failure, when no volume holds the file";
  // Copied because the list is cleared before the second launch, while its length is still needed
  // for the comparison.
  const std::vector<std::vector<UINT8>> tried = images_.loads;
  EXPECT_NE(std::find(tried.begin(), tried.end(), onVolume(0)), tried.end());
  EXPECT_EQ(tried.back(), onVolume(2)) << "the volume without a device path is passed over";

  images_.loads.clear();
  images_.files[onVolume(2)] = EFI_SUCCESS;
  EXPECT_EQ(LaunchFirmwareFile(&kFile), EFI_SUCCESS);
  // The file is on the last volume, so success takes as many loads as the complete failure before
  // it.
  EXPECT_EQ(images_.loads.size(), tried.size());
  ASSERT_EQ(images_.starts.size(), 1u);
  EXPECT_EQ(images_.starts[0].path, onVolume(2));
}

TEST_F(BootTest, AStartingShellGetsTheConsoleOnce) {
  WatchForShellStart();
  // The cursor is hidden first, so that a visible one afterwards can only come from the watch.
  ASSERT_EQ(gST->ConOut->EnableCursor(gST->ConOut, FALSE), EFI_SUCCESS);
  EFI_HANDLE shell = nullptr;
  ASSERT_EQ(gBS->InstallProtocolInterface(&shell, &kShellProtocolGuid, EFI_NATIVE_INTERFACE, nullptr), EFI_SUCCESS);
  EXPECT_TRUE(firmware_.ConOut().Mode().CursorVisible) << "the shell gets a console with a cursor";
  // Both watches ended with the first shell: a second one changes nothing.
  ASSERT_EQ(gST->ConOut->EnableCursor(gST->ConOut, FALSE), EFI_SUCCESS);
  EFI_HANDLE older = nullptr;
  // This is the other of the two watched protocols, so the check shows that the first shell ended
  // both watches and not just its own.
  ASSERT_EQ(gBS->InstallProtocolInterface(&older, &kShellInterfaceGuid, EFI_NATIVE_INTERFACE, nullptr), EFI_SUCCESS);
  EXPECT_FALSE(firmware_.ConOut().Mode().CursorVisible);
}

// Returns a status that no other step of the test gives, so that seeing it proves the launcher
// passed on this driver's result.
EFI_STATUS EFIAPI SpecialBoot() { return EFI_ABORTED; }

TEST_F(BootTest, TheSingleBootFlowHandsTheBootToAnotherDriver) {
  const auto file = FilePath(u"\\x.efi");
  // The file could be loaded, so the empty load list at the end shows that the flow never took the
  // ordinary way.
  images_.files[DevicePathBytes(reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL*>(file.data())).value()] = EFI_SUCCESS;
  gBootFlow = boot_flow::kSpecialBoot;
  const auto* path = reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL*>(file.data());
  EXPECT_EQ(LaunchBootOption(path, nullptr, 0, LaunchReport::Errors), EFI_UNSUPPORTED) << "no such driver yet";
  SPECIAL_BOOT_PROTOCOL special = {SpecialBoot};
  EFI_HANDLE handle = nullptr;
  ASSERT_EQ(gBS->InstallProtocolInterface(&handle, &kSpecialBootProtocolGuid, EFI_NATIVE_INTERFACE, &special),
            EFI_SUCCESS);
  EXPECT_EQ(LaunchBootOption(path, nullptr, 0, LaunchReport::Errors), EFI_ABORTED);
  EXPECT_TRUE(images_.loads.empty());
  // Unlike the ordinary launch above, which ends at kPostStatusReady, a boot handed over leaves
  // the status at booting.
  EXPECT_EQ(gPostStatus, kPostStatusBooting);
  // Both attempts report ready to boot, even the one that found no driver. Neither adds an error
  // code, although errors were asked for.
  EXPECT_EQ(CodesOf(firmware_.StatusCodes()), (std::vector<UINT32>{kReadyToBootCode, kReadyToBootCode}));
}

// A USB device as the USB I/O protocol reports it.
struct FakeUsb {
  // Must stay the first member: Of() casts the protocol pointer straight back to the whole object,
  // and the static_assert below holds this in place.
  EFI_USB_IO_PROTOCOL protocol{};
  USB_DEVICE_DESCRIPTOR device{};
  EFI_USB_INTERFACE_DESCRIPTOR interface {};
  std::u16string serial;
  bool hasSerial = false;
  UINT16 languages[1] = {0x0409};

  static FakeUsb& Of(EFI_USB_IO_PROTOCOL* self) { return *reinterpret_cast<FakeUsb*>(self); }
  static EFI_STATUS EFIAPI Device(EFI_USB_IO_PROTOCOL* self, USB_DEVICE_DESCRIPTOR* out) {
    *out = Of(self).device;
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI Interface(EFI_USB_IO_PROTOCOL* self, EFI_USB_INTERFACE_DESCRIPTOR* out) {
    *out = Of(self).interface;
    return EFI_SUCCESS;
  }
  // Hands out the fake's own table, not a copy. The size is in bytes, so 2 means one language.
  static EFI_STATUS EFIAPI Languages(EFI_USB_IO_PROTOCOL* self, UINT16** table, UINT16* size) {
    *table = Of(self).languages;
    *size = 2;
    return EFI_SUCCESS;
  }
  // Language and string index are ignored, so a request for any string gets the serial number or
  // EFI_NOT_FOUND.
  static EFI_STATUS EFIAPI String(EFI_USB_IO_PROTOCOL* self, UINT16, UINT8, CHAR16** out) {
    if (!Of(self).hasSerial) return EFI_NOT_FOUND;
    *out = static_cast<CHAR16*>(PoolAllocZero((Of(self).serial.size() + 1) * 2));
    // The zeroed block has room for one character more than is copied, which leaves the
    // terminator. The 16-character serial below takes 34 bytes, of which 32 are copied. The caller
    // owns the block.
    memcpy(*out, Of(self).serial.data(), Of(self).serial.size() * 2);
    return EFI_SUCCESS;
  }
  FakeUsb(UINT16 vendor, UINT16 product, UINT8 deviceClass, UINT8 interfaceClass) {
    protocol.UsbGetDeviceDescriptor = reinterpret_cast<void*>(Device);
    protocol.UsbGetInterfaceDescriptor = Interface;
    protocol.UsbGetSupportedLanguages = reinterpret_cast<void*>(Languages);
    protocol.UsbGetStringDescriptor = reinterpret_cast<void*>(String);
    device.IdVendor = vendor;
    device.IdProduct = product;
    device.DeviceClass = deviceClass;
    // Nonzero even for a device without a serial, so a missing serial shows up only when String
    // fails.
    device.StrSerialNumber = 3;
    // The tests pass device class 0, which in USB leaves the class to the interface. A node asking
    // for class 0x08 must therefore be compared with this field.
    interface.InterfaceClass = interfaceClass;
    interface.InterfaceSubClass = 6;
    interface.InterfaceProtocol = 0x50;
  }
};
static_assert(offsetof(FakeUsb, protocol) == 0);

// In the cases below 0xFFFF for vendor or product and 0xFF for the class fields match any device.
std::vector<UINT8> ClassNode(UINT16 vendor, UINT16 product, UINT8 deviceClass, UINT8 subClass, UINT8 protocol) {
  std::vector<UINT8> node(11);
  node[0] = device_path::kMessaging, node[1] = device_path::kMessagingUsbClass, node[2] = 11;
  memcpy(&node[4], &vendor, 2);
  memcpy(&node[6], &product, 2);
  node[8] = deviceClass, node[9] = subClass, node[10] = protocol;
  return node;
}

std::vector<UINT8> WwidNode(UINT16 vendor, UINT16 product, const std::u16string& serial, bool terminated = false) {
  std::vector<UINT8> node(10);
  const auto text = boot_test::Bytes(serial, terminated);
  node[0] = device_path::kMessaging, node[1] = device_path::kMessagingUsbWwid;
  // Only the low length byte is written, so header and text together must stay below 256 bytes.
  // The 16-character serial gives 10 + 32 = 42, or 44 with its terminator.
  node[2] = static_cast<UINT8>(10 + text.size());
  memcpy(&node[6], &vendor, 2);
  memcpy(&node[8], &product, 2);
  node.insert(node.end(), text.begin(), text.end());
  return node;
}

TEST(UsbMatch, ClassAndWwidNodesMatchTheirDevices) {
  FakeFirmware firmware;
  FakeUsb stick(0x46F4, 0x0001, 0, 0x08);
  FakeUsb keyboard(0x0627, 0x0001, 0, 0x03);
  stick.hasSerial = true;
  stick.serial = u"1-0000:00:04.0-1";
  FakeUsb bare(0x46F4, 0x0002, 0, 0x08);
  struct Case {
    std::vector<UINT8> node;
    FakeUsb* device;
    bool matches;
  };
  // The serial must match as a whole: a prefix fails, and an empty one matches only the device
  // that has none. Class nodes must agree in every field that is not a wildcard, so protocol 0x62
  // fails against the stick's 0x50.
  const Case cases[] = {
      {ClassNode(0xFFFF, 0xFFFF, 0x08, 0xFF, 0xFF), &stick, true},
      {ClassNode(0xFFFF, 0xFFFF, 0x08, 0xFF, 0xFF), &keyboard, false},
      {ClassNode(0x46F4, 0xFFFF, 0xFF, 0xFF, 0xFF), &stick, true},
      {ClassNode(0x46F5, 0xFFFF, 0xFF, 0xFF, 0xFF), &stick, false},
      {ClassNode(0xFFFF, 0xFFFF, 0x08, 0x06, 0x50), &stick, true},
      {ClassNode(0xFFFF, 0xFFFF, 0x08, 0x06, 0x62), &stick, false},
      {ClassNode(0xFFFF, 0xFFFF, 0x08, 0xFF, 0xFF), &bare, true},
      {WwidNode(0x46F4, 0x0001, u"1-0000:00:04.0-1"), &stick, true},
      {WwidNode(0x46F4, 0x0001, u"1-0000:00:04.0-2"), &stick, false},
      {WwidNode(0x46F4, 0x0001, u"1-0000:00:04.0"), &stick, false},
      {WwidNode(0x46F4, 0x0001, u""), &stick, false},
      {WwidNode(0x46F4, 0x0002, u""), &bare, true},
      {WwidNode(0x46F4, 0x0002, u"x"), &bare, false},
      {WwidNode(0x46F4, 0x0002, u"", true), &bare, true},  // a serial of only its terminator is empty
      {WwidNode(0x46F4, 0x0001, u"", true), &stick, false},
      {WwidNode(0x46F4, 0x0001, u"1-0000:00:04.0-1", true), &stick, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(
        UsbDeviceMatchesPath(&c.device->protocol, reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL*>(c.node.data())),
        c.matches)
        << "node subtype " << int(c.node[1]) << " product " << c.device->device.IdProduct;
  }
}

TEST_F(BootTest, AUsbClassPathBootsTheMatchingSticksLoader) {
  // The keyboard is installed first and has no file system, so the launcher must pass it over by
  // class to reach the stick.
  FakeUsb keyboard(0x0627, 0x0001, 0, 0x03);
  FakeUsb stick(0x46F4, 0x0001, 0, 0x08);
  EFI_HANDLE keyboardHandle = nullptr, stickHandle = nullptr;
  ASSERT_EQ(gBS->InstallProtocolInterface(&keyboardHandle, &EFI_USB_IO_PROTOCOL::kGuid, EFI_NATIVE_INTERFACE,
                                          &keyboard.protocol),
            EFI_SUCCESS);
  ASSERT_EQ(
      gBS->InstallProtocolInterface(&stickHandle, &EFI_USB_IO_PROTOCOL::kGuid, EFI_NATIVE_INTERFACE, &stick.protocol),
      EFI_SUCCESS);
  // A FAT driver opened the stick's Disk I/O and put its file system on the same handle.
  UINT64 diskIo = 0;
  ASSERT_EQ(gBS->InstallProtocolInterface(&stickHandle, &EFI_DISK_IO_PROTOCOL::kGuid, EFI_NATIVE_INTERFACE, &diskIo),
            EFI_SUCCESS);
  // A PCI node for device 4, then a USB node for port 1, interface 0, then the end node.
  const std::vector<UINT8> stickPath = {1, 1, 6, 0, 0, 4, 3, 5, 6, 0, 1, 0, 0x7F, 0xFF, 4, 0};
  ASSERT_EQ(gBS->InstallProtocolInterface(&stickHandle, &EFI_DEVICE_PATH_PROTOCOL::kGuid, EFI_NATIVE_INTERFACE,
                                          const_cast<UINT8*>(stickPath.data())),
            EFI_SUCCESS);
  FakeFileSystem fs;
  AddFileSystem(fs, stickPath, stickHandle);
  void* opened = nullptr;
  // Opening by driver leaves a record on the Disk I/O with gImageHandle as agent and the stick as
  // controller. The close at the end must name the same pair to remove it.
  ASSERT_EQ(gBS->OpenProtocol(stickHandle, &EFI_DISK_IO_PROTOCOL::kGuid, &opened, gImageHandle, stickHandle,
                              EFI_OPEN_PROTOCOL_BY_DRIVER),
            EFI_SUCCESS);
  images_.files[WithLoader(stickPath)] = EFI_SUCCESS;

  auto node = ClassNode(0xFFFF, 0xFFFF, 0x08, 0xFF, 0xFF);
  // The end node turns the single class node into a complete path, which the launcher takes as the
  // whole boot option.
  node.insert(node.end(), {0x7F, 0xFF, 4, 0});
  EXPECT_EQ(LaunchBootOption(reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL*>(node.data()), nullptr, 0,
                             LaunchReport::Errors),
            EFI_SUCCESS);
  ASSERT_EQ(images_.starts.size(), 1u);
  EXPECT_EQ(images_.starts[0].path, WithLoader(stickPath));
  IgnoreStatus(gBS->CloseProtocol(stickHandle, &EFI_DISK_IO_PROTOCOL::kGuid, gImageHandle, stickHandle));
}

}  // namespace
