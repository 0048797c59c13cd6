#include "engine/core/post/post_calls.h"

// Each of these is replaced by its part's own definition when that part is built.

EFI_STATUS LoadBootAndDriverOptions() { return EFI_UNSUPPORTED; }
BOOLEAN IsBootOptionActive(UINT16) { return FALSE; }
BOOLEAN IsLegacyBootOption(UINT16) { return FALSE; }
EFI_STATUS BootOptionByNumber(UINT16) { return EFI_UNSUPPORTED; }
EFI_STATUS LaunchFileFromAnyFileSystem(const CHAR16*) { return EFI_UNSUPPORTED; }
EFI_STATUS LaunchFirmwareFile(const EFI_GUID*) { return EFI_UNSUPPORTED; }
EFI_STATUS LegacyBootWithoutDevice() { return EFI_UNSUPPORTED; }

EFI_STATUS LoadBootOptionHotKeys() { return EFI_UNSUPPORTED; }
BOOLEAN MatchBootOptionHotKey(CHAR16, UINT16, UINT32, UINT16*) { return FALSE; }
EFI_STATUS BootHotKeyOption() { return EFI_UNSUPPORTED; }

EFI_STATUS NotifyHddSecurityBeforeBoot() { return EFI_UNSUPPORTED; }
