#include "engine/core/boot/boot_options.h"
#include "engine/core/handlers/boot_handlers.h"
#include "engine/core/legacy/bbs_priorities.h"
#include "platform/runtime/services.h"

void RetryLegacyBootOtherDevices() {
  BbsInfo info;
  if (EFI_ERROR(GetBbsInfo(&info))) return;
  UINT16 current = 0;
  UINTN size = sizeof(current);
  UINT32 attributes = 0;
  if (EFI_ERROR(gRT->GetVariable(u"BootCurrent", &EFI_GLOBAL_VARIABLE, &attributes, &size, &current))) return;
  const BOOT_OPTION_RECORD* option = FindBootOption(current);
  if (option == nullptr || !IsLegacyOption(*option) || option->LegacyDeviceCount < 2) return;
  for (UINTN i = 1; i < option->LegacyDeviceCount; ++i) {
    if (EFI_ERROR(LocateLegacyBios())) return;
    auto* bbsPath = reinterpret_cast<BBS_BBS_DEVICE_PATH*>(option->DevicePath);
    IgnoreStatus(gLegacyBios->LegacyBoot(gLegacyBios, bbsPath, 0, nullptr));
  }
}
