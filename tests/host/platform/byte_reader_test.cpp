// The bounded reader: every parser of outside bytes trusts its checks.

#include "platform/base/byte_reader.h"

#include <gtest/gtest.h>

#include <array>

namespace {

constexpr std::array<UINT8, 6> kBytes = {1, 2, 3, 4, 5, 6};

TEST(ByteReader, ReadsAdvanceOnlyWhenEverythingIsThere) {
  ByteReader reader(kBytes);
  // The lowest byte comes first: 1, 2, 3, 4 read as 0x04030201, which leaves 5 and 6 for the peek
  // below.
  EXPECT_EQ(reader.Read<UINT32>(), 0x04030201u);
  EXPECT_EQ(reader.Remaining(), 2u);
  EXPECT_FALSE(reader.Read<UINT32>());  // two bytes short
  EXPECT_EQ(reader.Offset(), 4u);       // and nothing consumed
  EXPECT_EQ(reader.Peek<UINT16>(), 0x0605);
  EXPECT_EQ(reader.Offset(), 4u);
  // Two bytes are left, so the refused take must leave both in place or the next one would fail.
  EXPECT_FALSE(reader.Take(3));
  ASSERT_TRUE(reader.Take(2));
  EXPECT_TRUE(reader.AtEnd());
  EXPECT_FALSE(reader.Read<UINT8>());
}

TEST(ByteReader, SeeksAndWindowsStayInside) {
  struct Row {
    size_t offset;
    size_t count;
    bool fits;
  };
  const ByteReader reader(kBytes);
  // An empty window may start at the end (6) but not past it (7). In the last two rows offset plus
  // count wraps to 0, so a bounds check on the plain sum would let them through.
  for (const Row row : {Row{0, 6, true}, Row{6, 0, true}, Row{2, 4, true}, Row{2, 5, false}, Row{7, 0, false},
                        Row{1, SIZE_MAX, false}, Row{SIZE_MAX, 1, false}}) {
    const auto window = reader.Window(row.offset, row.count);
    ASSERT_EQ(window.has_value(), row.fits) << row.offset << "+" << row.count;
    if (window) EXPECT_EQ(window->Remaining(), row.count);
  }
  ByteReader seeking(kBytes);
  EXPECT_TRUE(seeking.Seek(6));
  // A refused seek leaves the position at 6, the end, where even one byte cannot be skipped.
  EXPECT_FALSE(seeking.Seek(7));
  EXPECT_EQ(seeking.Offset(), 6u);
  EXPECT_FALSE(seeking.Skip(1));
  ByteReader empty;
  EXPECT_TRUE(empty.AtEnd());
  EXPECT_FALSE(empty.Peek<UINT8>());
}

}  // namespace
