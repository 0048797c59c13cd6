#pragma once
// The setup driver's services as another driver sees them while setup runs: ten operations
// without a protocol pointer. The board uses two: the live cached value of a variable, which a
// save writes out, and the settings-profile dialog.

#include <stddef.h>

#include "platform/runtime/services.h"
#include "platform/uefi/types.h"

struct BoardSetupServices {
  static constexpr EFI_GUID kGuid = {0x451175CF, 0x377B, 0x4BBC, {0xB0, 0xC3, 0xF5, 0x92, 0xC4, 0x92, 0x08, 0x71}};

  void* beforeCache[4];
  // The cached bytes of the variable, in place: what the board writes there is what the
  // pages show and what the next save stores. EFI_NOT_FOUND when setup has no such variable.
  EFI_STATUS(EFIAPI* GetVariableCacheBuffer)(const CHAR16* name, const EFI_GUID* vendor, void** buffer, UINTN* size);
  void* beforeProfile[3];
  EFI_STATUS(EFIAPI* RunProfileDialog)(void* serializer);
  void* after;
};
static_assert(offsetof(BoardSetupServices, GetVariableCacheBuffer) == 32);
static_assert(offsetof(BoardSetupServices, RunProfileDialog) == 64);
static_assert(sizeof(BoardSetupServices) == 80);

// The live cached bytes of a variable while setup runs; false when setup is not running or
// keeps no such variable.
inline bool SetupCachedVariable(const CHAR16* name, const EFI_GUID& vendor, void** buffer, UINTN* size) {
  auto* services = LocateProtocol<BoardSetupServices>();
  *buffer = nullptr;
  *size = 0;
  return services != nullptr && !EFI_ERROR(services->GetVariableCacheBuffer(name, &vendor, buffer, size)) &&
         *buffer != nullptr;
}
