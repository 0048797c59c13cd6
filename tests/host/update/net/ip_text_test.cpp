#include "update/net/ip_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(IpText, DottedQuads) {
  struct Case {
    const char16_t* text;
    bool valid;
    UINT8 bytes[4];
  };
  const Case cases[] = {
      {u"192.168.1.20", true, {192, 168, 1, 20}},
      {u"  010.0.0.255\r\n", true, {10, 0, 0, 255}},
      {u"255.255.255.255", true, {255, 255, 255, 255}},
      {u"1.2.3.256", false, {}},
      {u"1.2.3", false, {}},
      {u"1.2.3.4.5", false, {}},
      {u"1..3.4", false, {}},
      {u"1.2.3.4x", false, {}},
      {u"", false, {}},
      {u"   ", false, {}},
      {u"99999999999.1.1.1", false, {}},
  };
  for (const auto& c : cases) {
    const auto address = ParseIpv4Text(c.text);
    ASSERT_EQ(address.has_value(), c.valid);
    if (c.valid) EXPECT_EQ(0, memcmp(address->Addr, c.bytes, 4));
  }
  const std::u16string padded = u"1.2.3.4" + std::u16string(130, u' ');
  EXPECT_FALSE(ParseIpv4Text(padded.c_str()));
}

}  // namespace
