#include "engine/core/boot/boot_options.h"
#include "engine/core/handlers/boot_handlers.h"
#include "engine/core/legacy/bbs_priorities.h"
#include "engine/core/legacy/legacy_groups.h"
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
  // One more try for each device of the group behind the first.
  for (UINTN i = 1; i < option->LegacyDeviceCount; ++i) IgnoreStatus(LegacyBootByPath(option->DevicePath));
}
