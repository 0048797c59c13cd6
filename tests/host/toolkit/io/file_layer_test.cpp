// The file layer beneath the picture and font loaders: firmware-volume files by GUID text or by
// user-interface name, whole volumes, file systems by label, block devices and LoadFile devices.

#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "platform/runtime/services.h"
#include "platform/uefi/block_io.h"
#include "platform/uefi/load_file.h"
#include "tests/fake/firmware_test.h"
#include "toolkit/io/file_stream.h"

namespace {

constexpr EFI_GUID kLogo = {0x7BB28B99, 0x61BB, 0x11D5, {0x9A, 0x5D, 0x00, 0x90, 0x27, 0x3F, 0xC1, 0x4D}};

std::vector<UINT8> ReadAll(const char* path, EFI_SECTION_TYPE section = 0) {
  UEFI_FILE* file = UefiFileOpen(path, EFI_FILE_MODE_READ, section);
  if (file == nullptr) return {};
  std::vector<UINT8> bytes(UefiFileGetSize(file));
  UINT64 length = bytes.size();
  EXPECT_EQ(UefiFileRead(file, bytes.data(), &length), EFI_SUCCESS) << path;
  EXPECT_EQ(UefiFileClose(file), EFI_SUCCESS);
  return bytes;
}

std::vector<UINT8> Text16(const char16_t* text) {
  std::vector<UINT8> bytes;
  for (const char16_t* c = text;; ++c) {
    bytes.push_back(static_cast<UINT8>(*c));
    bytes.push_back(static_cast<UINT8>(*c >> 8));
    if (*c == 0) break;
  }
  return bytes;
}

using FileLayerTest = FirmwareTest;

TEST_F(FileLayerTest, VolumeFilesAreFoundByGuidTextOrByName) {
  firmware_.Volume().AddFile(kLogo);
  firmware_.Volume().AddSection(kLogo, EFI_SECTION_RAW, {'B', 'M', 1, 2});
  firmware_.Volume().AddSection(kLogo, EFI_SECTION_USER_INTERFACE, Text16(u"Logo.bmp"));
  const std::vector<UINT8> raw = {'B', 'M', 1, 2};
  struct Row {
    const char* path;
    bool found;
  } rows[] = {
      {"fv0:7BB28B99-61BB-11D5-9A5D-0090273FC14D:19", true},
      {"fv0:7bb28b9961bb11d59a5d0090273fc14d:19", true},  // no dashes, lower case
      {"FV0:/7bb28b99:19", true},                         // the shorter side decides
      {"fv0:logo.BMP:19", true},                          // its user-interface name, any case
      {"fv0:Logo:19", false},
      {"fv0:7bb28b98:19", false},
      {"fv1:7bb28b99:19", false},  // no second volume
      {"fv:7bb28b99:19", true},    // digits after the colon are the path's, not the volume's number
  };
  for (const Row& row : rows) EXPECT_EQ(ReadAll(row.path) == raw, row.found) << row.path;
  EXPECT_EQ(ReadAll("fv0:7bb28b99", EFI_SECTION_RAW), raw) << "the section type passed in";
}

// The blocks under the fake volume, mapped at a buffer of the test.
struct MappedBlocks {
  EFI_FIRMWARE_VOLUME_BLOCK2_PROTOCOL protocol{};
  std::vector<UINT8> bytes = std::vector<UINT8>(3 * 512 + 2 * 1024);

  static EFI_STATUS EFIAPI Address(const EFI_FIRMWARE_VOLUME_BLOCK2_PROTOCOL* self, EFI_PHYSICAL_ADDRESS* address) {
    *address = reinterpret_cast<UINTN>(reinterpret_cast<const MappedBlocks*>(self)->bytes.data());
    return EFI_SUCCESS;
  }
  // Three blocks of 512 bytes, then two of 1024.
  static EFI_STATUS EFIAPI Size(const EFI_FIRMWARE_VOLUME_BLOCK2_PROTOCOL*, EFI_LBA lba, UINTN* size, UINTN* count) {
    if (lba < 3) return *size = 512, *count = 3 - lba, EFI_SUCCESS;
    if (lba < 5) return *size = 1024, *count = 5 - lba, EFI_SUCCESS;
    return EFI_INVALID_PARAMETER;
  }
};

TEST_F(FileLayerTest, AWholeVolumeIsReadWhereItIsMapped) {
  MappedBlocks blocks;
  blocks.protocol.GetPhysicalAddress = MappedBlocks::Address;
  blocks.protocol.GetBlockSize = MappedBlocks::Size;
  for (size_t i = 0; i < blocks.bytes.size(); ++i) blocks.bytes[i] = static_cast<UINT8>(i * 7);
  EFI_HANDLE volume = firmware_.Handles().HandlesWith(EFI_FIRMWARE_VOLUME2_PROTOCOL::kGuid).at(0);
  ASSERT_EQ(firmware_.Handles().InstallProtocol(&volume, &EFI_FIRMWARE_VOLUME_BLOCK2_PROTOCOL::kGuid, &blocks.protocol),
            EFI_SUCCESS);
  EXPECT_EQ(ReadAll("fv0:"), blocks.bytes);
}

// A file system with one file and a label, read through the layer.
class LabelledVolume {
 public:
  LabelledVolume(const char16_t* label, std::vector<UINT8> contents) : label_(label), contents_(std::move(contents)) {
    fileSystem_.protocol.OpenVolume = OpenVolume;
    fileSystem_.owner = root_.owner = file_.owner = this;
    root_.protocol.Open = Open;
    root_.protocol.Close = file_.protocol.Close = Close;
    root_.protocol.GetInfo = file_.protocol.GetInfo = GetInfo;
    file_.protocol.Read = Read;
    file_.protocol.SetPosition = SetPosition;
    file_.isFile = true;
  }
  EFI_SIMPLE_FILE_SYSTEM_PROTOCOL* Protocol() { return &fileSystem_.protocol; }

 private:
  struct Bound {
    EFI_SIMPLE_FILE_SYSTEM_PROTOCOL protocol{};
    LabelledVolume* owner = nullptr;
  };
  struct File {
    EFI_FILE_PROTOCOL protocol{};
    LabelledVolume* owner = nullptr;
    bool isFile = false;
  };
  static File& From(EFI_FILE_PROTOCOL* self) { return *reinterpret_cast<File*>(self); }
  static EFI_STATUS EFIAPI OpenVolume(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL* self, EFI_FILE_PROTOCOL** root) {
    *root = &reinterpret_cast<Bound*>(self)->owner->root_.protocol;
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI Open(EFI_FILE_PROTOCOL* self, EFI_FILE_PROTOCOL** opened, const CHAR16* name, UINT64,
                                UINT64) {
    if (std::u16string(name) != u"\\a.png") return EFI_NOT_FOUND;
    *opened = &From(self).owner->file_.protocol;
    From(self).owner->position_ = 0;
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI Close(EFI_FILE_PROTOCOL*) { return EFI_SUCCESS; }
  static EFI_STATUS EFIAPI Read(EFI_FILE_PROTOCOL* self, UINTN* size, void* buffer) {
    LabelledVolume* owner = From(self).owner;
    const UINTN left = owner->contents_.size() - owner->position_;
    if (*size > left) *size = left;
    memcpy(buffer, owner->contents_.data() + owner->position_, *size);
    owner->position_ += *size;
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI SetPosition(EFI_FILE_PROTOCOL* self, UINT64 position) {
    From(self).owner->position_ = position;
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI GetInfo(EFI_FILE_PROTOCOL* self, const EFI_GUID* type, UINTN* size, void* buffer) {
    LabelledVolume* owner = From(self).owner;
    std::vector<UINT8> info;
    if (*type == EFI_FILE_INFO_ID && From(self).isFile) {
      info.resize(sizeof(EFI_FILE_INFO));
      const UINT64 fileSize = owner->contents_.size();
      memcpy(info.data() + offsetof(EFI_FILE_INFO, FileSize), &fileSize, sizeof(fileSize));
    } else if (*type == EFI_FILE_SYSTEM_INFO_ID && !From(self).isFile) {
      info.resize(offsetof(EFI_FILE_SYSTEM_INFO, VolumeLabel));
      for (const char16_t* c = owner->label_;; ++c) {
        info.push_back(static_cast<UINT8>(*c));
        info.push_back(static_cast<UINT8>(*c >> 8));
        if (*c == 0) break;
      }
    } else {
      return EFI_UNSUPPORTED;
    }
    if (buffer == nullptr || *size < info.size()) {
      *size = info.size();
      return EFI_BUFFER_TOO_SMALL;
    }
    memcpy(buffer, info.data(), info.size());
    *size = info.size();
    return EFI_SUCCESS;
  }

  const char16_t* label_;
  std::vector<UINT8> contents_;
  UINT64 position_ = 0;
  Bound fileSystem_;
  File root_, file_;
};

TEST_F(FileLayerTest, AVolumeIsNamedByTheStartOfItsLabel) {
  LabelledVolume first(u"RECOVERY", {1}), second(u"MY STICK", {2, 2});
  EFI_HANDLE a = nullptr, b = nullptr;
  ASSERT_EQ(firmware_.Handles().InstallProtocol(&a, &EFI_SIMPLE_FILE_SYSTEM_PROTOCOL::kGuid, first.Protocol()),
            EFI_SUCCESS);
  ASSERT_EQ(firmware_.Handles().InstallProtocol(&b, &EFI_SIMPLE_FILE_SYSTEM_PROTOCOL::kGuid, second.Protocol()),
            EFI_SUCCESS);
  EXPECT_EQ(ReadAll("MY_ST:\\a.png"), (std::vector<UINT8>{2, 2})) << "'_' is the label's space";
  EXPECT_EQ(ReadAll("RECOVERY:\\a.png"), (std::vector<UINT8>{1}));
  EXPECT_EQ(ReadAll("fs1:\\a.png"), (std::vector<UINT8>{2, 2}));
  EXPECT_EQ(ReadAll("MY STICKS:\\a.png"), std::vector<UINT8>{}) << "longer than the label";
  EXPECT_EQ(ReadAll("my_st:\\a.png"), std::vector<UINT8>{}) << "labels match letter for letter";
  FILE_STREAM* stream = FileStreamOpenForRead("file://fs1:\\a.png");
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(stream->size, 2u);
  FileStreamClose(stream);
}

// A block device of 4 blocks of 16 bytes, each byte its own offset.
struct Disk {
  EFI_BLOCK_IO_MEDIA media{};
  EFI_BLOCK_IO_PROTOCOL blockIo{};
  EFI_DISK_IO_PROTOCOL diskIo{};
  std::vector<UINT8> bytes = std::vector<UINT8>(64);
  static Disk* self;

  static EFI_STATUS EFIAPI ReadDisk(EFI_DISK_IO_PROTOCOL*, UINT32 mediaId, UINT64 offset, UINTN size, void* buffer) {
    if (mediaId != self->media.MediaId || offset + size > self->bytes.size()) return EFI_INVALID_PARAMETER;
    memcpy(buffer, self->bytes.data() + offset, size);
    return EFI_SUCCESS;
  }
};
Disk* Disk::self = nullptr;

TEST_F(FileLayerTest, AStretchOfABlockDeviceReadsAsAFile) {
  Disk disk;
  Disk::self = &disk;
  disk.media.MediaId = 7;
  disk.media.BlockSize = 16;
  disk.media.LastBlock = 3;
  disk.blockIo.Media = &disk.media;
  disk.diskIo.ReadDisk = Disk::ReadDisk;
  for (size_t i = 0; i < disk.bytes.size(); ++i) disk.bytes[i] = static_cast<UINT8>(i);
  EFI_HANDLE handle = nullptr;
  ASSERT_EQ(firmware_.Handles().InstallProtocol(&handle, &EFI_BLOCK_IO_PROTOCOL::kGuid, &disk.blockIo), EFI_SUCCESS);
  ASSERT_EQ(firmware_.Handles().InstallProtocol(&handle, &EFI_DISK_IO_PROTOCOL::kGuid, &disk.diskIo), EFI_SUCCESS);
  EXPECT_EQ(ReadAll("b0:"), disk.bytes) << "the whole device";
  EXPECT_EQ(ReadAll("B0:10:4"), (std::vector<UINT8>{16, 17, 18, 19}));
  EXPECT_EQ(ReadAll("b0:3c").size(), 4u) << "from the start to the device's end";
  EXPECT_EQ(ReadAll("b0:3c:100").size(), 4u) << "a length beyond the end is cut";
  EXPECT_EQ(UefiFileOpen("b0:41", EFI_FILE_MODE_READ, 0), nullptr) << "a start beyond the end";
  EXPECT_EQ(UefiFileOpen("b1:", EFI_FILE_MODE_READ, 0), nullptr);
  UEFI_FILE* file = UefiFileOpen("b0:3c", EFI_FILE_MODE_READ, 0);
  ASSERT_NE(file, nullptr);
  UINT8 buffer[8];
  UINT64 length = 5;
  EXPECT_EQ(UefiFileRead(file, buffer, &length), EFI_END_OF_FILE);
  EXPECT_EQ(UefiFileClose(file), EFI_SUCCESS);
}

// A device that hands over one file whole.
struct Loader {
  EFI_LOAD_FILE_PROTOCOL protocol{};
  static std::vector<UINT8> file;
  static EFI_STATUS EFIAPI Load(EFI_LOAD_FILE_PROTOCOL*, const EFI_DEVICE_PATH_PROTOCOL*, BOOLEAN, UINTN* size,
                                void* buffer) {
    if (buffer == nullptr || *size < file.size()) {
      *size = file.size();
      return EFI_BUFFER_TOO_SMALL;
    }
    memcpy(buffer, file.data(), file.size());
    *size = file.size();
    return EFI_SUCCESS;
  }
};
std::vector<UINT8> Loader::file = {9, 8, 7};

TEST_F(FileLayerTest, ALoadFileDeviceHandsItsFileOverWhole) {
  Loader loader;
  loader.protocol.LoadFile = Loader::Load;
  EFI_HANDLE handle = nullptr;
  ASSERT_EQ(firmware_.Handles().InstallProtocol(&handle, &EFI_LOAD_FILE_PROTOCOL::kGuid, &loader.protocol),
            EFI_SUCCESS);
  EXPECT_EQ(ReadAll("l0:"), Loader::file);
  UEFI_FILE* file = UefiFileOpen("L0:", EFI_FILE_MODE_READ, 0);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(UefiFileSetPosition(file, 1, 0), EFI_UNSUPPORTED);
  UINT8 buffer[4];
  UINT64 length = 2;
  EXPECT_TRUE(EFI_ERROR(UefiFileRead(file, buffer, &length))) << "a buffer shorter than the file";
  length = 4;
  EXPECT_EQ(UefiFileRead(file, buffer, &length), EFI_END_OF_FILE);
  EXPECT_EQ(UefiFileClose(file), EFI_SUCCESS);
}

}  // namespace
