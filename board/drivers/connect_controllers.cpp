#include "board/drivers/connect_controllers.h"

#include "platform/base/owners.h"
#include "platform/runtime/services.h"

void ConnectAllControllers() {
  EFI_HANDLE* handles = nullptr;
  UINTN count = 0;
  if (EFI_ERROR(gBS->LocateHandleBuffer(AllHandles, nullptr, nullptr, &count, &handles))) return;
  PoolPtr<EFI_HANDLE> owner(handles);
  for (UINTN i = 0; i < count; ++i) IgnoreStatus(gBS->ConnectController(handles[i], nullptr, nullptr, TRUE));
}
