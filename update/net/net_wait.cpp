#include "update/net/net_wait.h"

#include "engine/core/util/events.h"

namespace {
constexpr UINT64 kPauseMicroseconds = 50;
constexpr UINT64 kTicksPerMicrosecond = 10;

void EFIAPI SetFlag(EFI_EVENT, void* context) { *static_cast<volatile UINT8*>(context) = 1; }
}  // namespace

EFI_STATUS Deadline::Start(UINT64 microseconds) {
  expired_ = false;
  return CreateTimerEvent(timer_.Out(), nullptr, nullptr, TimerRelative, microseconds * kTicksPerMicrosecond,
                          TPL_CALLBACK);
}

bool Deadline::Expired() const {
  if (!expired_) expired_ = !timer_ || gBS->CheckEvent(timer_.Get()) == EFI_SUCCESS;
  return expired_;
}

void PausePolling() { IgnoreStatus(gBS->Stall(kPauseMicroseconds)); }

EFI_STATUS CreateFlagEvent(volatile UINT8& flag, EventOwner& event) {
  return gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, SetFlag, const_cast<UINT8*>(&flag), event.Out());
}
