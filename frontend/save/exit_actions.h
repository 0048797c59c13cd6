#pragma once
// What the shared message dialog's buttons do: every question the front end asks before it
// saves, discards, loads defaults, resets or leaves setup arms the dialog with one of these
// actions. Also the exit page's items and the setup hot keys that lead to them.

#include "engine/forms/textui/message_box.h"
#include "platform/uefi/types.h"
#include "toolkit/widgets/base/widget_host.h"

namespace exit_action {
inline constexpr UINT32 kSaveAndExit = 1;
inline constexpr UINT32 kExitWithoutSaving = 2;
inline constexpr UINT32 kSaveValues = 3;
inline constexpr UINT32 kLoadPreviousValues = 4;
inline constexpr UINT32 kLoadOptimizedDefaults = 5;
inline constexpr UINT32 kSaveUserDefaults = 6;
inline constexpr UINT32 kRestoreUserDefaults = 7;
inline constexpr UINT32 kSaveAndReset = 9;
inline constexpr UINT32 kResetWithoutSaving = 10;
inline constexpr UINT32 kWriteBootOrder = 15;
inline constexpr UINT32 kLeaveAdvancedMode = 16;
inline constexpr UINT32 kClearPassword = 18;
inline constexpr UINT32 kRetryPassword = 19;
inline constexpr UINT32 kNotice = 20;
inline constexpr UINT32 kNoValidFile = 21;
inline constexpr UINT32 kEngineMessage = 22;
inline constexpr UINT32 kMainPageSave = 24;
inline constexpr UINT32 kLineLimitNotice = kLineLimitExitAction;
}  // namespace exit_action

enum class ExitAnswer : UINT8 { Yes, No };
void RunExitAction(UINT32 action, ExitAnswer answer);

// Writes a boot order dragged on the boot page straight to BootOrder, without the rest of a
// save, and takes it into the cache.
void WritePendingBootOrder();

// Writes every cached setting. FALSE, with the edits kept, when a no-submit condition held
// (the engine told the user) or a store refused a write (told here with its status).
bool SaveOrStay();

// Confirmations: each arms the dialog with its question and action and shows it.
void ConfirmSaveAndExit();
void ConfirmExitWithoutSaving();
void ConfirmSaveValues();
void ConfirmLoadPreviousValues();
void ConfirmLoadOptimizedDefaults();
void ConfirmSaveUserDefaults();
void ConfirmRestoreUserDefaults();
void ConfirmResetWithoutSaving();
void ShowGeneralHelp();
// The exit item that opens the firmware update utility.
void LaunchFlashUtility();

// Runs the handler of the exit page's item with that number; FALSE when no row has it.
bool RunExitItem(UINT16 number);

// The cache takes a boot order the user dragged (when it has the cached order's size), so that
// the review and a save see it; the pending order itself stays for the boot page's own save.
void WriteBootPriorityOrder();

// The setup hot keys this module answers (F1, F2, F5, F10, ESC and the idle F11).
void OnF2Key();
void OnF5Key();
void OnF10Key();
void OnEscapeKey();
void InstallSetupHotKeys();
