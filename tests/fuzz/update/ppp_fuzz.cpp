// A stream of PPP frames into a link in every state: each chunk is one frame, its size given
// by the byte before it. Answers are only counted.
#include "update/ppp/ppp_link.h"

namespace {

class Sink final : public ppp::LinkIo {
 public:
  EFI_STATUS SendPacket(UINT16, std::span<const UINT8> packet) override {
    if (packet.size() < 4 || packet.size() > ppp::kMru) __builtin_trap();
    return EFI_SUCCESS;
  }
  UINT32 NewMagic() override { return ++magic_; }

 private:
  UINT32 magic_ = 0x1000;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Sink sink;
  ppp::Credentials credentials;
  (void)credentials.Set("user", "password");
  ppp::Link link(sink, credentials);
  link.BeginLcp();
  size_t at = 0;
  while (at < size) {
    const size_t length = data[at++];
    const size_t take = length < size - at ? length : size - at;
    link.Receive({data + at, take});
    at += take;
    if (link.LcpState() == ppp::kOpened) link.BeginIpcp();
  }
  return 0;
}
