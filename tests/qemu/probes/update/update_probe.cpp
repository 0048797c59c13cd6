// The update probe: the confirm-and-flash routine of the updater over the real flash chip,
// started from QEMU's -kernel, before the update pages exist. It takes "\1.CAP", "\2.CAP", ...
// from the first drive that has "\1.CAP", runs each through the routine without asking, and
// prints each outcome to QEMU's debug console. A flashed image resets the machine (the test
// runs QEMU with -no-reboot); otherwise it prints "update probe: done" and powers off. A
// capsule staged in the flash chip is flashed first, as a flash update boot does.

#include <stdarg.h>
#include <stdio.h>

#include "board/drivers/capsule_staging.h"
#include "engine/core/util/format.h"
#include "platform/base/owners.h"
#include "platform/hardware/hardware.h"
#include "platform/runtime/entry.h"
#include "platform/runtime/services.h"
#include "platform/uefi/file.h"
#include "platform/uefi/loaded_image.h"
#include "update/flash/update_flow.h"

namespace {

constexpr UINT16 kDebugConsolePort = 0x402;
constexpr int kMaxFiles = 9;

__attribute__((format(printf, 1, 2))) void Report(const char* format, ...) {
  char line[300];
  va_list arguments;
  va_start(arguments, format);
  vsnprintf(line, sizeof(line), format, arguments);
  va_end(arguments);
  for (const char* c = line; *c != '\0'; ++c) IoWrite8(kDebugConsolePort, static_cast<UINT8>(*c));
  IoWrite8(kDebugConsolePort, '\n');
}

void ConnectEverything() {
  UINTN count = 0;
  PoolPtr<EFI_HANDLE> handles;
  if (EFI_ERROR(gBS->LocateHandleBuffer(AllHandles, nullptr, nullptr, &count, handles.Out()))) return;
  for (UINTN i = 0; i < count; ++i) IgnoreStatus(gBS->ConnectController(handles.Get()[i], nullptr, nullptr, TRUE));
}

const char* OutcomeName(UpdateOutcome outcome) {
  switch (outcome) {
    case UpdateOutcome::NotUpdateImage:
      return "not an update image";
    case UpdateOutcome::NotForThisBoard:
      return "not for this board";
    case UpdateOutcome::Declined:
      return "declined";
    case UpdateOutcome::WriteFailed:
      return "write failed";
    case UpdateOutcome::Flashed:
      return "flashed";
  }
  return "?";
}

class ProbeScreen final : public UpdateScreen {
 public:
  explicit ProbeScreen(int file) : file_(file) {}
  void Started() override { Report("update probe: %d.CAP: writing", file_); }
  void Advanced(UINT32 done, UINT32 total) override {
    if (done == total) Report("update probe: %d.CAP: %u of %u bytes written", file_, done, total);
  }
  bool ConfirmFlash(const FLASH_UPDATE_INFO&) override { return true; }
  void ShowOutcome(UpdateOutcome outcome, const CHAR16* detail) override {
    char text[200] = "";
    for (size_t i = 0; detail != nullptr && detail[i] != 0 && i + 1 < sizeof(text); ++i) {
      text[i] = static_cast<char>(detail[i]);
      text[i + 1] = 0;
    }
    Report("update probe: %d.CAP: %s%s%s", file_, OutcomeName(outcome), text[0] ? ": " : "", text);
  }

 private:
  int file_;
};

// The whole file in a pool buffer; an empty file gives an empty buffer.
bool ReadFile(EFI_FILE_PROTOCOL* root, const CHAR16* name, PoolPtr<UINT8>* data, UINTN* size) {
  EFI_FILE_PROTOCOL* raw = nullptr;
  if (EFI_ERROR(root->Open(root, &raw, name, EFI_FILE_MODE_READ, 0))) return false;
  FileOwner file(raw);
  UINT8 infoBuffer[512];
  UINTN infoSize = sizeof(infoBuffer);
  if (EFI_ERROR(file.Get()->GetInfo(file.Get(), &EFI_FILE_INFO_ID, &infoSize, infoBuffer))) return false;
  const UINT64 fileSize = reinterpret_cast<EFI_FILE_INFO*>(infoBuffer)->FileSize;
  if (EFI_ERROR(gBS->AllocatePool(EfiBootServicesData, fileSize + 1, reinterpret_cast<void**>(data->Out())))) {
    return false;
  }
  *size = fileSize;
  return !EFI_ERROR(file.Get()->Read(file.Get(), size, data->Get())) && *size == fileSize;
}

EFI_FILE_PROTOCOL* FindStick() {
  UINTN count = 0;
  PoolPtr<EFI_HANDLE> handles;
  if (EFI_ERROR(gBS->LocateHandleBuffer(ByProtocol, &EFI_SIMPLE_FILE_SYSTEM_PROTOCOL::kGuid, nullptr, &count,
                                        handles.Out()))) {
    return nullptr;
  }
  for (UINTN i = 0; i < count; ++i) {
    auto* fs = HandleProtocol<EFI_SIMPLE_FILE_SYSTEM_PROTOCOL>(handles.Get()[i]);
    EFI_FILE_PROTOCOL* root = nullptr;
    if (fs == nullptr || EFI_ERROR(fs->OpenVolume(fs, &root))) continue;
    EFI_FILE_PROTOCOL* first = nullptr;
    if (!EFI_ERROR(root->Open(root, &first, u"\\1.CAP", EFI_FILE_MODE_READ, 0))) {
      IgnoreStatus(first->Close(first));
      return root;
    }
    IgnoreStatus(root->Close(root));
  }
  return nullptr;
}

}  // namespace

EFI_STATUS DriverMain(EFI_HANDLE imageHandle, EFI_SYSTEM_TABLE*) {
  if (auto* image = HandleProtocol<EFI_LOADED_IMAGE_PROTOCOL>(imageHandle)) {
    Report("image update_probe loaded at 0x%llx",
           static_cast<unsigned long long>(reinterpret_cast<UINTN>(image->ImageBase)));
  }
  ConnectEverything();
  // A capsule staged in the flash chip takes the path of a flash update boot, as the board's
  // start does.
  UINT32 bootMode = 0;
  if (!EFI_ERROR(TakeStagedCapsule(&bootMode))) {
    Report("update probe: boot mode 0x%x with the staged capsule", static_cast<unsigned>(bootMode));
    ProbeScreen screen(0);
    FlashCapsuleAfterReset(screen);
  }
  FileOwner stick(FindStick());
  if (!stick) {
    Report("update probe: no stick with \\1.CAP");
  } else {
    for (int file = 1; file <= kMaxFiles; ++file) {
      CHAR16 name[16];
      FormatStringN(name, 16, u"\\%d.CAP", static_cast<INT64>(file));
      PoolPtr<UINT8> data;
      UINTN size = 0;
      if (!ReadFile(stick.Get(), name, &data, &size)) break;
      ProbeScreen screen(file);
      const UpdateOutcome outcome = ConfirmAndFlash({data.Get(), size}, screen, Confirmation::Skip);
      if (outcome == UpdateOutcome::NotUpdateImage || outcome == UpdateOutcome::NotForThisBoard) {
        screen.ShowOutcome(outcome, nullptr);
      }
    }
  }
  Report("update probe: done");
  gRT->ResetSystem(EfiResetShutdown, EFI_SUCCESS, 0, nullptr);
  return EFI_SUCCESS;
}
