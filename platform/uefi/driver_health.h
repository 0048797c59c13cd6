#pragma once
// EFI_DRIVER_HEALTH_PROTOCOL (UEFI 2.10, section 11.10): a driver's report of the health of
// the controllers it manages, and its repair.

#include "platform/uefi/hii.h"
#include "platform/uefi/protocol.h"
#include "platform/uefi/types.h"

enum EFI_DRIVER_HEALTH_STATUS : UINT32 {
  EfiDriverHealthStatusHealthy = 0,
  EfiDriverHealthStatusRepairRequired = 1,
  EfiDriverHealthStatusConfigurationRequired = 2,
  EfiDriverHealthStatusFailed = 3,
  EfiDriverHealthStatusReconnectRequired = 4,
  EfiDriverHealthStatusRebootRequired = 5,
};

struct EFI_DRIVER_HEALTH_HII_MESSAGE {
  EFI_HII_HANDLE HiiHandle;
  EFI_STRING_ID StringId;
  UINT64 MessageCode;
};
static_assert(sizeof(EFI_DRIVER_HEALTH_HII_MESSAGE) == 24);

using EFI_DRIVER_HEALTH_REPAIR_NOTIFY = EFI_STATUS(EFIAPI*)(UINTN value, UINTN limit);

struct EFI_DRIVER_HEALTH_PROTOCOL {
  static constexpr EFI_GUID kGuid = {0x2A534210, 0x9280, 0x41D8, {0xAE, 0x79, 0xCA, 0xDA, 0x01, 0xA2, 0xB1, 0x27}};

  EFI_STATUS(EFIAPI* GetHealthStatus)
  (EFI_DRIVER_HEALTH_PROTOCOL* self, EFI_HANDLE controllerHandle, EFI_HANDLE childHandle,
   EFI_DRIVER_HEALTH_STATUS* healthStatus, EFI_DRIVER_HEALTH_HII_MESSAGE** messageList, EFI_HII_HANDLE* formHiiHandle);
  EFI_STATUS(EFIAPI* Repair)
  (EFI_DRIVER_HEALTH_PROTOCOL* self, EFI_HANDLE controllerHandle, EFI_HANDLE childHandle,
   EFI_DRIVER_HEALTH_REPAIR_NOTIFY repairNotify);
};
