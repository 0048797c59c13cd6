#include "board/drivers/no_buffer_storage.h"

EFI_STATUS EFIAPI ExtractNoBufferStorage(const EFI_HII_CONFIG_ACCESS_PROTOCOL*, EFI_CONST_STRING request,
                                         EFI_STRING* progress, EFI_STRING* results) {
  if (progress == nullptr || results == nullptr) return EFI_INVALID_PARAMETER;
  *progress = const_cast<EFI_STRING>(request);
  *results = nullptr;
  return EFI_NOT_FOUND;
}

EFI_STATUS EFIAPI RouteNoBufferStorage(const EFI_HII_CONFIG_ACCESS_PROTOCOL*, EFI_CONST_STRING configuration,
                                       EFI_STRING* progress) {
  if (configuration == nullptr || progress == nullptr) return EFI_INVALID_PARAMETER;
  *progress = const_cast<EFI_STRING>(configuration);
  return EFI_NOT_FOUND;
}
