#pragma once
// The setup driver's services as the board uses them while setup runs: the live cached value
// of a variable, which a save writes out, and the settings-profile dialog.

#include "platform/protocols/setup_services.h"
#include "platform/runtime/services.h"
#include "platform/uefi/types.h"

// The live cached bytes of a variable while setup runs; false when setup is not running or
// keeps no such variable.
inline bool SetupCachedVariable(const CHAR16* name, const EFI_GUID& vendor, void** buffer, UINTN* size) {
  auto* services = LocateProtocol<SETUP_SERVICES_PROTOCOL>();
  *buffer = nullptr;
  *size = 0;
  return services != nullptr && !EFI_ERROR(services->GetVariableCacheBuffer(name, &vendor, buffer, size)) &&
         *buffer != nullptr;
}
