#include "engine/core/entry/entry.h"

#include "engine/core/hii/hii_strings.h"
#include "engine/core/setup/setup_data.h"
#include "engine/core/util/format.h"
#include "engine/core/util/memory.h"
#include "platform/runtime/debug.h"
#include "platform/runtime/services.h"
#include "string_ids.h"

namespace {

// The loader installed our package list from the image's HII resource; the database gives it
// a handle. Without it the engine runs, only without its own strings.
void RegisterOwnStrings(EFI_HANDLE imageHandle) {
  EFI_HII_PACKAGE_LIST_HEADER* packages = nullptr;
  if (EFI_ERROR(gBS->OpenProtocol(imageHandle, &EFI_HII_PACKAGE_LIST_PROTOCOL::kGuid,
                                  reinterpret_cast<void**>(&packages), imageHandle, nullptr,
                                  EFI_OPEN_PROTOCOL_GET_PROTOCOL))) {
    DebugPrint("setup: no HII package list on the image\n");
    return;
  }
  EFI_HII_DATABASE_PROTOCOL* database = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&EFI_HII_DATABASE_PROTOCOL::kGuid, nullptr, reinterpret_cast<void**>(&database)))) {
    DebugPrint("setup: no HII database\n");
    return;
  }
  if (EFI_ERROR(database->NewPackageList(database, packages, nullptr, &gEngineHiiHandle))) {
    gEngineHiiHandle = nullptr;
    DebugPrint("setup: the HII database refused our strings\n");
  }
}

void ReportStringsReadBack() {
  CHAR16* text = GetLocalizedString(EngineStringsHandle(), Str::Enabled, nullptr);
  if (text == nullptr) {
    DebugPrint("setup: strings registered, but \"Enabled\" does not read back\n");
    return;
  }
  char narrow[64] = {};
  for (UINTN i = 0; i + 1 < sizeof(narrow) && text[i] != 0; ++i) narrow[i] = static_cast<char>(text[i] & 0x7F);
  DebugPrint("setup: strings registered, \"%s\" reads back\n", narrow);
  IgnoreStatus(FreePoolAndClear(&text));
}

}  // namespace

EFI_STATUS SetupEngineEntryPoint(EFI_HANDLE imageHandle, EFI_SYSTEM_TABLE* systemTable) {
  if (gST == nullptr) InitializeServices(imageHandle, systemTable);
  RegisterOwnStrings(imageHandle);
  RETURN_IF_ERROR(LocateHiiProtocols());
  ReportStringsReadBack();

  const EFI_STATUS found = FindSetupData(imageHandle);
  if (EFI_ERROR(found)) {
    const CHAR8* name = StatusToText(found);
    DebugPrint("setup: no setup data section (%s)\n", name != nullptr ? name : "unnamed status");
    return ReleaseSetupResources(found);
  }
  DebugPrint("setup: setup data found, %llu bytes\n", static_cast<unsigned long long>(gSetupDataSize));
  return EFI_SUCCESS;
}

EFI_STATUS ReleaseSetupResources(EFI_STATUS status) {
  FreeGlyphWidthCache();
  if (gST->ConOut != nullptr) {
    IgnoreStatus(gST->ConOut->Reset(gST->ConOut, FALSE));
    IgnoreStatus(gST->ConOut->ClearScreen(gST->ConOut));
    IgnoreStatus(gST->ConOut->EnableCursor(gST->ConOut, FALSE));
  }
  return status;
}
