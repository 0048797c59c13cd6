/*
 * Checks how console input becomes KEY_CODE_DATA and when ReadKeyCode hands it out. The table
 * cases call KeyCodeFromKeyData directly. The fixture cases install the protocol on the console's
 * input handle, feed the fake console or the queue behind QueueKeyCode, and read the keys back. A
 * key can therefore come from two sources, and one input lock, set by hand or through the console
 * control protocol, decides whether a read may take it. The last case repeats the reads from a
 * timer callback, where the task priority level matters too.
 */
#include "board/drivers/key_code.h"

#include <gtest/gtest.h>

#include <vector>

#include "board/drivers/console_control.h"
#include "platform/runtime/services.h"
#include "tests/fake/firmware_test.h"

namespace {

class KeyCodeTest : public FirmwareTest {
 protected:
  // A failed ASSERT in here makes GoogleTest skip the case's body, so the cases use protocol_
  // without a null check of their own.
  void SetUp() override {
    ASSERT_EQ(InstallKeyCodeProtocol(), EFI_SUCCESS);
    protocol_ = HandleProtocol<KEY_CODE_PROTOCOL>(gST->ConsoleInHandle);
    ASSERT_NE(protocol_, nullptr);
  }
  // Runs even when a failed ASSERT ends a case with the input locked, so the lock does not carry
  // over into the next case.
  void TearDown() override { SetKeyInputLocked(false); }

  KEY_CODE_PROTOCOL* protocol_ = nullptr;
};

TEST(KeyCodeFromKeyData, PrintableCharactersLoseOnlyTheirShiftBits) {
  struct Row {
    CHAR16 character;
    UINT16 scan;
    UINT32 shift;
    UINT32 expected;
  };
  const UINT32 valid = shift_state::kValid;
  // Shift is already part of a printable character: '+' typed with the left Shift keeps only the
  // valid bit, and 'A' with right Shift and left Control keeps valid and Control. F10 has no
  // character, so its Shift stays.
  const Row rows[] = {
      {u'+', 0, valid | shift_state::kLeftShift, valid},
      {u'A', 0, valid | shift_state::kRightShift | shift_state::kLeftControl, valid | shift_state::kLeftControl},
      // Tab is no printable character: Shift+Tab means "previous field".
      {u'\t', 0, valid | shift_state::kLeftShift, valid | shift_state::kLeftShift},
      {0, scan_code::kF10, valid | shift_state::kRightShift, valid | shift_state::kRightShift},
      // Without the valid bit the state says nothing and is passed on as it is.
      {u'+', 0, shift_state::kLeftShift, shift_state::kLeftShift},
  };
  for (const Row& row : rows) {
    // The inner braces are the key (scan code, character) and its state (shift, toggle). The
    // toggle byte equals the one passed as the earlier state, so no lock key appears to have
    // changed.
    const EFI_KEY_DATA key = {{row.scan, row.character}, {row.shift, 0x40}};
    const KEY_CODE_DATA out = KeyCodeFromKeyData(key, 0x40);
    // The character goes out as a number because Tab and 0 would not be readable in the message.
    EXPECT_EQ(out.ShiftState, row.expected) << "character " << static_cast<int>(row.character) << " scan " << row.scan;
    EXPECT_EQ(out.UnicodeChar, row.character);
    EXPECT_EQ(out.ScanCode, row.scan);
    EXPECT_EQ(out.ToggleState, 0x40);
  }
}

TEST(KeyCodeFromKeyData, ABareLockKeyNamesThePhysicalKeyItToggled) {
  // `before` is the toggle state of the previous key and `after` the one that arrives with this
  // key. The lock key is the bit in which they differ.
  struct Row {
    UINT16 scan;
    CHAR16 character;
    UINT8 before;
    UINT8 after;
    UINT32 expected;
  };
  const UINT8 exposed = toggle_state::kValid | toggle_state::kKeyStateExposed;
  // A change counts in both directions: Caps Lock going on and going off each give kCapsLock. In
  // the third row Caps Lock is set before and after, so only the Num Lock bit differs and names
  // the key.
  const Row rows[] = {
      {0, 0, exposed, exposed | toggle_state::kCapsLock, physical_key::kCapsLock},
      {0, 0, exposed | toggle_state::kCapsLock, exposed, physical_key::kCapsLock},
      {0, 0, exposed | toggle_state::kCapsLock, exposed | toggle_state::kCapsLock | toggle_state::kNumLock,
       physical_key::kNumLock},
      {0, 0, exposed | toggle_state::kNumLock, exposed | toggle_state::kNumLock | toggle_state::kScrollLock,
       physical_key::kScrollLock},
      // A bare Shift press toggles nothing; a key with a character is no lock key.
      {0, 0, exposed, exposed, 0},
      {0, u'a', exposed, exposed | toggle_state::kCapsLock, 0},
      // Without the valid bit the toggle state says nothing.
      {0, 0, 0, toggle_state::kCapsLock, 0},
  };
  for (const Row& row : rows) {
    const EFI_KEY_DATA key = {{row.scan, row.character}, {shift_state::kValid, row.after}};
    // int{} makes the two states print as numbers; a UINT8 would be streamed as a character.
    EXPECT_EQ(KeyCodeFromKeyData(key, row.before).PhysicalKey, row.expected)
        << "from " << int{row.before} << " to " << int{row.after};
  }
}

TEST_F(KeyCodeTest, EachReadTakesOneKeyStraightFromTheConsole) {
  // Two keys wait before the first read, so that the count below can tell a read of one key from a
  // read that drains the console.
  firmware_.ConIn().PushKey(u'+', 0, shift_state::kValid | shift_state::kLeftShift);
  firmware_.ConIn().PushKey(0, scan_code::kDelete);
  KEY_CODE_DATA key{};
  ASSERT_EQ(protocol_->ReadKeyCode(protocol_, &key), EFI_SUCCESS);
  EXPECT_EQ(key.UnicodeChar, u'+');
  EXPECT_EQ(key.ShiftState, shift_state::kValid);
  EXPECT_EQ(firmware_.ConIn().Pending(), 1u) << "nothing is buffered ahead";
  ASSERT_EQ(protocol_->ReadKeyCode(protocol_, &key), EFI_SUCCESS);
  EXPECT_EQ(key.ScanCode, scan_code::kDelete);
  // With both keys taken the read does not block: it returns EFI_NOT_READY, and a caller has to
  // poll again or wait on the event.
  EXPECT_EQ(protocol_->ReadKeyCode(protocol_, &key), EFI_NOT_READY);
  EXPECT_EQ(protocol_->ReadKeyCode(protocol_, nullptr), EFI_INVALID_PARAMETER);
  // The protocol hands out the console's own event instead of a separate one, so an on-screen key
  // has to make this same event ready.
  EXPECT_EQ(protocol_->WaitForKeyCode, firmware_.ConIn().ProtocolEx()->WaitForKeyEx);
}

TEST_F(KeyCodeTest, ALockedConsoleHandsOutNoKeyUntilTheSamePasswordOpensIt) {
  // Toggle works both ways: on an open lock the password closes it and becomes the one to match,
  // on a closed lock the same password opens it.
  ConsoleInputLock lock;
  firmware_.ConIn().PushKey(u'x');
  ASSERT_EQ(lock.Toggle(u"flash"), EFI_SUCCESS);
  // The lock object only tracks its own state here; the reads obey SetKeyInputLocked, so the state
  // is carried over by hand after each successful toggle.
  SetKeyInputLocked(lock.Locked());
  KEY_CODE_DATA key{};
  EXPECT_EQ(protocol_->ReadKeyCode(protocol_, &key), EFI_NOT_READY);
  // A prefix, a longer word, the empty string and another letter case are each refused, so the
  // whole password has to match exactly.
  for (const CHAR16* wrong : {u"flas", u"flashy", u"", u"FLASH"}) EXPECT_EQ(lock.Toggle(wrong), EFI_ACCESS_DENIED);
  EXPECT_TRUE(lock.Locked());
  ASSERT_EQ(lock.Toggle(u"flash"), EFI_SUCCESS);
  SetKeyInputLocked(lock.Locked());
  ASSERT_EQ(protocol_->ReadKeyCode(protocol_, &key), EFI_SUCCESS);
  // The refused read left 'x' in the console, so it is the first key out after unlocking.
  EXPECT_EQ(key.UnicodeChar, u'x');
  // The lock is open here, so these calls would close it if they were accepted. Null and the
  // 44-character password are both refused, and the lock stays open.
  EXPECT_EQ(lock.Toggle(nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(lock.Toggle(u"a password longer than thirty-two characters"), EFI_INVALID_PARAMETER);
  EXPECT_FALSE(lock.Locked());
}

TEST_F(KeyCodeTest, TheConsoleControlsLockHoldsBackTheKeysAndReportsIt) {
  ASSERT_EQ(InstallConsoleControl(), EFI_SUCCESS);
  auto* console = LocateProtocol<CONSOLE_CONTROL_PROTOCOL>();
  ASSERT_NE(console, nullptr);
  // Asks GetMode for the lock alone, with null for the two outputs not wanted. It uses EXPECT
  // because ASSERT returns without a value, which a lambda returning bool does not allow.
  const auto locked = [&] {
    BOOLEAN inputLocked = FALSE;
    EXPECT_EQ(console->GetMode(console, nullptr, nullptr, &inputLocked), EFI_SUCCESS);
    return inputLocked != FALSE;
  };
  firmware_.ConIn().PushKey(u'x');
  // No SetKeyInputLocked call follows: LockStdIn itself has to hold the keys back, unlike the bare
  // ConsoleInputLock of the previous case.
  ASSERT_EQ(console->LockStdIn(console, u"flash"), EFI_SUCCESS);
  EXPECT_TRUE(locked());
  KEY_CODE_DATA key{};
  EXPECT_EQ(protocol_->ReadKeyCode(protocol_, &key), EFI_NOT_READY);
  // While locked, another password neither opens the input nor replaces the first one, which still
  // works below.
  EXPECT_EQ(console->LockStdIn(console, u"other"), EFI_ACCESS_DENIED);
  EXPECT_TRUE(locked());
  EXPECT_EQ(protocol_->ReadKeyCode(protocol_, &key), EFI_NOT_READY) << "a wrong password opens nothing";
  ASSERT_EQ(console->LockStdIn(console, u"flash"), EFI_SUCCESS);
  EXPECT_FALSE(locked());
  ASSERT_EQ(protocol_->ReadKeyCode(protocol_, &key), EFI_SUCCESS);
  EXPECT_EQ(key.UnicodeChar, u'x') << "the key typed while locked waited";
}

// The on-screen keyboard can type twice between two reads: both keys come out, in order and
// ahead of the console's, and a reader that waits on the event wakes for each.
TEST_F(KeyCodeTest, OnScreenKeysQueueInOrderAndSignalTheWaitEvent) {
  QueueKeyCode(u'a');
  QueueKeyCode(u'b');
  KEY_CODE_DATA key{};
  for (const CHAR16 expected : {u'a', u'b'}) {
    // The event has to be ready again for the second key, although the check and the read for the
    // first one have already used it.
    EXPECT_EQ(gBS->CheckEvent(protocol_->WaitForKeyCode), EFI_SUCCESS) << "before " << static_cast<char>(expected);
    ASSERT_EQ(protocol_->ReadKeyCode(protocol_, &key), EFI_SUCCESS);
    EXPECT_EQ(key.UnicodeChar, expected);
  }
  EXPECT_EQ(gBS->CheckEvent(protocol_->WaitForKeyCode), EFI_NOT_READY) << "no key is left to wake for";
  QueueKeyCode(u'd');
  firmware_.ConIn().PushKey(u'c');
  for (const CHAR16 expected : {u'd', u'c'}) {
    ASSERT_EQ(protocol_->ReadKeyCode(protocol_, &key), EFI_SUCCESS);
    EXPECT_EQ(key.UnicodeChar, expected);
  }
  EXPECT_EQ(protocol_->ReadKeyCode(protocol_, &key), EFI_NOT_READY);

  // A full queue keeps the keys it has rather than overwriting them; a reset drops them.
  for (int i = 0; i < 40; ++i) QueueKeyCode(static_cast<CHAR16>(u'A' + i % 26));
  // The queue holds 16 keys. Of the 40 queued above, 'A' to 'P' (i = 0 to 15) come out, and the
  // later ones, from 'Q' on, were dropped, so the next read finds nothing.
  for (int i = 0; i < 16; ++i) {
    ASSERT_EQ(protocol_->ReadKeyCode(protocol_, &key), EFI_SUCCESS);
    EXPECT_EQ(key.UnicodeChar, static_cast<CHAR16>(u'A' + i));
  }
  EXPECT_EQ(protocol_->ReadKeyCode(protocol_, &key), EFI_NOT_READY);
  QueueKeyCode(u'z');
  ASSERT_EQ(protocol_->Reset(protocol_, FALSE), EFI_SUCCESS);
  EXPECT_EQ(protocol_->ReadKeyCode(protocol_, &key), EFI_NOT_READY);
}

// Password and hot-key prompts read the protocol from a timer's notify function, at
// TPL_CALLBACK: each read must be legal there (the fake refuses a RaiseTPL below the current
// level), hand out one key, the console's or the on-screen keyboard's, and leave the level as
// it found it.
struct CallbackPoll {
  // The callback adds one entry per run to reads, levels and waits, but to keys only when a read
  // succeeds, so keys can be shorter than the others.
  KEY_CODE_PROTOCOL* protocol;
  FakeEvents* events;
  std::vector<KEY_CODE_DATA> keys;
  std::vector<EFI_STATUS> reads;
  std::vector<EFI_TPL> levels;
  std::vector<EFI_STATUS> waits;
};

void EFIAPI PollAtCallback(EFI_EVENT, void* context) {
  auto& poll = *static_cast<CallbackPoll*>(context);
  // The event is checked before the read, because the read takes the key that makes it ready.
  poll.waits.push_back(gBS->CheckEvent(poll.protocol->WaitForKeyCode));
  KEY_CODE_DATA key{};
  const EFI_STATUS read = poll.protocol->ReadKeyCode(poll.protocol, &key);
  poll.reads.push_back(read);
  if (!EFI_ERROR(read)) poll.keys.push_back(key);
  // Noted after the read, so a read that raised the level and did not restore it would show here.
  poll.levels.push_back(poll.events->CurrentTpl());
}

TEST_F(KeyCodeTest, APromptPollingAtCallbackLevelGetsEachKeyOnce) {
  // The timer holds a pointer to this local object, so the timer is closed before the case ends
  // and before the results are examined.
  CallbackPoll poll{protocol_, &firmware_.Events(), {}, {}, {}, {}};
  EFI_EVENT timer = nullptr;
  ASSERT_EQ(gBS->CreateEvent(EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_CALLBACK, PollAtCallback, &poll, &timer), EFI_SUCCESS);
  constexpr UINT64 kPeriod = 100'000;  // 10 ms in 100 ns units
  ASSERT_EQ(gBS->SetTimer(timer, TimerPeriodic, kPeriod), EFI_SUCCESS);

  firmware_.ConIn().PushKey(u'+', 0, shift_state::kValid | shift_state::kLeftShift);
  firmware_.ConIn().PushKey(0, scan_code::kDelete);
  // Each Advance covers one timer period and so runs the callback once: the first two runs take
  // the console's keys, the third the queued '7', and the fourth finds nothing.
  firmware_.Advance(10'000);
  firmware_.Advance(10'000);
  QueueKeyCode(u'7');
  firmware_.Advance(10'000);
  firmware_.Advance(10'000);
  ASSERT_EQ(gBS->CloseEvent(timer), EFI_SUCCESS);

  // ASSERT, because the lines below index the three entries.
  ASSERT_EQ(poll.keys.size(), 3u);
  EXPECT_EQ(poll.keys[0].UnicodeChar, u'+');
  EXPECT_EQ(poll.keys[0].ShiftState, shift_state::kValid);
  EXPECT_EQ(poll.keys[1].ScanCode, scan_code::kDelete);
  EXPECT_EQ(poll.keys[2].UnicodeChar, u'7') << "the on-screen keyboard's key";
  EXPECT_EQ(poll.reads, (std::vector<EFI_STATUS>{EFI_SUCCESS, EFI_SUCCESS, EFI_SUCCESS, EFI_NOT_READY}));
  EXPECT_EQ(poll.waits[0], EFI_SUCCESS) << "the wait event tells of a typed key";
  EXPECT_EQ(poll.waits[3], EFI_NOT_READY);
  for (const EFI_TPL level : poll.levels) EXPECT_EQ(level, TPL_CALLBACK);
  EXPECT_EQ(firmware_.Events().CurrentTpl(), TPL_APPLICATION);
  EXPECT_EQ(firmware_.ConIn().Pending(), 0u);
}

}  // namespace
