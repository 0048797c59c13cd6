#pragma once
// Saving the caches to NVRAM, throwing changes away and loading defaults.

#include "engine/core/values/value_cache.h"
#include "platform/uefi/types.h"

struct MESSAGE_BOX_DESCRIPTOR;

// Questions are Yes/No message boxes, which answer 0 for Yes; a box that could not be shown
// answers 255, which counts as No.
inline constexpr UINTN kMessageBoxYes = 0;

extern UINT8 gChangesSaved;

inline constexpr EFI_GUID BEFORE_SAVE_SIGNAL_GUID = {
    0xF7AE935C, 0xE0CF, 0x42C6, {0xA6, 0x34, 0xE9, 0x2D, 0x73, 0xAE, 0xB1, 0x07}};
inline constexpr EFI_GUID BOOT_ORDER_CHANGED_SIGNAL_GUID = {
    0x1B6BC809, 0xC986, 0x4937, {0x93, 0x4F, 0x1E, 0xA5, 0x86, 0x22, 0xFE, 0x50}};
inline constexpr EFI_GUID AFTER_SAVE_SIGNAL_GUID = {
    0xD84BEFF0, 0x159A, 0x4B60, {0x9A, 0xB9, 0xAC, 0x5C, 0x47, 0x4B, 0xD3, 0xB1}};
inline constexpr EFI_GUID CHANGES_DISCARDED_SIGNAL_GUID = {
    0xAD138458, 0xC1BF, 0x4D2A, {0xA8, 0x06, 0x6D, 0xFD, 0xA0, 0x04, 0x02, 0x4F}};
inline constexpr EFI_GUID DEFAULTS_LOADED_SIGNAL_GUID = {
    0x855FBEB3, 0x0535, 0x4A69, {0x9B, 0x6C, 0x2A, 0x90, 0xE5, 0x73, 0x97, 0x07}};

// Writes every cached setting to its store; the boot and driver orders also set the options'
// active bits. EFI_ABORTED, with nothing written, when a no-submit condition holds (or, in the
// text browser, a question of its page is inconsistent); else the
// first failed store's status (every slot is still tried), or success.
EFI_STATUS SaveSetupChanges();
// What the stores hold, as the cache was built at setup entry: from then on a save writes only
// the slots that differ from it, and what it writes becomes the new record.
void RememberStoredValues();
void ForgetStoredValues();
// SaveSetupChanges after the question, when one is given; TRUE when every slot was written.
BOOLEAN SaveChanges(const MESSAGE_BOX_DESCRIPTOR* question);
// SaveChanges after "Save configuration and reset?"; a save marks the run as saved and asks
// for the reset.
BOOLEAN SaveChangesWithQuestion();
// Success, or the answer that declined.
UINTN DiscardChanges(BOOLEAN confirm);
void LoadValuesFromCache(VALUE_CACHE& defaults, const MESSAGE_BOX_DESCRIPTOR* question);
EFI_STATUS ReloadSetupState();
