#pragma once
// Events, timers and task priority levels, as a firmware core keeps them: notify functions
// run when the TPL falls below theirs, highest level first and in signal order within one
// level; timers fire as the test moves the clock; an event of a group signals the group.
// A wait that nothing could ever end fails the test and throws FirmwareHang instead of
// spinning.

#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/uefi/system_table.h"
#include "tests/fake/clock.h"
#include "tests/fake/tokens.h"

struct FirmwareHang : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class FakeEvents {
 public:
  // A zero trigger time means "on the next tick"; this is the tick.
  static constexpr UINT64 kTimerTick = 10'000 * FakeClock::kTicksPerMicrosecond;

  explicit FakeEvents(FakeClock& clock);
  ~FakeEvents();
  FakeEvents(const FakeEvents&) = delete;
  FakeEvents& operator=(const FakeEvents&) = delete;

  void Install(EFI_BOOT_SERVICES& services);

  // The services, for the other fakes as much as for the table.
  EFI_STATUS Create(UINT32 type, EFI_TPL notifyTpl, EFI_EVENT_NOTIFY function, const void* context,
                    const EFI_GUID* group, EFI_EVENT* event);
  EFI_STATUS Signal(EFI_EVENT event);
  EFI_STATUS Close(EFI_EVENT event);
  EFI_STATUS Check(EFI_EVENT event);
  EFI_STATUS SetTimer(EFI_EVENT event, EFI_TIMER_DELAY type, UINT64 triggerTime);
  EFI_STATUS Wait(UINTN count, EFI_EVENT* events, UINTN* index);
  EFI_TPL Raise(EFI_TPL tpl);
  void Restore(EFI_TPL tpl);
  void Stall(UINT64 microseconds);

  // What the test sees and does.
  EFI_TPL CurrentTpl() const { return tpl_; }
  // Moves the clock, firing due timers and scheduled actions in time order.
  void Advance(UINT64 microseconds);
  // Runs `action` when the clock reaches that many microseconds from now: a key arriving
  // during a wait, a device finishing. It counts as something a wait can end on.
  void At(UINT64 microsecondsFromNow, std::function<void()> action);
  void SignalGroup(const EFI_GUID& group);
  bool IsOpen(EFI_EVENT event) const { return events_.contains(event); }
  size_t OpenCount() const { return events_.size(); }
  // Simulated time after which a wait is judged endless although timers are still armed.
  void SetWaitLimit(UINT64 microseconds) { waitLimit_ = microseconds * FakeClock::kTicksPerMicrosecond; }
  // Called with each event as it is closed (the handle database drops its registrations).
  void OnClose(std::function<void(EFI_EVENT)> observer) { closeObservers_.push_back(std::move(observer)); }

  static FakeEvents& Active();

 private:
  struct Event {
    UINT32 type = 0;
    EFI_TPL notifyTpl = 0;
    EFI_EVENT_NOTIFY function = nullptr;
    void* context = nullptr;
    std::optional<EFI_GUID> group;
    bool signalled = false;
    bool queued = false;
    UINT64 queueOrder = 0;
    bool armed = false;
    UINT64 due = 0;
    UINT64 period = 0;
    UINT64 armOrder = 0;
  };
  struct Action {
    UINT64 due;
    UINT64 order;
    std::function<void()> run;
  };

  Event* Find(EFI_EVENT event, const char* service);
  void SignalOne(EFI_EVENT token, Event& event);
  void Queue(Event& event);
  void Dispatch();
  // The time of the next timer or action, if any.
  std::optional<UINT64> NextDue() const;
  // Fires everything due at or before `ticks`, in order, then leaves the clock there.
  void RunUntil(UINT64 ticks);
  bool FireNext(UINT64 limit);

  FakeClock& clock_;
  TokenSource tokens_{kEventTokens};
  std::map<EFI_EVENT, Event> events_;
  std::vector<Action> actions_;
  std::vector<std::function<void(EFI_EVENT)>> closeObservers_;
  EFI_TPL tpl_ = TPL_APPLICATION;
  UINT64 order_ = 0;
  UINT64 waitLimit_ = 600ull * 1'000'000 * FakeClock::kTicksPerMicrosecond;
  FakeEvents* previous_;
};
