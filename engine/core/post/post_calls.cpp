#include "engine/core/post/post_calls.h"

// Each of these is replaced by its part's own definition when that part is built.

BOOLEAN IsLegacyBootOption(UINT16) { return FALSE; }
EFI_STATUS LegacyBootWithoutDevice() { return EFI_UNSUPPORTED; }

void BuildLegacyGroups() {}
const CHAR16* GetLegacyDeviceOrderName(const BOOT_OPTION_RECORD& record) { return record.Description; }
void UpdateBbsPriorities(const BOOT_OPTION_RECORD&, const UINT16*, UINTN) {}
EFI_STATUS PrioritizeSingleBbsDevice(const BOOT_OPTION_RECORD&, UINTN) { return EFI_UNSUPPORTED; }
EFI_STATUS LegacyBootByPath(const EFI_DEVICE_PATH_PROTOCOL*) { return EFI_UNSUPPORTED; }

EFI_STATUS RestorePostGraphicsMode() { return EFI_UNSUPPORTED; }

EFI_STATUS ShowEngineStringMessage(UINT16, UINT16) { return EFI_UNSUPPORTED; }
EFI_STATUS ShowOneButtonMessage(const CHAR16*, const CHAR16*) { return EFI_UNSUPPORTED; }
