#pragma once
// The engine's own handlers of the POST-time hooks: the logo screen, the POST state protocol,
// the platform's hot-key extension, loading defaults, the legacy-boot
// clean-up, and the functions around the 81-byte password variable.

#include "platform/uefi/types.h"

// Other drivers ask through it whether setup or a boot flow was requested.
struct POST_STATE_PROTOCOL {
  static constexpr EFI_GUID kGuid = {0x42544F90, 0xB0C2, 0x42F2, {0x88, 0x4D, 0x27, 0x69, 0xAE, 0x65, 0x99, 0xC5}};
  EFI_STATUS(EFIAPI* QueryPostBootState)(UINT8* enterSetup, UINT32* bootFlow);
  EFI_STATUS(EFIAPI* ClosePostKeyTimer)();
  EFI_STATUS(EFIAPI* NotifyHddSecurityBeforeBoot)();
};
extern POST_STATE_PROTOCOL gPostStateProtocol;

// Another driver's; the engine reads only its first field and byte 69.
struct USER_PASSWORD_PROTOCOL {
  static constexpr EFI_GUID kGuid = {0x0302CB4F, 0xAF05, 0x4A16, {0x99, 0xA9, 0x31, 0xAD, 0xCF, 0x87, 0x08, 0x90}};
};
extern void* gUserPasswordProtocol;

// The logo file, and the logo for screens of 3840 x 2160 and more.
inline constexpr EFI_GUID kLogoFile = {0x7BB28B99, 0x61BB, 0x11D5, {0x9A, 0x5D, 0x00, 0x90, 0x27, 0x3F, 0xC1, 0x4D}};
inline constexpr EFI_GUID kLargeScreenLogo = {
    0x88EAB212, 0xC64F, 0x4DE0, {0xB8, 0x3C, 0x0D, 0xBE, 0x61, 0x4E, 0xEA, 0xCC}};

// Pictures that the platform adds to the logo screen, each with its placement code.
struct EFI_OEM_BADGING_PROTOCOL {
  static constexpr EFI_GUID kGuid = {0x170E13C0, 0xBF1B, 0x4218, {0x87, 0x1D, 0x2A, 0xBD, 0xC6, 0xF8, 0x87, 0xBC}};
  EFI_STATUS(EFIAPI* GetImage)
  (EFI_OEM_BADGING_PROTOCOL* self, UINT32* instance, UINT32* format, UINT8** picture, UINTN* size, UINT32* attribute,
   UINTN* x, UINTN* y);
};

void DrawPostLogoScreen();
void DrawLargeScreenLogo();
void InstallPostStateProtocol();
EFI_STATUS EFIAPI QueryPostBootState(UINT8* enterSetup, UINT32* bootFlow);
void CallPostHotKeyExtension(void* context, UINT64 value);
void DeleteLastBootVariable();
// (defaults cache, question) as the load-defaults hook passes them.
void LoadDefaultsHandler(void* defaults, UINT64 question);

// Passwords: bit 0 the user password, bit 1 the administrator password.
inline constexpr UINT32 kUserPasswordInstalled = 0x1;
inline constexpr UINT32 kAdminPasswordInstalled = 0x2;
UINT32 GetInstalledPasswords();
// The 81-byte password variable from the cache, or as stored; a pool buffer.
void* GetPasswordVariable(UINTN* size);
// A pool copy of the text after the encoding hook ran over it; an empty text comes back itself.
CHAR16* EncodePassword(CHAR16* text, UINTN size);
