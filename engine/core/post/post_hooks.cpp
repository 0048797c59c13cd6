// The engine's POST-time hook handlers and the POST state protocol.

#include "engine/core/post/post_hooks.h"

#include <string.h>

#include "engine/core/hii/hii_strings.h"
#include "engine/core/hooks/hooks.h"
#include "engine/core/post/bgrt.h"
#include "engine/core/post/post_calls.h"
#include "engine/core/post/post_flow.h"
#include "engine/core/post/post_graphics.h"
#include "engine/core/post/post_screen.h"
#include "engine/core/post/post_services.h"
#include "engine/core/util/events.h"
#include "engine/core/util/memory.h"
#include "engine/core/values/save.h"
#include "engine/core/values/value_cache.h"
#include "engine/forms/tables/tables.h"
#include "platform/base/owners.h"
#include "platform/runtime/services.h"
#include "platform/uefi/firmware_volume.h"
#include "string_ids.h"

void* gUserPasswordProtocol = nullptr;

namespace {

// The platform's "Setup" variable; one of its bytes switches the setup prompt on the logo.
constexpr const CHAR16* kSetupName = u"Setup";
constexpr EFI_GUID kSetupGuid = {0xEC87D643, 0xEBA4, 0x4BB5, {0xA1, 0xE5, 0x3F, 0x3E, 0x36, 0xB2, 0x0D, 0xA9}};
constexpr UINTN kSetupSize = 457;
constexpr UINTN kSetupPromptOffset = 449;

constexpr UINT64 kLargeScreenWidth = 3840;
constexpr UINT64 kLargeScreenHeight = 2160;
constexpr INT64 kPromptBottomOffset = 60;
constexpr UINT32 kPromptForeground = 0x989898;
constexpr UINT32 kPromptBackground = 0;

constexpr const CHAR16* kLastBootName = u"LastBoot";
constexpr EFI_GUID kLastBootGuid = {0xB540A530, 0x6978, 0x4DA7, {0x91, 0xCB, 0x72, 0x07, 0xD7, 0x64, 0xD2, 0x62}};

// A platform driver's addition to the POST hot keys.
struct POST_HOTKEY_EXTENSION_PROTOCOL {
  static constexpr EFI_GUID kGuid = {0xC7D5F90C, 0x142D, 0x4378, {0x9C, 0xEA, 0x50, 0x99, 0x9C, 0x88, 0x39, 0x13}};
  EFI_STATUS(EFIAPI* CheckHotKeys)(UINTN reserved);
};

// The setup prompt's switch; 0 when "Setup" is missing or has another size.
UINT8 SetupPromptSwitch() {
  UINT8 setup[kSetupSize] = {};
  UINTN size = sizeof(setup);
  if (EFI_ERROR(gRT->GetVariable(kSetupName, &kSetupGuid, nullptr, &size, setup)) || size != kSetupSize) return 0;
  return setup[kSetupPromptOffset];
}

bool IsLargeScreen() {
  UINTN width = 0, height = 0;
  IgnoreStatus(GetGopResolution(&width, &height));
  return width >= kLargeScreenWidth || height >= kLargeScreenHeight;
}

// The raw section of a firmware file from any volume, as a pool buffer.
EFI_STATUS ReadFirmwarePicture(const EFI_GUID* file, void** picture, UINTN* size) {
  UINTN count = 0;
  EFI_HANDLE* handles = nullptr;
  RETURN_IF_ERROR(
      gBS->LocateHandleBuffer(ByProtocol, &EFI_FIRMWARE_VOLUME2_PROTOCOL::kGuid, nullptr, &count, &handles));
  *picture = nullptr;
  *size = 0;
  return ReadFvRawSection(file, picture, size, count, handles);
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
    IgnoreStatus(FreePoolAndClear(&bmp));
    if (!IsLargeScreen() && SetupPromptSwitch() == 1) DrawSetupPrompt();
  }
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
  void* interface = nullptr;
  if (!EFI_ERROR(gBS->LocateProtocol(&USER_PASSWORD_PROTOCOL::kGuid, nullptr, &interface))) {
    gUserPasswordProtocol = interface;
  }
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
  IgnoreStatus(gRT->SetVariable(kLastBootName, &kLastBootGuid, EFI_VARIABLE_NON_VOLATILE, 0, nullptr));
}

void LoadDefaultsHandler(void* defaults, UINT64 question) {
  if (defaults == nullptr) return;
  LoadValuesFromCache(*static_cast<VALUE_CACHE*>(defaults), reinterpret_cast<const MESSAGE_BOX_DESCRIPTOR*>(question));
}

void* GetPasswordVariable(UINTN* size) {
  *size = 0;
  const VALUE_CACHE_ENTRY* cached = gCurrentValues.Entry(slot::kPasswords);
  if (gVariableList != nullptr && gVariableList->Count > slot::kPasswords && cached != nullptr &&
      cached->Buffer != nullptr && cached->Size == kPasswordVariableSize) {
    void* copy = PoolAlloc(kPasswordVariableSize);
    if (copy == nullptr) return nullptr;
    memcpy(copy, cached->Buffer, kPasswordVariableSize);
    *size = kPasswordVariableSize;
    return copy;
  }
  return ReadVariableByIndex(slot::kPasswords, size);
}

UINT32 GetInstalledPasswords() {
  UINTN size = 0;
  PoolPtr<UINT8> passwords(static_cast<UINT8*>(GetPasswordVariable(&size)));
  if (!passwords || size != kPasswordVariableSize) return 0;
  constexpr UINTN kPasswordFieldSize = kPasswordFieldsSize / 2;
  const auto installed = [&passwords](UINTN offset) {
    for (UINTN i = 0; i < kPasswordFieldSize; ++i) {
      if (passwords.Get()[offset + i] != 0) return true;
    }
    return false;
  };
  UINT32 bits = 0;
  if (installed(0)) bits |= kUserPasswordInstalled;
  if (installed(kPasswordFieldSize)) bits |= kAdminPasswordInstalled;
  return bits;
}

CHAR16* EncodePassword(CHAR16* text, UINTN size) {
  if (text == nullptr || text[0] == 0) return text;
  auto* copy = static_cast<CHAR16*>(PoolAllocZero(size + sizeof(CHAR16)));
  if (copy == nullptr) return nullptr;
  memcpy(copy, text, size);
  RunHookWithArgs(HOOK_ENCODE_PASSWORD, nullptr, copy, size);
  return copy;
}
