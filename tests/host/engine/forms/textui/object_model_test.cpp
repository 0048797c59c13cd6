// The action record and the control base: ticks before keys, a pending action kept, keys read
// in a box opened from a notification, and the control record's checks.

#include "engine/forms/textui/object_model.h"

#include "engine/forms/textui/message_box.h"
#include "tests/host/engine/forms/textui/text_ui_fixture.h"

namespace {

// Checks the action record and the control base that the text objects build on. ReadAction fills
// an ACTION_EVENT, and the action stays pending until ClearAction empties it, so a reader has to
// clear it before the next one can arrive. The control test needs no console and runs without the
// fixture.
class ActionEventTest : public TextUiTest {};

TEST_F(ActionEventTest, TicksComeBeforeAKeyAndAPendingActionStaysUntilCleared) {
  ACTION_EVENT* action = ACTION_EVENT::Create();
  ASSERT_NE(action, nullptr);
  firmware_.Advance(250'000);  // two ticks of 0.1 s
  firmware_.ConIn().PushKey(u'a');
  ASSERT_EQ(action->ReadAction(), EFI_SUCCESS);
  EXPECT_EQ(action->Kind, ActionKind::Tick);
  EXPECT_EQ(action->Payload.Ticks, 2u);
  ASSERT_EQ(action->ReadAction(), EFI_SUCCESS);
  EXPECT_EQ(action->Kind, ActionKind::Tick) << "not consumed, so delivered again";
  EXPECT_EQ(firmware_.ConIn().Pending(), 1u) << "and no key was read for it";
  action->ClearAction();
  ASSERT_EQ(action->ReadAction(), EFI_SUCCESS);
  EXPECT_EQ(action->Kind, ActionKind::Key);
  EXPECT_EQ(action->Payload.Key.UnicodeChar, u'a');
  action->ClearAction();
  EXPECT_EQ(action->ReadAction(), EFI_UNSUPPORTED) << "nothing within 50 ms";
  delete action;
}

TEST_F(ActionEventTest, ABoxOpenedFromANotificationStillGetsItsKeys) {
  Type({kRight, kEnter});
  // WaitForEvent works only at TPL_APPLICATION, so at this level the box must get its keys another
  // way. The answer 1 shows that both Right and Enter arrived.
  const EFI_TPL saved = gBS->RaiseTPL(TPL_CALLBACK);
  const UINT8 answer = RunMessageBox(MessageBoxDescriptor(MessageBoxRow::ExitWithoutSaving), button_set::kYesNo);
  gBS->RestoreTPL(saved);
  EXPECT_EQ(answer, 1);
}

TEST(ControlTest, ARecordWithoutTheValidFlagOrOpcodeIsRefusedAndNotCopied) {
  const UINT8 statement[2] = {0x02, 2};
  CONTROL_RECORD record = {};
  record.Opcode = reinterpret_cast<UINTN>(statement);
  // A value other than zero, so that a record copied in spite of the refusal would show in
  // control.Record.
  record.VariableSlot = 7;
  CONTROL control;
  EXPECT_EQ(control.Initialize(record), EFI_UNSUPPORTED);
  EXPECT_EQ(control.Record.VariableSlot, 0u);
  record.Flags = CONTROL_FLAG_VALID;
  record.Opcode = 0;
  EXPECT_EQ(control.Initialize(record), EFI_UNSUPPORTED);
  record.Opcode = reinterpret_cast<UINTN>(statement);
  EXPECT_EQ(control.Initialize(record), EFI_SUCCESS);
  EXPECT_EQ(control.Record.VariableSlot, 7u);

  control.Foreground = 0x0E;
  control.Background = 0x10;
  // Zero means "leave as it is", so this call cannot select black. Here 0x0E stays, 0x40 replaces
  // 0x10, and together they give 0x4E.
  EXPECT_EQ(control.SetAttributes(0, 0x40), EFI_SUCCESS);
  EXPECT_EQ(control.Attribute(), 0x4E) << "a zero keeps that attribute";
}

}  // namespace
