// The PPPoE client on the platform's managed network: discovery, the session frames that carry
// PPP, the 0.5-second timer that repeats discovery packets and watches the link, and the record
// that tells the network stack about the session.

#include <string.h>

#include <new>

#include "engine/core/util/memory.h"
#include "platform/base/owners.h"
#include "platform/runtime/debug.h"
#include "platform/uefi/ip4.h"
#include "platform/uefi/managed_network.h"
#include "update/net/net_child.h"
#include "update/net/net_debug.h"
#include "update/net/net_protocols.h"
#include "update/net/net_wait.h"
#include "update/net/network_order.h"
#include "update/net/time_random.h"
#include "update/ppp/ppp_link.h"
#include "update/ppp/pppoe_config.h"
#include "update/ppp/pppoe_frame.h"

namespace {

// Brings up one PPPoE session and hands its addresses to the caller: Init prepares the state,
// Discovery finds a server, Session negotiates PPP and Stop closes it, in that order. The public
// calls start a step and then poll in WaitFor, while the progress itself happens in two notifies
// at TPL_CALLBACK, FrameReceived for incoming frames and TimerHandler for repeats and giving up.
// Both report through phase_, error_ and the link's states, which the poll tests. Outgoing
// packets, from discovery or from the link, meet in SendFrame, which copies each into a pool block
// that its completion notify frees.
constexpr UINT64 kTimerPeriod = 5'000'000;  // 0.5 s in 100 ns units
// Counts repeats, not the first packet: Discovery sends one PADI, five ticks send it again, and
// the sixth tick gives up, about 3 s after the start.
constexpr UINT32 kDiscoveryRepeats = 5;
// Requests that got no answer go again after this many ticks of the timer.
constexpr UINT32 kRetransmitTicks = 6;
// Limits PADI and PADR together. An accepted offer restarts the repeat count for the PADR, so the
// two counts alone could run for about 6 s.
constexpr UINT64 kDiscoveryMicroseconds = 5 * kMicrosecondsPerSecond;
// Applies to LCP, authentication and IPCP separately. With a repeat every 6 ticks of 0.5 s, that
// is every 3 s, a phase has room for about four repeats before it times out.
constexpr UINT64 kPhaseMicroseconds = 15 * kMicrosecondsPerSecond;
constexpr UINT8 kServiceName[] = {'B', 'I', 'O', 'S'};
constexpr size_t kEthernetHeader = 14;

// Discovery sets kPadiSent, an accepted PADO moves to kPadrSent, and a valid PADS to kSession. A
// PADT from the server leads to kEnded, kept apart from kSession so that Terminate does not answer
// it with a PADT of our own. Terminate returns to kIdle.
enum PppoePhase : UINT16 { kIdle, kPadiSent, kPadrSent, kSession, kEnded };
// The first value other than kNoError ends a wait in WaitFor. It stays set until the next
// Discovery clears it, so Session refuses to start after a failure.
enum PppoeError : UINT16 { kNoError, kDiscoveryFailed, kLcpFailed, kPapFailed, kChapFailed, kIpcpFailed };

// One frame on its way out; its notify frees it. Session frames may hold a password, so the
// bytes are wiped before the pool gets them back.
struct Transmission {
  EFI_MANAGED_NETWORK_COMPLETION_TOKEN token;
  EFI_MANAGED_NETWORK_TRANSMIT_DATA data;
  size_t length;
  UINT8 frame[pppoe::kMaxFrameSize];
};

// Takes a block at any stage of SendFrame: the event is still null when its creation failed. The
// whole array is wiped, not just length bytes, and through a volatile pointer, because the
// compiler may drop plain writes to memory that is about to be freed.
void Release(Transmission* transmission) {
  if (transmission->token.Event != nullptr) IgnoreStatus(gBS->CloseEvent(transmission->token.Event));
  volatile UINT8* bytes = transmission->frame;
  for (size_t i = 0; i < sizeof(transmission->frame); ++i) bytes[i] = 0;
  void* pointer = transmission;
  IgnoreStatus(FreePoolAndClear(&pointer));
}

// Runs when the driver is done with the frame. The token's status is not looked at: a frame that
// failed to go out is treated like one lost on the wire, and the timer's repeats cover requests.
void EFIAPI PPPOE_Send_Frame_Notify(EFI_EVENT, void* context) { Release(static_cast<Transmission*>(context)); }

}  // namespace

// Holds everything for one session. The events, the driver's receive token and the link all keep
// pointers or references into this object, so it must stay at one address from Init until its
// destructor. The notifies run at TPL_CALLBACK and can interrupt the public methods, but not each
// other.
class PppoeState final : public ppp::LinkIo {
 public:
  EFI_STATUS Init(EFI_HANDLE controller, EFI_HANDLE image, PPPOE_CONFIG* config);
  EFI_STATUS Discovery();
  EFI_STATUS Session(EFI_IPv4_ADDRESS* station, EFI_IPv4_ADDRESS* dns);
  EFI_STATUS Stop();
  ~PppoeState();

  EFI_STATUS SendPacket(UINT16 protocol, std::span<const UINT8> packet) override;
  // The counter changes with each call and the factor is odd, so the mask differs from call to
  // call until the counter wraps. Two calls that get the same time-based value therefore still
  // return different magic numbers.
  UINT32 NewMagic() override { return TimeBasedRandom() ^ (++magicSalt_ * 0x9E3779B9u); }

 private:
  static void EFIAPI TimerHandler(EFI_EVENT, void* context);
  static void EFIAPI FrameReceived(EFI_EVENT, void* context);

  EFI_STATUS ConfigureMnp(UINT16 etherType);
  EFI_STATUS PostReceive();
  void CancelReceive();
  EFI_STATUS SendFrame(std::span<const UINT8> frame);
  EFI_STATUS SendPadi();
  EFI_STATUS SendPadr();
  EFI_STATUS SendPadt();
  void Terminate();
  void OnFrame(std::span<const UINT8> bytes);
  void OnDiscovery(const pppoe::Frame& frame);
  void OnPado(const pppoe::Frame& frame);
  void OnPads(const pppoe::Frame& frame);
  void OnSession(const pppoe::Frame& frame);
  void OnTick();
  // The configured Service-Name: "BIOS" from PPPOEInit until a termination clears it.
  std::span<const UINT8> ServiceName() const;
  // A Service-Name tag of the configured length and, for a non-empty one, the same bytes.
  bool IsConfiguredServiceName(std::span<const UINT8> value) const;
  EFI_STATUS InstallData();
  // Waits until done() or the error code is set, polling the network.
  template <typename Done>
  EFI_STATUS WaitFor(UINT64 microseconds, Done done);

  // The managed network child that carries the frames in both directions; null until Init has
  // created it, which Stop uses to tell that there is nothing to undo.
  NetChild<EFI_MANAGED_NETWORK_PROTOCOL> mnp_;
  NetChild<EFI_IP4_PROTOCOL> ip4_;
  EFI_HANDLE image_ = nullptr;
  UINT32 mediaHeaderSize_ = kEthernetHeader;
  pppoe::Mac own_{};
  pppoe::Mac server_{};
  UINT16 sessionId_ = 0;  // network order
  // Volatile, like error_, because the notifies change it while WaitFor polls it in a loop.
  volatile UINT16 phase_ = kIdle;
  volatile UINT16 error_ = kNoError;
  // Goes up with every PADI and PADR and is sent as four raw bytes. Answers are compared in the
  // same byte order, so no conversion is needed.
  UINT32 hostUniq_ = 0;
  UINT32 idleTicks_ = 0;
  UINT32 magicSalt_ = 0;
  // True only while Session waits for the outcome of authentication; without it OnTick does not
  // repeat the PAP request.
  bool awaitingAuth_ = false;
  // Set by OnPads inside the receive notify and carried out by WaitFor, which changes the network
  // filter from discovery to session frames.
  bool reconfigure_ = false;
  // The account record, whose discovery fields (Service-Name, the accepted AC-Name and
  // AC-Cookie, the tries) point into this state while it lives.
  PPPOE_CONFIG* config_ = nullptr;
  UINT8 serviceName_[sizeof(kServiceName)];
  UINT8 acName_[pppoe::kMaxPayload];
  UINT8 acCookie_[pppoe::kMaxPayload];
  ppp::Credentials credentials_;
  // Refers to this object and to credentials_, so the destructor deletes it in its body, before
  // the members are destroyed.
  ppp::Link* link_ = nullptr;
  EventOwner timer_;
  EventOwner receiveEvent_;
  // Belongs to the driver while receivePosted_ is true and must not be rewritten until the receive
  // has completed or been cancelled.
  EFI_MANAGED_NETWORK_COMPLETION_TOKEN receive_{};
  bool receivePosted_ = false;
  bool cancelling_ = false;
  UINT32 sessionFrames_ = 0;
};

// Stop comes first because it cancels the receive and drops the timer, whose handlers use link_.
// After a failed Init link_ may still be null, which delete accepts.
PppoeState::~PppoeState() {
  IgnoreStatus(Stop());
  delete link_;
}

// The filter passes one EtherType at a time, so moving between discovery and session frames means
// configuring the child again. Fields left at zero keep multicast and promiscuous reception off.
EFI_STATUS PppoeState::ConfigureMnp(UINT16 etherType) {
  EFI_MANAGED_NETWORK_CONFIG_DATA config{};
  config.ProtocolTypeFilter = etherType;
  config.EnableUnicastReceive = TRUE;
  config.EnableBroadcastReceive = TRUE;
  config.FlushQueuesOnReset = TRUE;
  return mnp_->Configure(mnp_.Get(), &config);
}

// Fails at the first step that does not work and leaves the cleanup to the destructor, which
// PPPOE_Init triggers by deleting the state. The record in config must outlive this object, since
// later steps read and write it.
EFI_STATUS PppoeState::Init(EFI_HANDLE controller, EFI_HANDLE image, PPPOE_CONFIG* config) {
  DebugPrint("PPPOE Environment Init\n");
  image_ = image;
  config_ = config;
  EFI_STATUS status = mnp_.Create(controller, image);
  if (EFI_ERROR(status)) {
    DebugPrint("Open Mnp Protocol Fail= %s\n", StatusName(status));
    return status;
  }
  // The IP4 child keeps the interface's IP layer attached while we borrow its link.
  status = ip4_.Create(controller, image);
  if (EFI_ERROR(status)) {
    DebugPrint("Open Ip Protocol Fail= %s\n", StatusName(status));
    return status;
  }
  status = ConfigureMnp(pppoe::kEtherTypeDiscovery);
  if (EFI_ERROR(status)) {
    DebugPrint("Include Mnp Configuration Table Fail = %s\n", StatusName(status));
    return status;
  }
  EFI_SIMPLE_NETWORK_MODE mode{};
  // Has to follow ConfigureMnp: an unconfigured instance answers GetModeData with EFI_NOT_STARTED.
  // The mode supplies our own MAC address and the header size that SendFrame needs.
  status = mnp_->GetModeData(mnp_.Get(), nullptr, &mode);
  if (EFI_ERROR(status)) {
    DebugPrint("Get Underlayer Mode(SnpMode) Fail = %s\n", StatusName(status));
    return status;
  }
  mediaHeaderSize_ = mode.MediaHeaderSize;
  memcpy(own_.bytes, mode.CurrentAddress.Addr, pppoe::kMacSize);

  // The account as typed, bounded by its fields; the record's copy is the caller's.
  config->Login_Name[ppp::kMaxCredentialLength] = '\0';
  config->Login_Password[ppp::kMaxCredentialLength] = '\0';
  if (!credentials_.Set(config->Login_Name, config->Login_Password)) return EFI_INVALID_PARAMETER;
  // Any pointers found here would come from an earlier state. Null in ACName and ACCookie also
  // tells OnPado that no offer has been accepted yet.
  config->ServiceName = nullptr;
  config->ServiceNameLength = 0;
  config->ACName = nullptr;
  config->ACNameLength = 0;
  config->ACCookie = nullptr;
  config->ACCookieLength = 0;
  config->DiscoveryTries = 0;
  config->CurrentProtocol = 0;
  config->LcpRequestLength = 14;
  config->MruOptionFlag = 1;
  config->Mru = ppp::kMru;
  config->AccmOptionFlag = 0;
  config->NameLength = credentials_.nameLength;
  config->PasswordLength = credentials_.passwordLength;
  DebugPrint("ConfigPtr->Login_Name = %s\n", config->Login_Name);

  // The credentials are set before this point and the link keeps a reference to them, not a copy.
  link_ = new (std::nothrow) ppp::Link(*this, credentials_);
  if (link_ == nullptr) {
    DebugPrint("EFI OUT OF RESOURCES\n");
    return EFI_OUT_OF_RESOURCES;
  }
  // IPCP starts by asking for what the record names; 0.0.0.0 lets the peer assign it.
  link_->Request(config->RequestedAddress, config->PrimaryDns, config->SecondaryDns);
  status = gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, FrameReceived, this, receiveEvent_.Out());
  if (EFI_ERROR(status)) return status;
  DebugPrint("Init Event Start\n");
  // The timer runs from here on, but OnTick does nothing in kIdle, so ticks before Discovery have
  // no effect.
  status = gBS->CreateEvent(EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_CALLBACK, TimerHandler, this, timer_.Out());
  if (!EFI_ERROR(status)) status = gBS->SetTimer(timer_.Get(), TimerPeriodic, kTimerPeriod);
  if (EFI_ERROR(status)) {
    DebugPrint("Init create Callback event = %s\n", StatusName(status));
    return status;
  }
  // Last, so that a failed start leaves no pointer into a state that is gone.
  memcpy(serviceName_, kServiceName, sizeof(kServiceName));
  config->ServiceName = serviceName_;
  config->ServiceNameLength = sizeof(kServiceName);
  DebugPrint("PPPOE Environment Success\n");
  return EFI_SUCCESS;
}

// Sends a complete frame, Ethernet header included, without waiting for it to leave. The frame
// must hold at least the 20 bytes of both headers, which are read for the debug line, and at most
// kMaxFrameSize, the size of the copy.
EFI_STATUS PppoeState::SendFrame(std::span<const UINT8> frame) {
  // The Ethernet header takes 14 bytes and the PPPoE header 6, so the PPP protocol number sits at
  // offsets 20 and 21 and needs 22 bytes. In a discovery frame with tags the same place holds the
  // first tag's type.
  const UINT16 protocol = frame.size() >= 22 ? ReadNetwork16(frame.data() + 20) : 0;
  DebugPrint("PPPOE_Send_Frame: Protocol Type=%x, code=%02x, Length=%04x\n", ReadNetwork16(frame.data() + 12),
             frame[15], ReadNetwork16(frame.data() + 18));
  // Authentication packets carry the password (PAP) or its digest (CHAP): never printed.
  if (protocol == ppp::kProtocolPap || protocol == ppp::kProtocolChap) DebugPrint("(authentication payload)\n");
  // The driver may read the frame after Transmit has returned, so it cannot stay in the caller's
  // builder on the stack.
  auto* transmission = static_cast<Transmission*>(PoolAllocZero(sizeof(Transmission)));
  if (transmission == nullptr) return EFI_OUT_OF_RESOURCES;
  memcpy(transmission->frame, frame.data(), frame.size());
  transmission->length = frame.size();
  EFI_STATUS status = gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, PPPOE_Send_Frame_Notify, transmission,
                                       &transmission->token.Event);
  if (EFI_ERROR(status)) {
    DebugPrint("Create Event Fail\n");
    Release(transmission);
    return status;
  }
  // The frame carries its own Ethernet header.
  transmission->data.HeaderLength = static_cast<UINT16>(mediaHeaderSize_);
  // A non-zero HeaderLength tells the driver that the frame already has its header, and both
  // lengths together must match the fragment. With a 14-byte header, a 60-byte frame gives a
  // DataLength of 46 and one fragment of 60.
  transmission->data.DataLength = static_cast<UINT32>(frame.size() - mediaHeaderSize_);
  transmission->data.FragmentCount = 1;
  transmission->data.FragmentTable[0] = {static_cast<UINT32>(frame.size()), transmission->frame};
  transmission->token.Status = EFI_NOT_READY;
  transmission->token.Packet.TxData = &transmission->data;
  status = mnp_->Transmit(mnp_.Get(), &transmission->token);
  // On failure the event is not signalled, so the block is released here. On success the notify
  // owns it and may already have freed it, so nothing below may touch transmission.
  if (EFI_ERROR(status)) {
    DebugPrint("Mnp Transmit Fail\n");
    Release(transmission);
  }
  return status;
}

EFI_STATUS PppoeState::SendPacket(UINT16 protocol, std::span<const UINT8> packet) {
  pppoe::FrameBuilder builder(server_, own_, pppoe::kEtherTypeSession, pppoe::kCodeSession, sessionId_);
  // The protocol number goes out high byte first: 0xC021 becomes C0 21.
  const UINT8 number[2] = {static_cast<UINT8>(protocol >> 8), static_cast<UINT8>(protocol)};
  RETURN_IF_ERROR(builder.Append(number));
  RETURN_IF_ERROR(builder.Append(packet));
  const EFI_STATUS status = SendFrame(builder.Bytes());
  // The builder is on our stack; what it held goes with it, wiped.
  volatile UINT8* bytes = const_cast<UINT8*>(builder.Bytes().data());
  // SendFrame has made its own copy, so this does not disturb a frame still on its way out.
  for (size_t i = 0; i < builder.Bytes().size(); ++i) bytes[i] = 0;
  return status;
}

// A new Host-Uniq for every PADI means that only an offer for the latest one is accepted. If the
// first went out with 1 and a repeat with 2, a late PADO carrying 1 is dropped in OnPado.
EFI_STATUS PppoeState::SendPadi() {
  ++hostUniq_;
  pppoe::FrameBuilder builder(pppoe::kBroadcast, own_, pppoe::kEtherTypeDiscovery, pppoe::kCodePadi, 0);
  // An empty Service-Name asks for any service, so the tag goes even then.
  RETURN_IF_ERROR(builder.AddTag(pppoe::kTagServiceName, ServiceName()));
  RETURN_IF_ERROR(builder.AddTag(pppoe::kTagHostUniq, {reinterpret_cast<const UINT8*>(&hostUniq_), 4}));
  return SendFrame(builder.Bytes());
}

EFI_STATUS PppoeState::SendPadr() {
  ++hostUniq_;
  pppoe::FrameBuilder builder(server_, own_, pppoe::kEtherTypeDiscovery, pppoe::kCodePadr, 0);
  if (!ServiceName().empty()) RETURN_IF_ERROR(builder.AddTag(pppoe::kTagServiceName, ServiceName()));
  RETURN_IF_ERROR(builder.AddTag(pppoe::kTagHostUniq, {reinterpret_cast<const UINT8*>(&hostUniq_), 4}));
  // The server expects its cookie back unchanged. The test is on the pointer, not the length, so a
  // cookie that came empty is returned as an empty tag.
  if (config_->ACCookie != nullptr) {
    RETURN_IF_ERROR(builder.AddTag(pppoe::kTagAcCookie, {config_->ACCookie, config_->ACCookieLength}));
  }
  return SendFrame(builder.Bytes());
}

EFI_STATUS PppoeState::SendPadt() {
  pppoe::FrameBuilder builder(server_, own_, pppoe::kEtherTypeDiscovery, pppoe::kCodePadt, sessionId_);
  return SendFrame(builder.Bytes());
}

// Ends a discovery or a session from any phase. A second call finds kIdle and returns, so Stop
// after a failed Discovery sends no further PADT.
void PppoeState::Terminate() {
  DebugPrint("PPPOETerminate\n");
  if (phase_ == kIdle) return;
  // Must come before the phase changes, since only kSession has a session that the server still
  // considers open.
  if (phase_ == kSession) IgnoreStatus(SendPadt());
  phase_ = kIdle;
  // What this discovery configured and accepted goes with it.
  config_->ServiceName = nullptr;
  config_->ServiceNameLength = 0;
  config_->ACName = nullptr;
  config_->ACNameLength = 0;
  config_->ACCookie = nullptr;
  config_->ACCookieLength = 0;
}

std::span<const UINT8> PppoeState::ServiceName() const {
  if (config_->ServiceName == nullptr) return {};
  return {config_->ServiceName, config_->ServiceNameLength};
}

bool PppoeState::IsConfiguredServiceName(std::span<const UINT8> value) const {
  const std::span<const UINT8> configured = ServiceName();
  return value.size() == configured.size() &&
         (configured.empty() || memcmp(value.data(), configured.data(), configured.size()) == 0);
}

// Hands receive_ to the driver for one frame. The token is rebuilt each time because the driver
// writes its status and data pointer into it, and it must not be outstanding when this is called.
EFI_STATUS PppoeState::PostReceive() {
  receive_ = {};
  receive_.Event = receiveEvent_.Get();
  receive_.Status = EFI_NOT_READY;
  const EFI_STATUS status = mnp_->Receive(mnp_.Get(), &receive_);
  receivePosted_ = !EFI_ERROR(status);
  return status;
}

void PppoeState::CancelReceive() {
  if (!receivePosted_) return;
  // Cancel completes the token as aborted and signals its event. The flag makes FrameReceived
  // return at once instead of posting a new receive in the middle of the cancellation.
  cancelling_ = true;
  IgnoreStatus(mnp_->Cancel(mnp_.Get(), &receive_));
  cancelling_ = false;
  receivePosted_ = false;
}

void EFIAPI PppoeState::FrameReceived(EFI_EVENT, void* context) {
  auto& me = *static_cast<PppoeState*>(context);
  me.receivePosted_ = false;
  if (me.cancelling_) return;
  if (EFI_ERROR(me.receive_.Status)) {
    DebugPrint("Mnp error, Status=%s.\n", StatusName(me.receive_.Status));
    return;
  }
  EFI_MANAGED_NETWORK_RECEIVE_DATA* data = me.receive_.Packet.RxData;
  if (data != nullptr) {
    // Header and data as one frame, bounded by the largest frame a PPPoE peer may send.
    UINT8 frame[pppoe::kMaxFrameSize + 64];
    const size_t header = data->HeaderLength < kEthernetHeader ? 0 : kEthernetHeader;
    size_t length = 0;
    // Comparing against the space left after the header avoids an addition that could overflow. A
    // frame that is too long, or whose header is shorter than 14 bytes, keeps length 0 and is
    // dropped.
    if (header != 0 && data->DataLength <= sizeof(frame) - header) {
      memcpy(frame, data->MediaHeader, header);
      memcpy(frame + header, data->PacketData, data->DataLength);
      length = header + data->DataLength;
    }
    // The frame has been copied, so the driver gets its buffer back before the handlers run. From
    // here on data must not be used.
    IgnoreStatus(gBS->SignalEvent(data->RecycleEvent));
    if (length != 0) me.OnFrame({frame, length});
    volatile UINT8* wipe = frame;
    for (size_t i = 0; i < length; ++i) wipe[i] = 0;
  }
  // Posted only after the frame has been handled, so frames are processed one at a time. This also
  // runs after a dropped frame, otherwise reception would end with it.
  IgnoreStatus(me.PostReceive());
}

void PppoeState::OnFrame(std::span<const UINT8> bytes) {
  pppoe::FrameError error;
  const auto frame = pppoe::ReadFrame(bytes, &error);
  if (!frame) {
    DebugPrint(error == pppoe::FrameError::TooShort ? "Receive Discovery Packet Size Error\n" : "Packet is Invalid\n");
    return;
  }
  DebugPrint("Receive_PPPOE_Frame: Protocol Type=%x, code=%02x, Length=%04x\n", frame->etherType, frame->code,
             static_cast<unsigned>(frame->payload.size()));
  if (frame->etherType == pppoe::kEtherTypeDiscovery) {
    OnDiscovery(*frame);
  } else {
    OnSession(*frame);
  }
}

void PppoeState::OnDiscovery(const pppoe::Frame& frame) {
  // Checked once for all packet codes, before OnPado and OnPads walk the tags and use their
  // values.
  if (!pppoe::TagsAreValid(frame.payload)) {
    DebugPrint("Tags is Invalid\n");
    return;
  }
  switch (frame.code) {
    case pppoe::kCodePado:
      if (frame.sessionId != 0 || frame.destination == pppoe::kBroadcast) return;
      // The first acceptable offer wins: it moves the phase to kPadrSent, and offers from other
      // servers that arrive later stop here.
      if (phase_ != kPadiSent) {
        DebugPrint("State Error: %d\n", phase_);
        return;
      }
      OnPado(frame);
      return;
    case pppoe::kCodePads:
      if (frame.destination == pppoe::kBroadcast || phase_ != kPadrSent || !(frame.source == server_)) return;
      OnPads(frame);
      return;
    case pppoe::kCodePadt:
      if (frame.destination == pppoe::kBroadcast || frame.sessionId == 0 || phase_ != kSession) return;
      DebugPrint("PPPOEReceivePADT\n");
      // Both the session number and the sender must match. Setting error_ ends any wait in
      // progress; the record's discovery fields stay until Terminate clears them.
      if (frame.sessionId == sessionId_ && frame.source == server_) {
        phase_ = kEnded;
        error_ = kDiscoveryFailed;
      }
      return;
    default:
      DebugPrint("PPPOE Debug Message: unkown packet code 0x%x\n", frame.code);
      return;
  }
}

// Collects the tags first and judges them afterwards, so their order in the packet does not
// matter. A rejected offer changes nothing and leaves the phase at kPadiSent, so another server
// can still answer.
void PppoeState::OnPado(const pppoe::Frame& frame) {
  DebugPrint("PPPOE Receive PADO\n");
  bool serviceMatches = false;
  bool haveUniq = false;
  bool uniqMatches = false;
  bool errorTag = false;
  std::span<const UINT8> acName;
  std::span<const UINT8> acCookie;
  bool haveName = false;
  bool haveCookie = false;
  pppoe::TagWalker walker(frame.payload);
  while (const auto tag = walker.Next()) {
    switch (tag->type) {
      case pppoe::kTagServiceName:
        // A server may list several services, and one match among them is enough; later tags do
        // not undo it.
        if (IsConfiguredServiceName(tag->value)) serviceMatches = true;
        break;
      case pppoe::kTagAcName:
        acName = tag->value;
        haveName = true;
        break;
      case pppoe::kTagAcCookie:
        acCookie = tag->value;
        haveCookie = true;
        break;
      case pppoe::kTagHostUniq:
        if (tag->value.size() != 4) {
          DebugPrint("Host-Uniq tag has wrong length: %x\n", static_cast<unsigned>(tag->value.size()));
          return;
        }
        haveUniq = true;
        uniqMatches = memcmp(tag->value.data(), &hostUniq_, 4) == 0;
        break;
      case pppoe::kTagServiceNameError:
      case pppoe::kTagAcSystemError:
      case pppoe::kTagGenericError:
        errorTag = true;
        break;
      default:
        break;
    }
  }
  if (!haveUniq) return (void)DebugPrint("HaveHostUniq = 0\n");
  if (!haveName) return (void)DebugPrint("ACName == NULL\n");
  if (errorTag) return (void)DebugPrint("ERROR Type\n");
  if (!uniqMatches) return (void)DebugPrint("HostUniq does not match\n");
  if (!serviceMatches) return (void)DebugPrint("CheckPassFlag = %x\n", 0);
  const auto differs = [](const UINT8* kept, UINT32 keptLength, std::span<const UINT8> value) {
    return value.size() != keptLength || (keptLength != 0 && memcmp(value.data(), kept, keptLength) != 0);
  };
  // A name or cookie already in the record binds the next offer to the same values. The first
  // offer finds null in both and passes. An offer without a cookie also passes, and then the
  // earlier cookie is kept.
  if (config_->ACName != nullptr && differs(config_->ACName, config_->ACNameLength, acName)) {
    return (void)DebugPrint("AC Name different with earlier record\n");
  }
  if (config_->ACCookie != nullptr && haveCookie && differs(config_->ACCookie, config_->ACCookieLength, acCookie)) {
    return (void)DebugPrint("AC Cookie different with earlier record\n");
  }
  // Both fit: the tags were checked to lie within one payload.
  memcpy(acName_, acName.data(), acName.size());
  config_->ACName = acName_;
  config_->ACNameLength = static_cast<UINT32>(acName.size());
  if (haveCookie) {
    memcpy(acCookie_, acCookie.data(), acCookie.size());
    config_->ACCookie = acCookie_;
    config_->ACCookieLength = static_cast<UINT32>(acCookie.size());
  }
  // Set before SendPadr, which addresses its frame to server_, and needed by OnDiscovery to accept
  // the PADS from this sender only.
  server_ = frame.source;
  phase_ = kPadrSent;
  // Only an accepted offer restarts the count: offers that fail a check would otherwise keep
  // discovery going for as long as someone sends them.
  config_->DiscoveryTries = 0;
  IgnoreStatus(SendPadr());
}

// Accepts the session that the server grants. A PADS that lacks a needed tag, carries an error tag
// or has session number 0 is ignored, and the timer goes on repeating the PADR.
void PppoeState::OnPads(const pppoe::Frame& frame) {
  DebugPrint("PPPOE Receive PADS\n");
  bool haveService = false;
  bool serviceMatches = false;
  bool haveUniq = false;
  bool uniqMatches = false;
  bool errorTag = false;
  pppoe::TagWalker walker(frame.payload);
  while (const auto tag = walker.Next()) {
    if (tag->type == pppoe::kTagServiceName) {
      if (haveService) DebugPrint("more than one service name received\n");
      haveService = true;
      // Without a configured name the access concentrator's choice stands.
      serviceMatches = ServiceName().empty() || IsConfiguredServiceName(tag->value);
    } else if (tag->type == pppoe::kTagHostUniq) {
      if (tag->value.size() != 4) {
        return (void)DebugPrint("Host-Uniq tag has wrong length: %d\n", static_cast<int>(tag->value.size()));
      }
      haveUniq = true;
      uniqMatches = memcmp(tag->value.data(), &hostUniq_, 4) == 0;
    } else if (tag->type >= pppoe::kTagServiceNameError && tag->type <= pppoe::kTagGenericError) {
      errorTag = true;
    }
  }
  if (!haveUniq || !haveService || errorTag) return;
  if (!uniqMatches) return (void)DebugPrint("wrong Host-Uniq\n");
  if (frame.sessionId == 0) return;
  // Stored as it came, in network order, and before the service check, because the PADT sent on a
  // mismatch has to name this session.
  sessionId_ = frame.sessionId;
  if (!serviceMatches) {
    phase_ = kSession;  // a session exists now, and the PADT ends it
    error_ = kDiscoveryFailed;
    Terminate();
    return;
  }
  phase_ = kSession;
  // Puts LCP in Req-Sent before session frames are let in, since the server may send its
  // Configure-Request before ours goes out.
  link_->BeginLcp();
  reconfigure_ = true;
}

// Only frames of this session, from the chosen server and to our own address, reach the link. The
// link answers from inside Receive, through SendPacket.
void PppoeState::OnSession(const pppoe::Frame& frame) {
  DebugPrint("Receive Session Phase\n");
  if (phase_ != kSession) return;
  if (frame.code != pppoe::kCodeSession) return (void)DebugPrint("Session stage packet with non-0 code\n");
  if (frame.sessionId != sessionId_) return (void)DebugPrint("Session id is no match\n");
  if (!(frame.source == server_)) return (void)DebugPrint("Packet not from expected server\n");
  if (!(frame.destination == own_)) return (void)DebugPrint("Packet is not directly for us\n");
  ++sessionFrames_;
  // The payload lies in a buffer that is wiped once this returns, so the link has to copy whatever
  // it keeps.
  link_->Receive(frame.payload);
}

void EFIAPI PppoeState::TimerHandler(EFI_EVENT, void* context) { static_cast<PppoeState*>(context)->OnTick(); }

void PppoeState::OnTick() {
  switch (phase_) {
    case kPadiSent:
    case kPadrSent:
      // Tries 0 to 4 send again and raise the count; at 5 the discovery has failed. Terminate
      // sends no PADT here, because there is no session yet.
      if (config_->DiscoveryTries < kDiscoveryRepeats) {
        ++config_->DiscoveryTries;
        IgnoreStatus(phase_ == kPadiSent ? SendPadi() : SendPadr());
      } else {
        DebugPrint(phase_ == kPadiSent ? "PPPOE Debug Message:PADI retries exceeded\n"
                                       : "PPPOE Debug Message:PADR retries exceeded\n");
        error_ = kDiscoveryFailed;
        Terminate();
      }
      return;
    case kSession: {
      // Looked at on every tick, so a failed negotiation ends the wait within about half a second
      // instead of after 15. The initial state does not count as failed, so IPCP raises no error
      // before its turn.
      if (ppp::Link::HasFailed(link_->LcpState())) error_ = kLcpFailed;
      if (ppp::Link::HasFailed(link_->IpcpState())) error_ = kIpcpFailed;
      // A request that got no answer goes again, so one lost frame does not end the session.
      if (++idleTicks_ < kRetransmitTicks) return;
      idleTicks_ = 0;
      const ppp::State lcp = link_->LcpState();
      // Only the lowest unfinished layer is repeated. Ack-Sent counts as unfinished because we
      // have acknowledged the peer while our own request is still open; in Ack-Received ours is
      // settled and the peer's is awaited. CHAP has no branch, since there the server speaks
      // first.
      if (lcp == ppp::kReqSent || lcp == ppp::kAckSent) {
        IgnoreStatus(link_->SendLcpConfigureRequest());
      } else if (awaitingAuth_ && link_->ChosenAuth() == ppp::Auth::Pap &&
                 link_->AuthOutcome() == ppp::AuthResult::Pending) {
        IgnoreStatus(link_->SendPapAuthenticate());
      } else if (link_->IpcpState() == ppp::kReqSent || link_->IpcpState() == ppp::kAckSent) {
        IgnoreStatus(link_->SendIpcpConfigureRequest());
      }
      return;
    }
    default:
      return;
  }
}

// Returns when done() holds, an error is recorded or the time is up. An error also ends the wait,
// so callers test error_ besides the status.
template <typename Done>
EFI_STATUS PppoeState::WaitFor(UINT64 microseconds, Done done) {
  return PollUntil(
      microseconds, [&] { return error_ != kNoError || done(); },
      [&] {
        IgnoreStatus(mnp_->Poll(mnp_.Get()));
        // Switching to session frames happens here, outside the receive notify.
        if (reconfigure_) {
          reconfigure_ = false;
          // The order matters: the outstanding receive is withdrawn first, then the filter
          // changes, and only then is receive_ free to be posted again for session frames.
          CancelReceive();
          const EFI_STATUS status = ConfigureMnp(pppoe::kEtherTypeSession);
          if (EFI_ERROR(status)) DebugPrint("Mnp Configuration Data Fail = %s\n", StatusName(status));
          IgnoreStatus(PostReceive());
        }
      });
}

// Runs from the first PADI until session frames can be received. Failures after the receive is
// posted come back as EFI_UNSUPPORTED, with the details only in error_ and the debug output.
EFI_STATUS PppoeState::Discovery() {
  DebugPrint("PPPOE Discovery Phase\n");
  if (receivePosted_) {
    DebugPrint("EFI ALREADY STARTED\n");
    return EFI_ALREADY_STARTED;
  }
  error_ = kNoError;
  config_->DiscoveryTries = 0;
  // Set before the receive is posted, because an offer may arrive at once and OnPado is reached in
  // this phase only.
  phase_ = kPadiSent;
  RETURN_IF_ERROR(PostReceive());
  // A failed send is not fatal here, as the timer sends the PADI again.
  IgnoreStatus(SendPadi());
  // A granted session is not enough: the filter must also have been switched, or the first LCP
  // answers would not get through.
  const EFI_STATUS status = WaitFor(kDiscoveryMicroseconds, [&] { return phase_ == kSession && !reconfigure_; });
  if (error_ != kNoError || EFI_ERROR(status)) {
    DebugPrint("Discovery fail\n");
    if (phase_ != kIdle) Terminate();
    return EFI_UNSUPPORTED;
  }
  return EFI_SUCCESS;
}

// Reuses a record installed by an earlier session, so there is one to find and it stays installed
// after Stop. A new one goes on the image handle and is freed again if it cannot be installed.
EFI_STATUS PppoeState::InstallData() {
  PEXU_PPPOE_DATA* data = LocateProtocol<PEXU_PPPOE_DATA>();
  if (data == nullptr) {
    data = static_cast<PEXU_PPPOE_DATA*>(PoolAllocZero(sizeof(PEXU_PPPOE_DATA)));
    if (data == nullptr) return EFI_OUT_OF_RESOURCES;
    EFI_HANDLE handle = image_;
    const EFI_STATUS status =
        gBS->InstallProtocolInterface(&handle, &PEXU_PPPOE_DATA::kGuid, EFI_NATIVE_INTERFACE, data);
    DebugPrint("PexuPppoeData InstallProtocolInterface Status=%s\n", StatusName(status));
    if (EFI_ERROR(status)) {
      void* pointer = data;
      IgnoreStatus(FreePoolAndClear(&pointer));
      return status;
    }
  }
  memcpy(data->ClientMac, own_.bytes, 6);
  memcpy(data->ServerMac, server_.bytes, 6);
  data->EtherType = pppoe::kEtherTypeSession;
  data->VersionType = pppoe::kVersionType;
  data->Code = pppoe::kCodeSession;
  // Remains in network order, ready to be placed in a frame header as it is.
  data->SessionId = sessionId_;
  data->PppProtocol = static_cast<UINT8>(ppp::kProtocolIpv4);
  // Written last, when the addresses and the session number are in place.
  data->Active = 1;
  return EFI_SUCCESS;
}

// Needs a successful Discovery and takes LCP, authentication if the peer asked for it, and IPCP in
// turn. It does not close the session on failure; that is left to Stop or the destructor, which
// send the PADT.
EFI_STATUS PppoeState::Session(EFI_IPv4_ADDRESS* station, EFI_IPv4_ADDRESS* dns) {
  DebugPrint("PPPOE Session Phase start\n");
  if (phase_ != kSession || error_ != kNoError) return EFI_NOT_READY;
  // Our sends and the notifies' answers share the link; they never interleave.
  const auto send = [&](auto request) {
    // Raising to the notifies' own level holds them off for the duration of the send. The caller
    // must therefore not be running above TPL_CALLBACK.
    const EFI_TPL old = gBS->RaiseTPL(TPL_CALLBACK);
    const EFI_STATUS status = request();
    gBS->RestoreTPL(old);
    return status;
  };
  DebugPrint("!!PPP LCP Configure Request!!\n");
  config_->CurrentProtocol = ppp::kProtocolLcp;
  IgnoreStatus(send([&] { return link_->SendLcpConfigureRequest(); }));
  EFI_STATUS status = WaitFor(kPhaseMicroseconds, [&] { return link_->LcpState() == ppp::kOpened; });
  if (EFI_ERROR(status) || error_ != kNoError) {
    DebugPrint("LCP_FAIL\n");
    return EFI_ERROR(status) ? status : EFI_UNSUPPORTED;
  }
  // Known only now, because the authentication method is settled during the LCP negotiation.
  const ppp::Auth auth = link_->ChosenAuth();
  if (auth != ppp::Auth::None) {
    DebugPrint(auth == ppp::Auth::Chap ? "!!PPP CHAP Configure Request!!\n" : "!!PPP PAP Configure Request!!\n");
    awaitingAuth_ = true;
    config_->CurrentProtocol = auth == ppp::Auth::Chap ? ppp::kProtocolChap : ppp::kProtocolPap;
    // With PAP the client opens the exchange. With CHAP it waits for the server's challenge, which
    // the link answers when it arrives.
    if (auth == ppp::Auth::Pap) IgnoreStatus(send([&] { return link_->SendPapAuthenticate(); }));
    status = WaitFor(kPhaseMicroseconds, [&] { return link_->AuthOutcome() != ppp::AuthResult::Pending; });
    awaitingAuth_ = false;
    // A refusal, or an error that ended the wait with the outcome still pending, returns
    // EFI_INVALID_PARAMETER; a timeout returns the status of the wait.
    if (EFI_ERROR(status) || link_->AuthOutcome() != ppp::AuthResult::Accepted) {
      error_ = auth == ppp::Auth::Chap ? kChapFailed : kPapFailed;
      DebugPrint(auth == ppp::Auth::Chap ? "CHAP_FAIL\n" : "PAP_FAIL\n");
      return EFI_ERROR(status) ? status : EFI_INVALID_PARAMETER;
    }
  }
  // Without authentication nothing has moved IPCP out of its initial state yet.
  link_->BeginIpcp();
  DebugPrint("!!PPP IPCP Configure Request!!\n");
  config_->CurrentProtocol = ppp::kProtocolIpcp;
  IgnoreStatus(send([&] { return link_->SendIpcpConfigureRequest(); }));
  status = WaitFor(kPhaseMicroseconds, [&] { return link_->IpcpState() == ppp::kOpened; });
  if (EFI_ERROR(status) || error_ != kNoError) {
    DebugPrint("IPCP_FAIL\n");
    return EFI_ERROR(status) ? status : EFI_UNSUPPORTED;
  }
  *station = link_->Address();
  *dns = link_->PrimaryDns();
  DebugPrint("!!PPP Connect IpConfig!!\n");
  // The caller's addresses are already filled in at this point, even when installing the record
  // fails and its status is returned.
  status = InstallData();
  if (EFI_ERROR(status)) DebugPrint("Init_MnpConfig = %s\n", StatusName(status));
  return status;
}

// Can be called more than once, and the destructor calls it again: the later calls find kIdle and
// send no PADT. The status tells whether the filter went back to discovery, not whether the PADT
// was sent.
EFI_STATUS PppoeState::Stop() {
  DebugPrint("PPPOE_Stop start\n");
  // Marks the record as down before the session is taken apart, so that its readers do not rely on
  // a link that is going away.
  if (auto* data = LocateProtocol<PEXU_PPPOE_DATA>()) data->Active = 0;
  if (mnp_.Get() == nullptr) return EFI_SUCCESS;
  CancelReceive();
  EFI_STATUS status = ConfigureMnp(pppoe::kEtherTypeDiscovery);
  if (EFI_ERROR(status)) DebugPrint("Change Discovery Mode = %s\n", StatusName(status));
  DebugPrint("PPPOE Stop\n");
  Terminate();
  // Ticks between Terminate and this line find kIdle and do nothing.
  timer_.Reset();
  return status;
}

// Lists the handles that offer managed network children, which can serve as the controller for
// PPPOE_Init. The firmware allocates the buffer from the pool and the caller has to free it.
EFI_STATUS EFIAPI PPPOE_DeviceHandle(NET_PPPOE_PROTOCOL*, UINTN* handleCount, EFI_HANDLE** handleBuffer) {
  const EFI_STATUS status = gBS->LocateHandleBuffer(ByProtocol, &EFI_MANAGED_NETWORK_PROTOCOL::kServiceBindingGuid,
                                                    nullptr, handleCount, handleBuffer);
  if (EFI_ERROR(status)) DebugPrint("Error: Locate Handle Buffer = %s\n", StatusName(status));
  return status;
}

// Writes to state only on success. The caller then owns the object, must keep config alive as long
// as it exists, and gives it back through FreePppoeState.
EFI_STATUS EFIAPI PPPOE_Init(NET_PPPOE_PROTOCOL* self, EFI_HANDLE controller, PppoeState** state,
                             PPPOE_CONFIG* config) {
  DebugPrint("PPPOE Start\n");
  if (controller == nullptr) return EFI_ABORTED;
  if (self == nullptr || state == nullptr || config == nullptr) return EFI_INVALID_PARAMETER;
  auto* pppoe = new (std::nothrow) PppoeState;
  if (pppoe == nullptr) {
    DebugPrint("EFI OUT OF RESOURCES\n");
    return EFI_OUT_OF_RESOURCES;
  }
  const EFI_STATUS status = pppoe->Init(controller, self->ImageHandle, config);
  if (EFI_ERROR(status)) {
    DebugPrint("PPPOE Environment Init Fail = %s\n", StatusName(status));
    delete pppoe;
    return status;
  }
  *state = pppoe;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI PPPOE_Discovery(NET_PPPOE_PROTOCOL*, PppoeState* state) {
  return state == nullptr ? EFI_INVALID_PARAMETER : state->Discovery();
}

EFI_STATUS EFIAPI PPPOE_Session(NET_PPPOE_PROTOCOL*, PppoeState* state, EFI_IPv4_ADDRESS* station,
                                EFI_IPv4_ADDRESS* dns) {
  if (state == nullptr || station == nullptr || dns == nullptr) return EFI_INVALID_PARAMETER;
  return state->Session(station, dns);
}

// Closes the session but keeps the object; freeing it is a separate step.
EFI_STATUS EFIAPI PPPOE_Stop(NET_PPPOE_PROTOCOL*, PppoeState* state) {
  return state == nullptr ? EFI_INVALID_PARAMETER : state->Stop();
}

void FreePppoeState(PppoeState* state) { delete state; }

// PPPOE_Init takes ImageHandle from this table to open its children and to install the session
// record, so it has to be filled in before the first call.
NET_PPPOE_PROTOCOL gNetPppoeProtocol = {nullptr,         nullptr,       PPPOE_DeviceHandle, PPPOE_Init,
                                        PPPOE_Discovery, PPPOE_Session, PPPOE_Stop};
