#pragma once
// SETUP_SERVICES_PROTOCOL: while setup runs, other drivers, and the setup driver's own upper
// layers, reach its state through it: the value cache, variables by slot, the live cached bytes
// of a variable, message and edit boxes, the settings-profile dialog and the standard defaults.
// Its operations take no protocol pointer.

#include <stddef.h>

#include "platform/uefi/types.h"

// One slot of the current values: the bytes being edited, in place.
struct VALUE_CACHE_ENTRY {
  void* Buffer;
  UINT64 Size;
};
static_assert(sizeof(VALUE_CACHE_ENTRY) == 16);

// The setup driver's variable list; its records are the setup driver's own tables.
struct OFFSET_LIST;

struct SETUP_TABLES_RECORD {
  VALUE_CACHE_ENTRY* CurrentValues;  // indexed by slot
  OFFSET_LIST* VariableList;
};

struct SETUP_SERVICES_PROTOCOL {
  static constexpr EFI_GUID kGuid = {0x451175CF, 0x377B, 0x4BBC, {0xB0, 0xC3, 0xF5, 0x92, 0xC4, 0x92, 0x08, 0x71}};

  EFI_STATUS(EFIAPI* GetSetupTables)(SETUP_TABLES_RECORD* tables);
  EFI_STATUS(EFIAPI* WriteVariableByIndex)(UINT32 slot, const void* data, UINTN size);
  void*(EFIAPI* ReadVariableByIndex)(UINT32 slot, UINTN* size);
  UINT8(EFIAPI* ShowStringIdMessageBox)(const void* request, UINT8 type);
  // The cached bytes of the variable, in place: what a caller writes there is what the pages
  // show and what the next save stores. EFI_NOT_FOUND when setup has no such variable.
  EFI_STATUS(EFIAPI* GetVariableCacheBuffer)
  (const CHAR16* name, const EFI_GUID* vendorGuid, void** buffer, UINTN* size);
  UINT64(EFIAPI* GetEditNotifyFlags)();
  UINT64(EFIAPI* Reserved)();
  void*(EFIAPI* ShowEditBoxService)(void* hiiHandle, UINT16 titleId, UINT16 promptId, CHAR16* buffer, UINTN maxLength);
  EFI_STATUS(EFIAPI* RunProfileDialog)(void* serializer);
  void(EFIAPI* LoadStandardDefaults)();
};
static_assert(sizeof(SETUP_SERVICES_PROTOCOL) == 10 * sizeof(void*));
static_assert(offsetof(SETUP_SERVICES_PROTOCOL, GetVariableCacheBuffer) == 4 * sizeof(void*));
static_assert(offsetof(SETUP_SERVICES_PROTOCOL, RunProfileDialog) == 8 * sizeof(void*));

// Signalled each time the protocol is ready, after setup starts.
inline constexpr EFI_GUID SETUP_SERVICES_READY_GUID = {
    0x56A12F31, 0x1AE8, 0x47E8, {0xAB, 0x28, 0x4A, 0xAF, 0x6B, 0xDA, 0xA8, 0x34}};
