// The drives' user passwords at power-on: one box for each locked drive, titled with its name.

#include "engine/core/hii/hii_strings.h"
#include "engine/core/hooks/hooks.h"
#include "engine/core/post/post_graphics.h"
#include "engine/core/post/screen_buffer.h"
#include "engine/core/text/text_strings.h"
#include "engine/core/util/events.h"
#include "engine/core/util/memory.h"
#include "engine/forms/security/hdd_security.h"
#include "engine/forms/security/prompt.h"
#include "engine/forms/security/secret.h"
#include "platform/runtime/debug.h"
#include "platform/runtime/services.h"
#include "string_ids.h"

namespace {

constexpr UINTN kDriveAttempts = 3;
constexpr UINTN kMinimumDrivePromptWidth = kDrivePasswordBytes;

bool AttemptsExpired(HDD_DRIVE_RECORD* drive) {
  UINT16 status = 0;
  return !EFI_ERROR(drive->Security->GetSecurityStatus(drive->Security, &status)) &&
         (status & ata_security::kAttemptsExpired) != 0;
}

void ResetConsoleAfterPrompt() {
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* out = gST->ConOut;
  if (out == nullptr) return;
  IgnoreStatus(out->Reset(out, FALSE));
  IgnoreStatus(out->SetAttribute(out, kWhiteAttribute));
  IgnoreStatus(out->ClearScreen(out));
  ResetScreenBuffer();
  NoteConsoleCleared();
}

}  // namespace

void PromptHddUserPassword(UINT16 titleId, HDD_DRIVE_RECORD* drive) {
  CheckPostHotKeysHook(nullptr, 0);
  if (gST->ConIn != nullptr) IgnoreStatus(gST->ConIn->Reset(gST->ConIn, FALSE));
  UINTN promptWidth = GetStringColumns(gEngineHiiHandle, Str::EnterUserPassword);
  if (promptWidth < kMinimumDrivePromptWidth) promptWidth = kMinimumDrivePromptWidth;
  IgnoreStatus(SignalProtocolEvent(&kHddPromptStartingGuid));
  DebugPrint("setup: password asked for drive %u\n", static_cast<unsigned>(drive - gHddDrives));

  UINTN column = 0, row = 0;
  bool unlocked = false;
  bool expired = false;
  if (!EFI_ERROR(
          DrawPromptBox(titleId, GetStringColumns(gEngineHiiHandle, Str::PressEscForMasterPassword), &column, &row))) {
    SecretText<CHAR16, kDrivePasswordBytes> entry;
    for (UINTN attempt = 0; attempt < kDriveAttempts && !unlocked; ++attempt) {
      if (AttemptsExpired(drive)) {
        const UINTN width = GetStringColumns(gEngineHiiHandle, Str::DriveAttemptsExpired);
        IgnoreStatus(DrawPromptBox(titleId, width, &column, &row));
        IgnoreStatus(ShowPromptMessage(width, Str::DriveAttemptsExpired, column, row, TRUE));
        expired = true;
        break;
      }
      IgnoreStatus(ShowPromptMessage(promptWidth, Str::EnterUserPassword, column, row - 1, FALSE));
      if (EFI_ERROR(ReadMaskedEntry(entry.Data(), kDrivePasswordBytes, column, row))) break;
      unlocked = !EFI_ERROR(UnlockHddWithPassword(entry.Data(), drive, TRUE));
      entry.Clear();
      if (!unlocked && attempt + 1 < kDriveAttempts) {
        IgnoreStatus(ShowPromptMessage(promptWidth, Str::InvalidPassword, column, row, TRUE));
      }
    }
    if (!unlocked && !expired) {
      IgnoreStatus(ShowPromptMessage(promptWidth, Str::DriveLockedInvalidPassword, column, row, TRUE));
      ReportPromptStatus(kErrorCodeMajor, kDriveLockedErrorCode);
    }
  }
  const auto position = static_cast<unsigned>(drive - gHddDrives);
  DebugPrint(unlocked  ? "setup: drive %u unlocked\n"
             : expired ? "setup: drive %u refuses further attempts\n"
                       : "setup: drive %u stays locked\n",
             position);
  IgnoreStatus(SignalProtocolEvent(&kHddPromptEndedGuid));
  ResetConsoleAfterPrompt();
}

void PromptLockedDrives() {
  UINTN width = 0, height = 0;
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL* screen = SaveGraphicsScreen(&width, &height);
  (void)BuildHddSecurityDriveList();
  if (gHddBootLockDone == 0) {
    for (UINT16 i = 0; i < gHddDriveCount; ++i) {
      HDD_DRIVE_RECORD* drive = &gHddDrives[i];
      if (drive->Locked == 0 || drive->Prompted != 0) continue;
      drive->Prompted = 1;
      PromptHddUserPassword(drive->NameStringId, drive);
    }
    WriteHddDriveCountRecord();
  }
  if (screen != nullptr) RestoreGraphicsScreen(screen, width, height);
}
