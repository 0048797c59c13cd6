#pragma once
// The engine's own handlers of the POST-time hooks: the logo screen, the POST state protocol,
// the platform's hot-key extension, loading defaults, the legacy-boot
// clean-up, and the functions around the 81-byte password variable.

#include "engine/forms/tables/records.h"
#include "platform/protocols/oem_badging.h"
#include "platform/protocols/user_password.h"
#include "platform/uefi/types.h"

// Other drivers ask through it whether setup or a boot flow was requested.
struct POST_STATE_PROTOCOL {
  static constexpr EFI_GUID kGuid = {0x42544F90, 0xB0C2, 0x42F2, {0x88, 0x4D, 0x27, 0x69, 0xAE, 0x65, 0x99, 0xC5}};
  EFI_STATUS(EFIAPI* QueryPostBootState)(UINT8* enterSetup, UINT32* bootFlow);
  EFI_STATUS(EFIAPI* ClosePostKeyTimer)();
  EFI_STATUS(EFIAPI* NotifyHddSecurityBeforeBoot)();
};
extern POST_STATE_PROTOCOL gPostStateProtocol;

// The platform's say on the user password at power-on, found when the engine starts.
extern USER_PASSWORD_PROTOCOL* gUserPasswordProtocol;

// The logo file, and the logo for screens of 3840 x 2160 and more.
inline constexpr EFI_GUID kLogoFile = {0x7BB28B99, 0x61BB, 0x11D5, {0x9A, 0x5D, 0x00, 0x90, 0x27, 0x3F, 0xC1, 0x4D}};
inline constexpr EFI_GUID kLargeScreenLogo = {
    0x88EAB212, 0xC64F, 0x4DE0, {0xB8, 0x3C, 0x0D, 0xBE, 0x61, 0x4E, 0xEA, 0xCC}};

// The password checks: at power-on (TRUE when a prompt was shown) and on entering setup.
// Three failed attempts lock the machine until a reset.
BOOLEAN CheckPasswordAtPost();
BOOLEAN CheckUserPasswordAtPost();
void CheckPasswordOnSetupEntry();
// Watches for the drive security driver, whose drives are then asked for their passwords;
// it prompts nothing itself, so it answers FALSE.
BOOLEAN RegisterHddSecurityNotify();

void DrawPostLogoScreen();
void DrawLargeScreenLogo();
void InstallPostStateProtocol();
EFI_STATUS EFIAPI QueryPostBootState(UINT8* enterSetup, UINT32* bootFlow);
void CallPostHotKeyExtension(void* context, UINT64 value);
void DeleteLastBootVariable();
// (defaults cache, question) as the load-defaults hook passes them.
void LoadDefaultsHandler(void* defaults, UINT64 question);

// Setup's start pages: platform forms that move to the top level or out of the tabs.
void SelectSetupStartPage();
// After a choice in the graphical boot menu: notes that the menu was used, then boots it.
void SetBbsPopupCalledAndBoot();

// Passwords: bit 0 the user password, bit 1 the administrator password.
inline constexpr UINT32 kUserPasswordInstalled = 0x1;
inline constexpr UINT32 kAdminPasswordInstalled = 0x2;
UINT32 GetInstalledPasswords();
// The 81-byte password variable from the cache, or as stored; a pool buffer.
void* GetPasswordVariable(UINTN* size);
// Whether a password question holds a password: the first character of its field (its
// maximum length in characters and a terminator) in the current values.
BOOLEAN IsPasswordControlSet(const CONTROL_RECORD* control);
// A pool copy of the text after the encoding hook ran over it; an empty text comes back itself.
CHAR16* EncodePassword(CHAR16* text, UINTN size);
