// The boot and driver option lists over the fake variable store: which variables load, the
// free numbers, the rebuilt orders, size suffixes, deletion and the device-path texts.

#include "engine/core/boot/boot_options.h"

#include <string>

#include "engine/core/post/post_services.h"
#include "tests/host/engine/core/boot/boot_fixture.h"

namespace {

using boot_test::FilePath;
using boot_test::LoadOption;

// Fills a fake variable store with boot and driver options, runs the engine's loader over it and
// compares what comes out with fixed lists. Most tests write their variables first and then call
// LoadBootAndDriverOptions. Only after that do they read gBootOptions, gDriverOptions, the stored
// order variables and the cached orders, because the load is what builds them. The deletion tests
// go on to edit the loaded lists and need a RecordingPostServices object alive for a deletion to
// go through. The device-path text test skips the lists and passes raw node bytes to the
// converter.
constexpr EFI_GUID kOtherVendor = {0x0BADF00D, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};

TEST_F(BootTest, OnlyWellFormedOptionNamesUnderTheGlobalGuidLoad) {
  const auto option = LoadOption(kLoadOptionActive, u"Disk", FilePath(u"\\a.efi"));
  // Case does not matter, in the prefix or in the hex digits: BOOT0002 loads as 2 and boot00ab as
  // 0xAB. The last three names must fail: G is no hex digit, and three or five digits are not the
  // required four.
  for (const char16_t* name : {u"Boot0001", u"BOOT0002", u"boot00ab", u"Boot000G", u"Boot001", u"Boot00001"}) {
    SetGlobal(name, option);
  }
  SetGlobal(u"Driver0007", option);
  // Under a second vendor only, or under both: never loaded for that vendor.
  firmware_.Variables().Write(u"Boot0003", kOtherVendor, 7, option);
  // Number 1 now exists under both vendors, yet the list expected below holds it once, so the
  // foreign copy neither replaces nor doubles the global one.
  firmware_.Variables().Write(u"Boot0001", kOtherVendor, 7, option);
  ASSERT_EQ(LoadBootAndDriverOptions(), EFI_SUCCESS);
  EXPECT_EQ(Numbers(gBootOptions, gBootOptionCount), (std::vector<UINT16>{1, 2, 0xAB}));
  EXPECT_EQ(Numbers(gDriverOptions, gDriverOptionCount), (std::vector<UINT16>{7}));
  EXPECT_EQ(Order(u"BootOrder"), (std::vector<UINT16>{1, 2, 0xAB}));
  EXPECT_EQ(Order(u"DriverOrder"), (std::vector<UINT16>{7}));
  EXPECT_EQ(Global(u"BootManager"), std::nullopt) << "it is stored under its own vendor";
  // The two bytes are a little-endian 16-bit 3, matching the three boot options that loaded.
  EXPECT_EQ(firmware_.Variables().Read(u"BootManager", kBootManagerGuid)->data, (std::vector<UINT8>{3, 0}));
}

TEST_F(BootTest, MalformedOptionsArePassedOverAndKept) {
  const auto good = LoadOption(kLoadOptionActive, u"Good", FilePath(u"\\a.efi"), {0xAA, 0xBB});
  // Attributes 1, a path length of 8, then "AB" with no terminating zero: a search for the end of
  // the description would run past the data.
  auto unterminated = std::vector<UINT8>{1, 0, 0, 0, 8, 0, 'A', 0, 'B', 0};
  auto pathPastEnd = good;
  // Byte 4 is the low byte of the path length, which now claims at least 255 bytes, far more than
  // the whole option holds.
  pathPastEnd[4] = 0xFF;
  // Three bytes cannot even hold the four-byte attributes.
  SetGlobal(u"Boot0001", {1, 0, 0});
  SetGlobal(u"Boot0002", unterminated);
  SetGlobal(u"Boot0003", pathPastEnd);
  SetGlobal(u"Boot0004", good);
  ASSERT_EQ(LoadBootAndDriverOptions(), EFI_SUCCESS);
  ASSERT_EQ(Numbers(gBootOptions, gBootOptionCount), (std::vector<UINT16>{4}));
  const BOOT_OPTION_RECORD& record = gBootOptions[0];
  EXPECT_EQ(std::u16string(record.Description), u"Good");
  // The optional data has no length field of its own: it is whatever follows the path, here the
  // last two bytes.
  EXPECT_EQ(std::vector<UINT8>(record.OptionalData, record.OptionalData + record.OptionalDataSize),
            (std::vector<UINT8>{0xAA, 0xBB}));
  for (const char16_t* name : {u"Boot0001", u"Boot0002", u"Boot0003"})
    EXPECT_TRUE(Global(name)) << "a malformed option stays stored";
}

TEST_F(BootTest, FreeNumberIsTheHighestUnused) {
  struct Case {
    std::vector<UINT16> used;
    UINT16 free;
  };
  // The search runs down from the top, so the used 0 and 1 make no difference: with 0xFFFF taken
  // the answer is 0xFFFE, and with both of those taken it is 0xFFFD.
  for (const Case& c : {Case{{}, 0xFFFF}, Case{{0, 1, 0xFFFF}, 0xFFFE}, Case{{0xFFFE, 0xFFFF}, 0xFFFD}}) {
    // Without this the options of the previous case would still count as used.
    firmware_.Variables().Clear();
    for (UINT16 number : c.used) AddBoot(number);
    ASSERT_EQ(LoadBootAndDriverOptions(), EFI_SUCCESS);
    EXPECT_EQ(gFreeBootOptionNumber, c.free) << c.used.size() << " options";
  }
}

TEST_F(BootTest, BootOrderNamesEveryOptionOnceActiveFirstHiddenLast) {
  // 1 and 2 active, 3 inactive, 4 active and hidden; 9 is missing.
  AddBoot(1);
  AddBoot(2);
  AddBoot(3, 0);
  AddBoot(4, kLoadOptionActive | kLoadOptionHidden);
  // The stored order is wrong in several ways: 9 has no variable, 1 appears twice, and 2 and 4 are
  // absent. The rebuilt one drops 9 and the second 1, puts the active 2 ahead of the inactive 3,
  // and ends with the hidden 4 although it is active.
  SetOrder(u"BootOrder", {3, 1, 9, 1});
  ASSERT_EQ(LoadBootAndDriverOptions(), EFI_SUCCESS);
  EXPECT_EQ(Order(u"BootOrder"), (std::vector<UINT16>{1, 2, 3, 4}));
  EXPECT_EQ(CachedOrder(slot::kBootOrder), (std::vector<UINT16>{1, 2, 3, 4}));
  EXPECT_EQ(firmware_.Variables().Read(u"BootNowCount", kBootNowCountGuid)->data, (std::vector<UINT8>{4, 0}));
}

TEST_F(BootTest, DriverOrderWithoutStoredOrderIsActiveThenInactive) {
  const auto option = LoadOption(kLoadOptionActive, u"Driver", FilePath(u"\\d.efi"));
  auto inactive = option;
  // The low byte of the attributes holds the active bit, so this makes the same option inactive.
  inactive[0] = 0;
  SetGlobal(u"Driver0005", inactive);
  SetGlobal(u"Driver0002", option);
  SetGlobal(u"Driver0009", option);
  ASSERT_EQ(LoadBootAndDriverOptions(), EFI_SUCCESS);
  // Being active outranks the number: 5 stands behind 9 only because it is inactive.
  EXPECT_EQ(Order(u"DriverOrder"), (std::vector<UINT16>{2, 9, 5}));
  EXPECT_EQ(CachedOrder(slot::kDriverOrder), (std::vector<UINT16>{2, 9, 5}));
}

TEST_F(BootTest, HiddenOptionsMoveBehindVisibleOnes) {
  AddBoot(1);
  AddBoot(2, kLoadOptionActive | kLoadOptionHidden);
  AddBoot(3);
  AddBoot(4, kLoadOptionHidden);
  ASSERT_EQ(LoadBootAndDriverOptions(), EFI_SUCCESS);
  struct Case {
    std::vector<UINT16> before, after;
  };
  // Hidden options need not keep their own order: {2, 4, 1} becomes {1, 4, 2}, with 4 now ahead of
  // 2. The {4} and {1, 3} cases check that a list of one kind only comes back unchanged.
  for (const Case& c : {Case{{2, 1, 3}, {1, 3, 2}}, Case{{2, 4, 1}, {1, 4, 2}}, Case{{4}, {4}},
                        Case{{2, 77, 3}, {77, 3, 2}}, Case{{1, 3}, {1, 3}}}) {
    auto list = c.before;
    // The array is reordered in place, hence the copy taken of the case.
    MoveHiddenOptionsLast(false, list.data(), list.size());
    // Every visible option (an unknown number counts as one) stands before every hidden one
    // and keeps its relative order.
    EXPECT_EQ(list, c.after);
  }
}

TEST_F(BootTest, BlockDeviceOptionsCarryTheDiskSize) {
  constexpr UINT8 kSata = 18;
  const UINT8 sata[6] = {0, 0, 0xFF, 0xFF, 0, 0};
  DevicePathBuilder disk;
  disk.Node(device_path::kHardware, 1, "\x00\x01", 2).Node(device_path::kMessaging, kSata, sata, sizeof(sata)).End();
  boot_test::FakeDisk device;
  // 2048 sectors of 512 bytes make 1 MB, so this disk measures 64 MB.
  AddDisk(device, disk.Bytes(), 64 * 2048, 512);
  auto optionPath = disk.Bytes();
  // The last four bytes are the end node. It has to go before the file node is appended, or the
  // path would stop at the disk and the file would never be seen.
  optionPath.resize(optionPath.size() - 4);
  const auto file = FilePath(u"\\EFI\\x.efi");
  optionPath.insert(optionPath.end(), file.begin(), file.end());
  SetGlobal(u"Boot0001", LoadOption(kLoadOptionActive, u"SATA Disk  ", optionPath));
  SetGlobal(u"Boot0002", LoadOption(kLoadOptionActive, u"Elsewhere ", FilePath(u"\\y.efi")));
  ASSERT_EQ(LoadBootAndDriverOptions(), EFI_SUCCESS);
  // The two trailing spaces of the stored name are trimmed before " (64MB) " is added. The option
  // below matches no disk and keeps its trailing space.
  EXPECT_EQ(std::u16string(FindBootOption(1)->Description), u"SATA Disk (64MB) ");
  EXPECT_EQ(std::u16string(FindBootOption(2)->Description), u"Elsewhere ");

  // A path through a partition measures the whole disk under it.
  std::vector<UINT8> hardDrive(38, 0);
  hardDrive[0] = 1;  // partition 1
  DevicePathBuilder partitionPath;
  partitionPath.Node(device_path::kHardware, 1, "\x00\x01", 2)
      .Node(device_path::kMessaging, kSata, sata, sizeof(sata))
      .Node(device_path::kMedia, device_path::kMediaHardDrive, hardDrive.data(), hardDrive.size())
      .End();
  boot_test::FakeDisk partition;
  // The partition itself measures only 8 MB, so a suffix of 64 MB proves that the size came from
  // the disk and not from the closest matching device.
  AddDisk(partition, partitionPath.Bytes(), 8 * 2048, 512, true);
  auto throughPartition = partitionPath.Bytes();
  throughPartition.resize(throughPartition.size() - 4);
  throughPartition.insert(throughPartition.end(), file.begin(), file.end());
  CHAR16* suffix = FormatDiskSizeSuffix(reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL*>(throughPartition.data()));
  ASSERT_NE(suffix, nullptr);
  EXPECT_EQ(std::u16string(suffix), u" (64MB) ");
  // The suffix is a pool allocation that belongs to the caller.
  IgnoreStatus(FreePoolAndClear(&suffix));

  // With the medium gone there is no size to report, so the result is null and there is nothing to
  // free.
  device.media.MediaPresent = FALSE;
  EXPECT_EQ(FormatDiskSizeSuffix(reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL*>(optionPath.data())), nullptr);
}

// Whoever holds the POST services' message box shows the note: in graphical setup that is
// the front end's dialog, so no text box lands on its screen.
struct ShownMessage {
  std::u16string title, text;
  UINT32 type = 0;
  int calls = 0;
};
// Global because the message box slot is a plain function pointer with no context argument through
// which a test could pass its own record.
ShownMessage gShown;
EFI_STATUS EFIAPI RecordMessage(const CHAR16* title, const CHAR16* text, UINT32 type, UINT8* selection) {
  // The whole record is replaced, so the old call count has to be carried over by hand.
  gShown = {title, text, type, gShown.calls + 1};
  *selection = 0;
  return EFI_SUCCESS;
}

// The POST services with the recording message box, for as long as the object lives.
class RecordingPostServices {
 public:
  // Only the message box slot is filled. The others stay null, so code run under this object may
  // use no other service.
  RecordingPostServices() {
    services_.ShowMessageBox = RecordMessage;
    gShown = {};
    EXPECT_EQ(gBS->InstallProtocolInterface(&handle_, &POST_SERVICES_PROTOCOL::kGuid, EFI_NATIVE_INTERFACE, &services_),
              EFI_SUCCESS);
  }
  // Runs at the end of the test body, before the fixture's TearDown. Without it the protocol would
  // still point at services_ after the object is gone.
  ~RecordingPostServices() {
    EXPECT_EQ(gBS->UninstallProtocolInterface(handle_, &POST_SERVICES_PROTOCOL::kGuid, &services_), EFI_SUCCESS);
  }

 private:
  POST_SERVICES_PROTOCOL services_{};
  // A null handle asks the install call to create a new one, which the destructor needs for the
  // uninstall.
  EFI_HANDLE handle_ = nullptr;
};

TEST_F(BootTest, DeletingAnOptionChangesTheListAndCachedOrderOnly) {
  AddBoot(1);
  AddBoot(2);
  AddBoot(3);
  SetOrder(u"BootOrder", {3, 2, 1});
  ASSERT_EQ(LoadBootAndDriverOptions(), EFI_SUCCESS);
  // Without the POST services, which show the note, nothing is deleted.
  EXPECT_EQ(DeleteBootOption(2), EFI_NOT_FOUND);
  EXPECT_EQ(gBootOptionCount, 3u);
  EXPECT_EQ(CachedOrder(slot::kBootOrder), (std::vector<UINT16>{3, 2, 1}));

  // The call that has just failed is repeated with the protocol in place, so its absence was the
  // only reason for the failure.
  RecordingPostServices services;
  EXPECT_EQ(DeleteBootOption(2), EFI_SUCCESS);
  EXPECT_EQ(Numbers(gBootOptions, gBootOptionCount), (std::vector<UINT16>{1, 3}));
  EXPECT_EQ(CachedOrder(slot::kBootOrder), (std::vector<UINT16>{3, 1}));
  EXPECT_EQ(Order(u"BootOrder"), (std::vector<UINT16>{3, 2, 1})) << "written on save";
  EXPECT_TRUE(Global(u"Boot0002"));
  UINT16 count = 0;
  // The cached count is kept apart from the list and must follow it, here from 3 to 2.
  ASSERT_EQ(ReadCachedValue(11, 0, 2, &count, FALSE), EFI_SUCCESS);
  EXPECT_EQ(count, 2);

  // Number 7 is not in the list: the call fails and the count stays as it was.
  EXPECT_NE(DeleteBootOption(7), EFI_SUCCESS);
  EXPECT_EQ(gBootOptionCount, 2u);
}

TEST_F(BootTest, DeletingADriverChangesItsListCountAndCachedOrder) {
  const auto option = LoadOption(kLoadOptionActive, u"Driver", FilePath(u"\\d.efi"));
  SetGlobal(u"Driver0002", option);
  SetGlobal(u"Driver0009", option);
  ASSERT_EQ(LoadBootAndDriverOptions(), EFI_SUCCESS);
  // The call's result is not used here, so the unchanged count is the evidence that nothing
  // happened.
  DeleteDriverOption(2);
  EXPECT_EQ(gDriverOptionCount, 2u) << "without the POST services nothing is deleted";

  RecordingPostServices services;
  DeleteDriverOption(2);
  EXPECT_EQ(Numbers(gDriverOptions, gDriverOptionCount), (std::vector<UINT16>{9}));
  EXPECT_EQ(CachedOrder(slot::kDriverOrder), (std::vector<UINT16>{9}));
  UINT16 count = 0;
  ASSERT_EQ(ReadCachedValue(22, 0, 2, &count, FALSE), EFI_SUCCESS);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(gShown.text, u"Driver Deleted Successfully");
  EXPECT_EQ(Order(u"DriverOrder"), (std::vector<UINT16>{2, 9})) << "written on save";
}

TEST_F(BootTest, TheDeletedNoteGoesThroughThePostServicesMessageBox) {
  RecordingPostServices services;
  AddBoot(1);
  AddBoot(2);
  SetOrder(u"BootOrder", {1, 2});
  ASSERT_EQ(LoadBootAndDriverOptions(), EFI_SUCCESS);
  ASSERT_EQ(DeleteBootOption(2), EFI_SUCCESS);
  EXPECT_EQ(gShown.calls, 1);
  EXPECT_EQ(gShown.title, u"SUCCESS");
  EXPECT_EQ(gShown.text, u"Boot Option Deleted Successfully");
  EXPECT_EQ(gShown.type, 1u) << "one Ok button";
}

TEST_F(BootTest, LegacyOptionsAreNeverDeleted) {
  DevicePathBuilder bbs;
  const UINT8 payload[4] = {1, 0, 0, 0};
  bbs.Node(device_path::kBiosBoot, 1, payload, sizeof(payload)).End();
  SetGlobal(u"Boot0001", LoadOption(kLoadOptionActive, u"Legacy", bbs.Bytes()));
  ASSERT_EQ(LoadBootAndDriverOptions(), EFI_SUCCESS);
  // Guards the test itself: if the option were not recognised as legacy, the checks below would
  // exercise the ordinary deletion.
  ASSERT_TRUE(IsLegacyOption(gBootOptions[0]));
  // With the protocol present, its absence cannot be the reason the option survives.
  RecordingPostServices services;
  IgnoreStatus(DeleteBootOption(1));
  EXPECT_EQ(gBootOptionCount, 1u);
  EXPECT_EQ(gShown.calls, 0) << "no note either";
}

TEST(DevicePathText, NodesBecomeShortTexts) {
  struct Case {
    std::vector<UINT8> node;
    std::u16string text;
  };
  std::vector<UINT8> hd(42, 0);
  // Partition 2 is at offset 4 and the signature at offset 24, little-endian, so 78 56 34 12
  // prints as 12345678. Byte 41 is the signature type; the MBR variant below swaps it with the
  // type in byte 40 and gets the other text form.
  hd[0] = 4, hd[1] = 1, hd[2] = 42, hd[4] = 2, hd[24] = 0x78, hd[25] = 0x56, hd[26] = 0x34, hd[27] = 0x12, hd[41] = 1;
  std::vector<UINT8> mbr = hd;
  mbr[40] = 1, mbr[41] = 0;
  // PCI stores the function before the device but prints the device first, so 2, 0x1F gives 1F|2.
  // The last three rows use the generic text, with numbers in hex (99 prints as 63); the final one
  // is a USB node whose length of 4 leaves no room for port and interface.
  const Case cases[] = {
      {{1, 1, 6, 0, 2, 0x1F}, u"PCI(1F|2)\\"},
      {{2, 1, 12, 0, 0xD0, 0x41, 3, 0x0A, 0, 0, 0, 0}, u""},
      {{3, 1, 8, 0, 1, 0, 0, 0}, u"ATA(Sec,Ma)\\"},
      {{3, 5, 6, 0, 3, 1}, u"USB(3,1)\\"},
      {{3, 2, 8, 0, 4, 0, 0xA, 0}, u"SCSI(4,a)\\"},
      {hd, u"HD(Part2,Sig12345678)"},
      {mbr, u"HD(Part2,MBRType=01,SigType=00)"},
      {{4, 2, 24, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, u"CDROM(Entry5)\\"},
      {{4, 4, 10, 0, 'a', 0, 'b', 0, 0, 0}, u"ab"},
      {{0x22, 3, 4, 0}, u"DevicePath(Type 22, SubType 3)"},
      {{3, 99, 4, 0}, u"DevicePath(Type 3, SubType 63)"},
      {{3, 5, 4, 0}, u"DevicePath(Type 3, SubType 5)"},
  };
  // This test has no fixture, so it sets up the fake firmware itself before the first conversion.
  FakeFirmware firmware;
  for (const Case& c : cases) {
    auto path = c.node;
    path.insert(path.end(), {0x7F, 0xFF, 4, 0});
    CHAR16* text = DevicePathToOptionText(reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL*>(path.data()));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::u16string(text), c.text);
    IgnoreStatus(FreePoolAndClear(&text));
  }
  // Two instances, then a text longer than the work area.
  std::vector<UINT8> two = {3, 5, 6, 0, 1, 0, 0x7F, 0x01, 4, 0, 3, 5, 6, 0, 2, 0, 0x7F, 0xFF, 4, 0};
  CHAR16* text = DevicePathToOptionText(reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL*>(two.data()));
  ASSERT_NE(text, nullptr);
  // The node that ends the first instance adds no text, so the two instances simply run together.
  EXPECT_EQ(std::u16string(text), u"USB(1,0)\\USB(2,0)\\");
  IgnoreStatus(FreePoolAndClear(&text));
  std::vector<UINT8> longPath;
  // Each node gives 11 characters, about 1100 in all. The result is null instead of a shortened
  // text.
  for (int i = 0; i < 100; ++i) longPath.insert(longPath.end(), {3, 5, 6, 0, 0x11, 0x22});
  longPath.insert(longPath.end(), {0x7F, 0xFF, 4, 0});
  EXPECT_EQ(DevicePathToOptionText(reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL*>(longPath.data())), nullptr);
}

}  // namespace
