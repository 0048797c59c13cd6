#include "update/flash/update_flow.h"

#include "engine/core/util/events.h"
#include "platform/hardware/hardware.h"
#include "platform/runtime/debug.h"
#include "platform/runtime/services.h"
#include "update/flash/capsule_hob.h"

namespace {

// 5 seconds in the timer's 100-nanosecond units.
constexpr UINT64 kResetDelay = 50000000;
constexpr UINT16 kPostCodePort = 0x80;
constexpr UINT8 kResetFailedPostCode = 0x55;

UpdateOutcome ResetAfterFlash(UpdateScreen& screen) {
  EFI_EVENT timer = nullptr;
  if (EFI_ERROR(CreateTimerEvent(&timer, FlashResetTimerHandler, nullptr, TimerRelative, kResetDelay, TPL_NOTIFY))) {
    DebugPrint("update: no reset timer; the reset waits for the message\n");
  }
  // The write locked the input; this opens it again, so that the message can be confirmed.
  ToggleConsoleInputLock();
  if (gST->ConIn != nullptr) IgnoreStatus(gST->ConIn->Reset(gST->ConIn, TRUE));
  screen.ShowOutcome(UpdateOutcome::Flashed, nullptr);
  gRT->ResetSystem(EfiResetCold, EFI_SUCCESS, 0, nullptr);
  // Only a platform whose reset returned gets here: the timer is not left to fire later.
  if (timer != nullptr) CloseEventAndClear(&timer);
  return UpdateOutcome::Flashed;
}

}  // namespace

void EFIAPI FlashResetTimerHandler(EFI_EVENT, void*) { gRT->ResetSystem(EfiResetCold, EFI_SUCCESS, 0, nullptr); }

UpdateOutcome ConfirmAndFlash(std::span<const UINT8> image, UpdateScreen& screen, Confirmation confirmation) {
  if (EFI_ERROR(LoadFlashDriverFromImage(image))) return UpdateOutcome::NotUpdateImage;
  auto* flash = LocateProtocol<FLASH_UPDATE_PROTOCOL>();
  if (flash == nullptr || EFI_ERROR(CheckUpdateImage(image, EFI_SUCCESS, flash))) return UpdateOutcome::NotForThisBoard;
  if (confirmation == Confirmation::Ask && (flash->info == nullptr || !screen.ConfirmFlash(*flash->info))) {
    return UpdateOutcome::Declined;
  }
  CHAR16 message[kFlashMessageLength];
  if (EFI_ERROR(FlashFirmwareImage(image, screen, message))) {
    DebugPrint("update: the write failed\n");
    screen.ShowOutcome(UpdateOutcome::WriteFailed, message);
    return UpdateOutcome::WriteFailed;
  }
  DebugPrint("update: the image was written; resetting\n");
  return ResetAfterFlash(screen);
}

void FlashCapsuleAfterReset(UpdateScreen& screen) {
  if (ReadBootMode() != static_cast<UINT32>(BootMode::FlashUpdate)) return;
  const UINT8* capsule = nullptr;
  UINTN size = 0;
  if (EFI_ERROR(FindUpdateCapsuleInHob(&capsule, &size))) {
    screen.ShowOutcome(UpdateOutcome::NotUpdateImage, nullptr);
    return;
  }
  const UpdateOutcome outcome = ConfirmAndFlash({capsule, size}, screen, Confirmation::Skip);
  if (outcome == UpdateOutcome::NotUpdateImage || outcome == UpdateOutcome::NotForThisBoard) {
    screen.ShowOutcome(outcome, nullptr);
  }
  if (outcome != UpdateOutcome::Flashed) return;
  // A reset that returned leaves nothing sensible to run: show the POST code and stay.
  for (;;) IoWrite8(kPostCodePort, kResetFailedPostCode);
}
