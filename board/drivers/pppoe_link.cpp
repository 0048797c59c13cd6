#include "board/drivers/pppoe_link.h"

#include <string.h>

#include "board/drivers/pppoe_frames.h"
#include "platform/base/owners.h"
#include "platform/runtime/debug.h"
#include "platform/runtime/services.h"
#include "platform/uefi/simple_network.h"

namespace {

using namespace pppoe_link;

constexpr UINTN kMaxCards = 4;
// Wrapped frames in flight on one card, and the stack's buffers that wait to be given back.
constexpr UINTN kSlots = 16;
constexpr UINTN kReturned = 32;

struct Slot {
  bool busy;
  UINT8 bytes[kMaxSessionFrame];
};

struct Card {
  EFI_SIMPLE_NETWORK_PROTOCOL* snp;
  decltype(EFI_SIMPLE_NETWORK_PROTOCOL::Transmit) transmit;
  decltype(EFI_SIMPLE_NETWORK_PROTOCOL::Receive) receive;
  decltype(EFI_SIMPLE_NETWORK_PROTOCOL::GetStatus) getStatus;
  Slot slots[kSlots];
  // The stack's buffers whose packets went into the session (or were answered here): the
  // card never saw them, so they come back through GetStatus from this list.
  void* returned[kReturned];
  UINTN returnedCount;
  UINT8 arpReply[kArpFrame];
  size_t arpReplyLength;
};

Card* gCards[kMaxCards];
UINTN gCardCount;
PEXU_PPPOE_DATA* gSessionData;
EFI_EVENT gSessionEvent;
void* gSessionRegistration;

Card* CardOf(EFI_SIMPLE_NETWORK_PROTOCOL* snp) {
  for (UINTN i = 0; i < gCardCount; ++i) {
    if (gCards[i]->snp == snp) return gCards[i];
  }
  return nullptr;
}

// The session this card carries, when one is up on it.
bool ActiveSession(const Card& card, Session* session) {
  const PEXU_PPPOE_DATA* data = gSessionData;
  if (data == nullptr || data->Active != 1 || card.snp->Mode == nullptr) return false;
  if (memcmp(data->ClientMac, card.snp->Mode->CurrentAddress.Addr, 6) != 0) return false;
  *session = SessionOf(*data);
  return true;
}

UINT16 Read16(const UINT8* bytes) { return static_cast<UINT16>(bytes[0] << 8 | bytes[1]); }

bool IsSlot(Card& card, void* buffer) {
  for (Slot& slot : card.slots) {
    if (slot.bytes == buffer) {
      slot.busy = false;
      return true;
    }
  }
  return false;
}

Slot* FreeSlot(Card& card) {
  for (Slot& slot : card.slots) {
    if (!slot.busy) return &slot;
  }
  return nullptr;
}

EFI_STATUS EFIAPI FilterGetStatus(EFI_SIMPLE_NETWORK_PROTOCOL* self, UINT32* interruptStatus, void** txBuffer) {
  Card* card = CardOf(self);
  if (card == nullptr) return EFI_INVALID_PARAMETER;
  EFI_STATUS status = card->getStatus(self, interruptStatus, txBuffer);
  if (txBuffer == nullptr) return status;
  // Our own wrapped frames are ours to take back; the stack sees only its buffers.
  while (!EFI_ERROR(status) && *txBuffer != nullptr && IsSlot(*card, *txBuffer)) {
    status = card->getStatus(self, nullptr, txBuffer);
  }
  if (!EFI_ERROR(status) && *txBuffer == nullptr && card->returnedCount != 0) {
    *txBuffer = card->returned[0];
    --card->returnedCount;
    memmove(card->returned, card->returned + 1, card->returnedCount * sizeof(card->returned[0]));
  }
  return status;
}

// Takes back the wrapped frames the card has finished with, keeping the stack's buffers that
// it reports for the stack's next GetStatus.
void Reclaim(Card& card) {
  void* done = nullptr;
  for (UINTN i = 0; i < kSlots * 2; ++i) {
    done = nullptr;
    if (EFI_ERROR(card.getStatus(card.snp, nullptr, &done)) || done == nullptr) return;
    if (IsSlot(card, done)) continue;
    if (card.returnedCount < kReturned) card.returned[card.returnedCount++] = done;
  }
}

EFI_STATUS EFIAPI FilterTransmit(EFI_SIMPLE_NETWORK_PROTOCOL* self, UINTN headerSize, UINTN bufferSize, void* buffer,
                                 EFI_MAC_ADDRESS* source, EFI_MAC_ADDRESS* destination, UINT16* protocol) {
  Card* card = CardOf(self);
  if (card == nullptr) return EFI_INVALID_PARAMETER;
  Session session;
  if (!ActiveSession(*card, &session) || buffer == nullptr) {
    return card->transmit(self, headerSize, bufferSize, buffer, source, destination, protocol);
  }
  // With a header size the driver would write the header from the arguments; otherwise the
  // frame carries its own.
  UINT16 etherType = 0;
  if (headerSize != 0) {
    if (protocol == nullptr || headerSize != kEthernetHeader || bufferSize < headerSize) {
      return card->transmit(self, headerSize, bufferSize, buffer, source, destination, protocol);
    }
    etherType = *protocol;
  } else {
    if (bufferSize < kEthernetHeader) return card->transmit(self, 0, bufferSize, buffer, source, destination, protocol);
    etherType = Read16(static_cast<const UINT8*>(buffer) + 12);
  }
  if (etherType != kEtherTypeIpv4 && etherType != kEtherTypeArp) {
    return card->transmit(self, headerSize, bufferSize, buffer, source, destination, protocol);
  }
  std::span<UINT8> payload(static_cast<UINT8*>(buffer) + kEthernetHeader, bufferSize - kEthernetHeader);
  Reclaim(*card);
  if (card->returnedCount == kReturned) return EFI_NOT_READY;
  if (etherType == kEtherTypeArp) {
    // Nothing but the server is on the other end: asked addresses are answered here and
    // no ARP frame goes into the session.
    const size_t length = AnswerArp(session, payload, card->arpReply);
    if (length != 0) card->arpReplyLength = length;
    card->returned[card->returnedCount++] = buffer;
    return EFI_SUCCESS;
  }
  Slot* slot = FreeSlot(*card);
  if (slot == nullptr) return EFI_NOT_READY;
  const size_t length = WrapIpv4(session, payload, slot->bytes);
  if (length == 0) return EFI_BAD_BUFFER_SIZE;
  ClampMss({slot->bytes + kEthernetHeader + kSessionOverhead, length - kEthernetHeader - kSessionOverhead});
  const EFI_STATUS status = card->transmit(self, 0, length, slot->bytes, nullptr, nullptr, nullptr);
  if (EFI_ERROR(status)) return status;
  slot->busy = true;
  card->returned[card->returnedCount++] = buffer;
  return EFI_SUCCESS;
}

void Report(UINTN* headerSize, EFI_MAC_ADDRESS* source, EFI_MAC_ADDRESS* destination, UINT16* protocol,
            const UINT8* frame) {
  if (headerSize != nullptr) *headerSize = kEthernetHeader;
  if (destination != nullptr) memcpy(destination->Addr, frame, 6);
  if (source != nullptr) memcpy(source->Addr, frame + 6, 6);
  if (protocol != nullptr) *protocol = Read16(frame + 12);
}

EFI_STATUS EFIAPI FilterReceive(EFI_SIMPLE_NETWORK_PROTOCOL* self, UINTN* headerSize, UINTN* bufferSize, void* buffer,
                                EFI_MAC_ADDRESS* source, EFI_MAC_ADDRESS* destination, UINT16* protocol) {
  Card* card = CardOf(self);
  if (card == nullptr) return EFI_INVALID_PARAMETER;
  Session session;
  const bool active = ActiveSession(*card, &session);
  if (active && card->arpReplyLength != 0 && bufferSize != nullptr && buffer != nullptr) {
    if (*bufferSize < card->arpReplyLength) {
      *bufferSize = card->arpReplyLength;
      return EFI_BUFFER_TOO_SMALL;
    }
    memcpy(buffer, card->arpReply, card->arpReplyLength);
    *bufferSize = card->arpReplyLength;
    card->arpReplyLength = 0;
    Report(headerSize, source, destination, protocol, card->arpReply);
    return EFI_SUCCESS;
  }
  const EFI_STATUS status = card->receive(self, headerSize, bufferSize, buffer, source, destination, protocol);
  if (EFI_ERROR(status) || !active || bufferSize == nullptr || buffer == nullptr) return status;
  const size_t length = UnwrapIpv4(session, {static_cast<UINT8*>(buffer), *bufferSize});
  if (length != 0) {
    *bufferSize = length;
    Report(headerSize, source, destination, protocol, static_cast<const UINT8*>(buffer));
  }
  return status;
}

void EFIAPI SessionPublished(EFI_EVENT, void*) {
  PEXU_PPPOE_DATA* data = LocateProtocol<PEXU_PPPOE_DATA>();
  if (data != nullptr) gSessionData = data;
}

EFI_STATUS Wrap(EFI_SIMPLE_NETWORK_PROTOCOL* snp) {
  if (snp == nullptr || CardOf(snp) != nullptr) return EFI_SUCCESS;
  if (gCardCount == kMaxCards) return EFI_OUT_OF_RESOURCES;
  void* memory = nullptr;
  RETURN_IF_ERROR(gBS->AllocatePool(EfiBootServicesData, sizeof(Card), &memory));
  Card* card = static_cast<Card*>(memory);
  memset(card, 0, sizeof(Card));
  card->snp = snp;
  card->transmit = snp->Transmit;
  card->receive = snp->Receive;
  card->getStatus = snp->GetStatus;
  gCards[gCardCount++] = card;
  // The managed network calls through the interface each time, so the filter takes effect
  // at once, under the bindings already made.
  snp->Transmit = FilterTransmit;
  snp->Receive = FilterReceive;
  snp->GetStatus = FilterGetStatus;
  return EFI_SUCCESS;
}

}  // namespace

EFI_STATUS InstallPppoeLinkLayer() {
  UINTN count = 0;
  PoolPtr<EFI_HANDLE> handles;
  RETURN_IF_ERROR(
      gBS->LocateHandleBuffer(ByProtocol, &EFI_SIMPLE_NETWORK_PROTOCOL::kGuid, nullptr, &count, handles.Out()));
  EFI_STATUS result = EFI_SUCCESS;
  for (UINTN i = 0; i < count; ++i) {
    const EFI_STATUS status = Wrap(HandleProtocol<EFI_SIMPLE_NETWORK_PROTOCOL>(handles.Get()[i]));
    if (EFI_ERROR(status)) result = status;
  }
  if (gSessionEvent == nullptr) {
    RETURN_IF_ERROR(gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, SessionPublished, nullptr, &gSessionEvent));
    RETURN_IF_ERROR(gBS->RegisterProtocolNotify(&PEXU_PPPOE_DATA::kGuid, gSessionEvent, &gSessionRegistration));
    SessionPublished(nullptr, nullptr);
  }
  return result;
}

void RemovePppoeLinkLayer() {
  for (UINTN i = 0; i < gCardCount; ++i) {
    Card* card = gCards[i];
    card->snp->Transmit = card->transmit;
    card->snp->Receive = card->receive;
    card->snp->GetStatus = card->getStatus;
    IgnoreStatus(gBS->FreePool(card));
    gCards[i] = nullptr;
  }
  gCardCount = 0;
  if (gSessionEvent != nullptr) IgnoreStatus(gBS->CloseEvent(gSessionEvent));
  gSessionEvent = nullptr;
  gSessionRegistration = nullptr;
  gSessionData = nullptr;
}
