#include "toolkit/widgets/base/value_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/core/util/memory.h"
#include "tests/fake/firmware_test.h"

namespace {

using ValueTextTest = FirmwareTest;

std::u16string Take(CHAR16* text) {
  if (text == nullptr) return u"<none>";
  std::u16string result(reinterpret_cast<const char16_t*>(text));
  IgnoreStatus(FreePoolAndClear(&text));
  return result;
}

EFI_TIME Time(UINT16 year, UINT8 month, UINT8 day, UINT8 hour, UINT8 minute, UINT8 second) {
  EFI_TIME time = {};
  time.Year = year;
  time.Month = month;
  time.Day = day;
  time.Hour = hour;
  time.Minute = minute;
  time.Second = second;
  return time;
}

TEST_F(ValueTextTest, ValuesFormatByTypeAndDisplayFlag) {
  const EFI_TIME date = Time(2024, 12, 31, 9, 5, 7);
  const UINT8 ff = 0xFF;
  const UINT8 two = 2;
  const UINT16 zero16 = 0;
  const INT64 most = INT64_MIN;
  const UINT64 big = 0x8000000000000000ull;
  const CHAR16 text[] = u"Auto";
  struct Row {
    const void* value;
    VALUE_TYPE type;
    UINT8 display;
    const char16_t* expected;
  };
  const Row rows[] = {
      {&date, VALUE_TYPE::Date, 0, u"12/31/2024"},
      {&date, VALUE_TYPE::Time, 0, u"09:05:07"},
      {&date, VALUE_TYPE::TimeNoSeconds, 0, u"09:05"},
      {&two, VALUE_TYPE::Boolean, 0, u"1"},
      {&zero16, VALUE_TYPE::Boolean, 0, u"0"},
      {&ff, VALUE_TYPE::S8, 0, u"-1"},
      {&ff, VALUE_TYPE::S8, 32, u"FFFFFFFFFFFFFFFF"},
      {&ff, VALUE_TYPE::U8, 0, u"255"},
      {&ff, VALUE_TYPE::U8, 16, u"255"},
      {&ff, VALUE_TYPE::U8, 32, u"FF"},
      {&zero16, VALUE_TYPE::U16, 0, u"0"},
      {&zero16, VALUE_TYPE::U16, 32, u"0"},
      {&most, VALUE_TYPE::S64, 0, u"-9223372036854775808"},
      {&big, VALUE_TYPE::U64, 16, u"-9223372036854775808"},
      {&ff, VALUE_TYPE::U8, 7, u""},
      {text, VALUE_TYPE::String, 0, u"Auto"},
      {text, VALUE_TYPE::Masked, 0, u"Auto"},
      {text, VALUE_TYPE::ReadOnlyText, 0, u"Auto"},
      {text, static_cast<VALUE_TYPE>(117), 0, u"<none>"},
      {nullptr, VALUE_TYPE::U8, 0, u"<none>"},
  };
  for (const Row& row : rows) {
    CHAR16* out = reinterpret_cast<CHAR16*>(1);
    FormatValueText(row.value, &out, row.type, row.display);
    EXPECT_EQ(Take(out), row.expected) << static_cast<UINT32>(row.type) << " flag " << int{row.display};
  }
}

TEST_F(ValueTextTest, TextsParseBackByTypeAndDisplayFlag) {
  struct Row {
    const char16_t* text;
    VALUE_TYPE type;
    UINT8 display;
    bool hasValue;
    UINT64 value;
  };
  const Row rows[] = {
      {u"1A", VALUE_TYPE::U8, 32, true, 26},
      {u"ffffffffffffffff", VALUE_TYPE::U64, 32, true, ~0ull},
      {u"10000000000000000", VALUE_TYPE::U64, 32, false, 0},  // does not fit 64 bits
      {u"1A", VALUE_TYPE::U8, 0, true, 1},
      {u"1G", VALUE_TYPE::U8, 32, false, 0},
      {u" 12", VALUE_TYPE::U8, 32, false, 0},
      {u"", VALUE_TYPE::U8, 0, true, 0},
      {u"", VALUE_TYPE::U8, 16, true, 0},
      {u"", VALUE_TYPE::U8, 32, true, 0},
      {u"  -42x", VALUE_TYPE::S32, 0, true, static_cast<UINT64>(-42)},
      {u"\t+300", VALUE_TYPE::U16, 16, true, 300},
      {u"7", VALUE_TYPE::U8, 7, false, 0},
      {u"Auto", VALUE_TYPE::ReadOnlyText, 0, false, 0},
      {u"09:05", VALUE_TYPE::TimeNoSeconds, 0, false, 0},
  };
  for (const Row& row : rows) {
    void* value = nullptr;
    ParseValueText(reinterpret_cast<const CHAR16*>(row.text), &value, row.type, row.display);
    ASSERT_EQ(value != nullptr, row.hasValue)
        << std::string(row.text, row.text + std::char_traits<char16_t>::length(row.text));
    if (value != nullptr) {
      UINT64 number;
      std::memcpy(&number, value, sizeof(number));
      EXPECT_EQ(number, row.value);
      IgnoreStatus(FreePoolAndClear(&value));
    }
  }

  // Strings come back as copies.
  void* copy = nullptr;
  const CHAR16 password[] = u"secret";
  ParseValueText(password, &copy, VALUE_TYPE::Masked, 0);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, static_cast<const void*>(password));
  EXPECT_EQ(Take(static_cast<CHAR16*>(copy)), u"secret");

  // Boolean, date and time leave the caller's value alone.
  for (VALUE_TYPE type : {VALUE_TYPE::Boolean, VALUE_TYPE::Date, VALUE_TYPE::Time}) {
    int mine = 0;
    void* untouched = &mine;
    ParseValueText(u"1", &untouched, type, 0);
    EXPECT_EQ(untouched, &mine);
  }
}

TEST_F(ValueTextTest, DigitCountsAndWideningFollowTheType) {
  const INT8 minusFive = -5;
  const UINT8 ff = 0xFF;
  const UINT32 zero = 0;
  const INT64 most = INT64_MIN;
  const UINT64 all = ~0ull;
  struct Row {
    const void* value;
    VALUE_TYPE type;
    UINT8 display;
    UINT16 digits;
  };
  const Row rows[] = {
      {&minusFive, VALUE_TYPE::S8, 0, 2}, {&ff, VALUE_TYPE::U8, 32, 2},    {&ff, VALUE_TYPE::U8, 0, 3},
      {&zero, VALUE_TYPE::U32, 0, 0},     {&zero, VALUE_TYPE::U32, 32, 0}, {&most, VALUE_TYPE::S64, 0, 20},
      {&all, VALUE_TYPE::U64, 16, 20},    {&all, VALUE_TYPE::U64, 32, 16}, {&minusFive, VALUE_TYPE::S8, 16, 20},
      {&ff, VALUE_TYPE::U8, 9, 0},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(CountValueDigits(row.value, row.display, row.type), row.digits)
        << static_cast<UINT32>(row.type) << " flag " << int{row.display};
  }
  UINT64 out = 123;
  ReadNumberValue(&minusFive, &out, VALUE_TYPE::S8);
  EXPECT_EQ(out, static_cast<UINT64>(-5));
  ReadNumberValue(&minusFive, &out, VALUE_TYPE::U8);
  EXPECT_EQ(out, 0xFBu);
  out = 123;
  ReadNumberValue(&minusFive, &out, VALUE_TYPE::String);
  EXPECT_EQ(out, 123u);
}

TEST_F(ValueTextTest, NumericRangesWidenEveryKind) {
  const RANGE_S8_RECORD s8 = {DataKind::RangeS8, -100, 100, 5, 0};
  const RANGE_U16_RECORD u16 = {DataKind::RangeU16, 10, 60000, 1, 16};
  const RANGE_S64_RECORD s64 = {DataKind::RangeS64, INT64_MIN, 7, 3, 32};
  NUMERIC_RANGE range;
  ASSERT_TRUE(ReadNumericRange(reinterpret_cast<const DATA_RECORD*>(&s8), &range));
  EXPECT_TRUE(range.isSigned);
  EXPECT_EQ(static_cast<INT64>(range.minimum), -100);
  EXPECT_EQ(range.maximum, 100u);
  EXPECT_EQ(range.step, 5u);
  ASSERT_TRUE(ReadNumericRange(reinterpret_cast<const DATA_RECORD*>(&u16), &range));
  EXPECT_FALSE(range.isSigned);
  EXPECT_EQ(range.maximum, 60000u);
  EXPECT_EQ(range.display, 16);
  ASSERT_TRUE(ReadNumericRange(reinterpret_cast<const DATA_RECORD*>(&s64), &range));
  EXPECT_EQ(static_cast<INT64>(range.minimum), INT64_MIN);
  EXPECT_EQ(range.display, 32);
  const TEXT_LIMITS_RECORD text = {DataKind::TextLimits, 1, 8};
  EXPECT_FALSE(ReadNumericRange(reinterpret_cast<const DATA_RECORD*>(&text), &range));
  EXPECT_FALSE(ReadNumericRange(nullptr, &range));
}

TEST_F(ValueTextTest, OptionListsAreFreedWithTheirElements) {
  auto* list = static_cast<OPTION_LIST_RECORD*>(PoolAllocZero(sizeof(OPTION_LIST_RECORD)));
  list->Kind = DataKind::OptionList;
  list->Count = 3;
  list->Entries = static_cast<OPTION_ENTRY*>(PoolAllocZero(3 * sizeof(OPTION_ENTRY)));
  FreeDataRecord(reinterpret_cast<DATA_RECORD*>(list), DataKind::OptionList);
  auto* empty = static_cast<OPTION_LIST_RECORD*>(PoolAllocZero(sizeof(OPTION_LIST_RECORD)));
  empty->Kind = DataKind::OptionList;
  FreeDataRecord(reinterpret_cast<DATA_RECORD*>(empty), DataKind::OptionList);
  FreeDataRecord(nullptr, DataKind::OptionList);
  // The fixture fails the test on anything left.
}

}  // namespace
