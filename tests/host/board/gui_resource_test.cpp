#include "board/drivers/gui_resource.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "platform/runtime/services.h"
#include "tests/fake/firmware_test.h"

namespace {

constexpr EFI_GUID kOther = {0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};

void Put32(std::vector<UINT8>& out, UINT32 value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<UINT8>(value >> 8 * i));
}

// "QPIC", three entries: index 7 holding "png!", 8 holding "ab" and 9 holding "xy" (or
// `lastSize` bytes), then one strip of the three from index 7.
std::vector<UINT8> Archive(UINT32 lastSize = 2) {
  std::vector<UINT8> out = {'Q', 'P', 'I', 'C'};
  Put32(out, 3);
  const UINT32 data = 8 + 3 * 28 + 4 + 24;
  const auto* guid = reinterpret_cast<const UINT8*>(&SETUP_RESOURCE_FILE_GUID);
  for (auto [index, offset, size] :
       {std::tuple{7u, data, 4u}, std::tuple{8u, data + 4, 2u}, std::tuple{9u, data + 6, lastSize}}) {
    out.insert(out.end(), guid, guid + 16);
    Put32(out, index);
    Put32(out, offset);
    Put32(out, size);
  }
  Put32(out, 1);
  out.insert(out.end(), guid, guid + 16);
  Put32(out, 7);
  Put32(out, 3);
  for (char c : {'p', 'n', 'g', '!', 'a', 'b', 'x', 'y'}) out.push_back(static_cast<UINT8>(c));
  return out;
}

TEST(PictureArchive, FindsPicturesByFileAndIndexAndRefusesOnesThatLeaveIt) {
  const std::vector<UINT8> bytes = Archive();
  PictureArchive archive(bytes.data(), bytes.size());
  ASSERT_TRUE(archive.Valid());
  EXPECT_TRUE(archive.HasFile(SETUP_RESOURCE_FILE_GUID));
  EXPECT_FALSE(archive.HasFile(kOther));
  const void* data = nullptr;
  UINTN size = 0;
  ASSERT_EQ(archive.Find(SETUP_RESOURCE_FILE_GUID, 9, &data, &size), EFI_SUCCESS);
  EXPECT_EQ(size, 2u);
  EXPECT_EQ(memcmp(data, "xy", 2), 0);
  EXPECT_EQ(archive.Find(SETUP_RESOURCE_FILE_GUID, 10, &data, &size), EFI_NOT_FOUND);
  EXPECT_EQ(archive.Find(kOther, 7, &data, &size), EFI_NOT_FOUND);

  const std::vector<UINT8> past = Archive(3);
  EXPECT_FALSE(PictureArchive(past.data(), past.size()).Valid());
  EXPECT_FALSE(PictureArchive(bytes.data(), 40).Valid()) << "a table cut short";
  EXPECT_FALSE(PictureArchive(bytes.data(), 8 + 3 * 28 + 2).Valid()) << "no strip count";
  std::vector<UINT8> strips = bytes;
  strips[8 + 3 * 28] = 2;
  EXPECT_FALSE(PictureArchive(strips.data(), strips.size()).Valid()) << "a second strip past the end";
  std::vector<UINT8> magic = bytes;
  magic[0] = 'X';
  EXPECT_FALSE(PictureArchive(magic.data(), magic.size()).Valid());
}

using GuiResourceTest = FirmwareTest;

TEST_F(GuiResourceTest, PicturesAreHandedOutWhileTheirFileIsOpen) {
  static const std::vector<UINT8> bytes = Archive();
  ASSERT_EQ(InstallGuiResources(bytes.data(), bytes.size()), EFI_SUCCESS);
  auto* resources = LocateProtocol<GUI_RESOURCE_PROTOCOL>();
  ASSERT_NE(resources, nullptr);
  const void* data = nullptr;
  UINTN size = 0;
  EXPECT_EQ(resources->GetImage(&SETUP_RESOURCE_FILE_GUID, 7, &data, &size), EFI_NOT_STARTED);
  EXPECT_EQ(resources->OpenResourceFile(&kOther), EFI_NOT_FOUND);
  ASSERT_EQ(resources->OpenResourceFile(&SETUP_RESOURCE_FILE_GUID), EFI_SUCCESS);
  ASSERT_EQ(resources->GetImage(&SETUP_RESOURCE_FILE_GUID, 7, &data, &size), EFI_SUCCESS);
  EXPECT_EQ(memcmp(data, "png!", 4), 0);
  // Frames by their place in the looping strip from index 7: the first picture of a strip asks
  // for frame -1, which is the last; a frame past the end counts round again.
  struct Row {
    UINT32 index;
    INT32 frame;
    const char* expected;
  };
  for (const Row& row : {Row{8, 1, "ab"}, Row{6, -1, "xy"}, Row{10, 3, "png!"}, Row{3, -4, "xy"}}) {
    data = nullptr;
    ASSERT_EQ(resources->GetFrame(&SETUP_RESOURCE_FILE_GUID, row.index, 28, row.frame, &data, &size), EFI_SUCCESS)
        << row.index << " " << row.frame;
    EXPECT_EQ(std::string(static_cast<const char*>(data), size), row.expected) << row.index << " " << row.frame;
  }
  EXPECT_EQ(resources->GetFrame(&SETUP_RESOURCE_FILE_GUID, 8, 28, 0, &data, &size), EFI_NOT_FOUND)
      << "no strip starts at 8";
  EXPECT_EQ(resources->GetFrame(&SETUP_RESOURCE_FILE_GUID, 9, 0, 2, &data, &size), EFI_INVALID_PARAMETER);
  ASSERT_EQ(resources->CloseResourceFile(&SETUP_RESOURCE_FILE_GUID), EFI_SUCCESS);
  EXPECT_EQ(resources->CloseResourceFile(&SETUP_RESOURCE_FILE_GUID), EFI_NOT_STARTED);
  EXPECT_EQ(resources->GetImage(&SETUP_RESOURCE_FILE_GUID, 7, &data, &size), EFI_NOT_STARTED);
  EXPECT_EQ(InstallGuiResources(bytes.data(), 20), EFI_VOLUME_CORRUPTED);
}

}  // namespace
