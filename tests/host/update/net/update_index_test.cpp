#include "update/net/update_index.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::span<const UINT8> Bytes(const std::string& text) {
  return {reinterpret_cast<const UINT8*>(text.data()), text.size()};
}

std::string Entry(const std::string& version, const std::string& date, const std::string& path) {
  return "<version>\t" + version + "\r\n<release-date> " + date + "\r\n<path>  " + path + "\r\n";
}

TEST(UpdateIndex, NewestRecordKeepsItsOwnPath) {
  // The newest image is listed first: its path must not be taken from the last record.
  const std::string text = "header line\r\n" + Entry("4100", "05/09/2027", "/Z2/MORVA/Q4100.zip") +
                           Entry("4050", "01/02/2026", "\\Z2\\old\\Q4050.zip");
  update_index::Index index;
  update_index::Parse(Bytes(text), &index);
  ASSERT_EQ(index.count, 2u);
  const auto* newest = update_index::Newest(index);
  ASSERT_NE(newest, nullptr);
  EXPECT_EQ(newest->version, 4100u);
  EXPECT_STREQ(newest->folder, "/Z2/MORVA");
  EXPECT_STREQ(newest->name, "Q4100.zip");
  EXPECT_EQ(newest->date.day, 5);
  EXPECT_EQ(newest->date.month, 9);
  EXPECT_EQ(newest->date.year, 27);
  EXPECT_STREQ(index.records[1].folder, "\\Z2\\old");
  EXPECT_STREQ(index.records[1].name, "Q4050.zip");
}

TEST(UpdateIndex, IncompleteOrUnboundedRecordsEndTheParse) {
  struct Case {
    const char* what;
    std::string text;
    size_t complete;
  };
  const std::string good = Entry("4010", "1/1/2026", "/a/b.zip");
  const Case cases[] = {
      {"empty", "", 0},
      {"last record lacks its path", good + "<version> 4100\r\n<release-date> 1/1/2027\r\n", 1},
      {"version is no number", good + Entry("new", "1/1/2027", "/a/c.zip"), 1},
      {"version too large", good + Entry("123456789012345678901234", "1/1/2027", "/a/c.zip"), 1},
      {"month 13", good + Entry("4100", "1/13/2027", "/a/c.zip"), 1},
      {"path without separator", good + Entry("4100", "1/1/2027", "c.zip"), 1},
      {"path ends in separator", good + Entry("4100", "1/1/2027", "/a/"), 1},
      {"path too long", good + Entry("4100", "1/1/2027", "/" + std::string(100, 'f') + "/c.zip"), 1},
      {"no final line feed", "<version> 4100\r\n<release-date> 2/3/2027\r\n<path> /a/c.zip", 1},
  };
  for (const auto& c : cases) {
    update_index::Index index;
    update_index::Parse(Bytes(c.text), &index);
    EXPECT_EQ(index.count, c.complete) << c.what;
  }
}

TEST(UpdateIndex, ReadsAtMostTwentyRecords) {
  std::string text;
  for (int i = 0; i < 25; ++i) text += Entry(std::to_string(4000 + i), "1/1/2026", "/f/" + std::to_string(i) + ".zip");
  update_index::Index index;
  update_index::Parse(Bytes(text), &index);
  EXPECT_EQ(index.count, 20u);
  EXPECT_EQ(update_index::Newest(index)->version, 4019u);
}

}  // namespace
