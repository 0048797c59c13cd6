#pragma once
// Driver health for the setup pages: the drivers that report health with their states, the
// controllers and children of a chosen driver, and the action per controller (repair, show
// its messages, open its configuration form, reconnect it or reboot). Before an option is
// booted again after a failed load, a health driver may repair the boot device.

#include "engine/forms/tables/records.h"
#include "platform/uefi/device_path.h"
#include "platform/uefi/driver_health.h"
#include "platform/uefi/types.h"

// One controller, or one child of it, of the selected driver, in the order found.
struct DRIVER_HEALTH_NODE {
  EFI_HANDLE Controller;
  EFI_HANDLE Child;  // NULL for the controller itself
  UINT32 State;
  DRIVER_HEALTH_NODE* Next;
};

inline constexpr EFI_GUID kDriverHealthCountGuid = {
    0x58279C2D, 0xFB19, 0x466E, {0xB4, 0x2E, 0xCD, 0x43, 0x70, 0x16, 0xDC, 0x25}};
inline constexpr const CHAR16* kDriverHealthCountName = u"DrvHealthCtrlCnt";
// At most this many messages of one list are shown.
inline constexpr UINTN kMaxHealthMessages = 16;

extern DRIVER_HEALTH_NODE* gDriverHealthList;
extern EFI_HANDLE gDriverHealthHandle;
extern EFI_DRIVER_HEALTH_PROTOCOL* gDriverHealth;
extern const CHAR16* const gDriverHealthStatusTexts[6];

CHAR16* GetDriverHealthDriverText(UINT16 index);
UINT16 EnumerateDriverHealthControllers(UINT16 index);
CHAR16* GetDriverHealthControllerText(DRIVER_HEALTH_NODE* node);
DRIVER_HEALTH_NODE* AddDriverHealthNode(EFI_HANDLE controller, EFI_HANDLE child, UINT32 state);
EFI_STATUS RebuildDriverHealthList(UINT16 driverIndex);
void FreeDriverHealthList();
void ShowDriverHealthMessages(const EFI_DRIVER_HEALTH_HII_MESSAGE* messages);
void RunDriverHealthAction(CONTROL_RECORD* control, UINT16 nodeIndex);
BOOLEAN IsControllerManagedBy(EFI_HANDLE handle, EFI_HANDLE target);
BOOLEAN FindHealthDriverOfController(EFI_HANDLE controller);
EFI_STATUS CheckBootDeviceHealth(const EFI_DEVICE_PATH_PROTOCOL* devicePath);
