#include "board/drivers/flash_update.h"

#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "board/drivers/flash_disk.h"
#include "build_settings.h"
#include "platform/runtime/services.h"
#include "platform/uefi/block_io.h"
#include "tests/fake/firmware_test.h"

namespace {

using Bytes = std::vector<UINT8>;
constexpr UINT32 kBlock = 512;
constexpr size_t kChipSize = 1 << 20;

// The emulated flash chip: a raw disk in memory that can refuse writes.
struct Chip {
  EFI_BLOCK_IO_PROTOCOL io{};
  EFI_BLOCK_IO_MEDIA media{};
  Bytes bytes = Bytes(kChipSize, 0xFF);
  EFI_STATUS writeStatus = EFI_SUCCESS;
};
Chip* gChip = nullptr;

EFI_STATUS EFIAPI ReadBlocks(EFI_BLOCK_IO_PROTOCOL*, UINT32, EFI_LBA lba, UINTN size, void* buffer) {
  if (lba * kBlock + size > gChip->bytes.size() || size % kBlock) return EFI_INVALID_PARAMETER;
  memcpy(buffer, gChip->bytes.data() + lba * kBlock, size);
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI WriteBlocks(EFI_BLOCK_IO_PROTOCOL*, UINT32, EFI_LBA lba, UINTN size, const void* buffer) {
  if (lba * kBlock + size > gChip->bytes.size() || size % kBlock) return EFI_INVALID_PARAMETER;
  if (gChip->media.ReadOnly) return EFI_WRITE_PROTECTED;
  if (EFI_ERROR(gChip->writeStatus)) return gChip->writeStatus;
  memcpy(gChip->bytes.data() + lba * kBlock, buffer, size);
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI FlushBlocks(EFI_BLOCK_IO_PROTOCOL*) { return EFI_SUCCESS; }

// A volume header (signature, length, header length) at the start of `bytes`.
void PutVolume(Bytes& bytes, size_t at, UINT64 length) {
  memcpy(bytes.data() + at + 40, "_FVH", 4);
  memcpy(bytes.data() + at + 32, &length, 8);
  const UINT16 headerLength = 72;
  memcpy(bytes.data() + at + 48, &headerLength, 2);
}

FlashIdentity Identity(const char* model, const char* major) {
  FlashIdentity identity{};
  memcpy(identity.magic, kFlashIdentityMagic, sizeof(identity.magic));
  strncpy(identity.model, model, sizeof(identity.model) - 1);
  strncpy(identity.versionMajor, major, sizeof(identity.versionMajor) - 1);
  strncpy(identity.versionMinor, "00", sizeof(identity.versionMinor) - 1);
  strncpy(identity.date, "01/02/2027", sizeof(identity.date) - 1);
  return identity;
}

// An update image: the setup volume (8 KiB) and an update volume whose identity names it.
Bytes UpdateImage(const char* model = kBoardModel, size_t contentsSize = 3 * 4096) {
  Bytes contents(contentsSize, 0x5A);
  PutVolume(contents, 0, 8192);
  PutVolume(contents, 8192, 4096);
  const FlashIdentity named = Identity(model, "41");
  memcpy(contents.data() + 8192 + kIdentityInUpdateVolume, &named, sizeof(named));
  Bytes image(kFlashHeaderSize, 0);
  const FlashCapsuleFields fields{kFlashCapsuleGuid,
                                  kFlashHeaderSize,
                                  0,
                                  static_cast<UINT32>(kFlashHeaderSize + contents.size()),
                                  kFlashHeaderSize,
                                  0};
  memcpy(image.data(), &fields, sizeof(fields));
  FlashIdentity identity = named;
  identity.contentsLength = static_cast<UINT32>(contents.size());
  EXPECT_EQ(gBS->CalculateCrc32(contents.data(), contents.size(), &identity.contentsCrc32), EFI_SUCCESS);
  memcpy(image.data() + kFlashIdentityOffset, &identity, sizeof(identity));
  image.insert(image.end(), contents.begin(), contents.end());
  return image;
}

UINT32 gProgressCalls = 0;
void EFIAPI CountProgress() { ++gProgressCalls; }

class FlashUpdateTest : public FirmwareTest {
 protected:
  void SetUp() override {
    gChip = &chip_;
    chip_.media = {1, FALSE, TRUE, FALSE, FALSE, FALSE, kBlock, 0, kChipSize / kBlock - 1};
    chip_.io.Media = &chip_.media;
    chip_.io.ReadBlocks = ReadBlocks;
    chip_.io.WriteBlocks = WriteBlocks;
    chip_.io.FlushBlocks = FlushBlocks;
    PutVolume(chip_.bytes, 0, 8192);
    ASSERT_EQ(gBS->InstallProtocolInterface(&disk_, &EFI_BLOCK_IO_PROTOCOL::kGuid, EFI_NATIVE_INTERFACE, &chip_.io),
              EFI_SUCCESS);
    ASSERT_EQ(InstallFlashUpdate(&driverHandle_, nullptr), EFI_SUCCESS);
    flash_ = LocateProtocol<FLASH_UPDATE_PROTOCOL>();
    ASSERT_NE(flash_, nullptr);
    gProgressCalls = 0;
  }
  void TearDown() override { gChip = nullptr; }

  Chip chip_;
  EFI_HANDLE disk_ = nullptr;
  EFI_HANDLE driverHandle_ = nullptr;
  FLASH_UPDATE_PROTOCOL* flash_ = nullptr;
};

TEST_F(FlashUpdateTest, WritesTheContentsAndTheNextStartReadsTheirIdentity) {
  const Bytes image = UpdateImage();
  ASSERT_EQ(flash_->CheckImage(image.data(), CountProgress, kFlashUpdateFlags, flash_), EFI_SUCCESS);
  EXPECT_STREQ(flash_->info->versionMajor, "41");
  EXPECT_EQ(*flash_->info->remaining, image.size() - kFlashHeaderSize);
  ASSERT_EQ(flash_->UpdateFirmware(image.data(), CountProgress, kFlashUpdateFlags, flash_), EFI_SUCCESS);
  EXPECT_GE(gProgressCalls, 1u);
  EXPECT_EQ(*flash_->info->remaining, 0u);
  EXPECT_TRUE(std::equal(image.begin() + kFlashHeaderSize, image.end(), chip_.bytes.begin()));

  FlashIdentity running{};
  ASSERT_TRUE(ReadFlashIdentity(&running));
  EXPECT_STREQ(running.model, kBoardModel);
  EXPECT_STREQ(running.versionMajor, "41");
}

TEST_F(FlashUpdateTest, RefusedImagesLeaveTheChipAsItWas) {
  struct Row {
    const char* name;
    void (*spoil)(Bytes&);
    const char* error;
  };
  const Row rows[] = {
      {"another model", [](Bytes& image) { image = UpdateImage("QX999 Other"); }, "another board model"},
      {"one byte changed", [](Bytes& image) { image.back() ^= 1; }, "checksum"},
      {"length disagrees", [](Bytes& image) { image[kFlashIdentityOffset + 72] ^= 4; }, "length"},
      {"no capsule header", [](Bytes& image) { image[0] ^= 0xFF; }, "no capsule header"},
      {"model not terminated", [](Bytes& image) { memset(image.data() + kFlashIdentityOffset + 8, 'M', 32); },
       "does not name"},
  };
  const Bytes before = chip_.bytes;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Bytes image = UpdateImage();
    row.spoil(image);
    EXPECT_NE(flash_->CheckImage(image.data(), CountProgress, kFlashUpdateFlags, flash_), EFI_SUCCESS);
    EXPECT_NE(std::string(flash_->info->errorText).find(row.error), std::string::npos) << flash_->info->errorText;
    EXPECT_NE(flash_->UpdateFirmware(image.data(), CountProgress, kFlashUpdateFlags, flash_), EFI_SUCCESS);
    EXPECT_EQ(chip_.bytes, before);
  }
}

TEST_F(FlashUpdateTest, AnImageReachingIntoTheStagingAreaIsRefused) {
  // A chip with room behind the firmware's 8 MiB, where the board stages capsules.
  chip_.bytes.assign(kFlashFirmwareRegion + (1 << 20), 0xFF);
  PutVolume(chip_.bytes, 0, 8192);
  chip_.media.LastBlock = chip_.bytes.size() / kBlock - 1;
  const Bytes before = chip_.bytes;
  const Bytes tooLong = UpdateImage(kBoardModel, kFlashFirmwareRegion + 4096);
  EXPECT_NE(flash_->UpdateFirmware(tooLong.data(), CountProgress, kFlashUpdateFlags, flash_), EFI_SUCCESS);
  EXPECT_STREQ(flash_->info->errorText, "The image is larger than the flash");
  EXPECT_EQ(chip_.bytes, before);
  const Bytes filling = UpdateImage(kBoardModel, kFlashFirmwareRegion);
  EXPECT_EQ(flash_->UpdateFirmware(filling.data(), CountProgress, kFlashUpdateFlags, flash_), EFI_SUCCESS);
}

TEST_F(FlashUpdateTest, AWriteTheChipRefusesIsAFailureInTheDriversWords) {
  const Bytes image = UpdateImage();
  chip_.media.ReadOnly = TRUE;
  EXPECT_NE(flash_->UpdateFirmware(image.data(), CountProgress, kFlashUpdateFlags, flash_), EFI_SUCCESS);
  EXPECT_STREQ(flash_->info->errorText, "Flash write failed: the chip is write-protected");

  chip_.media.ReadOnly = FALSE;
  chip_.writeStatus = EFI_DEVICE_ERROR;
  EXPECT_NE(flash_->UpdateFirmware(image.data(), CountProgress, kFlashUpdateFlags, flash_), EFI_SUCCESS);
  EXPECT_STREQ(flash_->info->errorText, "Flash write failed");
}

}  // namespace
