#include "engine/forms/browser/form_browser.h"

#include <string.h>

#include "engine/core/entry/post_status.h"
#include "engine/core/hii/hii_strings.h"
#include "engine/core/hii/languages.h"
#include "engine/core/legacy/legacy_groups.h"
#include "engine/core/post/post_screen.h"
#include "engine/core/post/post_services.h"
#include "engine/core/util/events.h"
#include "engine/core/util/format.h"
#include "engine/core/util/memory.h"
#include "engine/core/util/strings.h"
#include "engine/core/values/value_cache.h"
#include "engine/forms/frontend_calls.h"
#include "engine/forms/loading/loading.h"
#include "engine/forms/loading/notifications.h"
#include "engine/forms/parser/parser.h"
#include "engine/forms/tables/tables.h"
#include "engine/forms/textbrowser/browser.h"
#include "engine/forms/values/callbacks.h"
#include "engine/forms/values/config_strings.h"
#include "platform/runtime/debug.h"
#include "platform/runtime/services.h"
#include "string_ids.h"

EFI_FORM_BROWSER2_PROTOCOL gFormBrowser2 = {SendForm, BrowserCallback};
UINT8 gSendFormResetRequested = 0;
// Defined beside the form browser, which refuses to start while one runs, so that what stands
// below the text browser can see whether it exists.
APPLICATION* gApplication = nullptr;

namespace {

constexpr EFI_BROWSER_ACTION_REQUEST EFI_BROWSER_ACTION_REQUEST_RESET = 1;
// The build year, each digit one hex digit, so that the strings' %04x print it.
constexpr UINT64 kBuildYear = 0x2018;
constexpr UINT32 kOkBox = 1;

// A caller that would start setup inside setup is told so, when the POST services can show it.
void ShowRefusal() {
  auto* services = LocateProtocol<POST_SERVICES_PROTOCOL>();
  if (services == nullptr) return;
  UINT8 ignored = 0;
  IgnoreStatus(services->ShowMessageBox(
      u"SendForm Unsupported", u"SendForm Not suppored Nestedly or from Valid Setup Context!", kOkBox, &ignored));
}

bool NameMatches(const VARIABLE_RECORD& variable, const CHAR16* name) {
  if (name == nullptr) return false;
  UINTN i = 0;
  for (; i < kVariableNameChars && variable.Name[i] != 0; ++i) {
    if (variable.Name[i] != name[i]) return false;
  }
  return name[i] == 0;
}

bool IsBufferStore(const VARIABLE_RECORD& variable) {
  return (variable.Flags & (VARIABLE_FLAG_EFI | VARIABLE_FLAG_NAME_VALUE | VARIABLE_FLAG_INTERNAL)) == 0;
}

// The slot that BrowserCallback serves, or ~0 when none.
UINT32 FindCallbackSlot(const EFI_GUID* guid, const CHAR16* name, EFI_STATUS* status) {
  const CALLBACK_CONTEXT context = CurrentCallbackContext();
  const UINT32 count = VariableCount();
  *status = EFI_NOT_FOUND;
  if (guid == nullptr) {
    // The calling question's own store, slot 0 included when the caller's form set owns it.
    const VARIABLE_RECORD* variable = GetVariableRecord(context.Slot);
    if (variable != nullptr && variable->Handle == context.Handle && (variable->Flags & VARIABLE_FLAG_INTERNAL) == 0) {
      *status = EFI_SUCCESS;
      return context.Slot;
    }
    // A question without storage of its own: its form set's first buffer store, never another
    // form set's.
    for (UINT32 slot = 0; slot < count; ++slot) {
      const VARIABLE_RECORD* candidate = GetVariableRecord(slot);
      if (candidate != nullptr && candidate->Handle == context.Handle && IsBufferStore(*candidate)) {
        *status = EFI_SUCCESS;
        return slot;
      }
    }
    return ~UINT32{0};
  }
  if (name == nullptr) return ~UINT32{0};
  UINT32 last = ~UINT32{0};
  for (UINT32 slot = 0; slot < count; ++slot) {
    const VARIABLE_RECORD* candidate = GetVariableRecord(slot);
    if (candidate == nullptr || !(candidate->Guid == *guid) ||
        (candidate->Flags & (VARIABLE_FLAG_EFI | VARIABLE_FLAG_NAME_VALUE)) != 0 || !NameMatches(*candidate, name)) {
      continue;
    }
    last = slot;
    if (candidate->Handle == context.Handle) break;
  }
  if (last != ~UINT32{0}) *status = EFI_SUCCESS;
  return last;
}

EFI_STATUS Retrieve(const VARIABLE_RECORD* variable, const UINT8* bytes, UINTN size, const CHAR16* header,
                    UINTN* resultsDataSize, EFI_STRING resultsData) {
  CHAR16* response = nullptr;
  RETURN_IF_ERROR(BuildCachedConfigResponse(variable, bytes, size, header, &response));
  // The answer is what follows the header and its '&'.
  const UINTN headerLength = StringLength(header);
  const CHAR16* answer = response + headerLength;
  if (*answer == u'&') ++answer;
  const UINTN needed = StringSize(answer);
  const UINTN given = *resultsDataSize;
  *resultsDataSize = needed;
  EFI_STATUS status = EFI_SUCCESS;
  if (given < needed) {
    status = EFI_BUFFER_TOO_SMALL;
  } else {
    memcpy(resultsData, answer, needed);
  }
  IgnoreStatus(FreePoolAndClear(&response));
  return status;
}

}  // namespace

EFI_STATUS EFIAPI BrowserCallback(const EFI_FORM_BROWSER2_PROTOCOL*, UINTN* resultsDataSize, EFI_STRING resultsData,
                                  BOOLEAN retrieveData, const EFI_GUID* variableGuid, const CHAR16* variableName) {
  if (!gCallbacksRunning && !gBrowserCallFlag && !gInDriverCallback && !gInConfigRequest) return EFI_UNSUPPORTED;
  if (resultsDataSize == nullptr || (*resultsDataSize != 0 && resultsData == nullptr)) return EFI_INVALID_PARAMETER;
  EFI_STATUS status = EFI_SUCCESS;
  const UINT32 slot = FindCallbackSlot(variableGuid, variableName, &status);
  if (EFI_ERROR(status)) return status;
  const VARIABLE_RECORD* variable = GetVariableRecord(slot);
  if (variable == nullptr) return EFI_NOT_FOUND;
  if ((variable->Flags & VARIABLE_FLAG_EFI) != 0) return EFI_INVALID_PARAMETER;
  UINTN size = 0;
  auto* copy = static_cast<UINT8*>(GetCachedVariableCopy(slot, &size));
  if (copy == nullptr) return EFI_SUCCESS;
  CHAR16* header = nullptr;
  status = BuildConfigHeader(variable, &header, nullptr);
  if (!EFI_ERROR(status) && retrieveData) {
    status = Retrieve(variable, copy, size, header, resultsDataSize, resultsData);
  } else if (!EFI_ERROR(status)) {
    if ((variable->Flags & VARIABLE_FLAG_NAME_VALUE) != 0) {
      status = EFI_UNSUPPORTED;
    } else if (slot == slot::kLegacyDevOrder && RefreshEditedLegacyOption() == nullptr) {
      // The legacy order changes only while the option whose group the pages edit still exists.
      status = EFI_NOT_FOUND;
    } else if (resultsData != nullptr) {
      status = ApplyConfigToCache(copy, size, resultsData);
      if (!EFI_ERROR(status)) status = WriteCachedValue(slot, 0, size, copy);
    } else {
      status = EFI_INVALID_PARAMETER;
    }
  }
  IgnoreStatus(FreePoolAndClear(&header));
  IgnoreStatus(FreePoolAndClear(&copy));
  return status;
}

EFI_STATUS EFIAPI SendForm(const EFI_FORM_BROWSER2_PROTOCOL*, EFI_HII_HANDLE* handles, UINTN handleCount,
                           const EFI_GUID* formSetGuid, UINT16, const EFI_SCREEN_DESCRIPTOR*,
                           EFI_BROWSER_ACTION_REQUEST* actionRequest) {
  if (gSetupRunning || gApplication != nullptr) {
    DebugPrint("setup: SendForm refused while setup runs\n");
    ShowRefusal();
    return EFI_UNSUPPORTED;
  }
  if (handles == nullptr || handleCount == 0) return EFI_INVALID_PARAMETER;
  // A driver may show its forms before the power-on flow ran: the screen is set up and the
  // power-on password asked first, as the flow would.
  if (!gPostScreenReady) InitPostScreen();
  if (!gPostPasswordChecked) CheckPostPasswordAndPollKeys();
  gSendFormGuid = formSetGuid;
  gSendFormHandles = PoolAllocZeroArray<EFI_HII_HANDLE>(handleCount);
  EFI_STATUS status = EFI_NOT_FOUND;
  if (gSendFormHandles != nullptr) {
    for (UINTN i = 0; i < handleCount; ++i) {
      UINTN size = 0;
      UINT8* forms = ExportFormsPackage(handles[i], &size);
      if (forms == nullptr) continue;
      IgnoreStatus(FreePoolAndClear(&forms));
      gSendFormHandles[gSendFormHandleCount++] = handles[i];
    }
  }
  if (gSendFormHandleCount != 0) {
    if (!gCurrentValues) {
      FreeLoadedValues();
      status = BuildVariableCache(nullptr);
    } else {
      status = EFI_SUCCESS;
    }
    if (!EFI_ERROR(status)) {
      // Whatever level the caller runs at, setup runs at the application level.
      gBS->RaiseTPL(TPL_HIGH_LEVEL);
      gBS->RestoreTPL(TPL_APPLICATION);
      FormatTitleVersionStrings();
      if (gST->ConIn != nullptr) IgnoreStatus(gST->ConIn->Reset(gST->ConIn, FALSE));
      const UINT8 postStatus = gPostStatus;
      // The power-on hot keys end here: the keys are setup's now.
      CloseEventAndClear(&gPostHotKeyTimer);
      gInSendForm = TRUE;
      status = RunGraphicalSetup();
      gInSendForm = FALSE;
      gPostStatus = postStatus;
    }
  }
  IgnoreStatus(FreePoolAndClear(&gSendFormHandles));
  gSendFormHandleCount = 0;
  gSendFormGuid = nullptr;
  if (gSendFormResetRequested) {
    if (actionRequest != nullptr) *actionRequest = EFI_BROWSER_ACTION_REQUEST_RESET;
    gSendFormResetRequested = 0;
  }
  DiscardPackageNotifications();
  FreeLoadedValues();
  return status;
}

void UninstallOtherFormBrowser() {
  UINTN size = 0;
  EFI_HANDLE* handles = nullptr;
  EFI_STATUS status = gBS->LocateHandle(ByProtocol, &EFI_FORM_BROWSER2_PROTOCOL::kGuid, nullptr, &size, nullptr);
  if (status != EFI_BUFFER_TOO_SMALL || size == 0) return;
  handles = static_cast<EFI_HANDLE*>(PoolAllocZero(size));
  if (handles == nullptr) return;
  status = gBS->LocateHandle(ByProtocol, &EFI_FORM_BROWSER2_PROTOCOL::kGuid, nullptr, &size, handles);
  void* interface = nullptr;
  if (!EFI_ERROR(status) &&
      !EFI_ERROR(gBS->HandleProtocol(handles[0], &EFI_FORM_BROWSER2_PROTOCOL::kGuid, &interface)) &&
      !EFI_ERROR(gBS->UninstallMultipleProtocolInterfaces(handles[0], &EFI_FORM_BROWSER2_PROTOCOL::kGuid, interface,
                                                          nullptr))) {
    DebugPrint("setup: another form browser was removed\n");
  }
  IgnoreStatus(FreePoolAndClear(&handles));
}

void FormatTitleVersionStrings() {
  for (UINTN i = 0; i < gLanguageCount; ++i) {
    const CHAR8* language = gLanguageList[i].Code;
    CHAR16* version = GetLocalizedString(EngineStringsHandle(), Str::VersionLine, language);
    CHAR16* title = GetLocalizedString(EngineStringsHandle(), Str::SetupTitle, language);
    if (version == nullptr || title == nullptr) {
      IgnoreStatus(FreePoolAndClear(&version));
      IgnoreStatus(FreePoolAndClear(&title));
      return;
    }
    CHAR16 line[200];
    if (FormatStringN(line, 200, version, UINT64{2}, UINT64{0x17}, UINT64{0x1246}, kBuildYear) != kFormatFailed) {
      SetOrAddHiiString(EngineStringsHandle(), Str::VersionLine, language, line);
    }
    if (FormatStringN(line, 200, title, kBuildYear) != kFormatFailed) {
      SetOrAddHiiString(EngineStringsHandle(), Str::SetupTitle, language, line);
    }
    IgnoreStatus(FreePoolAndClear(&version));
    IgnoreStatus(FreePoolAndClear(&title));
  }
}
