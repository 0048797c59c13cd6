#include "update/net/dns_message.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<UINT8>;

// A response to `query` with the given answer records appended after its question.
Bytes ResponseTo(const dns::Query& query, UINT16 answers, const Bytes& records) {
  Bytes r(query.bytes, query.bytes + query.length);
  r[2] = 0x81;  // response, recursion desired
  r[3] = 0x80;  // recursion available
  r[6] = static_cast<UINT8>(answers >> 8);
  r[7] = static_cast<UINT8>(answers);
  r.insert(r.end(), records.begin(), records.end());
  return r;
}

Bytes Record(const Bytes& owner, UINT16 type, const Bytes& data) {
  Bytes r = owner;
  const Bytes fixed = {static_cast<UINT8>(type >> 8),        static_cast<UINT8>(type),       0, 1, 0, 0, 0x0E, 0x10,
                       static_cast<UINT8>(data.size() >> 8), static_cast<UINT8>(data.size())};
  r.insert(r.end(), fixed.begin(), fixed.end());
  r.insert(r.end(), data.begin(), data.end());
  return r;
}

const Bytes kPointer = {0xC0, 0x0C};

TEST(DnsQuery, LabelsHeaderAndQuestion) {
  const auto query = dns::BuildQuery("update.qivboards.example", 0xBEEF);
  ASSERT_TRUE(query);
  const Bytes expected = {0xBE, 0xEF, 0x01, 0x00, 0,   1,   0,   0,   0,   0,   0,   0,   6,   'u',
                          'p',  'd',  'a',  't',  'e', 9,   'q', 'i', 'v', 'b', 'o', 'a', 'r', 'd',
                          's',  7,    'e',  'x',  'a', 'm', 'p', 'l', 'e', 0,   0,   1,   0,   1};
  EXPECT_EQ(Bytes(query->bytes, query->bytes + query->length), expected);
  EXPECT_EQ(query->nameLength, 25u);
  EXPECT_TRUE(dns::BuildQuery("localhost", 1));
}

TEST(DnsQuery, RefusesNamesThatCannotBeSent) {
  const std::string tooLongLabel(64, 'a');
  const std::string tooLongName = std::string(60, 'a') + "." + std::string(60, 'b');
  for (const char* name : {"", ".", "a..b", "a.", tooLongLabel.c_str(), tooLongName.c_str()}) {
    EXPECT_FALSE(dns::BuildQuery(name, 1)) << name;
  }
  const std::string longestLabel(63, 'a');
  EXPECT_TRUE(dns::BuildQuery(longestLabel.c_str(), 1));
}

TEST(DnsResponse, TakesTheFirstFourByteARecordAfterOthers) {
  const auto query = *dns::BuildQuery("a.example", 0x1234);
  const Bytes cname = Record(kPointer, 5, Bytes(200, 'x'));  // RDLENGTH above 127
  const Bytes badA = Record(kPointer, 1, {1, 2, 3, 4, 5, 6});
  const Bytes fullOwner = {1, 'a', 7, 'e', 'x', 'a', 'm', 'p', 'l', 'e', 0};
  const Bytes good = Record(fullOwner, 1, {192, 0, 2, 7});
  const Bytes response = ResponseTo(query, 3, [&] {
    Bytes all = cname;
    all.insert(all.end(), badA.begin(), badA.end());
    all.insert(all.end(), good.begin(), good.end());
    return all;
  }());
  const auto answer = dns::CheckResponse(query, response);
  ASSERT_EQ(answer.verdict, dns::Verdict::Address);
  EXPECT_EQ(answer.address.Addr[0], 192);
  EXPECT_EQ(answer.address.Addr[3], 7);
}

TEST(DnsResponse, FailuresHaveTheirVerdict) {
  const auto query = *dns::BuildQuery("a.example", 0x1234);
  const Bytes a = Record(kPointer, 1, {10, 0, 0, 1});
  struct Case {
    const char* what;
    Bytes response;
    dns::Verdict verdict;
  };
  std::vector<Case> cases;
  cases.push_back({"no answers", ResponseTo(query, 0, {}), dns::Verdict::NoAddress});
  cases.push_back(
      {"only a CNAME", ResponseTo(query, 1, Record(kPointer, 5, {3, 'a', 'b', 'c', 0})), dns::Verdict::NoAddress});
  Bytes wrongId = ResponseTo(query, 1, a);
  wrongId[1] ^= 1;
  cases.push_back({"other id", wrongId, dns::Verdict::WrongId});
  Bytes noRecursion = ResponseTo(query, 1, a);
  noRecursion[3] = 0;
  cases.push_back({"recursion unavailable", noRecursion, dns::Verdict::NotStandardResponse});
  Bytes otherName = ResponseTo(query, 1, a);
  otherName[13] = 'b';
  cases.push_back({"other question", otherName, dns::Verdict::WrongQuestion});
  Bytes twoQuestions = ResponseTo(query, 1, a);
  twoQuestions[5] = 2;
  cases.push_back({"two questions", twoQuestions, dns::Verdict::WrongQuestionCount});
  Bytes truncated = ResponseTo(query, 1, a);
  truncated.resize(truncated.size() - 2);
  cases.push_back({"record cut short", truncated, dns::Verdict::Truncated});
  cases.push_back({"more answers counted than sent", ResponseTo(query, 2, a), dns::Verdict::Address});
  Bytes headerOnly = ResponseTo(query, 1, {});
  headerOnly.resize(dns::kHeaderSize);
  cases.push_back({"header only", headerOnly, dns::Verdict::Truncated});
  Bytes loop = ResponseTo(query, 1, Record({0x40}, 1, {10, 0, 0, 1}));
  cases.push_back({"reserved label type", loop, dns::Verdict::Truncated});
  for (const auto& c : cases) {
    EXPECT_EQ(dns::CheckResponse(query, c.response).verdict, c.verdict) << c.what;
  }
}

}  // namespace
