#pragma once
// SETUP_SERVICES_PROTOCOL: other drivers, and the engine's own upper layers, reach the setup
// state through it while setup runs. Its operations take no protocol pointer.

#include "engine/core/values/value_cache.h"
#include "engine/forms/tables/records.h"
#include "platform/uefi/types.h"

struct SETUP_TABLES_RECORD {
  VALUE_CACHE_ENTRY* CurrentValues;
  OFFSET_LIST* VariableList;
};

struct SETUP_SERVICES_PROTOCOL {
  static constexpr EFI_GUID kGuid = {0x451175CF, 0x377B, 0x4BBC, {0xB0, 0xC3, 0xF5, 0x92, 0xC4, 0x92, 0x08, 0x71}};

  EFI_STATUS(EFIAPI* GetSetupTables)(SETUP_TABLES_RECORD* tables);
  EFI_STATUS(EFIAPI* WriteVariableByIndex)(UINT32 slot, const void* data, UINTN size);
  void*(EFIAPI* ReadVariableByIndex)(UINT32 slot, UINTN* size);
  UINT8(EFIAPI* ShowStringIdMessageBox)(const void* request, UINT8 type);
  EFI_STATUS(EFIAPI* GetVariableCacheBuffer)
  (const CHAR16* name, const EFI_GUID* vendorGuid, void** buffer, UINTN* size);
  UINT64(EFIAPI* GetEditNotifyFlags)();
  UINT64(EFIAPI* Reserved)();
  void*(EFIAPI* ShowEditBoxService)(void* hiiHandle, UINT16 titleId, UINT16 promptId, CHAR16* buffer, UINTN maxLength);
  EFI_STATUS(EFIAPI* RunProfileDialog)(void* serializer);
  void(EFIAPI* LoadStandardDefaults)();
};
static_assert(sizeof(SETUP_SERVICES_PROTOCOL) == 10 * sizeof(void*));

inline constexpr EFI_GUID SETUP_SERVICES_READY_GUID = {
    0x56A12F31, 0x1AE8, 0x47E8, {0xAB, 0x28, 0x4A, 0xAF, 0x6B, 0xDA, 0xA8, 0x34}};

extern SETUP_SERVICES_PROTOCOL gSetupServices;
// The settings-profile dialog of the update layer, which it sets at driver start; without it
// the profile service answers EFI_UNSUPPORTED.
extern EFI_STATUS (*gRunProfileDialog)(void* serializer);
// Set by the edit box around one of its notifications.
extern UINT64 gEditNotifyFlags;

// The handler of HOOK_SETUP_STARTED: installs the protocol once and signals that it is ready.
EFI_STATUS InstallSetupServices();
void InstallSetupServicesHook();
