// The reference board's start-up. QEMU starts it from OVMF before anything is booted, and
// again after every reset: it connects the devices, hands the setup volume to the DXE
// dispatcher and runs what it dispatched.

#include <stdio.h>

#include "board/debug_console.h"
#include "board/volume.h"
#include "platform/runtime/entry.h"
#include "platform/runtime/services.h"
#include "platform/uefi/dxe_services.h"
#include "platform/uefi/loaded_image.h"

namespace {

void Log(const char* text) { WriteDebugConsole(text); }

EFI_DXE_SERVICES* FindDxeServices() {
  for (UINTN i = 0; i < gST->NumberOfTableEntries; ++i) {
    if (gST->ConfigurationTable[i].VendorGuid == DXE_SERVICES_TABLE_GUID) {
      return static_cast<EFI_DXE_SERVICES*>(gST->ConfigurationTable[i].VendorTable);
    }
  }
  return nullptr;
}

void ConnectAllControllers() {
  EFI_HANDLE* handles = nullptr;
  UINTN count = 0;
  if (EFI_ERROR(gBS->LocateHandleBuffer(AllHandles, nullptr, nullptr, &count, &handles))) return;
  for (UINTN i = 0; i < count; ++i) IgnoreStatus(gBS->ConnectController(handles[i], nullptr, nullptr, TRUE));
  IgnoreStatus(gBS->FreePool(handles));
}

}  // namespace

EFI_STATUS DriverMain(EFI_HANDLE imageHandle, EFI_SYSTEM_TABLE*) {
  IgnoreStatus(gBS->SetWatchdogTimer(0, 0, 0, nullptr));
  if (EFI_ERROR(ListenToStatusCodes())) Log("board: no status-code router; driver debug lines are lost\n");
  if (auto* image = HandleProtocol<EFI_LOADED_IMAGE_PROTOCOL>(imageHandle)) {
    char line[64];
    snprintf(line, sizeof(line), "image board loaded at 0x%llx\n",
             static_cast<unsigned long long>(reinterpret_cast<UINTN>(image->ImageBase)));
    Log(line);
  }
  ConnectAllControllers();

  EFI_DXE_SERVICES* dxe = FindDxeServices();
  if (dxe == nullptr) {
    Log("board: no DXE services table\n");
    return EFI_NOT_FOUND;
  }
  void* volume = nullptr;
  UINTN size = 0;
  EFI_STATUS status = LoadSetupVolume(&volume, &size);
  if (EFI_ERROR(status)) {
    Log("board: the setup volume could not be read\n");
    return status;
  }
  EFI_HANDLE volumeHandle = nullptr;
  status = dxe->ProcessFirmwareVolume(volume, size, &volumeHandle);
  if (EFI_ERROR(status)) {
    Log("board: the DXE core refused the setup volume\n");
    return status;
  }
  status = dxe->Dispatch();
  Log(EFI_ERROR(status) ? "board: nothing was dispatched\n" : "board: setup volume dispatched\n");
  return EFI_SUCCESS;
}
