#include "engine/core/hooks/hooks.h"

#include "engine/core/boot/boot_menu.h"
#include "engine/core/boot/launch.h"
#include "engine/core/keys/key_map.h"
#include "engine/core/post/post_flow.h"
#include "engine/core/post/post_hooks.h"
#include "engine/core/text/control_colors.h"
#include "engine/core/util/trivial_handlers.h"

size_t HookRegistry::Find(UINT32 id, size_t* first, size_t* last) const {
  *first = 0;
  size_t position = 0;
  while (position < table_.size() && table_[position].kind != HookTableEntry::Kind::End &&
         !(table_[position].kind == HookTableEntry::Kind::Group && table_[position].id == id)) {
    ++position;
  }
  if (position >= table_.size() || table_[position].kind == HookTableEntry::Kind::End) return 0;

  // In the flat form the dispatcher sits between the id and the first handler; here the group
  // entry carries both, so the first handler is the next entry.
  *first = position + 1;
  size_t end = *first;
  while (end < table_.size() && table_[end].kind == HookTableEntry::Kind::Handler) ++end;
  *last = end - 1;
  return *first;
}

std::optional<std::span<const HookTableEntry>> HookRegistry::Handlers(UINT32 id) const {
  size_t first = 0;
  size_t last = 0;
  if (Find(id, &first, &last) == 0) return std::nullopt;
  return table_.subspan(first, last + 1 - first);
}

void HookRegistry::Run(UINT32 id, PlainHookHandler fallback) const {
  const auto handlers = Handlers(id);
  if (!handlers) {
    if (fallback != nullptr) fallback();
    return;
  }
  for (const HookTableEntry& entry : *handlers) entry.handler.plain();
}

UINT64 HookRegistry::RunWithObject(UINT32 id, ObjectHookHandler fallback, void* object) const {
  const auto handlers = Handlers(id);
  if (!handlers) return fallback != nullptr ? fallback(object) : 0;
  UINT64 result = 0;
  for (const HookTableEntry& entry : *handlers) result = entry.handler.object(object);
  return result;
}

void HookRegistry::RunWithArgs(UINT32 id, ArgsHookHandler fallback, void* context, UINT64 value) const {
  const auto handlers = Handlers(id);
  if (!handlers) {
    if (fallback != nullptr) fallback(context, value);
    return;
  }
  for (const HookTableEntry& entry : *handlers) entry.handler.args(context, value);
}

BOOLEAN HookRegistry::RunPasswordCheck(UINT32 id, PasswordCheckHookHandler fallback) const {
  const auto handlers = Handlers(id);
  if (!handlers) return fallback != nullptr ? fallback() : FALSE;
  BOOLEAN prompted = FALSE;
  for (const HookTableEntry& entry : *handlers) {
    if (entry.handler.passwordCheck()) prompted = TRUE;
  }
  return prompted;
}

ACTION_CODE HookRegistry::RunKeyMap(UINT32 id, KeyMapHookHandler fallback, const KEY_CODE_DATA& key) const {
  // Every handler gets its own copy: none sees another's changes, the caller's record stays.
  const auto handlers = Handlers(id);
  if (!handlers) {
    KEY_CODE_DATA copy = key;
    return fallback != nullptr ? fallback(&copy) : ActionNone;
  }
  ACTION_CODE action = ActionNone;
  for (const HookTableEntry& entry : *handlers) {
    KEY_CODE_DATA copy = key;
    action = entry.handler.keyMap(&copy);
  }
  return action;
}

ACTION_CODE HookRegistry::RunPointerMap(UINT32 id, PointerMapHookHandler fallback, POINTER_ACTION* pointer) const {
  const auto handlers = Handlers(id);
  if (!handlers) return fallback != nullptr ? fallback(pointer) : ActionNone;
  ACTION_CODE action = ActionNone;
  for (const HookTableEntry& entry : *handlers) action = entry.handler.pointerMap(pointer);
  return action;
}

EFI_STATUS HookRegistry::RunColors(UINT32 id, ColorsHookHandler fallback, const CONTROL_COLOR_OUTPUTS& outputs) const {
  const auto handlers = Handlers(id);
  if (!handlers) return fallback != nullptr ? fallback(outputs) : EFI_SUCCESS;
  EFI_STATUS status = EFI_SUCCESS;
  for (const HookTableEntry& entry : *handlers) status = entry.handler.colors(outputs);
  return status;
}

namespace {
constexpr HookRegistry Registry() { return HookRegistry{gHookTable}; }
}  // namespace

size_t FindHookHandlers(UINT32 id, size_t* first, size_t* last) { return Registry().Find(id, first, last); }
void RunHook(UINT32 id, PlainHookHandler fallback) { Registry().Run(id, fallback); }
UINT64 RunHookWithObject(UINT32 id, ObjectHookHandler fallback, void* object) {
  return Registry().RunWithObject(id, fallback, object);
}
void RunHookWithArgs(UINT32 id, ArgsHookHandler fallback, void* context, UINT64 value) {
  Registry().RunWithArgs(id, fallback, context, value);
}

void DrawLogoScreenHook() { RunHook(HOOK_DRAW_LOGO_SCREEN, DrawPostLogoScreen); }
BOOLEAN CheckPostPasswordHook() { return Registry().RunPasswordCheck(HOOK_CHECK_POST_PASSWORD, CheckPasswordAtPost); }
void BeforeSetupScreenHook() { RunHook(HOOK_BEFORE_SETUP_SCREEN, CheckPasswordOnSetupEntry); }
void BeforeBootHook() { RunHook(HOOK_BEFORE_BOOT, DoNothing); }
void EngineStartedHook() { RunHook(HOOK_ENGINE_STARTED, CheckBootToSetupRequest); }
void PostFlowStartedHook() { RunHook(HOOK_POST_FLOW_STARTED, DoNothing); }
ACTION_CODE MapKeyToActionHook(const KEY_CODE_DATA& key) {
  return Registry().RunKeyMap(HOOK_MAP_KEY_TO_ACTION, MapKeyToAction, key);
}
void CheckPostHotKeysHook(void* context, UINT64 value) {
  RunHookWithArgs(HOOK_CHECK_POST_HOTKEYS, CheckPostHotKeys, context, value);
}
void BeforeLegacyBootHook() { RunHook(HOOK_BEFORE_LEGACY_BOOT, DoNothing); }
void AfterLegacyBootHook() { RunHook(HOOK_AFTER_LEGACY_BOOT, DoNothing); }
void BeforeEfiBootHook() { RunHook(HOOK_BEFORE_EFI_BOOT, StopPostKeyTimer); }
void AfterEfiBootHook() { RunHook(HOOK_AFTER_EFI_BOOT, DoNothing); }
void ChangesSavedHook() { RunHook(HOOK_CHANGES_SAVED, DoNothing); }
void DefaultsLoadedHook() { RunHook(HOOK_DEFAULTS_LOADED, DoNothing); }
void PostWaitLoopHook() { RunHook(HOOK_POST_WAIT_LOOP, DoNothing); }
UINT64 ReservedHook10(void* object) { return RunHookWithObject(HOOK_RESERVED_10, ReturnZero, object); }
UINT64 ReservedHook11(void* object) { return RunHookWithObject(HOOK_RESERVED_11, ReturnZero, object); }
UINT64 ReservedHook12(void* object) { return RunHookWithObject(HOOK_RESERVED_12, ReturnZero, object); }
UINT64 ReservedHook13(void* object) { return RunHookWithObject(HOOK_RESERVED_13, ReturnZero, object); }
EFI_STATUS GetControlColorsHook(const CONTROL_COLOR_OUTPUTS& outputs) {
  return Registry().RunColors(HOOK_GET_CONTROL_COLORS, GetControlColors, outputs);
}
void KeyRejectedHook() { RunHook(HOOK_KEY_REJECTED, DoNothing); }
void UserDefaultsRestoredHook() { RunHook(HOOK_USER_DEFAULTS_RESTORED, DoNothing); }
void DefaultsCachesLoadedHook() { RunHook(HOOK_DEFAULTS_CACHES_LOADED, DoNothing); }
void ChangesDiscardedHook() { RunHook(HOOK_CHANGES_DISCARDED, DoNothing); }
void SetupValueChangedHook() { RunHook(HOOK_SETUP_VALUE_CHANGED, DoNothing); }
void ShowBootMenuHook() { RunHook(HOOK_SHOW_BOOT_MENU, ShowTextBootMenu); }
void BootMenuSelectionHook() { RunHook(HOOK_BOOT_MENU_SELECTION, BootSelectedMenuEntry); }
void LoadDefaultsHook(void* defaults, UINT64 context) {
  RunHookWithArgs(HOOK_LOAD_DEFAULTS, LoadDefaultsHandler, defaults, context);
}
void BeforeResetHook() { RunHook(HOOK_BEFORE_RESET, DoNothing); }
ACTION_CODE MapMouseToActionHook(POINTER_ACTION* pointer) {
  return Registry().RunPointerMap(HOOK_MAP_MOUSE_TO_ACTION, MapMouseToAction, pointer);
}
void BootOverrideHook() { RunHook(HOOK_BOOT_OVERRIDE, DoNothing); }
void PostScreenInitializedHook() { RunHook(HOOK_POST_SCREEN_INITIALIZED, DoNothing); }
void SetupStartingHook() { RunHook(HOOK_SETUP_STARTING, SelectSetupStartPage); }
void PostScreenRedrawnHook() { RunHook(HOOK_POST_SCREEN_REDRAWN, DoNothing); }
void ReservedHook24(void* context, UINT64 value) {
  RunHookWithArgs(HOOK_RESERVED_24, DoNothingWithArgs, context, value);
}
void LogoDismissedHook() { RunHook(HOOK_LOGO_DISMISSED, DoNothing); }
void SetupStartedHook() { RunHook(HOOK_SETUP_STARTED, DoNothing); }
void ReservedHook27() { RunHook(HOOK_RESERVED_27, DoNothing); }
