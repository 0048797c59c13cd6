#include "engine/core/entry/entry.h"

#include "engine/core/entry/post_status.h"
#include "engine/core/hii/hii_strings.h"
#include "engine/core/hooks/hooks.h"
#include "engine/core/post/bgrt.h"
#include "engine/core/post/post_flow.h"
#include "engine/core/post/post_screen.h"
#include "engine/core/post/screen_buffer.h"
#include "engine/core/setup/setup_data.h"
#include "engine/core/util/format.h"
#include "engine/core/util/memory.h"
#include "engine/core/values/value_cache.h"
#include "engine/forms/browser/form_browser.h"
#include "engine/forms/loading/loading.h"
#include "engine/forms/parser/refresh.h"
#include "engine/forms/textbrowser/browser.h"
#include "engine/forms/values/callbacks.h"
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

// The engine's protocols on its handle: the POST services first, and only with them the form
// browser (in place of any other) and the boot logo's status. Each says whether it went on.
struct InstalledProtocols {
  bool PostServices = false;
  bool FormBrowser = false;
  bool BootLogo = false;
};

InstalledProtocols InstallEngineProtocols() {
  InstalledProtocols installed;
  installed.PostServices = !EFI_ERROR(InstallPostFlowEntry(&gEngineProtocolHandle));
  if (!installed.PostServices) {
    DebugPrint("setup: the power-on flow could not be installed\n");
    return installed;
  }
  UninstallOtherFormBrowser();
  installed.FormBrowser = !EFI_ERROR(gBS->InstallMultipleProtocolInterfaces(
      &gEngineProtocolHandle, &EFI_FORM_BROWSER2_PROTOCOL::kGuid, &gFormBrowser2, nullptr));
  if (!installed.FormBrowser) DebugPrint("setup: the form browser could not be installed\n");
  installed.BootLogo = !EFI_ERROR(gBS->InstallMultipleProtocolInterfaces(
      &gEngineProtocolHandle, &BOOT_LOGO_STATUS_PROTOCOL::kGuid, &gBootLogoStatus, nullptr));
  return installed;
}

// Without the console watch the power-on flow could not show anything, and a driver that
// cannot run it leaves none of its protocols behind.
void UninstallEngineProtocols(const InstalledProtocols& installed) {
  if (installed.BootLogo) {
    IgnoreStatus(gBS->UninstallMultipleProtocolInterfaces(gEngineProtocolHandle, &BOOT_LOGO_STATUS_PROTOCOL::kGuid,
                                                          &gBootLogoStatus, nullptr));
  }
  if (installed.FormBrowser) {
    IgnoreStatus(gBS->UninstallMultipleProtocolInterfaces(gEngineProtocolHandle, &EFI_FORM_BROWSER2_PROTOCOL::kGuid,
                                                          &gFormBrowser2, nullptr));
  }
  if (installed.PostServices) IgnoreStatus(UninstallPostFlowEntry(gEngineProtocolHandle));
}

}  // namespace

EFI_HANDLE gEngineProtocolHandle = nullptr;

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
  const EFI_STATUS parsed = ParseSetupDataHeader();
  if (EFI_ERROR(parsed)) {
    DebugPrint("setup: the setup data's header leads outside them\n");
    return ReleaseSetupResources(parsed);
  }
  // The title and version lines are the engine's own strings 3 and 4.
  if (gScreenStrings->TitleStringId != Str::SetupTitle) gScreenStrings->TitleStringId = Str::SetupTitle;
  if (gScreenStrings->VersionStringId != Str::VersionLine) gScreenStrings->VersionStringId = Str::VersionLine;
  RETURN_IF_ERROR(BuildVariableCache(nullptr));
  // Every text output of the power-on flow draws into these buffers, so the engine cannot
  // run without them.
  const EFI_STATUS buffered = AllocScreenBuffers();
  if (EFI_ERROR(buffered)) return ReleaseSetupResources(buffered);
  EngineStartedHook();
  gPostStatus = 0;

  const InstalledProtocols installed = InstallEngineProtocols();
  const EFI_STATUS watched = RegisterConsoleNotifications();
  if (EFI_ERROR(watched)) {
    UninstallEngineProtocols(installed);
    DebugPrint("setup: consoles cannot be watched; nothing installed\n");
    return watched;
  }
  if (installed.FormBrowser) {
    DebugPrint("setup: form browser installed; %u setup variables cached\n", gCurrentValues.Count);
  }
  if (installed.PostServices) DebugPrint("setup: power-on flow installed\n");
  return watched;
}

EFI_STATUS ReleaseSetupResources(EFI_STATUS status) {
  // Inside a nested power-on flow the text browser belongs to an outer run, which goes on:
  // it only forgets that it was leaving. Otherwise it goes with the rest.
  if (gApplication != nullptr) {
    if (gPostFlowDepth > 2) {
      gApplication->Exit = 0;
    } else {
      delete gApplication;
      gApplication = nullptr;
    }
  }
  FreeRefreshEvents();
  CallAllInteractiveCallbacks(CALLBACK_KIND_FORM_CLOSE);
  FreeValueCache(&gCurrentValues);
  IgnoreStatus(FreeFormSetTables());
  FreeGlyphWidthCache();
  if (gST->ConOut != nullptr) {
    IgnoreStatus(gST->ConOut->Reset(gST->ConOut, FALSE));
    IgnoreStatus(gST->ConOut->ClearScreen(gST->ConOut));
    IgnoreStatus(gST->ConOut->EnableCursor(gST->ConOut, FALSE));
  }
  return status;
}
