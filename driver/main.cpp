// The setup driver's image entry: everything else starts from the engine's entry point.

#include "engine/core/entry/entry.h"
#include "platform/runtime/debug.h"
#include "platform/runtime/entry.h"
#include "platform/runtime/services.h"
#include "platform/uefi/loaded_image.h"

EFI_STATUS DriverMain(EFI_HANDLE imageHandle, EFI_SYSTEM_TABLE* systemTable) {
  // For turning a fault address into a source line.
  if (auto* image = HandleProtocol<EFI_LOADED_IMAGE_PROTOCOL>(imageHandle)) {
    DebugPrint("image setup loaded at 0x%llx\n",
               static_cast<unsigned long long>(reinterpret_cast<UINTN>(image->ImageBase)));
  }
  return SetupEngineEntryPoint(imageHandle, systemTable);
}
