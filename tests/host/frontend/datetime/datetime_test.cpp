/*
 * Checks the bitmap a screenshot is saved as, the name it gets and the day left after a change of
 * year. The fixture lists a fake USB volume as fs0, Write creates the file there, and the tests
 * read its bytes back from the volume's file map. The last test works through the global
 * gEditedTime, which each case sets first.
 */
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "frontend/bridge/widget_events.h"
#include "frontend/datetime/screenshot_file.h"
#include "frontend/files/file_access.h"
#include "frontend/files/volume_list.h"
#include "platform/base/owners.h"
#include "tests/fake/file_volume.h"
#include "tests/fake/firmware_test.h"

namespace {

template <typename T>
T At(const std::vector<UINT8>& bytes, size_t offset) {
  // Copies instead of casting the pointer, because header fields sit at unaligned offsets such as
  // 2 and 10.
  T value{};
  memcpy(&value, bytes.data() + offset, sizeof(T));
  return value;
}

class ScreenshotFileTest : public FirmwareTest {
 protected:
  // Members are constructed before this body runs, so stick_ already exists when the volumes are
  // listed. The destructor frees the list while stick_ is still alive.
  ScreenshotFileTest() { EXPECT_EQ(RefreshVolumeList(), EFI_SUCCESS); }
  ~ScreenshotFileTest() override { FreeVolumeList(); }
  EFI_STATUS Write(const std::vector<UINT32>& pixels, UINT32 width) {
    FileOwner file(OpenVolumeFile(gVolumeList, u"fs0:\\shot.BMP", kOpenForCreate));
    EXPECT_TRUE(file);
    return WriteScreenshotBmp(file.Get(), pixels.data(), pixels.size(), width);
  }
  FakeFileVolume stick_{FakeFileVolume::Bus::Usb, 1u << 30};
};

TEST_F(ScreenshotFileTest, WritesABottomUpBitmapOfTheCapture) {
  // Three rows of two pixels; each pixel's bytes are kept as the screen had them.
  const std::vector<UINT32> pixels = {0x11, 0x12, 0x21, 0x22, 0x31, 0xFF010203};
  ASSERT_EQ(Write(pixels, 2), EFI_SUCCESS);
  const auto& bytes = stick_.files[u"\\shot.BMP"];
  ASSERT_EQ(bytes.size(), 54u + 24u);
  EXPECT_EQ(bytes[0], 'B');
  EXPECT_EQ(bytes[1], 'M');
  // The file size is 14 + 40 header bytes plus 6 pixels of 4 bytes: 54 + 24 = 78.
  EXPECT_EQ(At<UINT32>(bytes, 2), 78u);
  EXPECT_EQ(At<UINT32>(bytes, 10), 54u);
  EXPECT_EQ(At<UINT32>(bytes, 14), 40u);
  EXPECT_EQ(At<INT32>(bytes, 18), 2);
  // A positive height means the rows are stored bottom up, so the capture's last row comes first
  // in the file.
  EXPECT_EQ(At<INT32>(bytes, 22), 3);
  EXPECT_EQ(At<UINT16>(bytes, 26), 1u);
  EXPECT_EQ(At<UINT16>(bytes, 28), 32u);
  EXPECT_EQ(At<UINT32>(bytes, 30), 0u);
  EXPECT_EQ(At<UINT32>(bytes, 34), 24u);
  const std::vector<UINT32> rows = {0x31, 0xFF010203, 0x21, 0x22, 0x11, 0x12};
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(At<UINT32>(bytes, 54 + 4 * i), rows[i]) << i;
}

TEST_F(ScreenshotFileTest, AShortWriteIsAFailure) {
  // A 2 by 2 picture takes 54 + 16 = 70 bytes, so a limit of 60 cuts it short.
  stick_.writeLimit = 60;
  EXPECT_EQ(Write({1, 2, 3, 4}, 2), EFI_UNSUPPORTED);
  stick_.writeLimit = 0;
  EXPECT_EQ(Write({1, 2, 3, 4}, 2), EFI_UNSUPPORTED);
}

TEST_F(ScreenshotFileTest, APictureThatIsNoWholeNumberOfRowsIsRefused) {
  EXPECT_EQ(Write({1, 2, 3}, 2), EFI_UNSUPPORTED);
  // A zero width must be refused before it is used as a divisor.
  EXPECT_EQ(Write({1, 2}, 0), EFI_UNSUPPORTED);
}

TEST(ScreenshotName, CarriesTheVolumeAndTheMomentOfSaving) {
  CHAR16 name[kScreenshotNameChars];
  const EFI_TIME time = {2018, 4, 13, 9, 30, 15, 0, 0, 0, 0, 0};
  FormatScreenshotName(name, u"fs1:\\", time);
  EXPECT_EQ(std::u16string(name), u"fs1:\\180413093015.BMP");
}

// The other fields' limits are the bridge's own tests; a year change is the editor's case: a
// 29 February must not outlive its leap year.
TEST(EditedTime, AYearWithoutTheLeapDayTakesTheDayDown) {
  const struct {
    EFI_TIME before;
    UINT16 year;
    UINT8 day;
  } cases[] = {
      {{2020, 2, 29, 10}, 2021, 28}, {{2020, 2, 29, 10}, 2024, 29}, {{2000, 2, 29, 10}, 2096, 29},
      {{2096, 2, 29, 10}, 2097, 28}, {{2020, 3, 31, 10}, 2021, 31},
  };
  for (const auto& c : cases) {
    gEditedTime = c.before;
    // The day drops only when the new year has no such date: 2096 keeps the 29th, 2097 takes it to
    // 28, and 31 March stays.
    StoreEditedTimeField(ITEM_DATE_YEAR, c.year);
    EXPECT_EQ(gEditedTime.Year, c.year);
    EXPECT_EQ(gEditedTime.Month, c.before.Month) << c.year;
    EXPECT_EQ(gEditedTime.Day, c.day) << c.year;
  }
}

}  // namespace
