// The engine's POST-time hook handlers and the POST state protocol.

#include "engine/core/post/post_hooks.h"
#include "engine/core/setup/setup_data.h"

#include <string.h>

#include <span>

#include "engine/core/boot/boot_menu.h"
#include "engine/core/hii/hii_strings.h"
#include "engine/core/hooks/hooks.h"
#include "engine/core/ifr/ifr_access.h"
#include "engine/core/post/bgrt.h"
#include "engine/core/post/post_calls.h"
#include "engine/core/post/post_flow.h"
#include "engine/core/post/post_graphics.h"
#include "engine/core/post/post_screen.h"
#include "engine/core/post/post_services.h"
#include "engine/core/post/post_variables.h"
#include "engine/core/util/events.h"
#include "engine/core/util/memory.h"
#include "engine/core/values/save.h"
#include "engine/core/values/value_cache.h"
#include "engine/forms/security/access.h"
#include "engine/forms/security/hdd_security.h"
#include "engine/forms/security/password.h"
#include "engine/forms/security/prompt.h"
#include "engine/forms/tables/tables.h"
#include "platform/base/owners.h"
#include "platform/protocols/hdd_security.h"
#include "platform/protocols/platform_extensions.h"
#include "platform/protocols/setup_variables.h"
#include "platform/runtime/debug.h"
#include "platform/runtime/services.h"
#include "string_ids.h"

USER_PASSWORD_PROTOCOL* gUserPasswordProtocol = nullptr;

namespace {

// The byte of the platform's "Setup" variable that switches the setup prompt on the logo.
constexpr UINTN kSetupPromptOffset = 449;

constexpr UINT64 kLargeScreenWidth = 3840;
constexpr UINT64 kLargeScreenHeight = 2160;
constexpr INT64 kPromptBottomOffset = 60;
constexpr UINT32 kPromptForeground = 0x989898;
constexpr UINT32 kPromptBackground = 0;

constexpr EFI_GUID kBootStateGuid = {0xB540A530, 0x6978, 0x4DA7, {0x91, 0xCB, 0x72, 0x07, 0xD7, 0x64, 0xD2, 0x62}};
constexpr const CHAR16* kLastBootName = u"LastBoot";
constexpr const CHAR16* kBbsPopupCalledName = u"BbsPopupCalled";
constexpr UINT32 kBbsPopupCalled = 0x55AA55AA;

// Platform forms whose place in setup is decided here, by form set, form id and (0: any) HII
// handle.
struct START_PAGE_FILTER {
  EFI_GUID FormSet;
  UINT16 FormId;
  UINT64 Handle;
};
constexpr EFI_GUID kDriverFormSet = {0x941BC855, 0xBF7E, 0x4FCB, {0x88, 0x2F, 0x7A, 0xEA, 0xD1, 0x5C, 0x9D, 0x47}};
// These pages move to the top level: no parent page.
constexpr START_PAGE_FILTER kTopLevelPages[] = {
    {kSetupFormSetGuid, 10003, 0}, {kSetupFormSetGuid, 10004, 0}, {kSetupFormSetGuid, 10009, 0},
    {kSetupFormSetGuid, 10010, 0}, {kSetupFormSetGuid, 10013, 0}, {kSetupFormSetGuid, 10015, 0},
    {kSetupFormSetGuid, 10017, 0}, {kSetupFormSetGuid, 10018, 0},
};
// These pages are no tabs and do not go under the default parent.
constexpr START_PAGE_FILTER kHiddenTabPages[] = {
    {kSetupFormSetGuid, 10001, 0},
    {kSetupFormSetGuid, 10019, 0},
    {kDriverFormSet, 0, 0},
};

bool Matches(const START_PAGE_FILTER& filter, const PAGE_RECORD& page) {
  if (page.FormId != filter.FormId || (filter.Handle != 0 && page.Handle != filter.Handle)) return false;
  const PAGE_ID_RECORD* id = GetPageIdRecord(page.PageIdIndex);
  return id != nullptr && id->FormSetGuid == filter.FormSet;
}

template <typename Change>
void ForEachMatchingPage(std::span<const START_PAGE_FILTER> filters, Change change) {
  for (const START_PAGE_FILTER& filter : filters) {
    for (UINT32 number = 0; number < PageCount(); ++number) {
      PAGE_RECORD* page = PageAt(number);
      if (page != nullptr && Matches(filter, *page)) change(*page);
    }
  }
}

// The setup prompt's switch; 0 when "Setup" is missing or too short to hold it.
UINT8 SetupPromptSwitch() {
  UINT8 value = 0;
  return EFI_ERROR(ReadSetupByte(kSetupPromptOffset, &value)) ? 0 : value;
}

bool IsLargeScreen() {
  UINTN width = 0, height = 0;
  IgnoreStatus(GetGopResolution(&width, &height));
  return width >= kLargeScreenWidth || height >= kLargeScreenHeight;
}

// Every badge of every badging driver; false when one of them could not be drawn.
bool DrawBadges(bool logoDrawn) {
  UINTN count = 0;
  EFI_HANDLE* handles = nullptr;
  if (EFI_ERROR(gBS->LocateHandleBuffer(ByProtocol, &EFI_OEM_BADGING_PROTOCOL::kGuid, nullptr, &count, &handles))) {
    return true;
  }
  PoolPtr<EFI_HANDLE> owned(handles);
  bool drawn = true;
  bool first = true;
  for (UINTN i = 0; i < count; ++i) {
    auto* badging = HandleProtocol<EFI_OEM_BADGING_PROTOCOL>(handles[i]);
    if (badging == nullptr) continue;
    UINT32 instance = 0;
    for (;;) {
      UINT32 format = 0, attribute = 0;
      UINT8* picture = nullptr;
      UINTN size = 0, x = 0, y = 0;
      if (EFI_ERROR(badging->GetImage(badging, &instance, &format, &picture, &size, &attribute, &x, &y))) break;
      PoolPtr<UINT8> owner(picture);
      UINTN width = 0, height = 0;
      const BOOLEAN switchMode = first && !logoDrawn;
      first = false;
      if (EFI_ERROR(DrawPostImage(picture, size, attribute, static_cast<INT64>(x), static_cast<INT64>(y), switchMode,
                                  &width, &height))) {
        drawn = false;
      }
    }
  }
  return drawn;
}

void DrawSetupPrompt() {
  PoolPtr<CHAR16> prompt(GetLocalizedString(EngineStringsHandle(), Str::PressKeyForSetup, nullptr));
  if (prompt) {
    IgnoreStatus(DrawLogoScreenText(prompt.Get(), 0, kPromptBottomOffset, kPlaceBottomCentre, kPromptForeground,
                                    kPromptBackground));
  }
}

// "CheckUserPSW": the platform asks for the user password at power-on.
constexpr const CHAR16* kCheckUserPasswordName = u"CheckUserPSW";
constexpr EFI_GUID kCheckUserPasswordGuid = {
    0xEF08280A, 0xBC68, 0x491B, {0xAB, 0x3B, 0x59, 0x25, 0x62, 0xDA, 0xE5, 0x83}};
constexpr UINTN kPasswordAttempts = 3;

enum class PromptMode : UINTN { PowerOn = 0, SetupEntry = 1 };

// The access level a prompt granted: the override's own prompt when there is one (its level
// is stored here), else the engine's, which stores it itself.
UINT32 PromptForPassword(PromptMode mode) {
  UINTN attempts = kPasswordAttempts;
  KeepPostScreenBeforePrompt();
  if (!EFI_ERROR(ConnectUiOverride()) && gUiOverride->PromptPassword != nullptr) {
    RecordAccessLevel(gUiOverride->PromptPassword(static_cast<UINTN>(mode), &attempts, 0));
    return gSystemAccessLevel;
  }
  return PromptPostPassword(nullptr, &attempts);
}

// After three wrong passwords nothing goes on: keys are read and dropped until a reset.
[[noreturn]] void LockUntilReset() {
  DebugPrint("setup: locked after wrong passwords\n");
  for (;;) {
    UINTN index = 0;
    EFI_INPUT_KEY key;
    if (gST->ConIn == nullptr || EFI_ERROR(gBS->WaitForEvent(1, &gST->ConIn->WaitForKey, &index))) {
      IgnoreStatus(gBS->Stall(100'000));
      continue;
    }
    IgnoreStatus(gST->ConIn->ReadKeyStroke(gST->ConIn, &key));
  }
}

EFI_EVENT gHddSecurityEvent = nullptr;
void* gHddSecurityRegistration = nullptr;

EFI_STATUS EFIAPI ClosePostKeyTimer() {
  CloseEventAndClear(&gPostHotKeyTimer);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI NotifyHddSecurityBeforeBootEntry() {
  NotifyHddSecurityBeforeBoot();
  return EFI_SUCCESS;
}

}  // namespace

POST_STATE_PROTOCOL gPostStateProtocol = {QueryPostBootState, ClosePostKeyTimer, NotifyHddSecurityBeforeBootEntry};

BOOLEAN CheckPasswordAtPost() {
  if (gSystemAccessLevel != kAccessNone) return FALSE;
  if ((GetInstalledPasswords() & kUserPasswordInstalled) == 0) return FALSE;
  if (PromptForPassword(PromptMode::PowerOn) == kAccessNone) LockUntilReset();
  return TRUE;
}

BOOLEAN CheckUserPasswordAtPost() {
  UINT8 asked = 0;
  UINTN size = sizeof(asked);
  if (EFI_ERROR(gRT->GetVariable(kCheckUserPasswordName, &kCheckUserPasswordGuid, nullptr, &size, &asked))) {
    asked = 0;
  }
  // Without the platform's protocol nobody else checks the password: the engine asks.
  const USER_PASSWORD_PROTOCOL* platform = gUserPasswordProtocol;
  if (platform == nullptr || platform->PlatformChecked == 0 || platform->AlwaysAsk == 1 || asked != 0) {
    return CheckPasswordAtPost();
  }
  return FALSE;
}

void CheckPasswordOnSetupEntry() {
  if (gSystemAccessLevel != kAccessNone) return;
  if ((GetInstalledPasswords() & kAdminPasswordInstalled) == 0) {
    IgnoreStatus(SetSystemAccessLevel(kAccessAdministrator));
    return;
  }
  if (PromptForPassword(PromptMode::SetupEntry) == kAccessNone) LockUntilReset();
}

BOOLEAN RegisterHddSecurityNotify() {
  if (gHddSecurityEvent != nullptr) return FALSE;
  if (EFI_ERROR(gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, OnHddSecurityInstalled, &gHddSecurityRegistration,
                                 &gHddSecurityEvent))) {
    return FALSE;
  }
  if (EFI_ERROR(
          gBS->RegisterProtocolNotify(&HDD_SECURITY_PROTOCOL::kGuid, gHddSecurityEvent, &gHddSecurityRegistration))) {
    CloseEventAndClear(&gHddSecurityEvent);
    return FALSE;
  }
  // Drives that are already there are handled at once.
  IgnoreStatus(gBS->SignalEvent(gHddSecurityEvent));
  return FALSE;
}

void DrawPostLogoScreen() {
  // Whatever the platform left on the screen would show around the logo.
  ClearGraphicsScreen();
  void* logo = nullptr;
  UINTN size = 0;
  bool drawn = true;
  bool logoDrawn = false;
  if (!EFI_ERROR(ReadFirmwarePicture(&kLogoFile, &logo, &size))) {
    PoolPtr<void> owner(logo);
    UINTN placement = kPlaceLogo;
    gNativeLogoMode = NativeLogoModeSelected() ? 1 : 0;
    if (gNativeLogoMode != 0) {
      SelectGopModeFromEdid();
      placement = kPlaceTopCentre;
    }
    StartImageCapture();
    UINTN width = 0, height = 0;
    logoDrawn = !EFI_ERROR(DrawPostImage(logo, size, placement, 0, 0, TRUE, &width, &height));
    drawn = logoDrawn;
  }
  if (!DrawBadges(logoDrawn)) drawn = false;
  StopImageCapture();
  if (drawn) {
    UINTN bmpSize = 0;
    void* bmp = CaptureScreenToBmp(&bmpSize);
    if (bmp != nullptr && gNativeLogoMode != 0 &&
        !EFI_ERROR(
            InstallBgrtTable(bmp, static_cast<UINT32>(gDrawnBounds.Left), static_cast<UINT32>(gDrawnBounds.Top)))) {
      bmp = nullptr;  // the table owns it now
    }
    FreeCaptureBuffer(bmp);
  }
  // The way into setup is shown even when a picture could not be drawn.
  if (!IsLargeScreen() && SetupPromptSwitch() == 1) DrawSetupPrompt();
  UINTN width = 0, height = 0;
  IgnoreStatus(GetGopResolution(&width, &height));
  gLogoResolutionWidth = width;
  gLogoResolutionHeight = height;
}

void DrawLargeScreenLogo() {
  if (!IsLargeScreen() || SetupPromptSwitch() == 0) return;
  void* logo = nullptr;
  UINTN size = 0;
  if (EFI_ERROR(ReadFirmwarePicture(&kLargeScreenLogo, &logo, &size))) return;
  PoolPtr<void> owner(logo);
  gNativeLogoMode = 0;
  StartImageCapture();
  UINTN width = 0, height = 0;
  IgnoreStatus(DrawPostImage(logo, size, kPlaceBottomCentre, 0, 0, TRUE, &width, &height));
}

void InstallPostStateProtocol() {
  EFI_HANDLE handle = nullptr;
  IgnoreStatus(
      gBS->InstallMultipleProtocolInterfaces(&handle, &POST_STATE_PROTOCOL::kGuid, &gPostStateProtocol, nullptr));
  gUserPasswordProtocol = LocateProtocol<USER_PASSWORD_PROTOCOL>();
}

EFI_STATUS EFIAPI QueryPostBootState(UINT8* enterSetup, UINT32* bootFlow) {
  CheckPostHotKeysHook(nullptr, 0);
  if (enterSetup != nullptr) *enterSetup = gEnterSetup;
  if (bootFlow != nullptr) *bootFlow = gBootFlow;
  return gEnterSetup == 0 && gBootFlow == 0 ? EFI_NOT_READY : EFI_SUCCESS;
}

void CallPostHotKeyExtension(void*, UINT64) {
  if (auto* extension = LocateProtocol<POST_HOTKEY_EXTENSION_PROTOCOL>()) IgnoreStatus(extension->CheckHotKeys(0));
}

void DeleteLastBootVariable() {
  IgnoreStatus(gRT->SetVariable(kLastBootName, &kBootStateGuid, EFI_VARIABLE_NON_VOLATILE, 0, nullptr));
}

void SelectSetupStartPage() {
  ForEachMatchingPage(kTopLevelPages, [](PAGE_RECORD& page) { page.ParentPage = 0; });
  ForEachMatchingPage(kHiddenTabPages, [](PAGE_RECORD& page) {
    page.Flags = (page.Flags | PAGE_FLAG_NOT_A_TAB) & ~PAGE_FLAG_DEFAULT_PARENT;
  });
  // The platform's page-filter table for boot flows is empty on this board: nothing more.
}

void SetBbsPopupCalledAndBoot() {
  UINT32 called = kBbsPopupCalled;
  IgnoreStatus(
      gRT->SetVariable(kBbsPopupCalledName, &kBootStateGuid, EFI_VARIABLE_BOOTSERVICE_ACCESS, sizeof(called), &called));
  BootSelectedMenuEntry();
}

void LoadDefaultsHandler(void* defaults, UINT64 question) {
  if (defaults == nullptr) return;
  LoadValuesFromCache(*static_cast<VALUE_CACHE*>(defaults), reinterpret_cast<const MESSAGE_BOX_DESCRIPTOR*>(question));
}

void* GetPasswordVariable(UINTN* size) {
  *size = 0;
  const PasswordStore store;
  const auto bytes = store.Bytes();
  if (bytes.empty()) return nullptr;
  void* copy = PoolAlloc(bytes.size());
  if (copy == nullptr) return nullptr;
  memcpy(copy, bytes.data(), bytes.size());
  *size = bytes.size();
  return copy;
}

UINT32 GetInstalledPasswords() { return ReadInstalledPasswords(); }

BOOLEAN IsPasswordControlSet(const CONTROL_RECORD* control) {
  if (control == nullptr || control->Opcode == 0) return FALSE;
  const auto* opcode = reinterpret_cast<const UINT8*>(static_cast<UINTN>(control->Opcode));
  const UINTN size = static_cast<UINTN>(GetIfrMaximum(opcode)) * sizeof(CHAR16) + sizeof(CHAR16);
  PoolPtr<CHAR16> field(static_cast<CHAR16*>(PoolAllocZero(size)));
  if (!field) return FALSE;
  if (EFI_ERROR(ReadCachedValue(control->VariableSlot, GetIfrVarOffset(opcode), size, field.Get(), FALSE))) {
    return FALSE;
  }
  const BOOLEAN set = field.Get()[0] != 0 ? TRUE : FALSE;
  // The field may hold an encoded password: it does not outlive the check.
  memset(field.Get(), 0, size);
  return set;
}

CHAR16* EncodePassword(CHAR16* text, UINTN size) {
  if (text == nullptr || text[0] == 0) return text;
  auto* copy = static_cast<CHAR16*>(PoolAllocZero(size + sizeof(CHAR16)));
  if (copy == nullptr) return nullptr;
  memcpy(copy, text, size);
  EncodePasswordHook(copy, size);
  return copy;
}
