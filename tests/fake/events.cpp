/*
 * Simulates UEFI events, timers and task priority levels on a clock that moves only by request.
 * The table functions forward to the active FakeEvents object. Signals mark events and queue their
 * notify functions, and Dispatch runs the queued ones that the current TPL lets through. Time
 * passes through RunUntil, which calls FireNext for one due timer or action after another; Stall,
 * Advance and Wait all end up there. One counter, order_, numbers queued notifications, armed
 * timers and actions, which makes ties come out the same on every run.
 */
#include "tests/fake/events.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {
// The service signatures have no room for an object, so the table functions find theirs here.
FakeEvents* gActive = nullptr;

constexpr UINT32 kKnownTypes = EVT_TIMER | EVT_RUNTIME | EVT_NOTIFY_WAIT | EVT_NOTIFY_SIGNAL | 0x00000002;

EFI_TPL EFIAPI RaiseTplService(EFI_TPL tpl) { return FakeEvents::Active().Raise(tpl); }
void EFIAPI RestoreTplService(EFI_TPL tpl) { FakeEvents::Active().Restore(tpl); }

EFI_STATUS EFIAPI CreateEventService(UINT32 type, EFI_TPL tpl, EFI_EVENT_NOTIFY function, void* context,
                                     EFI_EVENT* event) {
  return FakeEvents::Active().Create(type, tpl, function, context, nullptr, event);
}

EFI_STATUS EFIAPI CreateEventExService(UINT32 type, EFI_TPL tpl, EFI_EVENT_NOTIFY function, const void* context,
                                       const EFI_GUID* group, EFI_EVENT* event) {
  return FakeEvents::Active().Create(type, tpl, function, context, group, event);
}

EFI_STATUS EFIAPI SetTimerService(EFI_EVENT event, EFI_TIMER_DELAY type, UINT64 triggerTime) {
  return FakeEvents::Active().SetTimer(event, type, triggerTime);
}

EFI_STATUS EFIAPI WaitForEventService(UINTN count, EFI_EVENT* events, UINTN* index) {
  return FakeEvents::Active().Wait(count, events, index);
}

EFI_STATUS EFIAPI SignalEventService(EFI_EVENT event) { return FakeEvents::Active().Signal(event); }
EFI_STATUS EFIAPI CloseEventService(EFI_EVENT event) { return FakeEvents::Active().Close(event); }
EFI_STATUS EFIAPI CheckEventService(EFI_EVENT event) { return FakeEvents::Active().Check(event); }

EFI_STATUS EFIAPI StallService(UINTN microseconds) {
  FakeEvents::Active().Stall(microseconds);
  return EFI_SUCCESS;
}
}  // namespace

// Remembers the object that was active before, so instances can nest; they have to be destroyed in
// reverse order of construction for the right one to come back.
FakeEvents::FakeEvents(FakeClock& clock) : clock_(clock), previous_(gActive) { gActive = this; }

FakeEvents::~FakeEvents() { gActive = previous_; }

FakeEvents& FakeEvents::Active() {
  if (gActive == nullptr) throw std::logic_error("an event service was called without a fake firmware");
  return *gActive;
}

void FakeEvents::Install(EFI_BOOT_SERVICES& services) {
  services.RaiseTPL = RaiseTplService;
  services.RestoreTPL = RestoreTplService;
  services.CreateEvent = CreateEventService;
  services.CreateEventEx = CreateEventExService;
  services.SetTimer = SetTimerService;
  services.WaitForEvent = WaitForEventService;
  services.SignalEvent = SignalEventService;
  services.CloseEvent = CloseEventService;
  services.CheckEvent = CheckEventService;
  services.Stall = StallService;
}

// Tokens are only looked up, not dereferenced, so a stale one can be reported as a test failure
// instead of being followed.
FakeEvents::Event* FakeEvents::Find(EFI_EVENT event, const char* service) {
  if (event == nullptr) return nullptr;
  const auto found = events_.find(event);
  if (found != events_.end()) return &found->second;
  // A NULL event is a plain wrong argument; anything else is an event that was closed.
  ADD_FAILURE() << service << " was given " << event << ", which is not an open event";
  return nullptr;
}

EFI_STATUS FakeEvents::Create(UINT32 type, EFI_TPL notifyTpl, EFI_EVENT_NOTIFY function, const void* context,
                              const EFI_GUID* group, EFI_EVENT* event) {
  if (event == nullptr || (type & ~kKnownTypes) != 0) return EFI_INVALID_PARAMETER;
  const bool notifies = (type & (EVT_NOTIFY_WAIT | EVT_NOTIFY_SIGNAL)) != 0;
  if ((type & EVT_NOTIFY_WAIT) && (type & EVT_NOTIFY_SIGNAL)) return EFI_INVALID_PARAMETER;
  // A notify function has to run strictly between TPL_APPLICATION and TPL_HIGH_LEVEL. At
  // application level it could never pass the test in Dispatch, which asks for a level above the
  // current one.
  if (notifies && (function == nullptr || notifyTpl <= TPL_APPLICATION || notifyTpl >= TPL_HIGH_LEVEL)) {
    return EFI_INVALID_PARAMETER;
  }
  Event record;
  record.type = type;
  record.notifyTpl = notifyTpl;
  // An event without a notify type drops the function it was given, whatever the caller passed.
  record.function = notifies ? function : nullptr;
  record.context = const_cast<void*>(context);
  if (group != nullptr) record.group = *group;
  *event = tokens_.Next();
  events_.emplace(*event, record);
  return EFI_SUCCESS;
}

void FakeEvents::Queue(Event& event) {
  // An event waits in the queue once at most and keeps its first place there.
  if (event.queued) return;
  event.queued = true;
  event.queueOrder = ++order_;
}

void FakeEvents::SignalOne(EFI_EVENT, Event& event) {
  // Signals repeated before the notify function has run merge into one: two signals at a raised
  // TPL cause one call after the restore.
  if (event.signalled) return;
  event.signalled = true;
  // Other events just stay signalled until Check consumes it; a wait-type function is queued by
  // Check instead.
  if (event.type & EVT_NOTIFY_SIGNAL) Queue(event);
}

EFI_STATUS FakeEvents::Signal(EFI_EVENT token) {
  Event* event = Find(token, "SignalEvent");
  if (event == nullptr) return EFI_INVALID_PARAMETER;
  if (event->group) {
    SignalGroup(*event->group);
  } else {
    SignalOne(token, *event);
    Dispatch();
  }
  return EFI_SUCCESS;
}

void FakeEvents::SignalGroup(const EFI_GUID& group) {
  // The whole group is marked before anything is dispatched. Notify functions may create or close
  // events, which must not happen during this loop, and the order among the members then follows
  // their TPL first.
  for (auto& [token, event] : events_) {
    if (event.group && *event.group == group) SignalOne(token, event);
  }
  Dispatch();
}

// The highest queued level above the current TPL runs first; within a level, signal order.
void FakeEvents::Dispatch() {
  for (;;) {
    auto next = events_.end();
    for (auto it = events_.begin(); it != events_.end(); ++it) {
      const Event& event = it->second;
      // An event at the current level stays queued too, so a notify function is not interrupted by
      // another of its own level.
      if (!event.queued || event.notifyTpl <= tpl_) continue;
      if (next == events_.end() || event.notifyTpl > next->second.notifyTpl ||
          (event.notifyTpl == next->second.notifyTpl && event.queueOrder < next->second.queueOrder)) {
        next = it;
      }
    }
    if (next == events_.end()) return;
    Event& event = next->second;
    // Cleared before the call, so the function can signal its own event again and be queued for
    // another run.
    event.queued = false;
    // A signal-type notify consumes the signal; a wait-type one leaves it for the waiter.
    if (event.type & EVT_NOTIFY_SIGNAL) event.signalled = false;
    // Copied out because the function may close its event, which destroys the record. The search
    // also starts anew after each call, since the map may have changed.
    const EFI_EVENT token = next->first;
    const EFI_EVENT_NOTIFY function = event.function;
    void* const context = event.context;
    const EFI_TPL saved = tpl_;
    // The function runs at its own level, so an event it signals at a higher level runs at once,
    // inside this call, while lower ones wait for the loop.
    tpl_ = event.notifyTpl;
    function(token, context);
    tpl_ = saved;
  }
}

EFI_STATUS FakeEvents::Close(EFI_EVENT token) {
  if (Find(token, "CloseEvent") == nullptr) return EFI_INVALID_PARAMETER;
  events_.erase(token);
  // The observers run after the removal, so IsOpen already answers false for the token.
  for (auto& observer : closeObservers_) observer(token);
  return EFI_SUCCESS;
}

EFI_STATUS FakeEvents::Check(EFI_EVENT token) {
  Event* event = Find(token, "CheckEvent");
  if (event == nullptr) return EFI_INVALID_PARAMETER;
  if (event->type & EVT_NOTIFY_SIGNAL) return EFI_INVALID_PARAMETER;
  // The notify function of a wait-type event gets its chance to signal the event right here. If
  // the current TPL holds it back, it stays queued and the answer is EFI_NOT_READY.
  if (!event->signalled && (event->type & EVT_NOTIFY_WAIT)) {
    Queue(*event);
    Dispatch();
    // The notify function may have closed its own event.
    event = events_.contains(token) ? &events_.at(token) : nullptr;
    if (event == nullptr) return EFI_NOT_READY;
  }
  if (!event->signalled) return EFI_NOT_READY;
  // A successful check consumes the signal, so a second check straight after it finds the event
  // not ready.
  event->signalled = false;
  return EFI_SUCCESS;
}

EFI_STATUS FakeEvents::SetTimer(EFI_EVENT token, EFI_TIMER_DELAY type, UINT64 triggerTime) {
  Event* event = Find(token, "SetTimer");
  if (event == nullptr || (event->type & EVT_TIMER) == 0) return EFI_INVALID_PARAMETER;
  // This also keeps a periodic timer from having a period of zero, the value that marks a one-shot
  // timer in FireNext.
  const UINT64 delay = triggerTime == 0 ? kTimerTick : triggerTime;
  switch (type) {
    case TimerCancel:
      // Cancelling stops only future firing; a signal already given remains.
      event->armed = false;
      return EFI_SUCCESS;
    case TimerRelative:
      event->period = 0;
      break;
    case TimerPeriodic:
      event->period = delay;
      break;
    default:
      return EFI_INVALID_PARAMETER;
  }
  event->armed = true;
  // Arming again replaces the earlier due time, so an event has one timer at most.
  event->due = clock_.Ticks() + delay;
  event->armOrder = ++order_;
  return EFI_SUCCESS;
}

std::optional<UINT64> FakeEvents::NextDue() const {
  std::optional<UINT64> next;
  for (const auto& [token, event] : events_) {
    if (event.armed && (!next || event.due < *next)) next = event.due;
  }
  for (const Action& action : actions_) {
    if (!next || action.due < *next) next = action.due;
  }
  return next;
}

// Fires the earliest timer or action due no later than `limit`; ties go to the one armed
// first. Answers whether anything fired.
bool FakeEvents::FireNext(UINT64 limit) {
  EFI_EVENT timer = nullptr;
  const Event* earliest = nullptr;
  for (const auto& [token, event] : events_) {
    if (!event.armed || event.due > limit) continue;
    if (earliest == nullptr || event.due < earliest->due ||
        (event.due == earliest->due && event.armOrder < earliest->armOrder)) {
      earliest = &event;
      timer = token;
    }
  }
  auto action = actions_.end();
  for (auto it = actions_.begin(); it != actions_.end(); ++it) {
    if (it->due > limit) continue;
    if (action == actions_.end() || it->due < action->due || (it->due == action->due && it->order < action->order)) {
      action = it;
    }
  }
  // Timer and action numbers come from the same counter and can be compared. With both due at tick
  // 1000, an action numbered 4 runs before a timer numbered 5.
  const bool actionFirst =
      action != actions_.end() && (earliest == nullptr || action->due < earliest->due ||
                                   (action->due == earliest->due && action->order < earliest->armOrder));
  if (actionFirst) {
    clock_.MoveTo(action->due);
    // Taken out of the list before it runs: the action may call At, and the growing vector could
    // move the entry while it is executing.
    const std::function<void()> run = std::move(action->run);
    actions_.erase(action);
    run();
    return true;
  }
  if (earliest == nullptr) return false;
  Event& event = events_.at(timer);
  clock_.MoveTo(event.due);
  // The timer is updated before the signal, because a notify function may close the event or set
  // its timer anew. The next time counts from the due time, so a period of 100 first due at 100
  // fires at 200 and 300 without drift. The new order number puts it behind others already armed
  // for the same tick.
  if (event.period != 0) {
    event.due += event.period;
    event.armOrder = ++order_;
  } else {
    event.armed = false;
  }
  if (event.group) {
    SignalGroup(*event.group);
  } else {
    SignalOne(timer, event);
    Dispatch();
  }
  return true;
}

void FakeEvents::RunUntil(UINT64 ticks) {
  // Each round searches again, so timers and actions added by a callback also fire if they fall
  // within the limit.
  while (FireNext(ticks)) {
  }
  clock_.MoveTo(ticks);
}

void FakeEvents::Advance(UINT64 microseconds) {
  RunUntil(clock_.Ticks() + microseconds * FakeClock::kTicksPerMicrosecond);
}

void FakeEvents::Stall(UINT64 microseconds) { Advance(microseconds); }

void FakeEvents::At(UINT64 microsecondsFromNow, std::function<void()> action) {
  actions_.push_back(
      {clock_.Ticks() + microsecondsFromNow * FakeClock::kTicksPerMicrosecond, ++order_, std::move(action)});
}

EFI_STATUS FakeEvents::Wait(UINTN count, EFI_EVENT* events, UINTN* index) {
  if (count == 0 || events == nullptr || index == nullptr) return EFI_INVALID_PARAMETER;
  // Waiting is allowed at application level only, where the notify functions of all levels can
  // run.
  if (tpl_ != TPL_APPLICATION) return EFI_UNSUPPORTED;
  const UINT64 start = clock_.Ticks();
  for (;;) {
    for (UINTN i = 0; i < count; ++i) {
      // Looked up again on every pass, since a notify function or action may have closed an event
      // in the meantime.
      const Event* event = Find(events[i], "WaitForEvent");
      if (event == nullptr || (event->type & EVT_NOTIFY_SIGNAL)) {
        *index = i;
        return EFI_INVALID_PARAMETER;
      }
      // The lowest index wins. Later events in the array are not checked then, and keep their
      // signals for the next wait.
      const EFI_STATUS status = Check(events[i]);
      if (status == EFI_SUCCESS) {
        *index = i;
        return EFI_SUCCESS;
      }
    }
    const std::optional<UINT64> next = NextDue();
    // With nothing pending, time could pass for ever without a signal. The limit catches the other
    // case, such as a periodic timer that keeps firing but is not among the awaited events; it
    // counts simulated time, 600 seconds by default.
    if (!next || *next - start > waitLimit_) {
      ADD_FAILURE() << "WaitForEvent on " << count << " event(s) would never end: "
                    << (next ? "nothing signalled them before the wait limit" : "no timer or action is pending");
      throw FirmwareHang("WaitForEvent would never end");
    }
    RunUntil(*next);
  }
}

EFI_TPL FakeEvents::Raise(EFI_TPL tpl) {
  const EFI_TPL old = tpl_;
  // Raising to the same level is allowed. A call with TPL_CALLBACK while at TPL_NOTIFY fails the
  // test and leaves the level alone.
  if (tpl < old || tpl > TPL_HIGH_LEVEL) {
    ADD_FAILURE() << "RaiseTPL(" << tpl << ") at TPL " << old;
    return old;
  }
  tpl_ = tpl;
  return old;
}

void FakeEvents::Restore(EFI_TPL tpl) {
  if (tpl > tpl_) {
    ADD_FAILURE() << "RestoreTPL(" << tpl << ") at the lower TPL " << tpl_;
    return;
  }
  tpl_ = tpl;
  // Lowering the level releases what was held back: an event for TPL_CALLBACK signalled at
  // TPL_NOTIFY runs here after a restore to TPL_APPLICATION.
  Dispatch();
}
