#pragma once
// The configuration access of a driver whose settings are EFI variables, which the browser
// reads and writes itself: there is no buffer storage to extract or route, and every request
// is answered EFI_NOT_FOUND with the progress at its start.

#include "platform/uefi/hii_config_access.h"

EFI_STATUS EFIAPI ExtractNoBufferStorage(const EFI_HII_CONFIG_ACCESS_PROTOCOL* self, EFI_CONST_STRING request,
                                         EFI_STRING* progress, EFI_STRING* results);
EFI_STATUS EFIAPI RouteNoBufferStorage(const EFI_HII_CONFIG_ACCESS_PROTOCOL* self, EFI_CONST_STRING configuration,
                                       EFI_STRING* progress);
