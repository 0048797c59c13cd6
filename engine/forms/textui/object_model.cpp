#include "engine/forms/textui/object_model.h"

#include <string.h>

#include "engine/core/hooks/hooks.h"
#include "engine/core/keys/key_map.h"
#include "engine/core/util/events.h"
#include "platform/protocols/key_code.h"
#include "platform/runtime/services.h"

ACTION_EVENT* gCurrentActionEvent = nullptr;

namespace {

constexpr UINT64 kTickPeriod100ns = 1'000'000;  // 0.1 s
constexpr UINTN kKeyWaitMicroseconds = 50'000;
constexpr UINTN kKeyPollMicroseconds = 5'000;

EFI_TPL CurrentTpl() {
  const EFI_TPL tpl = gBS->RaiseTPL(TPL_HIGH_LEVEL);
  gBS->RestoreTPL(tpl);
  return tpl;
}

// A box opened from a notification runs above TPL_APPLICATION, where WaitForEvent is refused:
// the keyboard is polled for the same 50 ms instead.
EFI_STATUS PollKey(KEY_CODE_DATA* key) {
  KEY_CODE_PROTOCOL* keyboard = nullptr;
  RETURN_IF_ERROR(
      gBS->HandleProtocol(gST->ConsoleInHandle, &KEY_CODE_PROTOCOL::kGuid, reinterpret_cast<void**>(&keyboard)));
  for (UINTN waited = 0; waited < kKeyWaitMicroseconds; waited += kKeyPollMicroseconds) {
    if (keyboard->ReadKeyCode(keyboard, key) == EFI_SUCCESS) return EFI_SUCCESS;
    IgnoreStatus(gBS->Stall(kKeyPollMicroseconds));
  }
  return EFI_NOT_READY;
}

}  // namespace

bool TextKeyboardPresent() {
  void* keyboard = nullptr;
  return gST->ConsoleInHandle != nullptr &&
         !EFI_ERROR(gBS->HandleProtocol(gST->ConsoleInHandle, &KEY_CODE_PROTOCOL::kGuid, &keyboard));
}

ACTION_EVENT* ACTION_EVENT::Create() {
  auto* record = new (std::nothrow) ACTION_EVENT();
  if (record == nullptr) return nullptr;
  // Without the timer the record still delivers keys.
  if (EFI_ERROR(CreateTimerEvent(&record->Timer, CountTick, record, TimerPeriodic, kTickPeriod100ns, TPL_CALLBACK))) {
    record->Timer = nullptr;
  }
  return record;
}

ACTION_EVENT::~ACTION_EVENT() { CloseEventAndClear(&Timer); }

void EFIAPI ACTION_EVENT::CountTick(EFI_EVENT, void* context) {
  auto* record = static_cast<ACTION_EVENT*>(context);
  record->TickCounter = record->TickCounter + 1;
}

EFI_STATUS ACTION_EVENT::ReadAction() {
  if (Kind != ActionKind::None) return EFI_SUCCESS;
  if (TickCounter != 0) {
    memset(&Payload, 0, sizeof(Payload));
    Payload.Ticks = TickCounter;
    TickCounter = 0;
    Kind = ActionKind::Tick;
    return EFI_SUCCESS;
  }
  KEY_CODE_DATA key = {};
  const EFI_STATUS read = CurrentTpl() == TPL_APPLICATION ? ReadKeyWithTimeout(&key) : PollKey(&key);
  if (EFI_ERROR(read)) return EFI_UNSUPPORTED;
  Kind = ActionKind::Key;
  Payload.Key = key;
  return EFI_SUCCESS;
}

void ACTION_EVENT::ClearAction() {
  Kind = ActionKind::None;
  memset(&Payload, 0, sizeof(Payload));
}

ACTION_CODE ACTION_EVENT::Code() {
  switch (Kind) {
    case ActionKind::Key:
      return MapKeyToActionHook(Payload.Key);
    case ActionKind::Pointer:
      return MapMouseToActionHook(&Payload.Pointer);
    default:
      return ActionNone;
  }
}

CurrentActionEventScope::CurrentActionEventScope() {
  if (gCurrentActionEvent != nullptr) return;
  gCurrentActionEvent = ACTION_EVENT::Create();
  owned_ = gCurrentActionEvent != nullptr;
}

CurrentActionEventScope::~CurrentActionEventScope() {
  if (!owned_) return;
  delete gCurrentActionEvent;
  gCurrentActionEvent = nullptr;
}

EFI_STATUS OBJECT::SetCallback(OBJECT* container, ObjectCallback callback, void* cookie) {
  container_ = container;
  callback_ = callback;
  cookie_ = cookie;
  return EFI_SUCCESS;
}

void OBJECT::Report(void* cookie) {
  if (callback_ != nullptr) callback_(container_, this, cookie);
}

EFI_STATUS CONTROL::Initialize(const CONTROL_RECORD& record) {
  if (record.Opcode == 0 || (record.Flags & CONTROL_FLAG_VALID) == 0) return EFI_UNSUPPORTED;
  Record = record;
  return EFI_SUCCESS;
}

EFI_STATUS CONTROL::SetPosition(UINT16 column, UINT16 row) {
  Column = column;
  Row = row;
  return EFI_SUCCESS;
}

EFI_STATUS CONTROL::SetDimensions(UINT16 width, UINT16 height) {
  Width = width;
  Height = height;
  return EFI_SUCCESS;
}

EFI_STATUS CONTROL::SetAttributes(UINT8 foreground, UINT8 background) {
  if (foreground != 0) Foreground = foreground;
  if (background != 0) Background = background;
  return EFI_SUCCESS;
}

EFI_STATUS CONTROL::GetControlHeight(UINT16, UINT16*) { return EFI_UNSUPPORTED; }
