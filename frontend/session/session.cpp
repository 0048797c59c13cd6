#include "frontend/session/session.h"

#include <new>

#include "engine/core/entry/entry.h"
#include "engine/core/entry/post_status.h"
#include "engine/core/hii/hii_strings.h"
#include "engine/core/hii/languages.h"
#include "engine/core/hooks/hook_ids.h"
#include "engine/core/hooks/hooks.h"
#include "engine/core/post/post_calls.h"
#include "engine/core/post/post_flow.h"
#include "engine/core/post/post_hooks.h"
#include "engine/core/post/post_screen.h"
#include "engine/core/post/post_variables.h"
#include "engine/core/util/events.h"
#include "engine/core/util/format.h"
#include "engine/core/util/memory.h"
#include "engine/core/util/platform_lookup.h"
#include "engine/core/util/strings.h"
#include "engine/core/util/trivial_handlers.h"
#include "engine/core/util/variables.h"
#include "engine/core/values/value_cache.h"
#include "engine/forms/browser/form_browser.h"
#include "engine/forms/frontend_calls.h"
#include "engine/forms/loading/notifications.h"
#include "frontend/bridge/action_requests.h"
#include "frontend/model/control_items.h"
#include "frontend/model/form_pages.h"
#include "frontend/model/refresh.h"
#include "frontend/model/setup_entry.h"
#include "frontend/model/widgets.h"
#include "frontend/session/fonts.h"
#include "frontend/session/pointer.h"
#include "frontend/session/save_changes.h"
#include "platform/hardware/hardware.h"
#include "platform/protocols/gui_resource.h"
#include "platform/protocols/pointer_device.h"
#include "platform/runtime/debug.h"
#include "platform/runtime/services.h"
#include "platform/uefi/status_code.h"
#include "toolkit/runtime/ui_system.h"
#include "toolkit/text/text_label.h"
#include "toolkit/tree/component.h"
#include "toolkit/tree/compositor.h"
#include "toolkit/widgets/base/widget_host.h"

#include "string_ids.h"

UINT32 gScreenWidth = 0;
UINT32 gScreenHeight = 0;
float gScaleX = 1.0f;
float gScaleY = 1.0f;

namespace {

constexpr EFI_GUID kSetupEntryGuid = {0x71202EEE, 0x5F53, 0x40D9, {0xAB, 0x3D, 0x9E, 0x0C, 0x26, 0xD9, 0x66, 0x57}};
constexpr UINT32 kUserSetupProgress = 0x03050007;
constexpr UINT16 kResetPort = 0xCF9;
constexpr UINT8 kResetPortReady = 0x08;
constexpr UINT8 kResetPortValue = 0x0E;
bool gPrepared = false;
CSetupPointerDevice* gPointer = nullptr;

// What the main loop asks of the front end between events.
class CSessionClient final : public CUISystemClient {
 public:
  void RebuildPageIfRequested() override {
    ReleaseDeferred();
    if (gFormPages.rebuildRequested == 0) return;
    // A key of this same pass may have put a dialog or another page over the form page (the
    // screenshot's drive choice, the boot menu, F6's fan page): it stays on top, and the page is laid out again once it
    // is the one shown.
    if (gFormPages.currentFormPage != CurrentPage()) return;
    gFormPages.rebuildRequested = 0;
    ShowCurrentFormPage();
  }
  // Form sets that drivers publish or remove while setup runs reach the tables here, never
  // from inside a driver's own callback.
  void ApplyEngineNotifications() override {
    if (gInDriverCallback == 0) IgnoreStatus(ApplyPackageNotifications());
  }
};
CSessionClient gClient;

// What the widgets ask of the front end.
class CSessionHost final : public CWidgetHost {
 public:
  void ShowCurrentPage(void* focusItem) override {
    PAGE_NODE* page = gFormPages.currentFormPage != nullptr ? gFormPages.currentFormPage : CurrentPage();
    ShowPage(page, static_cast<const PAGE_ITEM*>(focusItem));
  }
  void ShowOnScreenKeyboard(KeyboardKind) override {}
};
CSessionHost gHost;

bool UpdateRequested() {
  UINT8 flag = 0;
  UINTN size = sizeof(flag);
  if (EFI_ERROR(gRT->GetVariable(kEnterUpdateName, &kEnterUpdateGuid, nullptr, &size, &flag)) || size != 1)
    return false;
  return flag == 1;
}

void ClearScreen(EFI_GRAPHICS_OUTPUT_PROTOCOL* gop) {
  const UINT32 width = gop->Mode->Info->HorizontalResolution;
  const UINT32 height = gop->Mode->Info->VerticalResolution;
  auto* black = static_cast<EFI_GRAPHICS_OUTPUT_BLT_PIXEL*>(
      PoolAllocZero(UINTN{width} * height * sizeof(EFI_GRAPHICS_OUTPUT_BLT_PIXEL)));
  if (black == nullptr) return;
  IgnoreStatus(gop->Blt(gop, black, EfiBltBufferToVideo, 0, 0, 0, 0, width, height, 0));
  IgnoreStatus(FreePoolAndClear(&black));
}

void ResetNow() {
  BeforeResetHook();
  if ((IoRead8(kResetPort) & kResetPortReady) != 0) {
    IoWrite8(kResetPort, kResetPortValue);
    return;
  }
  gRT->ResetSystem(EfiResetWarm, EFI_SUCCESS, 0, nullptr);
}

// The engine's own POST operations while the front end owns the screen, and what they were.
struct REPLACED_OPERATIONS {
  bool replaced = false;
};
REPLACED_OPERATIONS gReplaced;

EFI_STATUS PrepareSetupScreenCall() { return PrepareGraphicalSetupScreen(); }
EFI_STATUS ProcessActionRequestCall(UINTN request) { return ProcessFrontEndActionRequest(request); }
EFI_STATUS RunGraphicalSetupCall() { return EnterGraphicalSetup(); }
EFI_STATUS RunExitItemCall(UINT16 itemId) {
  return FrontEndDialogs().RunExitItem(itemId) ? EFI_SUCCESS : EFI_NOT_FOUND;
}
EFI_STATUS RebindFormPagesCall() {
  IgnoreStatus(RebindFormPages(nullptr));
  // The rows shown may now stand for other controls: the page is laid out again, when it is
  // the one on the screen (not while the dashboard, the updater or a dialog shows).
  if (gFormPages.currentFormPage != nullptr && gFormPages.currentFormPage == CurrentPage())
    gFormPages.rebuildRequested = 1;
  return EFI_SUCCESS;
}
EFI_STATUS ShowFormPageCall(UINT16 pageNumber) {
  FrontEndPages().GoToFormPageIndex(pageNumber);
  return FrontEndPages().FindFormPageNode(pageNumber) != nullptr ? EFI_SUCCESS : EFI_NOT_FOUND;
}
EFI_STATUS ShownFormPageCall(UINT16* pageNumber) {
  // The Advanced Mode shows its form pages as its current control list.
  // Nothing of it is shown while the screen holds another page tree (the dashboard, the
  // updater or a dialog's page): a driver's form change must not bring the Advanced Mode back.
  const PAGE_NODE* shown = gFormPages.currentControlList;
  if ((CurrentPage() != gFormPages.advancedRoot && CurrentPage() != shown) || shown == nullptr || !HasItem(shown) ||
      shown->item->enginePageId != gFormPages.currentEnginePage ||
      (gFormPages.currentFormPage != gFormPages.advancedRoot && gFormPages.currentFormPage != shown)) {
    return EFI_NOT_FOUND;
  }
  *pageNumber = gFormPages.currentEnginePage;
  return EFI_SUCCESS;
}

}  // namespace

void ComputeScale(UINT32 width, UINT32 height, float* scaleX, float* scaleY) {
  if (width == 1024 && height == 768) return;
  *scaleX = static_cast<float>(width) * (1.0f / 1024.0f);
  *scaleY = static_cast<float>(height) / 768.0f;
}

void SelectGopMode1024(EFI_GRAPHICS_OUTPUT_PROTOCOL* gop) {
  for (UINT32 mode = 0;; ++mode) {
    UINTN size = 0;
    EFI_GRAPHICS_OUTPUT_MODE_INFORMATION* info = nullptr;
    if (EFI_ERROR(gop->QueryMode(gop, mode, &size, &info))) return;
    const bool wide = info->HorizontalResolution == 1024;
    IgnoreStatus(gBS->FreePool(info));
    if (wide) {
      IgnoreStatus(gop->SetMode(gop, mode));
      return;
    }
  }
}

void SetNearestGraphicsMode(UINT32 width, UINT32 height) {
  auto* gop = LocateProtocol<EFI_GRAPHICS_OUTPUT_PROTOCOL>();
  if (gop == nullptr) return;
  UINT32 best = gop->Mode->Mode;
  UINT64 bestDistance = ~UINT64{0};
  for (UINT32 mode = 0; mode < gop->Mode->MaxMode; ++mode) {
    UINTN size = 0;
    EFI_GRAPHICS_OUTPUT_MODE_INFORMATION* info = nullptr;
    if (EFI_ERROR(gop->QueryMode(gop, mode, &size, &info))) continue;
    const INT64 dx = static_cast<INT64>(info->HorizontalResolution) - width;
    const INT64 dy = static_cast<INT64>(info->VerticalResolution) - height;
    const UINT64 distance = static_cast<UINT64>((dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy));
    if (distance <= bestDistance) {
      bestDistance = distance;
      best = mode;
    }
    IgnoreStatus(gBS->FreePool(info));
  }
  if (best != gop->Mode->Mode) IgnoreStatus(gop->SetMode(gop, best));
}

EFI_STATUS PrepareGraphicalSetupScreen() {
  if (gPrepared) return EFI_SUCCESS;
  IgnoreStatus(SignalProtocolEvent(&kSetupEntryGuid));
  gPrepared = true;
  BeforeSetupScreenHook();
  if (gPostStatus == kPostStatusSetup || gPostStatus == kPostStatusFrontEnd) {
    if (auto* gop = LocateProtocol<EFI_GRAPHICS_OUTPUT_PROTOCOL>()) SelectGopMode1024(gop);
  }
  IgnoreStatus(SignalProtocolEvent(&kSetupEntryGuid));
  IgnoreStatus(SendStatusCode(EFI_PROGRESS_CODE, kUserSetupProgress));
  return EFI_SUCCESS;
}

EFI_STATUS EnterGraphicalSetup() {
  if (gPostHotKeyTimer != nullptr) {
    IgnoreStatus(gBS->SetTimer(gPostHotKeyTimer, TimerCancel, 0));
    CloseEventAndClear(&gPostHotKeyTimer);
  }
  gSetupRunning = 1;
  FormatTitleVersionStrings();
  const EFI_STATUS status = RunSetupSession();
  gSetupRunning = 0;
  return status;
}

EFI_STATUS RunSetupSession() {
  auto* gop = LocateProtocol<EFI_GRAPHICS_OUTPUT_PROTOCOL>();
  if (gop == nullptr) return EFI_NOT_FOUND;
  SelectGopMode1024(gop);
  gScreenWidth = gop->Mode->Info->HorizontalResolution;
  gScreenHeight = gop->Mode->Info->VerticalResolution;
  ComputeScale(gScreenWidth, gScreenHeight, &gScaleX, &gScaleY);
  SetWidgetScale(gScaleX, gScaleY);
  SetLabelScaleY(gScaleY);
  CScreenBlitter* blitter = CScreenBlitter::Instance();
  blitter->SetGraphicsOutput(gop);
  blitter->SetScreenSize(gScreenWidth, gScreenHeight);
  auto* protocol = LocateProtocol<POINTER_DEVICE_PROTOCOL>();
  if (protocol == nullptr) {
    DebugPrint("setup: no pointer device; graphical setup not shown\n");
    return EFI_NOT_FOUND;
  }
  DebugPrint("setup: graphical setup on %ux%u\n", gScreenWidth, gScreenHeight);
  IgnoreStatus(protocol->SetLimits(protocol, 0, 0, gScreenWidth, gScreenHeight));
  IgnoreStatus(protocol->SetReportMode(protocol, pointer_mode::kReportMotion | pointer_mode::kReportButtons));
  IgnoreStatus(protocol->SetInputMode(protocol, pointer_mode::kInputActive));
  gPointer = new (std::nothrow) CSetupPointerDevice(protocol, gScreenWidth, gScreenHeight);
  if (gPointer == nullptr) return EFI_OUT_OF_RESOURCES;
  SetSetupPointer(gPointer);
  CUISystem* ui = CUISystem::Instance();
  ui->SetPointerDevice(gPointer);
  ui->SetClient(&gClient);
  SetWidgetHost(&gHost);
  auto* resources = LocateProtocol<GUI_RESOURCE_PROTOCOL>();
  if (resources != nullptr) IgnoreStatus(resources->OpenResourceFile(&SETUP_RESOURCE_FILE_GUID));
  const EFI_STATUS status = RunFrontEnd();
  if (resources != nullptr) IgnoreStatus(resources->CloseResourceFile(&SETUP_RESOURCE_FILE_GUID));
  ClearScreen(gop);
  CleanupSetupSession();
  if (gSetupEntry.initialised) {
    IgnoreStatus(ReleaseSetupResources(EFI_SUCCESS));
    gSetupEntry.initialised = false;
  }
  if (gResetRequired != 0) ResetNow();
  return status;
}

EFI_STATUS RunFrontEnd() {
  CRootComponent* root = CRootComponent::Instance();
  root->Build(gScreenWidth, gScreenHeight);
  CDirtyRegionManager* compositor = CDirtyRegionManager::Instance();
  compositor->RegisterPhases();
  if (CRenderNode* cursor = compositor->CursorNode()) {
    cursor->SetX(static_cast<INT32>(gScreenWidth / 2));
    cursor->SetY(static_cast<INT32>(gScreenHeight / 2));
  }
  CUISystem* ui = CUISystem::Instance();
  ui->OpenKeyboard();
  ui->quit = false;
  ResetPageDisplay();
  FrontEndPages().BuildFixedPages();
  PrepareEmptyPage();
  IgnoreStatus(LoadFrontEndFonts());
  // The engine's five user-interface operations answer graphically while the front end runs.
  const GRAPHICAL_POST_OPERATIONS* operations = FrontEndDialogs().PostOperations();
  gReplaced.replaced = ReplacePostOperations(operations);
  if (gPostStatus == kPostStatusBootMenu) {
    gEnterSetup = 0;
    RunGuiBootMenu();
    gEnterSetup = 1;
  }
  gPostStatus = kPostStatusFrontEnd;
  gSetupEntry.failure = EFI_SUCCESS;
  const std::optional<UINT32> bootMode = ReadBootMode();
  if (bootMode == static_cast<UINT32>(BootMode::FlashUpdate) || bootMode == static_cast<UINT32>(BootMode::Recovery)) {
    IgnoreStatus(RunFlashUtility());
  } else {
    IgnoreStatus(EnterSetupPages());
  }
  if (UpdateRequested()) IgnoreStatus(RunFlashUtility());
  // Without the engine's tables there is only the empty page: the run ends with the error.
  if (!EFI_ERROR(gSetupEntry.failure)) ui->Run();
  DebugPrint("setup: graphical setup left, reset %u\n", gResetRequired);
  if (gReplaced.replaced) RestorePostOperations();
  gReplaced = {};
  return gSetupEntry.failure;
}

void CleanupSetupSession() {
  if (gPointer != nullptr && gPointer->Protocol() != nullptr) {
    IgnoreStatus(gPointer->Protocol()->Reset(gPointer->Protocol()));
  }
  FrontEndDialogs().ReleaseKeyboard();
  CUISystem* ui = CUISystem::Instance();
  ui->SetPointerDevice(nullptr);
  ui->SetClient(nullptr);
  SetSetupPointer(nullptr);
  delete gPointer;
  gPointer = nullptr;
  ResetPageDisplay();
  // A session left from the update utility (by its exit, or a reset request) still holds it.
  ReleaseFlashUtility();
  DetachSessionPageTrees();
  CRootComponent::Instance()->Teardown();
  ForgetSessionWidgets();
  ReleaseDeferred();
  FreeFrontEndFonts();
  ForgetStoredValues();
  SetWidgetHost(nullptr);
}

void InstallFrontEndCalls() {
  CaptureEnginePostOperations();
  gFrontEnd.ProcessActionRequest = ProcessActionRequestCall;
  gFrontEnd.RunGraphicalSetup = RunGraphicalSetupCall;
  gFrontEnd.RunExitItem = RunExitItemCall;
  gFrontEnd.RebindFormPages = RebindFormPagesCall;
  gFrontEnd.ShowFormPage = ShowFormPageCall;
  gFrontEnd.ShownFormPage = ShownFormPageCall;
  gFrontEndPrepareSetupScreen = PrepareSetupScreenCall;
}
