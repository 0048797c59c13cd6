#include "update/ppp/md5.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Hex(const std::string& text) {
  Md5 md5;
  // Fed in two uneven parts, so block boundaries inside Update are crossed.
  const size_t half = text.size() / 3;
  md5.Update({reinterpret_cast<const UINT8*>(text.data()), half});
  md5.Update({reinterpret_cast<const UINT8*>(text.data()) + half, text.size() - half});
  UINT8 digest[kMd5DigestSize];
  md5.Final(digest);
  std::string hex;
  for (const UINT8 b : digest) {
    static const char kDigits[] = "0123456789abcdef";
    hex += kDigits[b >> 4];
    hex += kDigits[b & 15];
  }
  return hex;
}

TEST(Md5, TestSuiteOfTheRfc) {
  EXPECT_EQ(Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(Hex("message digest"), "f96b697d7cb7938d525a2f31aaf161d0");
  EXPECT_EQ(Hex("12345678901234567890123456789012345678901234567890123456789012345678901234567890"),
            "57edf4a22be3c955ac49da2e2107b67a");
  EXPECT_EQ(Hex(std::string(56, 'a')), "3b0c8ac703f828b04c6c197006d17218");
}

}  // namespace
