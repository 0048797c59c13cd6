// What the internet update asks the server for and how it compares versions.

#include "update/ui/internet_update.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(InternetUpdate, TheIndexPathNamesTheFolderAndTheModelWithHyphens) {
  CHAR8 path[128];
  ASSERT_TRUE(BuildIndexPath("/AM4/private/", "QX570 Aurora", path, sizeof(path)));
  EXPECT_EQ(std::string(path), "/pub/PEXU/mb/idx/AM4/private/QX570-Aurora.idx");
  ASSERT_TRUE(BuildIndexPath("/Z2/", "MORVA Q110 K", path, sizeof(path)));
  EXPECT_EQ(std::string(path), "/pub/PEXU/mb/idx/Z2/MORVA-Q110-K.idx");
  // A path that does not fit is refused, not cut.
  EXPECT_FALSE(BuildIndexPath("/Z2/", "MORVA Q110 K", path, 30));
  EXPECT_FALSE(BuildIndexPath("/Z2/", std::string(80, 'M').c_str(), path, sizeof(path)));
}

TEST(InternetUpdate, VersionsReadAsOneDecimalNumber) {
  struct Case {
    const CHAR8* major;
    const CHAR8* minor;
    UINT32 number;
  };
  for (const Case& c : {Case{"40", "08", 4008}, Case{"41", "00", 4100}, Case{"1", "00", 100}, Case{"4x", "00", 0},
                        Case{"99999", "99999", 0}, Case{nullptr, "08", 8}}) {
    EXPECT_EQ(VersionNumber(c.major, c.minor), c.number) << (c.major ? c.major : "(none)") << " " << c.minor;
  }
}

}  // namespace
