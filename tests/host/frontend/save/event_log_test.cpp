// The stored log of saved changes: its byte form, and reading back logs that another writer
// or an older build left, whole or cut short.

#include "frontend/save/event_log.h"

#include <string>
#include <vector>

#include "engine/core/util/memory.h"
#include "tests/fake/firmware_test.h"

namespace {

class EventLogTest : public FirmwareTest {
 protected:
  std::vector<std::u16string> Split(const std::u16string& text, UINTN extraBytes = 0) {
    std::vector<UINT8> bytes(reinterpret_cast<const UINT8*>(text.data()),
                             reinterpret_cast<const UINT8*>(text.data() + text.size()));
    bytes.resize(bytes.size() + extraBytes, 'x');
    CChangeLines lines;
    EXPECT_EQ(SplitEventLog(bytes.data(), bytes.size(), &lines), EFI_SUCCESS);
    std::vector<std::u16string> out;
    for (UINT32 i = 0; i < lines.Count(); ++i) out.emplace_back(lines.At(i));
    return out;
  }
};

TEST_F(EventLogTest, BuildsStampAndLinesBackToBack) {
  CChangeLines changes;
  ASSERT_TRUE(changes.AddCopy(u"A [1]->[2]"));
  ASSERT_TRUE(changes.AddCopy(u"B [x]->[y]"));
  EFI_TIME time = {};
  time.Year = 2026;
  time.Month = 12;
  time.Day = 9;
  time.Hour = 7;
  time.Minute = 5;
  time.Second = 3;
  CHAR16* log = nullptr;
  UINTN size = 0;
  ASSERT_EQ(BuildEventLog(time, changes, &log, &size), EFI_SUCCESS);
  const std::u16string expected =
      std::u16string(u"[2026/12/09 07:05:03]") + u'\0' + u"A [1]->[2]" + u'\0' + u"B [x]->[y]" + u'\0';
  ASSERT_EQ(size, expected.size() * 2);
  EXPECT_EQ(std::u16string(log, expected.size()), expected);
  IgnoreStatus(FreePoolAndClear(&log));
}

TEST_F(EventLogTest, ReadsBackWithinTheStoredBytes) {
  using Lines = std::vector<std::u16string>;
  EXPECT_EQ(Split(std::u16string(u"[t]\0one\0two\0", 12)), (Lines{u"[t]", u"one", u"two"}));
  // No NUL after the last line: it ends with the data.
  EXPECT_EQ(Split(std::u16string(u"[t]\0tail", 8)), (Lines{u"[t]", u"tail"}));
  // An odd trailing byte is no character.
  EXPECT_EQ(Split(std::u16string(u"[t]\0", 4), 1), (Lines{u"[t]"}));
  // Empty strings inside are kept as lines, as they were written.
  EXPECT_EQ(Split(std::u16string(u"[t]\0\0b\0", 7)), (Lines{u"[t]", u"", u"b"}));
}

TEST_F(EventLogTest, AMissingOrEmptyVariableIsNotFound) {
  CChangeLines lines;
  EXPECT_EQ(ReadEventLog(&lines), EFI_NOT_FOUND);
  firmware_.Variables().Write(kEventLogName, kEventLogGuid, kEventLogAttributes, {});
  EXPECT_EQ(ReadEventLog(&lines), EFI_NOT_FOUND);
  firmware_.Variables().Write(kEventLogName, kEventLogGuid, kEventLogAttributes, {'[', 0, ']', 0});
  ASSERT_EQ(ReadEventLog(&lines), EFI_SUCCESS);
  ASSERT_EQ(lines.Count(), 1u);
  EXPECT_EQ(std::u16string(lines.At(0)), u"[]");
}

}  // namespace
