#pragma once
// The engine's handlers of the setup hooks: the compatibility-support bytes of "Setup" kept
// consistent with the Secure Boot choice, a save counter, the TPM driver's settings copied in
// with the defaults, and copies of a processor-specific variable.

#include "engine/core/legacy/legacy_order.h"
#include "platform/uefi/types.h"

inline constexpr EFI_GUID kSecureBootSetupGuid = {
    0x7B59104A, 0xC00D, 0x4158, {0x87, 0xFF, 0xF0, 0x4D, 0x63, 0x96, 0xA9, 0x15}};
inline constexpr EFI_GUID kDefaultBootOrderGuid = {
    0x45CF35F6, 0x0D6E, 0x4D04, {0x85, 0x6A, 0x03, 0x70, 0xA5, 0xB1, 0x6F, 0x53}};
inline constexpr EFI_GUID kSetUpdateCountGuid = {
    0x81C76078, 0xBFDE, 0x4368, {0x97, 0x90, 0x57, 0x09, 0x14, 0xC0, 0x1A, 0x65}};
inline constexpr EFI_GUID kPcrBitmapGuid = {
    0x70FFF0FF, 0xA543, 0x45B9, {0x8B, 0xE3, 0x1B, 0xDB, 0x90, 0x41, 0x20, 0x80}};
inline constexpr EFI_GUID kCpuModelVariableGuid = {
    0x3A997502, 0x647A, 0x4C82, {0x99, 0x8E, 0x52, 0xEF, 0x94, 0x86, 0xA2, 0x47}};

// HOOK_SETUP_STARTED: removes "VgaNotFoundFlag", remembers the compatibility-support byte and
// "ForceCsmEnable", and arms AdjustCsmSettingsOnSave for the coming save.
void CheckVgaNotFoundForceCsm();
// Runs once inside the save's before-save signal, on the values about to be written.
void EFIAPI AdjustCsmSettingsOnSave(EFI_EVENT event, void* context);
// HOOK_CHANGES_SAVED.
void IncrementSetupUpdateCount();
// HOOK_DEFAULTS_LOADED: the TPM driver's settings and "PCRBitmap" into the "Setup" cache.
void SavePcrBitmapToSetup();
// HOOK_SETUP_STARTING.
void CopyCpuVariableForModelGroup0();
void CopyCpuVariableForModelGroup1();

// After a drive password was set or cleared on the security pages: the selected drive's
// security state read again into variable slot 6.
void RefreshHddSecurityState();
// The drive's security state into variable slot 6 (the drive becomes the selected one); the
// slot's other bytes are kept. False when there is no such slot or its copy cannot be made.
bool WriteHddSecurityState(UINT16 index);

// The processor-specific copies that the two handlers keep, by model group.
struct CpuVariableCopy {
  void* buffer = nullptr;
  UINTN size = 0;
  UINT8 taken = 0;
};
extern CpuVariableCopy gCpuVariableCopies[2];
