// Timers, TPL and notify order: product code that waits or defers work is judged by these.

#include <gtest/gtest-spi.h>

#include <string>

#include "platform/runtime/services.h"
#include "tests/fake/firmware_test.h"

namespace {

class EventsTest : public FirmwareTest {
 protected:
  struct Probe {
    std::string* log;
    char name;
  };
  static void EFIAPI Record(EFI_EVENT, void* context) {
    auto* probe = static_cast<Probe*>(context);
    probe->log->push_back(probe->name);
  }
  EFI_EVENT Make(UINT32 type, EFI_TPL tpl, Probe* probe) {
    EFI_EVENT event = nullptr;
    EXPECT_EQ(gBS->CreateEvent(type, tpl, probe ? Record : nullptr, probe, &event), EFI_SUCCESS);
    return event;
  }
  std::string log_;
};

TEST_F(EventsTest, NotifiesWaitForTheTplAndRunHighestFirst) {
  Probe callback{&log_, 'c'}, notify{&log_, 'n'}, second{&log_, 'd'};
  EFI_EVENT c = Make(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, &callback);
  EFI_EVENT d = Make(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, &second);
  EFI_EVENT n = Make(EVT_NOTIFY_SIGNAL, TPL_NOTIFY, &notify);

  const EFI_TPL old = gBS->RaiseTPL(TPL_CALLBACK);
  ASSERT_EQ(gBS->SignalEvent(c), EFI_SUCCESS);
  ASSERT_EQ(gBS->SignalEvent(d), EFI_SUCCESS);
  EXPECT_EQ(log_, "");  // at TPL_CALLBACK a callback-level notify must wait
  ASSERT_EQ(gBS->SignalEvent(n), EFI_SUCCESS);
  EXPECT_EQ(log_, "n");  // a higher level runs at once
  gBS->RestoreTPL(old);
  EXPECT_EQ(log_, "ncd");  // then the waiting ones, in signal order

  // A second signal while the first is pending runs the notify once.
  const EFI_TPL raised = gBS->RaiseTPL(TPL_NOTIFY);
  ASSERT_EQ(gBS->SignalEvent(c), EFI_SUCCESS);
  ASSERT_EQ(gBS->SignalEvent(c), EFI_SUCCESS);
  gBS->RestoreTPL(raised);
  EXPECT_EQ(log_, "ncdc");

  for (EFI_EVENT event : {c, d, n}) ASSERT_EQ(gBS->CloseEvent(event), EFI_SUCCESS);
}

TEST_F(EventsTest, TimersFireInTimeOrderAsTheClockMoves) {
  Probe a{&log_, 'a'}, b{&log_, 'b'}, p{&log_, 'p'};
  EFI_EVENT late = Make(EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_CALLBACK, &a);
  EFI_EVENT early = Make(EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_CALLBACK, &b);
  EFI_EVENT periodic = Make(EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_CALLBACK, &p);
  ASSERT_EQ(gBS->SetTimer(late, TimerRelative, 25'000), EFI_SUCCESS);  // 2.5 ms
  ASSERT_EQ(gBS->SetTimer(early, TimerRelative, 10'000), EFI_SUCCESS);
  ASSERT_EQ(gBS->SetTimer(periodic, TimerPeriodic, 10'000), EFI_SUCCESS);

  firmware_.Advance(999);
  EXPECT_EQ(log_, "");
  firmware_.Advance(1);  // 1 ms: the early one, then the periodic one armed after it
  EXPECT_EQ(log_, "bp");
  ASSERT_EQ(gBS->Stall(2'000), EFI_SUCCESS);  // Stall moves the same clock: 2, 2.5 and 3 ms
  EXPECT_EQ(log_, "bppap");
  EXPECT_EQ(firmware_.Clock().Microseconds(), 3'000u);

  ASSERT_EQ(gBS->SetTimer(periodic, TimerCancel, 0), EFI_SUCCESS);
  firmware_.Advance(10'000);
  EXPECT_EQ(log_, "bppap");
  for (EFI_EVENT event : {late, early, periodic}) ASSERT_EQ(gBS->CloseEvent(event), EFI_SUCCESS);
}

TEST_F(EventsTest, TimerNotifiesAreHeldWhileTheTplIsRaised) {
  Probe t{&log_, 't'};
  EFI_EVENT timer = Make(EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_CALLBACK, &t);
  ASSERT_EQ(gBS->SetTimer(timer, TimerRelative, 10), EFI_SUCCESS);
  const EFI_TPL old = gBS->RaiseTPL(TPL_NOTIFY);
  ASSERT_EQ(gBS->Stall(10), EFI_SUCCESS);
  EXPECT_EQ(log_, "");
  gBS->RestoreTPL(old);
  EXPECT_EQ(log_, "t");
  ASSERT_EQ(gBS->CloseEvent(timer), EFI_SUCCESS);
}

TEST_F(EventsTest, WaitMovesTheClockToTheNextTimerAndReportsWhichEnded) {
  EFI_EVENT plain = Make(0, 0, nullptr);
  EFI_EVENT timer = Make(EVT_TIMER, 0, nullptr);
  ASSERT_EQ(gBS->SetTimer(timer, TimerRelative, 5'000'000), EFI_SUCCESS);  // half a second
  EFI_EVENT events[] = {plain, timer};
  UINTN index = 99;
  ASSERT_EQ(gBS->WaitForEvent(2, events, &index), EFI_SUCCESS);
  EXPECT_EQ(index, 1u);
  EXPECT_EQ(firmware_.Clock().Microseconds(), 500'000u);
  EXPECT_EQ(gBS->CheckEvent(timer), EFI_NOT_READY);  // the wait consumed the signal

  ASSERT_EQ(gBS->SignalEvent(plain), EFI_SUCCESS);
  ASSERT_EQ(gBS->WaitForEvent(2, events, &index), EFI_SUCCESS);
  EXPECT_EQ(index, 0u);
  EXPECT_EQ(firmware_.Clock().Microseconds(), 500'000u);
  for (EFI_EVENT event : events) ASSERT_EQ(gBS->CloseEvent(event), EFI_SUCCESS);
}

TEST_F(EventsTest, AWaitThatNothingCanEndFailsInsteadOfHanging) {
  EFI_EVENT plain = Make(0, 0, nullptr);
  UINTN index = 0;
  EXPECT_NONFATAL_FAILURE(EXPECT_THROW(IgnoreStatus(gBS->WaitForEvent(1, &plain, &index)), FirmwareHang),
                          "would never end");

  // A periodic timer that signals something else keeps the clock going, up to the limit.
  EFI_EVENT ticker = Make(EVT_TIMER, 0, nullptr);
  ASSERT_EQ(gBS->SetTimer(ticker, TimerPeriodic, 10'000'000), EFI_SUCCESS);
  firmware_.Events().SetWaitLimit(60'000'000);
  EXPECT_NONFATAL_FAILURE(EXPECT_THROW(IgnoreStatus(gBS->WaitForEvent(1, &plain, &index)), FirmwareHang), "wait limit");
  EXPECT_GE(firmware_.Clock().Microseconds(), 60'000'000u);

  // A key that the test schedules is something a wait can end on.
  firmware_.ConIn().PushAfter(250'000, EFI_KEY_DATA{{0, u'x'}, {0, 0}});
  const UINT64 before = firmware_.Clock().Microseconds();
  ASSERT_EQ(gBS->WaitForEvent(1, &gST->ConIn->WaitForKey, &index), EFI_SUCCESS);
  EXPECT_EQ(firmware_.Clock().Microseconds() - before, 250'000u);
  EFI_INPUT_KEY key{};
  ASSERT_EQ(gST->ConIn->ReadKeyStroke(gST->ConIn, &key), EFI_SUCCESS);
  EXPECT_EQ(key.UnicodeChar, u'x');
  // With the queue empty the key event is no longer signalled.
  EXPECT_EQ(gBS->CheckEvent(gST->ConIn->WaitForKey), EFI_NOT_READY);
  for (EFI_EVENT event : {plain, ticker}) ASSERT_EQ(gBS->CloseEvent(event), EFI_SUCCESS);
}

TEST_F(EventsTest, SignallingOneEventOfAGroupSignalsAll) {
  static constexpr EFI_GUID kGroup = {0x1, 0x2, 0x3, {4, 5, 6, 7, 8, 9, 10, 11}};
  Probe a{&log_, 'a'}, b{&log_, 'b'}, outside{&log_, 'x'};
  EFI_EVENT first = nullptr, second = nullptr;
  ASSERT_EQ(gBS->CreateEventEx(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, Record, &a, &kGroup, &first), EFI_SUCCESS);
  ASSERT_EQ(gBS->CreateEventEx(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, Record, &b, &kGroup, &second), EFI_SUCCESS);
  EFI_EVENT alone = Make(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, &outside);
  ASSERT_EQ(gBS->SignalEvent(second), EFI_SUCCESS);
  EXPECT_EQ(log_, "ab");

  // Installing a configuration table signals the group of its GUID.
  int table = 0;
  ASSERT_EQ(gBS->InstallConfigurationTable(&kGroup, &table), EFI_SUCCESS);
  EXPECT_EQ(log_, "abab");
  ASSERT_EQ(gST->NumberOfTableEntries, 1u);
  EXPECT_EQ(gST->ConfigurationTable[0].VendorTable, &table);
  for (EFI_EVENT event : {first, second, alone}) ASSERT_EQ(gBS->CloseEvent(event), EFI_SUCCESS);
}

TEST_F(EventsTest, MisuseIsRejectedAndAClosedEventFailsTheTest) {
  EFI_EVENT event = nullptr;
  EXPECT_EQ(gBS->CreateEvent(EVT_NOTIFY_SIGNAL | EVT_NOTIFY_WAIT, TPL_CALLBACK, Record, nullptr, &event),
            EFI_INVALID_PARAMETER);
  EXPECT_EQ(gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, nullptr, nullptr, &event), EFI_INVALID_PARAMETER);
  EXPECT_EQ(gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_HIGH_LEVEL, Record, nullptr, &event), EFI_INVALID_PARAMETER);
  Probe probe{&log_, 's'};
  event = Make(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, &probe);
  EXPECT_EQ(gBS->CheckEvent(event), EFI_INVALID_PARAMETER);
  EXPECT_EQ(gBS->SetTimer(event, TimerRelative, 1), EFI_INVALID_PARAMETER);  // not a timer
  UINTN index = 0;
  EXPECT_EQ(gBS->WaitForEvent(1, &event, &index), EFI_INVALID_PARAMETER);

  const EFI_TPL old = gBS->RaiseTPL(TPL_CALLBACK);
  EFI_EVENT plain = Make(0, 0, nullptr);
  EXPECT_EQ(gBS->WaitForEvent(1, &plain, &index), EFI_UNSUPPORTED);
  gBS->RestoreTPL(old);

  ASSERT_EQ(gBS->CloseEvent(event), EFI_SUCCESS);
  ASSERT_EQ(gBS->CloseEvent(plain), EFI_SUCCESS);
  EXPECT_NONFATAL_FAILURE(EXPECT_EQ(gBS->SignalEvent(event), EFI_INVALID_PARAMETER), "not an open event");
  EXPECT_NONFATAL_FAILURE(gBS->RestoreTPL(TPL_NOTIFY), "RestoreTPL");
}

}  // namespace
