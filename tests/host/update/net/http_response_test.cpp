#include "update/net/http_response.h"

#include <string>
#include <vector>

#include "tests/fake/firmware_test.h"

namespace {

std::span<const UINT8> Bytes(const std::string& text) {
  return {reinterpret_cast<const UINT8*>(text.data()), text.size()};
}

class HttpResponseTest : public FirmwareTest {
 protected:
  // Feeds the response cut at the given offsets and returns the last outcome.
  http::Outcome FeedSplit(http::ResponseReceiver& receiver, const std::string& response,
                          const std::vector<size_t>& cuts) {
    size_t at = 0;
    http::Outcome outcome = http::Outcome::NeedMore;
    std::vector<size_t> ends = cuts;
    ends.push_back(response.size());
    for (const size_t end : ends) {
      outcome = receiver.Feed(Bytes(response.substr(at, end - at)));
      at = end;
      if (outcome != http::Outcome::NeedMore) break;
    }
    return outcome;
  }

  std::string TakeBody(http::ResponseReceiver& receiver) {
    UINT8* body = receiver.ReleaseBody();
    std::string text(reinterpret_cast<const char*>(body), receiver.ReceivedSize());
    IgnoreStatus(gBS->FreePool(body));
    return text;
  }
};

TEST_F(HttpResponseTest, HeadersSplitAcrossSegmentsReadTheSame) {
  const std::string response = "HTTP/1.1 200 OK\r\nServer: test\r\ncontent-length:  11\r\n\r\nhello world";
  // Cut inside the status line, inside the length, inside the blank line, and in the body.
  for (const std::vector<size_t>& cuts : std::vector<std::vector<size_t>>{
           {}, {5}, {40}, {50}, {51}, {52}, {53}, {60}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 50, 51, 52, 53, 54}}) {
    http::ResponseReceiver receiver(1 << 20);
    ASSERT_EQ(FeedSplit(receiver, response, cuts), http::Outcome::Complete);
    EXPECT_EQ(receiver.ExpectedSize(), 11u);
    EXPECT_EQ(TakeBody(receiver), "hello world");
  }
}

TEST_F(HttpResponseTest, BytesBeyondTheLengthAreDropped) {
  http::ResponseReceiver receiver(100);
  ASSERT_EQ(receiver.Feed(Bytes("HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabcdef")), http::Outcome::Complete);
  EXPECT_EQ(TakeBody(receiver), "abc");
}

TEST_F(HttpResponseTest, ZeroLengthCompletesWithAnEmptyBody) {
  http::ResponseReceiver receiver(100);
  EXPECT_EQ(receiver.Feed(Bytes("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n")), http::Outcome::Complete);
  EXPECT_EQ(receiver.ReceivedSize(), 0u);
}

TEST_F(HttpResponseTest, BadHeadersEndTheReceive) {
  struct Case {
    std::string response;
    http::Outcome outcome;
  };
  const Case cases[] = {
      {"HTTP/1.1 404 Not Found\r\nContent-Length: 5\r\n\r\nnope!", http::Outcome::NotOk},
      {"HTTP/1.1 200 OK\r\nServer: x\r\n\r\nbody", http::Outcome::NoContentLength},
      {"HTTP/1.1 200 OK\r\nContent-Length: 101\r\n\r\n", http::Outcome::TooLarge},
      {"HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999999\r\n\r\n", http::Outcome::TooLarge},
      {"HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n", http::Outcome::TooLarge},
      {"HTTP/1.1 200 OK\r\nContent-Length: 1x\r\n\r\n", http::Outcome::TooLarge},
      {"ICY 200 OK\r\nContent-Length: 1\r\n\r\n", http::Outcome::Malformed},
      {"HTTP/1.1 2\r\n\r\n", http::Outcome::Malformed},
      {"HTTP/1.1 200 OK\r\n" + std::string(http::kMaxHeaderSize, 'h'), http::Outcome::HeaderTooLong},
  };
  for (const auto& c : cases) {
    http::ResponseReceiver receiver(100);
    EXPECT_EQ(receiver.Feed(Bytes(c.response)), c.outcome) << c.response.substr(0, 60);
  }
  // A header block that never ends waits for more until it fills the buffer.
  http::ResponseReceiver receiver(100);
  EXPECT_EQ(receiver.Feed(Bytes("HTTP/1.1 200 OK\r\nContent-Length: 1\r\n")), http::Outcome::NeedMore);
}

}  // namespace
