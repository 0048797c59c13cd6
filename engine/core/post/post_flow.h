#pragma once
// The power-on flow: finish the POST screen, read the boot-flow requests, wait the configured
// time-out for hot keys, enter setup when asked, and otherwise boot: BootNext, then the
// active BootOrder entries, then the boot flow's fallback.

#include "engine/core/entry/post_status.h"
#include "platform/uefi/types.h"

// Signalled, for any driver that listens, each time an interactive setup run has ended.
inline constexpr EFI_GUID kSetupEndedSignal = {
    0x03CCB061, 0xCDA8, 0x4C45, {0x96, 0x09, 0xEC, 0xDB, 0xCF, 0xD9, 0xE2, 0x39}};

// How far the power-on flow has come (gPostStatus).
inline constexpr UINT8 kPostStatusStart = 0;
inline constexpr UINT8 kPostStatusTextScreen = 1;
inline constexpr UINT8 kPostStatusLogo = 2;
// Options loaded: popup menus may open; console arrivals are ignored after this.
inline constexpr UINT8 kPostStatusReady = 3;
inline constexpr UINT8 kPostStatusSetup = 4;
inline constexpr UINT8 kPostStatusFrontEnd = 5;
inline constexpr UINT8 kPostStatusBootMenu = 6;
inline constexpr UINT8 kPostStatusBooting = 7;
static_assert(kPostStatusSetup == kPostStatusBeforeFrontEnd);

// Values of "BootFlow" (gBootFlow).
namespace boot_flow {
inline constexpr UINT32 kNone = 0;
inline constexpr UINT32 kPlatformPageStay = 1;
inline constexpr UINT32 kPlatformPage = 2;
inline constexpr UINT32 kFirmwareUserInterface = 4;
inline constexpr UINT32 kNoSetupRetry = 5;
inline constexpr UINT32 kBootMenu = 6;
inline constexpr UINT32 kSpecialBoot = 7;
inline constexpr UINT32 kPlatformPage2 = 9;
inline constexpr UINT32 kHotKeyOption = 0xA;
inline constexpr UINT32 kHotKeyImage = 0xB;
inline constexpr UINT32 kKeyCheck = 0x1005;
inline constexpr UINT32 kUpdateUtility = 0xA001;
inline constexpr UINT32 kUpdatePage = 0xA002;
inline constexpr UINT32 kEnd = 0xFFFFFFFF;
}  // namespace boot_flow

struct BOOT_FLOW_ENTRY;
using BootFlowHandler = EFI_STATUS (*)(const BOOT_FLOW_ENTRY& row);

struct BOOT_FLOW_ENTRY {
  UINT32 BootFlow;
  UINT16 PageClass;
  UINT16 PageSubclass;
  UINT16 PageFormId;
  UINT16 MessageId;
  UINT16 MessageSeconds;
  BOOLEAN OpenPage;
  BOOLEAN PassStatus;
  BOOLEAN Retry;
  BOOLEAN TryRemovable;
  BOOLEAN SkipSetup;
  BootFlowHandler Handler;
};

// A key-check function of the build: claims a key and supplies the handler of flow 0x1005.
using BootFlowKeyCheck = BOOLEAN (*)(CHAR16 character, UINT16 scanCode, UINT32 shiftState, BootFlowHandler* handler);

extern UINT32 gBootFlow;
extern UINT8 gEnterSetup;
extern UINT64 gPostFlowDepth;
extern UINT8 gStayInSetup;
extern UINT8 gBootMenuMessageShown;
// 0 none granted yet, 1 user, 2 administrator; the password prompts set it.
extern UINT32 gSystemAccessLevel;
// The option a Key#### hot key chose.
// The option of the Key#### hot key pressed at power-on; all bits set when none was.
inline constexpr UINT64 kNoHotKeyBootOption = ~UINT64{0};
extern UINT64 gHotKeyBootOption;
// The page number that a boot flow chose as interactive setup's start page.
inline constexpr UINT32 kNoBootFlowPage = 0xFFFFFFFF;
extern UINT32 gBootFlowStartPage;

inline constexpr UINT32 kAccessUser = 1;

EFI_STATUS RunPostAndBoot();
// The flow's first two stages: the screen, options and languages ready; then the boot-flow
// requests and the time-out, which leave gEnterSetup and gBootFlow as decided.
// EFI_UNSUPPORTED when a special boot was cancelled or is forbidden (the flow has ended).
void PreparePostFlow();
EFI_STATUS WaitForBootDecision();
EFI_STATUS ExitPostFlow();
EFI_STATUS RunBootFlowEntry();
EFI_STATUS RunBootFlowFallback();
void OpenBootFlowPage(const BOOT_FLOW_ENTRY& row);
const BOOT_FLOW_ENTRY* FindBootFlowRow(UINT32 flow);

// Default and first handler of the POST hot-key hook; the 0.5 s timer raises the hook.
void CheckPostHotKeys(void* context, UINT64 value);
void EFIAPI PostHotKeyTimerCallback(EFI_EVENT event, void* context);
BOOLEAN MatchBootFlowHotKey(CHAR16 character, UINT16 scanCode, UINT32 shiftState);
EFI_STATUS SetPostActionNoBoot(const BOOT_FLOW_ENTRY& row);
EFI_STATUS BootFlowEnterSetup(const BOOT_FLOW_ENTRY& row);

// Defaults of the engine-started and before-EFI-boot hooks.
void CheckBootToSetupRequest();
void ReadOsIndicationsBootToSetup();

// POST messages into the message window (the power-on services' second operation).
EFI_STATUS PrintPostMessage(const CHAR16* text);

// Installs the power-on flow for the board's boot phase.
EFI_STATUS InstallPostFlowEntry(EFI_HANDLE* handle);
EFI_STATUS UninstallPostFlowEntry(EFI_HANDLE handle);
