#include "update/flash/flash_driver.h"

#include "build_settings.h"
#include "engine/core/util/format.h"
#include "platform/base/owners.h"
#include "platform/protocols/console_control.h"
#include "platform/runtime/debug.h"
#include "platform/runtime/services.h"
#include "update/image/image_format.h"
#include "update/image/image_search.h"
#include "update/image/platform_decoder.h"

namespace {

constexpr UINTN kSettleMicroseconds = 500000;

void EFIAPI IgnoreProgress() {}

// What the progress function of a running write reports to; set only while UpdateFirmware runs.
struct RunningWrite {
  FlashProgress* progress = nullptr;
  const UINT32* remaining = nullptr;
  UINT32 total = 0;
};
RunningWrite gRunningWrite;

void EFIAPI ReportWriteProgress() {
  const RunningWrite& write = gRunningWrite;
  if (write.progress == nullptr || write.remaining == nullptr) return;
  const UINT32 remaining = *write.remaining;
  if (remaining > write.total) return;
  write.progress->Advanced(write.total - remaining, write.total);
}

void SetModeWord(FLASH_UPDATE_PROTOCOL* flash) {
  if (flash->info != nullptr && flash->info->modeWord != nullptr) *flash->info->modeWord = kFlashUpdateModeWord;
}

// Uninstalls each handle's own instance, so that no older driver is left to do the writing.
void RemoveInstalledFlashDrivers() {
  PoolPtr<EFI_HANDLE> handles;
  UINTN count = 0;
  if (EFI_ERROR(gBS->LocateHandleBuffer(ByProtocol, &FLASH_UPDATE_PROTOCOL::kGuid, nullptr, &count, handles.Out()))) {
    return;
  }
  for (UINTN i = 0; i < count; ++i) {
    auto* instance = HandleProtocol<FLASH_UPDATE_PROTOCOL>(handles.Get()[i]);
    if (instance == nullptr) continue;
    const EFI_STATUS status =
        gBS->UninstallProtocolInterface(handles.Get()[i], &FLASH_UPDATE_PROTOCOL::kGuid, instance);
    if (EFI_ERROR(status))
      DebugPrint("update: an installed flash driver stays (0x%llx)\n", static_cast<unsigned long long>(status));
  }
}

}  // namespace

EFI_STATUS LoadFlashDriverFromImage(std::span<const UINT8> image) {
  if (update_image::IsTruncatedCapsule(image)) return EFI_NOT_FOUND;
  update_image::PlatformSectionDecoder decoder;
  update_image::ImageSearch search(decoder);
  std::span<const UINT8> section;
  RETURN_IF_ERROR(search.FindSection(image.subspan(update_image::FirmwareImageOffset(image)),
                                     &update_image::kFlashDriverFileGuid, update_image::SectionType::Pe32, &section));
  const auto pe = update_image::SectionData(section);
  if (!pe || pe->empty()) return EFI_NOT_FOUND;

  RemoveInstalledFlashDrivers();
  EFI_HANDLE driver = nullptr;
  const EFI_STATUS loaded =
      gBS->LoadImage(FALSE, gImageHandle, nullptr, const_cast<UINT8*>(pe->data()), pe->size(), &driver);
  if (EFI_ERROR(loaded)) {
    // The platform's image verification is the check on code from outside: whatever it
    // refused, the driver is not started, and a handle it gave anyway is let go.
    if (driver != nullptr) IgnoreStatus(gBS->UnloadImage(driver));
    DebugPrint("update: the image's flash driver was not loaded (0x%llx)\n", static_cast<unsigned long long>(loaded));
    return loaded;
  }
  return gBS->StartImage(driver, nullptr, nullptr);
}

EFI_STATUS CheckUpdateImage(std::span<const UINT8> image, EFI_STATUS status, FLASH_UPDATE_PROTOCOL* flash) {
  if (flash == nullptr) return EFI_NOT_FOUND;
  SetModeWord(flash);
  if (flash->CheckImage(image.data(), IgnoreProgress, kFlashUpdateFlags, flash) != EFI_SUCCESS) return EFI_UNSUPPORTED;
  return status;
}

void ToggleConsoleInputLock() {
  auto* console = LocateProtocol<CONSOLE_CONTROL_PROTOCOL>();
  if (console == nullptr) return;
  IgnoreStatus(console->LockStdIn(console, kUpdateLockPassword));
}

EFI_STATUS FlashFirmwareImage(std::span<const UINT8> image, FlashProgress& progress,
                              CHAR16 (&message)[kFlashMessageLength]) {
  message[0] = 0;
  FLASH_UPDATE_PROTOCOL* flash = nullptr;
  const EFI_STATUS located =
      gBS->LocateProtocol(&FLASH_UPDATE_PROTOCOL::kGuid, nullptr, reinterpret_cast<void**>(&flash));
  if (EFI_ERROR(located) || flash == nullptr) {
    FormatStringN(message, kFlashMessageLength, u"Updating failed!");
    return EFI_ERROR(located) ? located : EFI_NOT_FOUND;
  }
  const bool lockable = LocateProtocol<CONSOLE_CONTROL_PROTOCOL>() != nullptr;
  if (lockable) {
    ToggleConsoleInputLock();
    if (gST->ConIn != nullptr) IgnoreStatus(gST->ConIn->Reset(gST->ConIn, FALSE));
  }
  progress.Started();
  const UINT32* remaining = flash->info != nullptr ? flash->info->remaining : nullptr;
  gRunningWrite = {&progress, remaining, remaining != nullptr ? *remaining : 0};
  SetModeWord(flash);
  const EFI_STATUS written = flash->UpdateFirmware(image.data(), ReportWriteProgress, kFlashUpdateFlags, flash);
  gRunningWrite = {};
  if (written != EFI_SUCCESS) {
    const CHAR8* error = flash->info != nullptr && flash->info->errorText != nullptr ? flash->info->errorText : "";
    FormatStringN(message, kFlashMessageLength, u"%a", error);
    // The failure is told in a message that must be confirmed: the input opens again.
    if (lockable) ToggleConsoleInputLock();
    return EFI_UNSUPPORTED;
  }
  IgnoreStatus(gBS->Stall(kSettleMicroseconds));
  return EFI_SUCCESS;
}
