// The hook table against the handlers each hook point is meant to run: every point from the
// first to the last lists exactly its handlers, in their order, and every handler that the
// engine's handler headers declare is listed somewhere, so that a new one is not forgotten.

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/boot/boot_menu.h"
#include "engine/core/boot/launch.h"
#include "engine/core/handlers/boot_handlers.h"
#include "engine/core/handlers/secure_boot_keys.h"
#include "engine/core/handlers/setup_handlers.h"
#include "engine/core/hooks/hook_table.h"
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

struct Listed {
  const char* name;
  HookHandler handler;
};
struct HookPoint {
  UINT32 id;
  std::vector<Listed> handlers;
};

#define L(function)                     \
  Listed {                              \
    #function, HookHandler { function } \
  }

const Listed kEmpty = L(DoNothing);

// Each hook point and the handlers it runs, in order. An empty place runs DoNothing.
std::vector<HookPoint> ExpectedPoints() {
  return {
      {HOOK_DRAW_LOGO_SCREEN,
       {L(DrawPostLogoScreen), L(ResetIfRequested), L(DrawLargeScreenLogo), L(SignalConsoleReadyGroup)}},
      {HOOK_CHECK_POST_PASSWORD, {L(CheckUserPasswordAtPost), L(RegisterHddSecurityNotify)}},
      {HOOK_BEFORE_SETUP_SCREEN, {L(CheckPasswordOnSetupEntry), L(RenameBootOptionsHook), L(CallSetupEntryExtension)}},
      {HOOK_BEFORE_BOOT, {kEmpty}},
      // The engine's two, then the layers above it install what the engine calls up into.
      {HOOK_ENGINE_STARTED,
       {L(CheckBootToSetupRequest), L(InstallPostStateProtocol), L(InstallFrontEndCalls), L(InstallFrontEndDialogs),
        L(InstallFrontEndPages), L(InstallScreenshotHotKey), L(InstallFavoritesHotKey), L(InstallFanPageHotKey),
        L(InstallProfileDialog)}},
      {HOOK_POST_FLOW_STARTED, {kEmpty}},
      {HOOK_MAP_KEY_TO_ACTION, {L(MapKeyToAction)}},
      {HOOK_CHECK_POST_HOTKEYS, {L(CheckPostHotKeys), L(CallPostHotKeyExtension)}},
      {HOOK_BEFORE_LEGACY_BOOT, {kEmpty, L(SelectGopModeFromEdid), L(ClearLegacyRegionBeforeBoot)}},
      {HOOK_AFTER_LEGACY_BOOT, {L(DeleteLastBootVariable), kEmpty, L(RetryLegacyBootOtherDevices)}},
      {HOOK_BEFORE_EFI_BOOT,
       {L(StopPostKeyTimer), L(SelectGopModeFromEdid), L(ExportAcpiSmbiosPointers), L(BootExtensionBeforeEfiBoot),
        L(LaunchBootmgfwFile)}},
      {HOOK_AFTER_EFI_BOOT, {kEmpty, L(BootExtensionAfterEfiBoot)}},
      {HOOK_CHANGES_SAVED, {kEmpty, L(IncrementSetupUpdateCount)}},
      {HOOK_DEFAULTS_LOADED, {kEmpty, L(ClassifySecureBootKeys), L(SavePcrBitmapToSetup)}},
      {HOOK_POST_WAIT_LOOP, {kEmpty}},
      {HOOK_RESERVED_10, {L(ReturnZero)}},
      {HOOK_RESERVED_11, {L(ReturnZero)}},
      {HOOK_RESERVED_12, {L(ReturnZero)}},
      {HOOK_RESERVED_13, {L(ReturnZero)}},
      {HOOK_ENCODE_PASSWORD, {L(EncodePasswordText)}},
      {HOOK_GET_CONTROL_COLORS, {L(GetControlColors)}},
      {HOOK_KEY_REJECTED, {kEmpty}},
      {HOOK_USER_DEFAULTS_RESTORED, {kEmpty}},
      {HOOK_DEFAULTS_CACHES_LOADED, {kEmpty}},
      {HOOK_CHANGES_DISCARDED, {kEmpty, L(ClassifySecureBootKeys)}},
      {HOOK_SETUP_VALUE_CHANGED, {kEmpty}},
      {HOOK_SHOW_BOOT_MENU, {L(ShowBootPopupMenuHook)}},
      {HOOK_BOOT_MENU_SELECTION, {L(SetBbsPopupCalledAndBoot)}},
      {HOOK_LOAD_DEFAULTS, {L(LoadDefaultsHandler)}},
      {HOOK_BEFORE_RESET, {L(ClearCmosResetFlag), kEmpty, kEmpty, kEmpty, L(PreserveAtaSettingsBeforeReset)}},
      {HOOK_MAP_MOUSE_TO_ACTION, {L(MapMouseToAction)}},
      {HOOK_BOOT_OVERRIDE, {kEmpty}},
      {HOOK_POST_SCREEN_INITIALIZED, {kEmpty}},
      {HOOK_SETUP_STARTING,
       {L(SelectSetupStartPage), L(PatchDateTimeNumericClasses), L(CopyCpuVariableForModelGroup0),
        L(CopyCpuVariableForModelGroup1)}},
      {HOOK_POST_SCREEN_REDRAWN, {kEmpty, L(SignalConsoleReadyGroup)}},
      {HOOK_RESERVED_24, {L(DoNothingWithArgs)}},
      {HOOK_LOGO_DISMISSED, {kEmpty}},
      {HOOK_SETUP_STARTED, {kEmpty, kEmpty, L(CheckVgaNotFoundForceCsm), L(InstallSetupServicesHook)}},
      {HOOK_RESERVED_27, {}},
  };
}

#undef L

bool Same(const HookHandler& a, const HookHandler& b) {
  if (a.form != b.form) return false;
  switch (a.form) {
    case HookForm::Plain:
      return a.plain == b.plain;
    case HookForm::Object:
      return a.object == b.object;
    case HookForm::Args:
      return a.args == b.args;
    case HookForm::PasswordCheck:
      return a.passwordCheck == b.passwordCheck;
    case HookForm::KeyMap:
      return a.keyMap == b.keyMap;
    case HookForm::PointerMap:
      return a.pointerMap == b.pointerMap;
    case HookForm::Colors:
      return a.colors == b.colors;
  }
  return false;
}

// The name of a listed handler, for the failure message.
std::string NameOf(const HookHandler& handler) {
  for (const HookPoint& point : ExpectedPoints()) {
    for (const Listed& listed : point.handlers) {
      if (Same(listed.handler, handler)) return listed.name;
    }
  }
  return "a handler not expected anywhere";
}

TEST(HookListingTest, EveryHookPointListsItsHandlersInOrder) {
  const std::vector<HookPoint> points = ExpectedPoints();
  ASSERT_EQ(points.size(), kLastHookId - kFirstHookId + 1);
  for (UINT32 i = 0; i < points.size(); ++i) {
    const HookPoint& point = points[i];
    ASSERT_EQ(point.id, kFirstHookId + i) << "the expected points are in id order";
    size_t first = 0;
    size_t last = 0;
    ASSERT_NE(FindHookHandlers(point.id, &first, &last), 0u) << std::hex << point.id << " is not in the table";
    std::vector<std::string> listed;
    for (size_t at = first; at <= last && at < gHookTable.size(); ++at) {
      ASSERT_EQ(gHookTable[at].kind, HookTableEntry::Kind::Handler) << std::hex << point.id;
      listed.push_back(NameOf(gHookTable[at].handler));
    }
    std::vector<std::string> expected;
    for (const Listed& handler : point.handlers) expected.push_back(handler.name);
    EXPECT_EQ(listed, expected) << "hook " << std::hex << point.id;
    for (size_t k = 0; k < point.handlers.size() && first + k <= last; ++k) {
      EXPECT_TRUE(Same(gHookTable[first + k].handler, point.handlers[k].handler))
          << "hook " << std::hex << point.id << " place " << std::dec << k << " is not " << point.handlers[k].name;
    }
  }
}

// Handlers that the handler headers declare but that other code calls directly, not a hook.
const std::set<std::string> kCalledDirectly = {"RefreshHddSecurityState"};

std::set<std::string> DeclaredHandlers() {
  std::set<std::string> names;
  // Declarations of the hook handlers' forms: no arguments, or a context and a value.
  const std::regex declaration(R"(^\s*(?:void|UINT64|BOOLEAN)\s+(\w+)\((?:|void\*\s*\w*,\s*UINT64\s*\w*)\);)");
  for (const auto& file : std::filesystem::directory_iterator(ENGINE_HANDLERS_DIR)) {
    if (file.path().extension() != ".h") continue;
    std::ifstream in(file.path());
    EXPECT_TRUE(in.good()) << "cannot read " << file.path();
    std::string line;
    std::smatch match;
    while (std::getline(in, line)) {
      if (std::regex_search(line, match, declaration)) names.insert(match[1]);
    }
  }
  return names;
}

TEST(HookListingTest, EveryHandlerOfTheEngineIsListed) {
  std::set<std::string> listed;
  for (const HookPoint& point : ExpectedPoints()) {
    for (const Listed& handler : point.handlers) listed.insert(handler.name);
  }
  const std::set<std::string> declared = DeclaredHandlers();
  ASSERT_GE(declared.size(), 15u) << "the header scan found too few declarations to be reading the headers";
  for (const std::string& name : declared) {
    if (kCalledDirectly.contains(name)) continue;
    EXPECT_TRUE(listed.contains(name)) << name << " is declared as a handler but no hook point lists it";
  }
}

}  // namespace
