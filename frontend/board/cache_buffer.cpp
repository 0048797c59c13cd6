/*
 * Passes on the setup services' own pointer without copying or allocating, after a failed call, a
 * null buffer and a short size have all become NULL.
 */
#include "frontend/board/cache_buffer.h"

#include "engine/core/setup/setup_services.h"
#include "platform/runtime/services.h"

UINT8* GetCacheBuffer(const CHAR16* name, const EFI_GUID& guid, UINTN needed) {
  auto* services = LocateProtocol<SETUP_SERVICES_PROTOCOL>();
  if (services == nullptr) return nullptr;
  void* buffer = nullptr;
  UINTN size = 0;
  if (EFI_ERROR(services->GetVariableCacheBuffer(name, &guid, &buffer, &size)) || buffer == nullptr || size < needed) {
    return nullptr;
  }
  return static_cast<UINT8*>(buffer);
}
