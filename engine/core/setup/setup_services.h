#pragma once
// The engine's SETUP_SERVICES_PROTOCOL: installed when setup starts, over the current tables.

#include "engine/core/values/value_cache.h"
#include "engine/forms/tables/records.h"
#include "platform/protocols/setup_services.h"
#include "platform/uefi/types.h"

extern SETUP_SERVICES_PROTOCOL gSetupServices;
// The settings-profile dialog of the update layer, which it sets at driver start; without it
// the profile service answers EFI_UNSUPPORTED.
extern EFI_STATUS (*gRunProfileDialog)(void* serializer);
// Set by the edit box around one of its notifications.
extern UINT64 gEditNotifyFlags;

// The handler of HOOK_SETUP_STARTED: installs the protocol once and signals that it is ready.
EFI_STATUS InstallSetupServices();
void InstallSetupServicesHook();
