#include "engine/core/setup/setup_services.h"

#include "engine/core/util/events.h"
#include "engine/core/values/save.h"
#include "engine/forms/tables/tables.h"
#include "platform/runtime/services.h"

UINT64 gEditNotifyFlags = 0;

namespace {

EFI_STATUS EFIAPI GetSetupTables(SETUP_TABLES_RECORD* tables) {
  if (tables == nullptr) return EFI_INVALID_PARAMETER;
  // From now on the caller may hold pointers into the current values.
  gCacheBuffersLent = TRUE;
  tables->CurrentValues = gCurrentValues.Entries;
  tables->VariableList = gVariableList;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI WriteByIndex(UINT32 slot, const void* data, UINTN size) {
  return WriteVariableByIndex(slot, data, size);
}

void* EFIAPI ReadByIndex(UINT32 slot, UINTN* size) {
  if (size == nullptr) return nullptr;
  return ReadVariableByIndex(slot, size);
}

// The engine's message boxes come with the POST services; until then nothing is shown.
UINT8 EFIAPI ShowStringIdMessageBox(const void*, UINT8) { return 255; }

EFI_STATUS EFIAPI GetVariableCacheBuffer(const CHAR16* name, const EFI_GUID* vendorGuid, void** buffer, UINTN* size) {
  if (name == nullptr || vendorGuid == nullptr || buffer == nullptr || size == nullptr) return EFI_INVALID_PARAMETER;
  const UINT32 count = VariableCount();
  for (UINT32 slot = 0; slot < count; ++slot) {
    const VARIABLE_RECORD* variable = GetVariableRecord(slot);
    const VALUE_CACHE_ENTRY* entry = gCurrentValues.Entry(slot);
    if (variable == nullptr || entry == nullptr || !(variable->Guid == *vendorGuid)) continue;
    UINTN i = 0;
    while (i < kVariableNameChars && variable->Name[i] != 0 && variable->Name[i] == name[i]) ++i;
    const bool whole = (i == kVariableNameChars || variable->Name[i] == 0) && name[i] == 0;
    if (!whole) continue;
    gCacheBuffersLent = TRUE;
    *buffer = entry->Buffer;
    *size = entry->Size;
    return EFI_SUCCESS;
  }
  return EFI_NOT_FOUND;
}

UINT64 EFIAPI GetEditNotifyFlags() { return gEditNotifyFlags; }
UINT64 EFIAPI ReturnNothing() { return 0; }

// The edit box and the profile dialog belong to the graphical front end and the update.
void* EFIAPI ShowEditBoxService(void*, UINT16, UINT16, CHAR16*, UINTN) { return nullptr; }
EFI_STATUS EFIAPI RunProfileDialog(void*) { return EFI_UNSUPPORTED; }

void EFIAPI LoadStandardDefaults() { LoadValuesFromCache(gStandardDefaults, nullptr); }

bool gInstalled = false;

}  // namespace

SETUP_SERVICES_PROTOCOL gSetupServices = {
    GetSetupTables,     WriteByIndex,  ReadByIndex,        ShowStringIdMessageBox, GetVariableCacheBuffer,
    GetEditNotifyFlags, ReturnNothing, ShowEditBoxService, RunProfileDialog,       LoadStandardDefaults};

EFI_STATUS InstallSetupServices() {
  // A second start finds the protocol installed: that failure is no reason not to signal.
  if (!gInstalled) {
    EFI_HANDLE handle = gImageHandle;
    gInstalled = !EFI_ERROR(
        gBS->InstallMultipleProtocolInterfaces(&handle, &SETUP_SERVICES_PROTOCOL::kGuid, &gSetupServices, nullptr));
  }
  return SignalProtocolEvent(&SETUP_SERVICES_READY_GUID);
}

void InstallSetupServicesHook() { IgnoreStatus(InstallSetupServices()); }
