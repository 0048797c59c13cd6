#include "board/drivers/test_devices.h"

#include "platform/runtime/services.h"

BOARD_TEST_DEVICES ReadBoardTestDevices() {
  BOARD_TEST_DEVICES devices = {};
  UINTN size = sizeof(devices);
  UINT32 attributes = 0;
  if (EFI_ERROR(gRT->GetVariable(kBoardTestDevicesName, &kBoardTestDevicesGuid, &attributes, &size, &devices)) ||
      size != sizeof(devices)) {
    return {};
  }
  return devices;
}
