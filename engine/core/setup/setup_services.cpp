#include "engine/core/setup/setup_services.h"

#include "engine/core/hii/hii_strings.h"
#include "engine/core/post/post_services.h"
#include "engine/core/util/events.h"
#include "engine/core/util/memory.h"
#include "engine/core/values/save.h"
#include "engine/forms/frontend_calls.h"
#include "engine/forms/tables/tables.h"
#include "engine/forms/textui/message_box.h"
#include "platform/runtime/debug.h"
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

constexpr UINT8 kNoSelection = 255;

// A message box of string ids, shown with the texts through the POST services' message box,
// which interactive setup replaces by its own.
UINT8 EFIAPI ShowStringIdMessageBox(const void* request, UINT8 type) {
  if (request == nullptr) return kNoSelection;
  auto* services = LocateProtocol<POST_SERVICES_PROTOCOL>();
  if (services == nullptr || services->ShowMessageBox == nullptr) return kNoSelection;
  const auto* box = static_cast<const MESSAGE_BOX_DESCRIPTOR*>(request);
  const auto handle = reinterpret_cast<EFI_HII_HANDLE>(static_cast<UINTN>(box->HiiHandle));
  CHAR16* title = box->TitleStringId != 0 ? GetLocalizedString(handle, box->TitleStringId, nullptr) : nullptr;
  CHAR16* text = GetLocalizedString(handle, box->TextStringId, nullptr);
  UINT8 selection = kNoSelection;
  const EFI_STATUS status =
      services->ShowMessageBox(title != nullptr ? title : u"", text != nullptr ? text : u"", type, &selection);
  IgnoreStatus(FreePoolAndClear(&text));
  IgnoreStatus(FreePoolAndClear(&title));
  return EFI_ERROR(status) ? kNoSelection : selection;
}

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

// The edit box belongs to the graphical front end, the profile dialog to the update layer.
// The edit box is modal: the typed text is in the buffer when it returns.
void* EFIAPI ShowEditBoxService(void* hiiHandle, UINT16 titleId, UINT16 promptId, CHAR16* buffer, UINTN maxLength) {
  if (buffer == nullptr) return nullptr;
  const UINT32 length = maxLength > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<UINT32>(maxLength);
  const EFI_STATUS status =
      ShowFrontEndEditBox(static_cast<EFI_HII_HANDLE>(hiiHandle), titleId, promptId, buffer, length);
  if (EFI_ERROR(status))
    DebugPrint("setup: the edit box was not shown: 0x%llx\n", static_cast<unsigned long long>(status));
  return nullptr;
}
EFI_STATUS EFIAPI RunProfileDialog(void* serializer) {
  if (serializer == nullptr) return EFI_INVALID_PARAMETER;
  return gRunProfileDialog != nullptr ? gRunProfileDialog(serializer) : EFI_UNSUPPORTED;
}

void EFIAPI LoadStandardDefaults() { LoadValuesFromCache(gStandardDefaults, nullptr); }

bool gInstalled = false;

}  // namespace

EFI_STATUS (*gRunProfileDialog)(void* serializer) = nullptr;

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
