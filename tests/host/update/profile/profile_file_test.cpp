#include "update/profile/profile_file.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/runtime/services.h"
#include "tests/fake/firmware_test.h"
#include "update/profile/folder_path.h"

namespace {

using Bytes = std::vector<UINT8>;

// A drive's root folder in memory: open (create), read, write with an optional short write,
// file size through GetInfo and SetInfo.
class MemoryFolder {
 public:
  MemoryFolder() { root_.protocol = Protocol(); }
  EFI_FILE_PROTOCOL* Root() { return &root_.protocol; }

  std::map<std::u16string, Bytes> files;
  // The next Write stores only this many bytes (and says so).
  std::optional<UINTN> shortWrite;
  // A file system that creates nothing (as one that is only read).
  bool refuseCreate = false;
  int openFiles = 0;

 private:
  struct File {
    EFI_FILE_PROTOCOL protocol;
    MemoryFolder* folder;
    std::u16string name;
    UINT64 position = 0;
  };
  static File& From(EFI_FILE_PROTOCOL* self) { return *reinterpret_cast<File*>(self); }
  static EFI_FILE_PROTOCOL Protocol() {
    EFI_FILE_PROTOCOL p{};
    p.Open = Open;
    p.Close = Close;
    p.Read = Read;
    p.Write = Write;
    p.GetInfo = GetInfo;
    p.SetInfo = SetInfo;
    p.Flush = [](EFI_FILE_PROTOCOL*) EFIAPI -> EFI_STATUS { return EFI_SUCCESS; };
    return p;
  }
  static EFI_STATUS EFIAPI Open(EFI_FILE_PROTOCOL* self, EFI_FILE_PROTOCOL** out, const CHAR16* name, UINT64 mode,
                                UINT64) {
    MemoryFolder& folder = *From(self).folder;
    std::u16string key(name);
    if (!folder.files.contains(key)) {
      if (!(mode & EFI_FILE_MODE_CREATE)) return EFI_NOT_FOUND;
      if (folder.refuseCreate) return EFI_WRITE_PROTECTED;
      folder.files[key] = {};
    }
    auto* file = new File{Protocol(), &folder, key};
    ++folder.openFiles;
    *out = &file->protocol;
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI Close(EFI_FILE_PROTOCOL* self) {
    --From(self).folder->openFiles;
    delete &From(self);
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI Read(EFI_FILE_PROTOCOL* self, UINTN* size, void* buffer) {
    File& file = From(self);
    const Bytes& data = file.folder->files[file.name];
    const UINTN n = std::min<UINTN>(*size, data.size() - file.position);
    memcpy(buffer, data.data() + file.position, n);
    file.position += n;
    *size = n;
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI Write(EFI_FILE_PROTOCOL* self, UINTN* size, const void* buffer) {
    File& file = From(self);
    MemoryFolder& folder = *file.folder;
    if (folder.shortWrite) *size = std::min(*size, *std::exchange(folder.shortWrite, std::nullopt));
    Bytes& data = folder.files[file.name];
    if (data.size() < file.position + *size) data.resize(file.position + *size);
    memcpy(data.data() + file.position, buffer, *size);
    file.position += *size;
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI GetInfo(EFI_FILE_PROTOCOL* self, const EFI_GUID*, UINTN* size, void* buffer) {
    if (*size < sizeof(EFI_FILE_INFO)) return EFI_BUFFER_TOO_SMALL;
    auto* info = static_cast<EFI_FILE_INFO*>(buffer);
    *info = {};
    info->Size = sizeof(EFI_FILE_INFO);
    info->FileSize = From(self).folder->files[From(self).name].size();
    *size = sizeof(EFI_FILE_INFO);
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI SetInfo(EFI_FILE_PROTOCOL* self, const EFI_GUID*, UINTN, const void* buffer) {
    From(self).folder->files[From(self).name].resize(static_cast<const EFI_FILE_INFO*>(buffer)->FileSize);
    return EFI_SUCCESS;
  }

  File root_{{}, this, u""};
};

Bytes gProfile;
INTN gLoadResult = 0;
Bytes gLoaded;
int gSaveCalls = 0;

INTN EFIAPI Serializer(UINTN mode, UINTN* size, void** buffer) {
  if (mode == kProfileSave) {
    ++gSaveCalls;
    *size = gProfile.size();
    *buffer = gProfile.empty() ? nullptr : gProfile.data();
    return 0;
  }
  gLoaded.assign(static_cast<UINT8*>(*buffer), static_cast<UINT8*>(*buffer) + *size);
  return gLoadResult;
}

class ProfileFileTest : public FirmwareTest {
 protected:
  void SetUp() override {
    gProfile = {1, 2, 3, 4, 5};
    gLoadResult = 0;
    gLoaded.clear();
    gSaveCalls = 0;
  }
  MemoryFolder folder_;
};

TEST_F(ProfileFileTest, SavingOverALongerProfileLeavesExactlyTheNewBytes) {
  folder_.files[u"\\oc.CMO"] = Bytes(64, 0xEE);
  ASSERT_EQ(SaveProfile(folder_.Root(), u"\\oc.CMO", Serializer), ProfileWrite::Written);
  EXPECT_EQ(folder_.files[u"\\oc.CMO"], gProfile);
  EXPECT_EQ(folder_.openFiles, 0);

  EXPECT_EQ(LoadProfile(folder_.Root(), u"\\oc.CMO", Serializer), ProfileLoadResult::Loaded);
  EXPECT_EQ(gLoaded, gProfile);
}

TEST_F(ProfileFileTest, AFailedSaveIsReportedAndAnEmptySerializerTouchesNothing) {
  folder_.shortWrite = 2;
  EXPECT_EQ(SaveProfile(folder_.Root(), u"\\oc.CMO", Serializer), ProfileWrite::Failed);

  const Bytes old(16, 0x42);
  folder_.files[u"\\old.CMO"] = old;
  gProfile.clear();
  EXPECT_EQ(SaveProfile(folder_.Root(), u"\\old.CMO", Serializer), ProfileWrite::NothingToWrite);
  EXPECT_EQ(folder_.files[u"\\old.CMO"], old);
  // Without bytes a new name leaves no empty file behind.
  EXPECT_EQ(SaveProfile(folder_.Root(), u"\\new.CMO", Serializer), ProfileWrite::NothingToWrite);
  EXPECT_FALSE(folder_.files.contains(u"\\new.CMO"));
  EXPECT_EQ(folder_.openFiles, 0);
}

TEST_F(ProfileFileTest, AFileSystemThatCreatesNothingIsToldApartFromAFailedWrite) {
  folder_.refuseCreate = true;
  EXPECT_EQ(SaveProfile(folder_.Root(), u"\\oc.CMO", Serializer), ProfileWrite::NotCreated);
  EXPECT_EQ(gSaveCalls, 1);
  EXPECT_TRUE(folder_.files.empty());
}

TEST_F(ProfileFileTest, LoadResultsFollowTheSerializer) {
  folder_.files[u"\\p.CMO"] = {9, 9};
  folder_.files[u"\\empty.CMO"] = {};
  const std::pair<INTN, ProfileLoadResult> rows[] = {
      {0, ProfileLoadResult::Loaded},          {-1, ProfileLoadResult::Damaged}, {-2, ProfileLoadResult::OtherPlatform},
      {-3, ProfileLoadResult::OtherCpuFamily}, {7, ProfileLoadResult::Failed},
  };
  for (const auto& [result, expected] : rows) {
    gLoadResult = result;
    EXPECT_EQ(LoadProfile(folder_.Root(), u"\\p.CMO", Serializer), expected) << result;
  }
  EXPECT_EQ(LoadProfile(folder_.Root(), u"\\missing.CMO", Serializer), ProfileLoadResult::NotOpened);
  EXPECT_EQ(LoadProfile(folder_.Root(), u"\\empty.CMO", Serializer), ProfileLoadResult::ReadFailed);
  EXPECT_EQ(folder_.openFiles, 0);
}

TEST_F(ProfileFileTest, SettingsTextHasMarkStampAndBoundedLines) {
  const std::u16string longValue(150, u'x');
  const SettingLine lines[] = {{u"Fan Mode", u"Silent"}, {u"Ratio", longValue.c_str()}};
  EFI_TIME now{};
  now.Year = 2027;
  now.Month = 1;
  now.Day = 2;
  now.Hour = 3;
  now.Minute = 4;
  now.Second = 5;
  UINTN bytes = 0;
  CHAR16* text = BuildSettingsText(now, lines, &bytes);
  ASSERT_NE(text, nullptr);
  const std::u16string got(text, bytes / sizeof(CHAR16));
  const std::u16string expected =
      u"\uFEFF[2027/01/02 03:04:05]\r\nFan Mode [Silent]\r\nRatio [" + std::u16string(100 - 7, u'x') + u"\r\n";
  EXPECT_EQ(got, expected);
  IgnoreStatus(gBS->FreePool(text));
  EXPECT_EQ(BuildSettingsText(now, {}, &bytes), nullptr);
}

TEST(FolderPath, EntersGoesUpAndRefusesToGrowPastItsLimit) {
  FolderPath path;
  ASSERT_TRUE(path.Set(u"fs0:\\"));
  path.GoUp();
  EXPECT_EQ(std::u16string(path.Text()), u"fs0:\\");
  ASSERT_TRUE(path.Enter(u"A"));
  ASSERT_TRUE(path.Enter(u"B"));
  EXPECT_EQ(std::u16string(path.Text()), u"fs0:\\A\\B\\");
  path.GoUp();
  EXPECT_EQ(std::u16string(path.Text()), u"fs0:\\A\\");

  const std::u16string longName(kMaxFolderPath - 7 - 1, u'n');
  EXPECT_FALSE(path.Enter((longName + u"n").c_str()));
  EXPECT_EQ(std::u16string(path.Text()), u"fs0:\\A\\");
  ASSERT_TRUE(path.Enter(longName.c_str()));
  EXPECT_EQ(std::u16string(path.Text()).size(), kMaxFolderPath);

  CHAR16 file[kMaxFolderPath + 8];
  EXPECT_FALSE(path.FilePath(u"profile.CMO", file, kMaxFolderPath + 8));
  EXPECT_FALSE(path.Set(u"fs1:"));
}

}  // namespace
