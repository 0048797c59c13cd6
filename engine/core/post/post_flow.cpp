#include "engine/core/post/post_flow.h"

#include "engine/core/boot/launch.h"
#include "engine/core/entry/entry.h"
#include "engine/core/hii/hii_strings.h"
#include "engine/core/hii/languages.h"
#include "engine/core/hooks/hooks.h"
#include "engine/core/keys/key_map.h"
#include "engine/core/post/bgrt.h"
#include "engine/core/post/platform_request.h"
#include "engine/core/post/post_calls.h"
#include "engine/core/post/post_graphics.h"
#include "engine/core/post/post_hooks.h"
#include "engine/core/post/post_screen.h"
#include "engine/core/post/post_variables.h"
#include "engine/core/post/screen_buffer.h"
#include "engine/core/util/events.h"
#include "engine/core/util/memory.h"
#include "engine/core/util/variables.h"
#include "engine/core/values/save.h"
#include "engine/core/values/value_cache.h"
#include "engine/forms/browser/form_browser.h"
#include "engine/forms/frontend_calls.h"
#include "engine/forms/tables/tables.h"
#include "platform/hardware/hardware.h"
#include "platform/runtime/debug.h"
#include "platform/runtime/services.h"
#include "string_ids.h"

UINT32 gBootFlow = boot_flow::kNone;
UINT8 gEnterSetup = 0;
UINT64 gPostFlowDepth = 0;
UINT8 gStayInSetup = 0;
UINT8 gBootMenuMessageShown = 0;
UINT32 gSystemAccessLevel = 0;
UINT64 gHotKeyBootOption = kNoHotKeyBootOption;
UINT32 gBootFlowStartPage = kNoBootFlowPage;

namespace {

constexpr UINT16 kNoPage = 0;
constexpr UINT64 kTenthOfSecond = 1'000'000;  // 100 ns units
constexpr UINT64 kSecond = 10'000'000;        // 100 ns units
constexpr UINT64 kMaxWaitTenths = 0xFFFE;
constexpr UINT16 kWaitForever = 0xFFFF;
constexpr UINT16 kDefaultTimeout = 10;
// Each pass of the wait gives the keyboard and the timers this much time.
constexpr UINTN kWaitPassMicroseconds = 10'000;
constexpr UINT16 kKeyboardStatusPort = 0x64;
constexpr UINT16 kPostCodePort = 0x80;

// The 0x1005 row's handler is chosen by the key check that claimed the key.
BootFlowHandler gKeyCheckHandler = nullptr;

EFI_STATUS RunKeyCheckHandler(const BOOT_FLOW_ENTRY& row) {
  return gKeyCheckHandler != nullptr ? gKeyCheckHandler(row) : EFI_SUCCESS;
}
EFI_STATUS ShowHotKeyImageRow(const BOOT_FLOW_ENTRY&) { return ShowHotKeyImage(); }
EFI_STATUS BootHotKeyOptionRow(const BOOT_FLOW_ENTRY&) { return BootHotKeyOption(); }

constexpr BOOT_FLOW_ENTRY Row(UINT32 flow, UINT16 pageClass, UINT16 subclass, UINT16 form, BOOLEAN open, BOOLEAN pass,
                              BOOLEAN retry, BOOLEAN removable, BOOLEAN skip, BootFlowHandler handler) {
  return BOOT_FLOW_ENTRY{flow, pageClass, subclass, form, 0, 0, open, pass, retry, removable, skip, handler};
}

constexpr BOOT_FLOW_ENTRY kBootFlowTable[] = {
    Row(boot_flow::kNone, kNoPage, 0, 0, 0, 1, 0, 0, 0, nullptr),
    Row(boot_flow::kUpdateUtility, 0x0001, 0, 0x2714, 1, 1, 0, 0, 0, nullptr),
    Row(boot_flow::kUpdatePage, 0x0001, 0, 0x2714, 1, 1, 0, 0, 0, nullptr),
    Row(boot_flow::kPlatformPageStay, 0xF00C, 0, 1, 1, 0, 0, 1, 0, nullptr),
    Row(boot_flow::kPlatformPage, 0x0040, 0, 1, 1, 1, 0, 1, 0, nullptr),
    Row(boot_flow::kPlatformPage2, 0x0079, 0, 1, 1, 1, 0, 1, 0, nullptr),
    Row(boot_flow::kFirmwareUserInterface, 0x0001, 0, 0x2714, 1, 1, 0, 1, 0, nullptr),
    Row(boot_flow::kHotKeyImage, kNoPage, 0, 0, 0, 1, 0, 0, 0, ShowHotKeyImageRow),
    Row(boot_flow::kHotKeyOption, kNoPage, 0, 0, 0, 1, 0, 0, 0, BootHotKeyOptionRow),
    Row(boot_flow::kBootMenu, kNoPage, 0, 0, 0, 1, 0, 0, 0, BootFlowEnterSetup),
    Row(boot_flow::kKeyCheck, kNoPage, 0, 0, 0, 1, 0, 0, 0, RunKeyCheckHandler),
    Row(boot_flow::kNoSetupRetry, kNoPage, 0, 0, 0, 1, 1, 0, 1, nullptr),
    Row(boot_flow::kSpecialBoot, kNoPage, 0, 0, 0, 1, 0, 1, 1, SetPostActionNoBoot),
};

// The build's key checks; this system has none.
constexpr BootFlowKeyCheck kBootFlowKeyChecks[] = {nullptr};

constexpr EFI_GUID kPostWaitStarted = {0x1CBFC9B6, 0x7F1E, 0x4E9E, {0x80, 0x1F, 0xFB, 0xCE, 0x4D, 0x92, 0xA7, 0x6D}};
constexpr EFI_GUID kPostWaitEnded = {0xCAD40D6E, 0xC871, 0x4398, {0x91, 0x0D, 0x2D, 0x74, 0xEE, 0x94, 0x71, 0x1A}};
constexpr EFI_GUID kFirstBootAttempted = {0xC48D651C, 0x9D0E, 0x4CE7, {0xAD, 0x39, 0xED, 0xD1, 0xAB, 0x83, 0x6B, 0x30}};
constexpr EFI_GUID kRemovableMediaTried = {
    0x06449BC5, 0x4494, 0x4F8C, {0x87, 0x73, 0x1D, 0x24, 0x64, 0xC0, 0xE7, 0xEC}};

EFI_EVENT gBootFlowMessageTimer = nullptr;

UINT32 CurrentBootFlowValue() {
  const UINT32 tpm = ReadU32Variable(kTpmBootFlowName, &kTpmBootFlowGuid, 0);
  return tpm != 0 ? tpm : ReadU32Variable(kBootFlowName, &kBootFlowGuid, 0);
}

void EFIAPI CloseBootFlowMessageBox(EFI_EVENT event, void*) {
  CloseBootFlowMessage();
  IgnoreStatus(gBS->CloseEvent(event));
  gBootFlowMessageTimer = nullptr;
}

void ShowRowMessage(const BOOT_FLOW_ENTRY& row) {
  if (gConsoleControl != nullptr) IgnoreStatus(gConsoleControl->SetMode(gConsoleControl, ConsoleControlScreenText));
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* out = gST->ConOut;
  if (out != nullptr) {
    IgnoreStatus(out->Reset(out, FALSE));
    UINTN columns = 0, rows = 0;
    if (QueryConsoleSize(&columns, &rows)) {
      gTextColumns = columns < kMaxTextColumns ? columns : kMaxTextColumns;
      gTextRows = rows < kMaxTextRows ? rows : kMaxTextRows;
    }
  }
  ClearTextScreen();
  if (EFI_ERROR(ShowBootFlowMessage(row.MessageId)) || row.MessageSeconds == 0) return;
  IgnoreStatus(CreateTimerEvent(&gBootFlowMessageTimer, CloseBootFlowMessageBox, nullptr, TimerRelative,
                                row.MessageSeconds * kSecond, TPL_CALLBACK));
}

// The configured wait in tenths of a second; kWaitForever for none.
UINT64 ConfiguredWaitTenths() {
  UINTN size = 0;
  auto* stored = static_cast<UINT8*>(ReadVariableByIndex(slot::kBootTimeout, &size));
  UINT16 seconds = kDefaultTimeout;
  if (stored != nullptr && size >= sizeof(UINT16)) {
    seconds = static_cast<UINT16>(stored[0] | (stored[1] << 8));
  } else {
    IgnoreStatus(WriteVariableByIndex(slot::kBootTimeout, &seconds, sizeof(seconds)));
  }
  IgnoreStatus(FreePoolAndClear(&stored));
  if (seconds == kWaitForever) return kWaitForever;
  const UINT64 tenths = static_cast<UINT64>(seconds) * 10;
  return tenths > kMaxWaitTenths ? kMaxWaitTenths : tenths;
}

// A byte waits in the keyboard controller: a key was pressed before the keyboard driver ran.
// Give the hot-key check a second to see it.
void PollKeyboardControllerForSpecialBoot() {
  if (gEnterSetup != 0 || ReadU32Variable(kBootFlowName, &kBootFlowGuid, 0) != boot_flow::kSpecialBoot) return;
  const UINT8 status = IoRead8(kKeyboardStatusPort);
  if ((status & 0x01) == 0) return;
  EFI_EVENT poll = nullptr;
  IgnoreStatus(CreateTimerEvent(&poll, PostHotKeyTimerCallback, nullptr, TimerPeriodic, kTenthOfSecond, TPL_CALLBACK));
  IoWrite8(kPostCodePort, status);
  IgnoreStatus(gBS->Stall(1'000'000));
  CheckPostHotKeysHook(nullptr, 0);
  CloseEventAndClear(&poll);
}

// A requested flow meets the stored one: the stored flow wins, and a special boot is
// cancelled by anything but itself.
EFI_STATUS SettleRequestedFlow() {
  if (gBootFlow == boot_flow::kNone && gEnterSetup != 1) return EFI_SUCCESS;
  const UINT32 stored = ReadU32Variable(kBootFlowName, &kBootFlowGuid, 0);
  if (stored == boot_flow::kSpecialBoot) {
    if (gBootFlow != boot_flow::kSpecialBoot || gEnterSetup != 0) {
      IgnoreStatus(ExitPostFlow());
      return EFI_UNSUPPORTED;
    }
    gBootFlow = boot_flow::kNone;
  } else if (stored != 0) {
    gBootFlow = boot_flow::kNone;
  } else {
    IgnoreStatus(WriteU32Variable(kBootFlowName, &kBootFlowGuid, kBootServiceAccess, gBootFlow));
  }
  return EFI_SUCCESS;
}

void EFIAPI SetWaitEnded(EFI_EVENT, void* context) { *static_cast<volatile UINT8*>(context) = 1; }

// The time-out: hot keys are polled until it runs out or one of them asks for something.
void WaitForHotKeys(UINT64 tenths) {
  volatile UINT8 ended = tenths == 0 ? 1 : 0;
  EFI_EVENT timer = nullptr;
  if (tenths != 0 && tenths != kWaitForever) {
    if (EFI_ERROR(CreateTimerEvent(&timer, SetWaitEnded, const_cast<UINT8*>(&ended), TimerRelative,
                                   tenths * kTenthOfSecond, TPL_CALLBACK))) {
      ended = 1;
    }
  }
  IgnoreStatus(SignalProtocolEvent(&kPostWaitStarted));
  for (;;) {
    CheckPostHotKeysHook(nullptr, 0);
    PostWaitLoopHook();
    if (ended != 0 || gEnterSetup != 0 || gBootFlow != 0) break;
    IgnoreStatus(gBS->Stall(kWaitPassMicroseconds));
  }
  IgnoreStatus(SignalProtocolEvent(&kPostWaitEnded));
  CloseEventAndClear(&timer);
}

// "BootNext" is consumed before it boots, so a failing option does not loop.
bool BootNextOption(bool* leave) {
  UINT16 next = 0;
  UINTN size = sizeof(next);
  UINT32 attributes = 0;
  if (EFI_ERROR(gRT->GetVariable(kBootNextName, &EFI_GLOBAL_VARIABLE, &attributes, &size, &next)) ||
      size != sizeof(next)) {
    return false;
  }
  IgnoreStatus(gRT->SetVariable(kBootNextName, &EFI_GLOBAL_VARIABLE, kNvBsRt, 0, nullptr));
  if (gBootFlow == boot_flow::kSpecialBoot) {
    IgnoreStatus(ExitPostFlow());
    *leave = true;
    return true;
  }
  IgnoreStatus(BootOptionByNumber(next));
  return true;
}

// Tries the active BootOrder entries in turn. False when none is active.
bool BootFromOrder(bool* leave, bool* enterSetup) {
  UINTN size = 0;
  auto* order = static_cast<UINT16*>(ReadVariableToBuffer(kBootOrderName, &EFI_GLOBAL_VARIABLE, nullptr, &size));
  const UINTN count = order != nullptr ? size / sizeof(UINT16) : 0;
  UINTN active = 0;
  while (active < count && IsBootOptionActive(order[active])) ++active;
  if (active == 0) {
    IgnoreStatus(FreePoolAndClear(&order));
    return false;
  }
  for (;;) {
    bool attempted = false;
    for (UINTN i = 0; i < count; ++i) {
      if (!IsBootOptionActive(order[i])) continue;
      if (IsLegacyBootOption(order[i]) && !LegacyGroupEnabled(order[i])) continue;
      // The legacy options behind this one get their devices' priorities with it.
      IgnoreStatus(BootOptionByNumber(order[i], &order[i], count - i));
      if (!attempted) {
        attempted = true;
        IgnoreStatus(SignalProtocolEvent(&kFirstBootAttempted));
        if (gBootFlow == boot_flow::kSpecialBoot) {
          IgnoreStatus(ExitPostFlow());
          *leave = true;
          IgnoreStatus(FreePoolAndClear(&order));
          return true;
        }
      }
    }
    if (RunBootFlowFallback() != EFI_NOT_STARTED) break;
    CheckPostHotKeysHook(nullptr, 0);
    if (gEnterSetup != 0) {
      *enterSetup = true;
      break;
    }
  }
  IgnoreStatus(FreePoolAndClear(&order));
  return true;
}

void WaitNoOptionToBoot(bool* enterSetup) {
  while (RunBootFlowFallback() == EFI_NOT_STARTED) {
    CHAR16* message = GetLocalizedString(EngineStringsHandle(), Str::NoOptionToBoot, nullptr);
    if (message != nullptr && gST->ConOut != nullptr) IgnoreStatus(gST->ConOut->OutputString(gST->ConOut, message));
    IgnoreStatus(FreePoolAndClear(&message));
    if (gST->ConIn != nullptr) {
      UINTN index = 0;
      IgnoreStatus(gBS->WaitForEvent(1, &gST->ConIn->WaitForKey, &index));
    }
    CheckPostHotKeysHook(nullptr, 0);
    if (gEnterSetup != 0) {
      *enterSetup = true;
      return;
    }
    gBootFlow = boot_flow::kNone;
  }
}

EFI_STATUS SetupAndBootLoop(bool nested, EFI_STATUS result) {
  for (;;) {
    if (gSystemAccessLevel == kAccessUser) gEnterSetup = 0;
    if (gEnterSetup != 0) {
      gPostTextEnabled = 0;
      gSetupRunning = 1;
      if (gPostStatus != kPostStatusBootMenu) gPostStatus = kPostStatusSetup;
      if (gST->ConIn != nullptr) IgnoreStatus(gST->ConIn->Reset(gST->ConIn, FALSE));
      result = RunGraphicalSetup();
      IgnoreStatus(SignalProtocolEvent(&kSetupEndedSignal));
      gSetupRunning = 0;
      gPostTextEnabled = 1;
      // Without interactive setup in the image there is nothing to go back to: the caller
      // gets the answer instead of a flow that asks for setup again and again.
      if (!nested && result == EFI_UNSUPPORTED) return result;
    }
    if (nested) return result;
    if (gStayInSetup != 0) {
      gEnterSetup = 1;
      continue;
    }
    UINTN size = 0;
    void* passwords = ReadVariableByIndex(slot::kPasswords, &size);
    IgnoreStatus(FreePoolAndClear(&passwords));
    if (size < kPasswordVariableSize) {
      IgnoreStatus(ReloadSetupState());
      IgnoreStatus(ReleaseSetupResources(EFI_SUCCESS));
    }
    gPostStatus = kPostStatusBooting;
    BeforeBootHook();
    gEnterSetup = 0;

    bool leave = false;
    bool enterSetup = false;
    if (BootNextOption(&leave) && leave) return result;
    if (!BootFromOrder(&leave, &enterSetup)) WaitNoOptionToBoot(&enterSetup);
    if (leave) return result;
    if (enterSetup) continue;
    if (gSystemAccessLevel == kAccessUser) {
      IgnoreStatus(LegacyBootWithoutDevice());
    } else {
      gEnterSetup = 1;
    }
  }
}

}  // namespace

const BOOT_FLOW_ENTRY* FindBootFlowRow(UINT32 flow) {
  for (const BOOT_FLOW_ENTRY& row : kBootFlowTable) {
    if (row.BootFlow == flow) return &row;
  }
  return nullptr;
}

EFI_STATUS ExitPostFlow() {
  gBootFlow = boot_flow::kNone;
  const EFI_STATUS status = WriteU32Variable(kBootFlowName, &kBootFlowGuid, kBootServiceAccess, 0);
  if (gPostFlowDepth != 0) --gPostFlowDepth;
  return status;
}

void OpenBootFlowPage(const BOOT_FLOW_ENTRY& row) {
  const UINT32 pages = PageCount();
  for (UINT32 number = 0; number < pages; ++number) {
    const PAGE_RECORD* page = PageAt(number);
    if (page == nullptr || page->FormId != row.PageFormId) continue;
    const PAGE_ID_RECORD* id = GetPageIdRecord(page->PageIdIndex);
    if (id == nullptr || id->Class != row.PageClass || id->SubClass != row.PageSubclass) continue;
    gEnterSetup = 1;
    gBootFlowStartPage = number;
    return;
  }
}

EFI_STATUS RunBootFlowEntry() {
  const BOOT_FLOW_ENTRY* row = FindBootFlowRow(CurrentBootFlowValue());
  if (row == nullptr) return EFI_SUCCESS;
  EFI_STATUS result = row->Handler != nullptr ? row->Handler(*row) : EFI_SUCCESS;
  if (!row->PassStatus) result = EFI_UNSUPPORTED;
  if (row->MessageId != 0) ShowRowMessage(*row);
  if (row->OpenPage && row->PageClass != kNoPage) OpenBootFlowPage(*row);
  if (row->SkipSetup) {
    gEnterSetup = 0;
    return EFI_NOT_STARTED;
  }
  return result;
}

EFI_STATUS RunBootFlowFallback() {
  const BOOT_FLOW_ENTRY* row = FindBootFlowRow(CurrentBootFlowValue());
  if (row == nullptr) return EFI_SUCCESS;
  if (row->PageClass != kNoPage) {
    OpenBootFlowPage(*row);
    return EFI_NOT_STARTED;
  }
  if (row->TryRemovable) {
    IgnoreStatus(LaunchFileFromAnyFileSystem(u"\\EFI\\BOOT\\BOOTX64.EFI"));
    IgnoreStatus(SignalProtocolEvent(&kRemovableMediaTried));
    IgnoreStatus(LaunchFirmwareFile(&kBuiltInShellFileGuid));
  }
  return row->Retry ? EFI_NOT_STARTED : EFI_UNSUPPORTED;
}

void PreparePostFlow() {
  if (ReadU8Variable(kEnterUpdateName, &kEnterUpdateGuid, 0) == 1) gBootFlow = boot_flow::kUpdateUtility;
  PostFlowStartedHook();
  if (!gPostScreenReady) InitPostScreen();
  // A keyboard that arrived after the screen still gets the password check.
  if (!gPostPasswordChecked) CheckPostPasswordAndPollKeys();
  if (!gCurrentValues) IgnoreStatus(BuildVariableCache(nullptr));
  CloseEventAndClear(&gPostHotKeyTimer);

  PollKeyboardControllerForSpecialBoot();
  // Whatever TPL the caller ran at, the flow runs at the application level.
  (void)gBS->RaiseTPL(TPL_HIGH_LEVEL);
  gBS->RestoreTPL(TPL_APPLICATION);
  IgnoreStatus(LoadBootAndDriverOptions());
  LoadPlatformLanguages();
  FormatTitleVersionStrings();
  gPostStatus = kPostStatusReady;
}

EFI_STATUS WaitForBootDecision() {
  UINT64 tenths = ConfiguredWaitTenths();
  CheckPostHotKeysHook(nullptr, 0);
  RETURN_IF_ERROR(SettleRequestedFlow());
  ApplyPlatformSetupRequest();

  const EFI_STATUS entry = RunBootFlowEntry();
  if (entry == EFI_UNSUPPORTED) {
    gStayInSetup = 1;
    tenths = kWaitForever;
  } else if (entry == EFI_NOT_STARTED) {
    tenths = 0;
  }
  if (gBootFlow == boot_flow::kSpecialBoot) {
    if (gSystemAccessLevel == 0 && (GetInstalledPasswords() & kUserPasswordInstalled) != 0) {
      IgnoreStatus(ExitPostFlow());
      return EFI_UNSUPPORTED;
    }
  } else {
    gBootFlow = boot_flow::kNone;
  }

  DebugPrint("setup: power-on wait of %llu tenths of a second\n", static_cast<unsigned long long>(tenths));
  WaitForHotKeys(tenths);
  DebugPrint("setup: power-on wait over; setup %u, boot flow 0x%x\n", gEnterSetup, gBootFlow);
  if (gStayInSetup == 0 && gBootFlow != boot_flow::kNone) {
    IgnoreStatus(WriteU32Variable(kBootFlowName, &kBootFlowGuid, kBootServiceAccess, gBootFlow));
    IgnoreStatus(RunBootFlowEntry());
  }
  return EFI_SUCCESS;
}

EFI_STATUS RunPostAndBoot() {
  if (gPostFlowDepth++ != 0) {
    gEnterSetup = 1;
    const EFI_STATUS setup = SetupAndBootLoop(true, EFI_UNSUPPORTED);
    --gPostFlowDepth;
    return setup;
  }
  PreparePostFlow();
  // ExitPostFlow lowers the depth itself where the flow ends early.
  if (EFI_ERROR(WaitForBootDecision())) return EFI_UNSUPPORTED;
  const UINT64 depth = gPostFlowDepth;
  const EFI_STATUS result = SetupAndBootLoop(false, EFI_SUCCESS);
  if (gPostFlowDepth == depth && depth != 0) --gPostFlowDepth;
  return result;
}

void CheckPostHotKeys(void*, UINT64) {
  auto* keyboard = HandleProtocol<KEY_CODE_PROTOCOL>(gST->ConsoleInHandle);
  if (keyboard == nullptr || gST->ConIn == nullptr || gEnterSetup != 0 || gBootFlow != 0) return;
  for (;;) {
    KEY_CODE_DATA key = {};
    if (EFI_ERROR(keyboard->ReadKeyCode(keyboard, &key)) || IsBareShiftReport(key)) return;
    // Keys typed ahead of this one are dropped.
    KEY_CODE_DATA rest = {};
    while (!EFI_ERROR(keyboard->ReadKeyCode(keyboard, &rest)) && !IsBareShiftReport(rest)) rest = {};
    const bool plain = MatchShiftState(key.ShiftState, 0);
    UINT16 option = 0;
    if (plain && ((key.UnicodeChar == 0 && (key.ScanCode == scan_code::kDelete || key.ScanCode == scan_code::kF2)) ||
                  (key.UnicodeChar == u'.' && key.ScanCode == 0))) {
      gEnterSetup = 1;
    } else if (plain && key.UnicodeChar == 0 && key.ScanCode == scan_code::kF8) {
      if (gBootMenuMessageShown == 0) {
        gBootMenuMessageShown = 1;
        CHAR16* message = GetLocalizedString(EngineStringsHandle(), Str::EnteringBootMenu, nullptr);
        if (message != nullptr) IgnoreStatus(PrintPostMessage(message));
        IgnoreStatus(FreePoolAndClear(&message));
      }
      gBootFlow = boot_flow::kBootMenu;
    } else if (MatchBootOptionHotKey(key.UnicodeChar, key.ScanCode, key.ShiftState, &option)) {
      gHotKeyBootOption = option;
      gBootFlow = boot_flow::kHotKeyOption;
    } else if (MatchBootFlowHotKey(key.UnicodeChar, key.ScanCode, key.ShiftState)) {
      gBootFlow = boot_flow::kKeyCheck;
    } else if (key.UnicodeChar == u'\t' && key.ScanCode == 0 && gQuietBoot != 0) {
      gQuietBoot = 0;
      ClearGraphicsScreen();
      ClearBgrtDisplayedStatus();
      LogoDismissedHook();
      RedrawPostScreen();
    }
  }
}

void EFIAPI PostHotKeyTimerCallback(EFI_EVENT, void*) { CheckPostHotKeysHook(nullptr, 0); }

BOOLEAN MatchBootFlowHotKey(CHAR16 character, UINT16 scanCode, UINT32 shiftState) {
  for (const BootFlowKeyCheck check : kBootFlowKeyChecks) {
    if (check == nullptr) break;
    BootFlowHandler handler = nullptr;
    if (check(character, scanCode, shiftState, &handler) && handler != nullptr) {
      gKeyCheckHandler = handler;
      return TRUE;
    }
  }
  return FALSE;
}

EFI_STATUS SetPostActionNoBoot(const BOOT_FLOW_ENTRY&) {
  gBootFlow = boot_flow::kSpecialBoot;
  return EFI_SUCCESS;
}

EFI_STATUS BootFlowEnterSetup(const BOOT_FLOW_ENTRY&) {
  const UINT32 installed = GetInstalledPasswords();
  const UINT32 both = kUserPasswordInstalled | kAdminPasswordInstalled;
  if ((installed & both) == kUserPasswordInstalled) return EFI_SUCCESS;
  if ((installed & both) == both && gSystemAccessLevel == kAccessUser) return EFI_SUCCESS;
  UINT8 bootMenuOff = 0;
  RETURN_IF_ERROR(ReadSetupByte(kSetupBootMenuDisabledOffset, &bootMenuOff));
  if (bootMenuOff == 1) return EFI_SUCCESS;
  gPostStatus = kPostStatusBootMenu;
  gEnterSetup = 1;
  return EFI_SUCCESS;
}

void ReadOsIndicationsBootToSetup() {
  UINT64 supported = kOsIndicationsBootToFirmwareUi;
  IgnoreStatus(
      gRT->SetVariable(kOsIndicationsSupportedName, &EFI_GLOBAL_VARIABLE, kBsRt, sizeof(supported), &supported));
  UINT64 indications = 0;
  UINTN size = sizeof(indications);
  UINT32 attributes = 0;
  if (EFI_ERROR(gRT->GetVariable(kOsIndicationsName, &EFI_GLOBAL_VARIABLE, &attributes, &size, &indications))) {
    indications = 0;
    IgnoreStatus(
        gRT->SetVariable(kOsIndicationsName, &EFI_GLOBAL_VARIABLE, kNvBsRt, sizeof(indications), &indications));
    return;
  }
  if ((indications & kOsIndicationsBootToFirmwareUi) == 0) return;
  IgnoreStatus(WriteU32Variable(kBootFlowName, &kBootFlowGuid, kBootServiceAccess, boot_flow::kFirmwareUserInterface));
  indications &= ~kOsIndicationsBootToFirmwareUi;
  IgnoreStatus(
      gRT->SetVariable(kOsIndicationsName, &EFI_GLOBAL_VARIABLE, attributes, sizeof(indications), &indications));
}

void CheckBootToSetupRequest() {
  ResetMessageWindow();
  ReadOsIndicationsBootToSetup();
}

EFI_STATUS PrintPostMessage(const CHAR16* text) {
  if (gPostTextEnabled == 0) return EFI_UNSUPPORTED;
  if (gST->ConOut == nullptr) return EFI_NOT_READY;
  return PrintPostTextBody(text, PostTextMode::Window);
}
