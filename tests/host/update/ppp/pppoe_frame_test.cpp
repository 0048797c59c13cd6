#include "update/ppp/pppoe_frame.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<UINT8>;

const pppoe::Mac kServer = {{0x52, 0x54, 0x00, 0xAA, 0xBB, 0xCC}};
const pppoe::Mac kClient = {{0x52, 0x54, 0x00, 0x11, 0x22, 0x33}};

Bytes Discovery(UINT8 code, const Bytes& tags, UINT16 lengthField) {
  pppoe::FrameBuilder builder(kClient, kServer, pppoe::kEtherTypeDiscovery, code, 0);
  EXPECT_EQ(builder.Append(tags), EFI_SUCCESS);
  Bytes frame(builder.Bytes().begin(), builder.Bytes().end());
  frame[18] = static_cast<UINT8>(lengthField >> 8);
  frame[19] = static_cast<UINT8>(lengthField);
  return frame;
}

TEST(PppoeFrame, BuildsAndReadsBack) {
  pppoe::FrameBuilder builder(pppoe::kBroadcast, kClient, pppoe::kEtherTypeDiscovery, pppoe::kCodePadi, 0);
  const UINT8 service[] = {'B', 'I', 'O', 'S'};
  const UINT8 uniq[] = {1, 0, 0, 0};
  ASSERT_EQ(builder.AddTag(pppoe::kTagServiceName, service), EFI_SUCCESS);
  ASSERT_EQ(builder.AddTag(pppoe::kTagHostUniq, uniq), EFI_SUCCESS);
  const Bytes expected = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x52, 0x54, 0x00, 0x11, 0x22, 0x33,
                          0x88, 0x63, 0x11, 0x09, 0,    0,    0,    16,   0x01, 0x01, 0,    4,
                          'B',  'I',  'O',  'S',  0x01, 0x03, 0,    4,    1,    0,    0,    0};
  EXPECT_EQ(Bytes(builder.Bytes().begin(), builder.Bytes().end()), expected);

  pppoe::FrameError error;
  const auto frame = pppoe::ReadFrame(builder.Bytes(), &error);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->code, pppoe::kCodePadi);
  ASSERT_TRUE(pppoe::TagsAreValid(frame->payload));
  pppoe::TagWalker walker(frame->payload);
  EXPECT_EQ(walker.Next()->type, pppoe::kTagServiceName);
  EXPECT_EQ(walker.Next()->value.size(), 4u);
  EXPECT_FALSE(walker.Next());
}

TEST(PppoeFrame, TagsAreCappedAtTheLargestPayload) {
  pppoe::FrameBuilder builder(kServer, kClient, pppoe::kEtherTypeDiscovery, pppoe::kCodePadr, 0);
  const Bytes cookie(pppoe::kMaxPayload - 4, 0xC0);
  EXPECT_EQ(builder.AddTag(pppoe::kTagAcCookie, cookie), EFI_SUCCESS);
  EXPECT_EQ(builder.AddTag(pppoe::kTagHostUniq, {}), EFI_ABORTED);
  EXPECT_EQ(builder.Bytes().size(), pppoe::kMaxFrameSize);
}

TEST(PppoeFrame, MalformedFramesAndTags) {
  pppoe::FrameError error;
  EXPECT_FALSE(pppoe::ReadFrame(Bytes(19, 0), &error));
  EXPECT_EQ(error, pppoe::FrameError::TooShort);
  Bytes wrongVersion = Discovery(pppoe::kCodePado, {}, 0);
  wrongVersion[14] = 0x12;
  EXPECT_FALSE(pppoe::ReadFrame(wrongVersion, &error));
  EXPECT_EQ(error, pppoe::FrameError::WrongVersion);
  EXPECT_FALSE(pppoe::ReadFrame(Discovery(pppoe::kCodePado, {1, 1, 0, 0}, 5), &error));
  EXPECT_EQ(error, pppoe::FrameError::WrongLength);

  struct Case {
    Bytes tags;
    bool valid;
  };
  const Case cases[] = {
      {{}, true},
      {{0x01, 0x01, 0, 0}, true},
      {{0x01, 0x02, 0, 2, 'a', 'c', 0, 0, 0, 0}, true},  // End-Of-List ends the walk
      {{0x01, 0x02, 0, 3, 'a', 'c'}, false},             // value beyond the payload
      {{0x01, 0x02, 0}, false},                          // tag header cut short
      {{0, 0, 0, 1, 0}, false},                          // End-Of-List with a length
  };
  for (const auto& c : cases) EXPECT_EQ(pppoe::TagsAreValid(c.tags), c.valid) << c.tags.size();
  // The payload is LENGTH bytes even when the frame carries Ethernet padding behind it.
  Bytes padded = Discovery(pppoe::kCodePado, {0x01, 0x01, 0, 0, 0xEE, 0xEE}, 4);
  const auto frame = pppoe::ReadFrame(padded, &error);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->payload.size(), 4u);
}

}  // namespace
