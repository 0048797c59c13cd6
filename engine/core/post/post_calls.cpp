#include "engine/core/post/post_calls.h"

// Each of these is replaced by its part's own definition when that part is built.

void NotifyHddSecurityBeforeBoot() {}
EFI_STATUS CheckBootDeviceHealth(const EFI_DEVICE_PATH_PROTOCOL*) { return EFI_UNSUPPORTED; }

EFI_STATUS PrepareSetupScreen() { return EFI_UNSUPPORTED; }
