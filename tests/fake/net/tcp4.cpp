/*
 * Plays a TCP4 connection whose far end is the test's HTTP script. The client must configure and
 * connect before it can transmit; Transmit passes the request to the script and queues the reply's
 * segments, and each Poll lets Deliver complete a posted receive from that queue. Configurations,
 * routes and requests are recorded in the shared server, while the connection state belongs to the
 * child.
 */
#include "tests/fake/net/tcp4.h"

#include <gtest/gtest.h>
#include <string.h>

#include "tests/fake/events.h"
#include "tests/fake/missing_service.h"

FakeTcp4Child::FakeTcp4Child(FakeHttpServer& server) : server_(server) {
  EFI_TCP4_PROTOCOL& p = bound_.protocol;
  FAKE_MISSING_SLOT(p, GetModeData);
  p.Configure = Configure;
  p.Routes = Routes;
  p.Connect = Connect;
  FAKE_MISSING_SLOT(p, Accept);
  p.Transmit = Transmit;
  p.Receive = Receive;
  p.Close = Close;
  p.Cancel = Cancel;
  p.Poll = Poll;
  bound_.owner = this;
}

// Only receive and close tokens can be outstanding, as Connect and Transmit complete theirs before
// they return.
FakeTcp4Child::~FakeTcp4Child() {
  EXPECT_EQ(receive_, nullptr) << "a TCP4 receive was left posted";
  EXPECT_EQ(close_, nullptr) << "a TCP4 close was left posted";
}

EFI_STATUS EFIAPI FakeTcp4Child::Configure(EFI_TCP4_PROTOCOL* self, EFI_TCP4_CONFIG_DATA* config) {
  auto& me = decltype(bound_)::From(self);
  if (config == nullptr) {
    me.configured_ = false;
    return EFI_SUCCESS;
  }
  me.server_.configurations.push_back(*config);
  me.configured_ = true;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FakeTcp4Child::Routes(EFI_TCP4_PROTOCOL* self, BOOLEAN deleteRoute, EFI_IPv4_ADDRESS* subnet,
                                        EFI_IPv4_ADDRESS* mask, EFI_IPv4_ADDRESS* gateway) {
  auto& me = decltype(bound_)::From(self);
  if (!me.configured_) return EFI_NOT_STARTED;
  // Deletions succeed but are not recorded, so routes lists what was added, not what is still in
  // force.
  if (!deleteRoute) me.server_.routes.push_back({*subnet, *mask, *gateway});
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FakeTcp4Child::Connect(EFI_TCP4_PROTOCOL* self, EFI_TCP4_CONNECTION_TOKEN* token) {
  auto& me = decltype(bound_)::From(self);
  if (!me.configured_) return EFI_NOT_STARTED;
  // A refusal shows only in the token: the call itself still returns EFI_SUCCESS, so a client has
  // to check both.
  me.connected_ = !me.server_.refuseConnection;
  token->CompletionToken.Status = me.connected_ ? EFI_SUCCESS : EFI_CONNECTION_REFUSED;
  IgnoreStatus(FakeEvents::Active().Signal(token->CompletionToken.Event));
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FakeTcp4Child::Transmit(EFI_TCP4_PROTOCOL* self, EFI_TCP4_IO_TOKEN* token) {
  auto& me = decltype(bound_)::From(self);
  if (!me.connected_) return EFI_NOT_STARTED;
  const EFI_TCP4_TRANSMIT_DATA& data = *token->Packet.TxData;
  // One call counts as one request: the fragments "GET " and "/x" reach the script as "GET /x",
  // but the same text sent in two calls would be answered twice.
  std::string request;
  for (UINT32 i = 0; i < data.FragmentCount; ++i) {
    request.append(static_cast<const char*>(data.FragmentTable[i].FragmentBuffer),
                   data.FragmentTable[i].FragmentLength);
  }
  EXPECT_EQ(request.size(), data.DataLength);
  me.server_.requests.push_back(request);
  // Without a script the request is only recorded, and a receive then stays pending as with a
  // stalled server.
  if (me.server_.answer) {
    const FakeHttpServer::Reply reply = me.server_.answer(request);
    me.segments_.insert(me.segments_.end(), reply.segments.begin(), reply.segments.end());
    // Segments already queued are still handed out before the client sees the close.
    if (reply.after == FakeHttpServer::After::Close) me.closedByServer_ = true;
  }
  token->CompletionToken.Status = EFI_SUCCESS;
  IgnoreStatus(FakeEvents::Active().Signal(token->CompletionToken.Event));
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FakeTcp4Child::Receive(EFI_TCP4_PROTOCOL* self, EFI_TCP4_IO_TOKEN* token) {
  auto& me = decltype(bound_)::From(self);
  if (!me.connected_) return EFI_NOT_STARTED;
  if (me.receive_ != nullptr) return EFI_ACCESS_DENIED;
  // The end of the stream is reported here only once the queue is empty. Refused calls are not
  // counted in receivesPosted.
  if (me.segments_.empty() && me.closedByServer_) return EFI_CONNECTION_FIN;
  me.receive_ = token;
  ++me.server_.receivesPosted;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FakeTcp4Child::Close(EFI_TCP4_PROTOCOL* self, EFI_TCP4_CLOSE_TOKEN* token) {
  auto& me = decltype(bound_)::From(self);
  if (!me.configured_) return EFI_NOT_STARTED;
  // The token is held without a signal, and the connection stays up, until the client cancels the
  // close.
  if (me.server_.ignoreClose) {
    me.close_ = token;
    return EFI_SUCCESS;
  }
  me.connected_ = false;
  token->CompletionToken.Status = EFI_SUCCESS;
  IgnoreStatus(FakeEvents::Active().Signal(token->CompletionToken.Event));
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FakeTcp4Child::Cancel(EFI_TCP4_PROTOCOL* self, EFI_TCP4_COMPLETION_TOKEN* token) {
  auto& me = decltype(bound_)::From(self);
  // The client passes the inner CompletionToken, so its address is compared with that member of
  // each pending token. A null token matches neither and gives EFI_NOT_FOUND.
  if (me.receive_ != nullptr && &me.receive_->CompletionToken == token) {
    me.receive_ = nullptr;
  } else if (me.close_ != nullptr && &me.close_->CompletionToken == token) {
    me.close_ = nullptr;
  } else {
    return EFI_NOT_FOUND;
  }
  token->Status = EFI_ABORTED;
  IgnoreStatus(FakeEvents::Active().Signal(token->Event));
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FakeTcp4Child::Poll(EFI_TCP4_PROTOCOL* self) {
  decltype(bound_)::From(self).Deliver();
  return EFI_SUCCESS;
}

void FakeTcp4Child::Deliver() {
  // Completes at most one receive per call, with data from a single segment.
  if (receive_ == nullptr) return;
  if (segments_.empty()) {
    // With no data and the connection still open, the receive stays posted for a later poll.
    if (!closedByServer_) return;
    EFI_TCP4_IO_TOKEN* token = std::exchange(receive_, nullptr);
    token->CompletionToken.Status = EFI_CONNECTION_FIN;
    IgnoreStatus(FakeEvents::Active().Signal(token->CompletionToken.Event));
    return;
  }
  EFI_TCP4_IO_TOKEN* token = std::exchange(receive_, nullptr);
  EFI_TCP4_RECEIVE_DATA& data = *token->Packet.RxData;
  std::string& segment = segments_.front();
  // What does not fit the caller's fragment stays for the next receive, as TCP4 does.
  const size_t room = data.FragmentTable[0].FragmentLength;
  // These lengths are the buffer size on the way in and the received count on the way out, so a
  // client that reuses its token must set them again.
  EXPECT_EQ(data.DataLength, room) << "receive lengths were not reset before the call";
  // With room for 1000 bytes, a segment of 2500 takes three receives: 1000, 1000 and 500.
  const size_t count = segment.size() < room ? segment.size() : room;
  memcpy(data.FragmentTable[0].FragmentBuffer, segment.data(), count);
  data.DataLength = static_cast<UINT32>(count);
  data.FragmentTable[0].FragmentLength = static_cast<UINT32>(count);
  segment.erase(0, count);
  if (segment.empty()) segments_.pop_front();
  token->CompletionToken.Status = EFI_SUCCESS;
  IgnoreStatus(FakeEvents::Active().Signal(token->CompletionToken.Event));
}
