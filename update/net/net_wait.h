#pragma once
// Every network wait ends: a relative timer bounds it, and between polls that changed nothing
// the processor stalls briefly, so the firmware's own timers (and the network stack's
// background polling) keep running.

#include "platform/base/owners.h"
#include "platform/uefi/types.h"

inline constexpr UINT64 kMicrosecondsPerSecond = 1'000'000;

class Deadline {
 public:
  EFI_STATUS Start(UINT64 microseconds);
  bool Expired() const;

 private:
  EventOwner timer_;
  mutable bool expired_ = false;  // a timer's signal is consumed by the look that sees it
};

// Stalls the pause between two polls.
void PausePolling();

// A signal event at TPL_CALLBACK whose notify sets `flag`; only the waiting code clears it.
EFI_STATUS CreateFlagEvent(volatile UINT8& flag, EventOwner& event);

// Polls until done() holds: EFI_SUCCESS, or EFI_TIMEOUT once the deadline passes first.
template <typename Done, typename Poll>
EFI_STATUS PollUntil(UINT64 microseconds, Done done, Poll poll) {
  Deadline deadline;
  RETURN_IF_ERROR(deadline.Start(microseconds));
  for (;;) {
    if (done()) return EFI_SUCCESS;
    poll();
    if (done()) return EFI_SUCCESS;
    if (deadline.Expired()) return EFI_TIMEOUT;
    PausePolling();
  }
}
