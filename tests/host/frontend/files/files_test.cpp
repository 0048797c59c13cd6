/*
 * Runs volume enumeration, volume path parsing, whole-file reads and writes, and directory listing
 * against in-memory fake volumes. RefreshVolumeList builds the global gVolumeList from the volumes
 * that exist at that moment, so each test sets up its volumes first. File opening and directory
 * listing then take that list and use the "fsN:" prefix of a path to pick the volume. The fixtures
 * share the global list and free it in their destructor, so nothing carries over to the next test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/util/memory.h"
#include "frontend/files/directory_listing.h"
#include "frontend/files/file_access.h"
#include "frontend/files/volume_list.h"
#include "platform/base/owners.h"
#include "tests/fake/file_volume.h"
#include "tests/fake/firmware_test.h"

namespace {

using Bus = FakeFileVolume::Bus;
constexpr UINT64 kMib = 1ull << 20;

// strlen leaves out the terminating NUL, so "capsule bytes" becomes 13 bytes, the size the listing
// test expects for x.CAP.
std::vector<UINT8> Bytes(const char* text) { return std::vector<UINT8>(text, text + strlen(text)); }

class VolumeListTest : public FirmwareTest {
 protected:
  // Runs after the volumes a test or derived fixture declared are gone, but before the
  // FirmwareTest base is destroyed.
  ~VolumeListTest() override { FreeVolumeList(); }
};

TEST_F(VolumeListTest, NamesEveryVolumeAndListsOnlyUsbDrives) {
  // The order of declaration decides the numbers: sata becomes fs0 and unopenable fs4. The failure
  // flags must be set before the refresh, which is when the volumes are queried.
  FakeFileVolume sata(Bus::Sata, 512 * kMib);
  FakeFileVolume stick(Bus::Usb, 7634 * kMib + 12345);
  FakeFileVolume cdrom(Bus::UsbCdrom, 600 * kMib);
  FakeFileVolume unreadable(Bus::Usb, 64 * kMib);
  unreadable.volumeInfoFails = true;
  FakeFileVolume unopenable(Bus::Usb, 64 * kMib);
  unopenable.openVolumeFails = true;

  ASSERT_EQ(RefreshVolumeList(), EFI_SUCCESS);
  const VolumeList& list = gVolumeList;
  ASSERT_EQ(list.volumeCount, 5u);
  const std::vector<std::u16string> labels = {u"fs0:\\ [512 MB]", u"fs1:\\ [7634 MB]", u"fs2:\\ [600 MB]", u"fs3:\\",
                                              u"fs4:\\"};
  for (UINT64 j = 0; j < list.volumeCount; ++j) {
    // Adding j to u'0' gives one digit, which is enough for up to ten volumes.
    EXPECT_EQ(std::u16string(list.names[j]), u"fs" + std::u16string(1, u'0' + j) + u":\\");
    EXPECT_EQ(std::u16string(list.labels[j]), labels[j]);
  }
  // The CD-ROM behind USB is not a USB volume; a stick that cannot be read is still one.
  EXPECT_EQ(std::vector<UINT8>(list.usbFlags, list.usbFlags + 5), (std::vector<UINT8>{0, 1, 0, 1, 1}));
  ASSERT_EQ(list.usbCount, 3u);
  // Maps a place in the USB list to a volume number: entry 0 is volume 1, entry 1 is volume 3 and
  // entry 2 is volume 4.
  EXPECT_EQ(std::vector<UINT64>(list.usbIndex, list.usbIndex + 3), (std::vector<UINT64>{1, 3, 4}));
  EXPECT_EQ(std::u16string(list.usbNames[0]), u"fs1:\\");
  // A readable stick's label counts within the USB list, so volume fs1 is shown as fs0 here, while
  // usbNames keeps the real prefix for paths. The 12345 bytes beyond 7634 MB are dropped.
  EXPECT_EQ(std::u16string(list.usbLabels[0]), u"fs0:\\ [USB 7634 MB]");
  EXPECT_EQ(std::u16string(list.usbLabels[1]), u"fs3:\\");
  EXPECT_EQ(std::u16string(list.usbLabels[2]), u"fs4:\\");

  // The fixture's destructor frees once more, so freeing an already empty list has to work.
  FreeVolumeList();
  EXPECT_EQ(gVolumeList.volumeCount, 0u);
  EXPECT_EQ(gVolumeList.usbCount, 0u);
  EXPECT_EQ(gVolumeList.names, nullptr);
}

TEST_F(VolumeListTest, NoFileSystemIsAFailure) {
  EXPECT_EQ(RefreshVolumeList(), EFI_UNSUPPORTED);
  EXPECT_EQ(gVolumeList.volumeCount, 0u);
}

// 18446744073709551616 is 2^64, one more than a UINT64 holds, and must not wrap round to volume 0;
// two less still parses as a number. A blank before the digits is accepted, and nothing needs to
// follow the colon.
TEST(VolumePath, ParseVolumeIndexReadsThePrefix) {
  const struct {
    const CHAR16* path;
    UINT64 volume;
  } cases[] = {
      {u"fs12:\\a", 12},
      {u"fs0:", 0},
      {u"fs 3:\\x", 3},
      {u"\\EFI\\x.CAP", kNoVolume},
      {u"fs18446744073709551616:\\", kNoVolume},
      {u"fs18446744073709551614:\\", 18446744073709551614ull},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseVolumeIndex(c.path), c.volume) << std::u16string(c.path).size();
}

// Trimming happens in place, hence the writable arrays. Text made only of the trimmed character
// must end as an empty string.
TEST(VolumePath, TrimCharacterTakesBothEnds) {
  CHAR16 text[] = u"ffsff";
  TrimCharacter(text, u'f');
  EXPECT_EQ(std::u16string(text), u"s");
  CHAR16 all[] = u"ssss";
  TrimCharacter(all, u's');
  EXPECT_EQ(std::u16string(all), u"");
}

class FileAccessTest : public VolumeListTest {
 protected:
  // The volumes_ members are built before this body runs, so the refresh finds all three, as fs0
  // to fs2. EXPECT is used because the ASSERT macros return, which a constructor does not allow.
  FileAccessTest() {
    volumes_[1].folders.insert(u"\\EFI");
    volumes_[1].files[u"\\EFI\\x.CAP"] = Bytes("capsule bytes");
    EXPECT_EQ(RefreshVolumeList(), EFI_SUCCESS);
  }
  // Gives "(no file)" when opening fails, so a missing file differs from an empty one, which gives
  // "". The starting size of 99 exposes a read that leaves size unset.
  std::string ReadAll(const CHAR16* path, UINTN infoSize = 0) {
    FileOwner file(OpenVolumeFile(gVolumeList, path, EFI_FILE_MODE_READ));
    if (!file) return "(no file)";
    UINT8* data = nullptr;
    UINTN size = 99;
    const UINTN read = ReadWholeFile(file.Get(), &data, &size, infoSize);
    EXPECT_EQ(read, size);
    std::string text(reinterpret_cast<const char*>(data), read);
    IgnoreStatus(FreePoolAndClear(&data));
    return text;
  }
  FakeFileVolume volumes_[3] = {FakeFileVolume(Bus::Sata, kMib), FakeFileVolume(Bus::Usb, kMib),
                                FakeFileVolume(Bus::Usb, kMib)};
};

// The failures differ: fs2 exists but lacks the file, fs9 is past the three volumes, "fs1:EFI" has
// no backslash after the colon, and the last list holds no volumes.
TEST_F(FileAccessTest, OpensByVolumePrefixAndPath) {
  EXPECT_EQ(ReadAll(u"fs1:\\EFI\\x.CAP"), "capsule bytes");
  EXPECT_EQ(ReadAll(u"fs2:\\EFI\\x.CAP"), "(no file)");
  EXPECT_EQ(ReadAll(u"fs9:\\EFI\\x.CAP"), "(no file)");
  EXPECT_EQ(ReadAll(u"fs1:EFI"), "(no file)");
  VolumeList empty;
  EXPECT_EQ(OpenVolumeFile(empty, u"fs1:\\EFI\\x.CAP", EFI_FILE_MODE_READ), nullptr);
}

// EFI_FILE_INFO takes 80 bytes before the file name. The 204-character name with its NUL needs 410
// more, and a first size of 82 leaves room for a single CHAR16.
TEST_F(FileAccessTest, ReadRetriesOnceWhenTheInformationDoesNotFit) {
  const std::u16string longName = u"\\" + std::u16string(200, u'n') + u".CAP";
  volumes_[1].files[longName] = Bytes("long");
  EXPECT_EQ(ReadAll((u"fs1:" + longName).c_str()), "long");
  EXPECT_EQ(ReadAll(u"fs1:\\EFI\\x.CAP", 82), "capsule bytes");
}

TEST_F(FileAccessTest, EmptyOrMissingFilesReadAsNothing) {
  volumes_[1].files[u"\\empty"] = {};
  EXPECT_EQ(ReadAll(u"fs1:\\empty"), "");
  UINT8* data = nullptr;
  UINTN size = 5;
  EXPECT_EQ(ReadWholeFile(nullptr, &data, &size, 0), 0u);
  EXPECT_EQ(size, 0u);
}

// The second write through the same handle starts at offset 0 again and does not shorten the file,
// so "ab" over "0123456789" leaves "ab23456789".
TEST_F(FileAccessTest, WriteReplacesFromTheStartAndReportsShortWrites) {
  FileOwner file(OpenVolumeFile(gVolumeList, u"fs2:\\shot.BMP", kOpenForCreate));
  ASSERT_TRUE(file);
  const char data[] = "0123456789";
  UINTN size = 0;
  EXPECT_EQ(WriteWholeFile(file.Get(), data, &size, 10), 10u);
  EXPECT_EQ(WriteWholeFile(file.Get(), "ab", &size, 2), 2u);
  EXPECT_EQ(volumes_[2].files[u"\\shot.BMP"], Bytes("ab23456789"));
  volumes_[2].writeLimit = 4;
  EXPECT_EQ(WriteWholeFile(file.Get(), data, &size, 10), 4u);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(WriteWholeFile(file.Get(), nullptr, &size, 10), 0u);
  EXPECT_EQ(WriteWholeFile(file.Get(), data, nullptr, 10), 0u);
}

TEST_F(FileAccessTest, ListingKeepsFoldersAndMatchingFilesInOrder) {
  FakeFileVolume& v = volumes_[1];
  v.folders.insert(u"\\EFI\\sub");
  v.files[u"\\EFI\\A.CAP"] = Bytes("aaaa");
  v.files[u"\\EFI\\b.cap"] = Bytes("bb");
  v.files[u"\\EFI\\c.txt"] = Bytes("c");
  // Enough matches to grow the listing's arrays more than once.
  for (int i = 0; i < 40; ++i) {
    // Makes 40 different names, "zAa" for i = 0 and "zAb" for i = 26. They sort after x.CAP, so
    // the first five entries stay fixed and the count is 5 + 40 = 45; c.txt is filtered out.
    const std::u16string name = {u'z', static_cast<char16_t>(u'A' + i % 26), static_cast<char16_t>(u'a' + i / 26)};
    v.files[u"\\EFI\\" + name + u".CAP"] = Bytes("z");
  }
  DirectoryListing* listing = ListDirectory(gVolumeList, u"fs1:\\EFI", u".CAP", u".cap");
  ASSERT_NE(listing, nullptr);
  ASSERT_EQ(listing->count, 45u);
  const std::vector<std::u16string> first = {u"..", u"A.CAP", u"b.cap", u"sub", u"x.CAP"};
  for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(std::u16string(listing->names[i]), first[i]);
  EXPECT_EQ(std::vector<UINT8>(listing->isDirectory, listing->isDirectory + 5), (std::vector<UINT8>{1, 0, 0, 1, 0}));
  EXPECT_EQ(std::vector<UINT64>(listing->sizes, listing->sizes + 5), (std::vector<UINT64>{0, 4, 2, 0, 13}));
  EXPECT_EQ(listing->times[1].Year, 2024);
  FreeDirectoryListing(&listing);
  EXPECT_EQ(listing, nullptr);
  EXPECT_EQ(ListDirectory(gVolumeList, u"fs1:\\nowhere", u".CAP", nullptr), nullptr);
}

}  // namespace
