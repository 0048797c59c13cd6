#include "platform/runtime/entry.h"

#include "platform/runtime/exit_handlers.h"
#include "platform/runtime/services.h"
#include "platform/uefi/loaded_image.h"

// Bounds of the static constructors' table, defined by the linker.
extern "C" {
using StaticConstructor = void (*)();
extern const StaticConstructor __init_array_start[] __attribute__((visibility("hidden")));
extern const StaticConstructor __init_array_end[] __attribute__((visibility("hidden")));
}

namespace {

void RunStaticConstructors() {
  for (const StaticConstructor* constructor = __init_array_start; constructor != __init_array_end; ++constructor) {
    (*constructor)();
  }
}

// An application is always unloaded when its entry returns; a driver only when it fails.
// The loader tells them apart by the memory type it gave the code.
bool UnloadedOnReturn(EFI_HANDLE imageHandle, EFI_STATUS status) {
  if (EFI_ERROR(status)) return true;
  const auto* image = HandleProtocol<EFI_LOADED_IMAGE_PROTOCOL>(imageHandle);
  return image != nullptr && image->ImageCodeType == EfiLoaderCode;
}

}  // namespace

extern "C" EFI_STATUS EFIAPI EfiMain(EFI_HANDLE imageHandle, EFI_SYSTEM_TABLE* systemTable) {
  InitializeServices(imageHandle, systemTable);
  RunStaticConstructors();
  const EFI_STATUS status = DriverMain(imageHandle, systemTable);
  // Static objects own pool memory, events and protocols; they give them back only when
  // the image goes away. A resident driver keeps them for as long as firmware runs.
  if (UnloadedOnReturn(imageHandle, status)) RunExitHandlers();
  return status;
}
