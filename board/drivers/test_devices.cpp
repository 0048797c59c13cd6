#include "board/drivers/test_devices.h"

#include "platform/runtime/services.h"

BOARD_TEST_DEVICES ReadBoardTestDevices() {
  BOARD_TEST_DEVICES devices = {};
  UINTN size = sizeof(devices);
  UINT32 attributes = 0;
  // A longer variable is refused by GetVariable itself.
  if (EFI_ERROR(gRT->GetVariable(kBoardTestDevicesName, &kBoardTestDevicesGuid, &attributes, &size, &devices))) {
    return {};
  }
  return devices;
}
