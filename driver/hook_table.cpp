// The hook table: for every hook point, the handlers that run there, in order. It is the one
// place that names handlers of every layer; a handler joins when its layer is built.

#include "engine/core/hooks/hook_table.h"

#include "engine/core/boot/boot_menu.h"
#include "engine/core/boot/launch.h"
#include "engine/core/handlers/boot_handlers.h"
#include "engine/core/handlers/secure_boot_keys.h"
#include "engine/core/handlers/setup_handlers.h"
#include "engine/core/hooks/hooks.h"
#include "engine/core/keys/key_map.h"
#include "engine/core/post/post_flow.h"
#include "engine/core/post/post_graphics.h"
#include "engine/core/post/post_hooks.h"
#include "engine/core/setup/setup_services.h"
#include "engine/core/text/control_colors.h"
#include "engine/core/util/platform_lookup.h"
#include "engine/core/util/trivial_handlers.h"
#include "engine/forms/security/password.h"
#include "engine/forms/textbrowser/date_time_controls.h"
#include "frontend/board/drive_names.h"
#include "frontend/datetime/screenshot.h"
#include "frontend/dialogs/front_end_dialogs.h"
#include "frontend/fanpage/fan_page.h"
#include "frontend/favourites/favorites_page.h"
#include "frontend/pages/pages.h"
#include "frontend/session/session.h"
#include "update/ui/profile_dialog.h"

namespace {

using E = HookTableEntry;

constexpr E Run(PlainHookHandler handler) { return E::Handler(HookHandler{handler}); }
constexpr E Run(ObjectHookHandler handler) { return E::Handler(HookHandler{handler}); }
constexpr E Run(ArgsHookHandler handler) { return E::Handler(HookHandler{handler}); }
constexpr E Run(KeyMapHookHandler handler) { return E::Handler(HookHandler{handler}); }
constexpr E Run(PointerMapHookHandler handler) { return E::Handler(HookHandler{handler}); }
constexpr E Run(PasswordCheckHookHandler handler) { return E::Handler(HookHandler{handler}); }
constexpr E Run(ColorsHookHandler handler) { return E::Handler(HookHandler{handler}); }

constexpr HookTableEntry kHookTable[] = {
    E::Group(HOOK_DRAW_LOGO_SCREEN, "DrawLogoScreenHook"),
    Run(DrawPostLogoScreen),
    Run(ResetIfRequested),
    Run(DrawLargeScreenLogo),
    Run(SignalConsoleReadyGroup),
    E::Group(HOOK_CHECK_POST_PASSWORD, "CheckPostPasswordHook"),
    Run(CheckUserPasswordAtPost),
    Run(RegisterHddSecurityNotify),
    E::Group(HOOK_BEFORE_SETUP_SCREEN, "BeforeSetupScreenHook"),
    Run(CheckPasswordOnSetupEntry),
    Run(RenameBootOptionsHook),
    Run(CallSetupEntryExtension),
    E::Group(HOOK_BEFORE_BOOT, "BeforeBootHook"),
    Run(DoNothing),
    E::Group(HOOK_ENGINE_STARTED, "EngineStartedHook"),
    Run(CheckBootToSetupRequest),
    Run(InstallPostStateProtocol),
    Run(InstallFrontEndCalls),
    Run(InstallFrontEndDialogs),
    Run(InstallFrontEndPages),
    Run(InstallScreenshotHotKey),
    Run(InstallFavoritesHotKey),
    Run(InstallFanPageHotKey),
    Run(InstallProfileDialog),
    E::Group(HOOK_POST_FLOW_STARTED, "PostFlowStartedHook"),
    Run(DoNothing),
    E::Group(HOOK_MAP_KEY_TO_ACTION, "MapKeyToActionHook"),
    Run(MapKeyToAction),
    E::Group(HOOK_CHECK_POST_HOTKEYS, "CheckPostHotKeysHook"),
    Run(CheckPostHotKeys),
    Run(CallPostHotKeyExtension),
    E::Group(HOOK_BEFORE_LEGACY_BOOT, "BeforeLegacyBootHook"),
    Run(DoNothing),
    Run(SelectGopModeFromEdid),
    Run(ClearLegacyRegionBeforeBoot),
    E::Group(HOOK_AFTER_LEGACY_BOOT, "AfterLegacyBootHook"),
    Run(DeleteLastBootVariable),
    Run(DoNothing),
    Run(RetryLegacyBootOtherDevices),
    E::Group(HOOK_BEFORE_EFI_BOOT, "BeforeEfiBootHook"),
    Run(StopPostKeyTimer),
    Run(SelectGopModeFromEdid),
    Run(ExportAcpiSmbiosPointers),
    Run(BootExtensionBeforeEfiBoot),
    Run(LaunchBootmgfwFile),
    E::Group(HOOK_AFTER_EFI_BOOT, "AfterEfiBootHook"),
    Run(DoNothing),
    Run(BootExtensionAfterEfiBoot),
    E::Group(HOOK_CHANGES_SAVED, "ChangesSavedHook"),
    Run(DoNothing),
    Run(IncrementSetupUpdateCount),
    E::Group(HOOK_DEFAULTS_LOADED, "DefaultsLoadedHook"),
    Run(DoNothing),
    Run(ClassifySecureBootKeys),
    Run(SavePcrBitmapToSetup),
    E::Group(HOOK_POST_WAIT_LOOP, "PostWaitLoopHook"),
    Run(DoNothing),
    E::Group(HOOK_RESERVED_10, "ReservedHook10"),
    Run(ReturnZero),
    E::Group(HOOK_RESERVED_11, "ReservedHook11"),
    Run(ReturnZero),
    E::Group(HOOK_RESERVED_12, "ReservedHook12"),
    Run(ReturnZero),
    E::Group(HOOK_RESERVED_13, "ReservedHook13"),
    Run(ReturnZero),
    E::Group(HOOK_ENCODE_PASSWORD, "EncodePasswordHook"),
    Run(EncodePasswordText),
    E::Group(HOOK_GET_CONTROL_COLORS, "GetControlColorsHook"),
    Run(GetControlColors),
    E::Group(HOOK_KEY_REJECTED, "KeyRejectedHook"),
    Run(DoNothing),
    E::Group(HOOK_USER_DEFAULTS_RESTORED, "UserDefaultsRestoredHook"),
    Run(DoNothing),
    E::Group(HOOK_DEFAULTS_CACHES_LOADED, "DefaultsCachesLoadedHook"),
    Run(DoNothing),
    E::Group(HOOK_CHANGES_DISCARDED, "ChangesDiscardedHook"),
    Run(DoNothing),
    Run(ClassifySecureBootKeys),
    E::Group(HOOK_SETUP_VALUE_CHANGED, "SetupValueChangedHook"),
    Run(DoNothing),
    E::Group(HOOK_SHOW_BOOT_MENU, "ShowBootMenuHook"),
    Run(ShowBootPopupMenuHook),
    E::Group(HOOK_BOOT_MENU_SELECTION, "BootMenuSelectionHook"),
    Run(SetBbsPopupCalledAndBoot),
    E::Group(HOOK_LOAD_DEFAULTS, "LoadDefaultsHook"),
    Run(LoadDefaultsHandler),
    E::Group(HOOK_BEFORE_RESET, "BeforeResetHook"),
    Run(ClearCmosResetFlag),
    Run(DoNothing),
    Run(DoNothing),
    Run(DoNothing),
    Run(PreserveAtaSettingsBeforeReset),
    E::Group(HOOK_MAP_MOUSE_TO_ACTION, "MapMouseToActionHook"),
    Run(MapMouseToAction),
    E::Group(HOOK_BOOT_OVERRIDE, "BootOverrideHook"),
    Run(DoNothing),
    E::Group(HOOK_POST_SCREEN_INITIALIZED, "PostScreenInitializedHook"),
    Run(DoNothing),
    E::Group(HOOK_SETUP_STARTING, "SetupStartingHook"),
    Run(SelectSetupStartPage),
    Run(PatchDateTimeNumericClasses),
    Run(CopyCpuVariableForModelGroup0),
    Run(CopyCpuVariableForModelGroup1),
    E::Group(HOOK_POST_SCREEN_REDRAWN, "PostScreenRedrawnHook"),
    Run(DoNothing),
    Run(SignalConsoleReadyGroup),
    E::Group(HOOK_RESERVED_24, "ReservedHook24"),
    Run(DoNothingWithArgs),
    E::Group(HOOK_LOGO_DISMISSED, "LogoDismissedHook"),
    Run(DoNothing),
    E::Group(HOOK_SETUP_STARTED, "SetupStartedHook"),
    Run(DoNothing),
    Run(DoNothing),
    Run(CheckVgaNotFoundForceCsm),
    Run(InstallSetupServicesHook),
    E::Group(HOOK_RESERVED_27, "ReservedHook27"),
    E::Group(kHookTableEnd, "DoNothing"),
    E::End(),
};

static_assert(IsWellFormedHookTable(kHookTable));

// Every hook point has its group, in id order.
constexpr bool ListsEveryHookInOrder() {
  UINT32 expected = kFirstHookId;
  for (const HookTableEntry& entry : kHookTable) {
    if (entry.kind != HookTableEntry::Kind::Group || entry.id == kHookTableEnd) continue;
    if (entry.id != expected++) return false;
  }
  return expected == kLastHookId + 1;
}
static_assert(ListsEveryHookInOrder());

}  // namespace

const std::span<const HookTableEntry> gHookTable{kHookTable};
