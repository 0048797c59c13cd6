#pragma once
// Raising hooks. A raise runs every handler that the hook table lists for the id, in order,
// and the caller's default only when the table does not list the id at all.

#include <optional>
#include <span>

#include "engine/core/hooks/hook_table.h"

// The registry over one table. The engine raises through gHookTable; tests build their own.
class HookRegistry {
 public:
  explicit constexpr HookRegistry(std::span<const HookTableEntry> table) : table_(table) {}

  // Position of the id's first handler, 0 when the table lacks the id. `last` is the position
  // of its last handler, first - 1 when the group lists none.
  size_t Find(UINT32 id, size_t* first, size_t* last) const;

  void Run(UINT32 id, PlainHookHandler fallback) const;
  UINT64 RunWithObject(UINT32 id, ObjectHookHandler fallback, void* object) const;
  void RunWithArgs(UINT32 id, ArgsHookHandler fallback, void* context, UINT64 value) const;
  BOOLEAN RunPasswordCheck(UINT32 id, PasswordCheckHookHandler fallback) const;
  ACTION_CODE RunKeyMap(UINT32 id, KeyMapHookHandler fallback, const KEY_CODE_DATA& key) const;
  ACTION_CODE RunPointerMap(UINT32 id, PointerMapHookHandler fallback, POINTER_ACTION* pointer) const;
  EFI_STATUS RunColors(UINT32 id, ColorsHookHandler fallback, const CONTROL_COLOR_OUTPUTS& outputs) const;

 private:
  // The handlers of a listed id, or nothing when the table lacks it.
  std::optional<std::span<const HookTableEntry>> Handlers(UINT32 id) const;

  std::span<const HookTableEntry> table_;
};

// The form every handler of a hook has.
constexpr HookForm FormOfHook(UINT32 id) {
  switch (id) {
    case HOOK_CHECK_POST_PASSWORD:
      return HookForm::PasswordCheck;
    case HOOK_MAP_KEY_TO_ACTION:
      return HookForm::KeyMap;
    case HOOK_MAP_MOUSE_TO_ACTION:
      return HookForm::PointerMap;
    case HOOK_GET_CONTROL_COLORS:
      return HookForm::Colors;
    case HOOK_RESERVED_10:
    case HOOK_RESERVED_11:
    case HOOK_RESERVED_12:
    case HOOK_RESERVED_13:
      return HookForm::Object;
    case HOOK_CHECK_POST_HOTKEYS:
    case HOOK_ENCODE_PASSWORD:
    case HOOK_LOAD_DEFAULTS:
    case HOOK_RESERVED_24:
      return HookForm::Args;
    default:
      return HookForm::Plain;
  }
}

// Checked at compile time by the table's definition: groups in order, each handler of its
// hook's form, the closing group empty and the End entry last.
constexpr bool IsWellFormedHookTable(std::span<const HookTableEntry> table) {
  if (table.size() < 2 || table.back().kind != HookTableEntry::Kind::End) return false;
  UINT32 group = 0;
  for (size_t i = 0; i + 1 < table.size(); ++i) {
    const HookTableEntry& entry = table[i];
    if (entry.kind == HookTableEntry::Kind::End) return false;
    if (entry.kind == HookTableEntry::Kind::Group) {
      if ((entry.id >> 16) != 0xFFFF) return false;
      group = entry.id;
      continue;
    }
    if (group == 0 || group == kHookTableEnd || entry.handler.form != FormOfHook(group)) return false;
  }
  return table[table.size() - 2].kind == HookTableEntry::Kind::Group && table[table.size() - 2].id == kHookTableEnd;
}

// The registry's operations over gHookTable.
size_t FindHookHandlers(UINT32 id, size_t* first, size_t* last);
void RunHook(UINT32 id, PlainHookHandler fallback);
UINT64 RunHookWithObject(UINT32 id, ObjectHookHandler fallback, void* object);
void RunHookWithArgs(UINT32 id, ArgsHookHandler fallback, void* context, UINT64 value);

// Dispatchers: each raises its hook with the hook's own default and argument form. Every raiser
// goes through its hook's dispatcher, so a hook's default is named in one place.
void DrawLogoScreenHook();
BOOLEAN CheckPostPasswordHook();
void BeforeSetupScreenHook();
void BeforeBootHook();
void EngineStartedHook();
void PostFlowStartedHook();
ACTION_CODE MapKeyToActionHook(const KEY_CODE_DATA& key);
void CheckPostHotKeysHook(void* context, UINT64 value);
void BeforeLegacyBootHook();
void AfterLegacyBootHook();
void BeforeEfiBootHook();
void AfterEfiBootHook();
void ChangesSavedHook();
void DefaultsLoadedHook();
void PostWaitLoopHook();
UINT64 ReservedHook10(void* object);
UINT64 ReservedHook11(void* object);
UINT64 ReservedHook12(void* object);
UINT64 ReservedHook13(void* object);
EFI_STATUS GetControlColorsHook(const CONTROL_COLOR_OUTPUTS& outputs);
void KeyRejectedHook();
void UserDefaultsRestoredHook();
void DefaultsCachesLoadedHook();
void ChangesDiscardedHook();
void SetupValueChangedHook();
void ShowBootMenuHook();
void BootMenuSelectionHook();
void LoadDefaultsHook(void* defaults, UINT64 context);
void BeforeResetHook();
ACTION_CODE MapMouseToActionHook(POINTER_ACTION* pointer);
void BootOverrideHook();
void PostScreenInitializedHook();
void SetupStartingHook();
void PostScreenRedrawnHook();
void ReservedHook24(void* context, UINT64 value);
void LogoDismissedHook();
void SetupStartedHook();
void ReservedHook27();
