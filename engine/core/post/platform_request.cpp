#include "engine/core/post/platform_request.h"

#include "engine/core/post/bgrt.h"
#include "engine/core/post/post_flow.h"
#include "engine/core/post/post_screen.h"
#include "engine/core/post/post_variables.h"
#include "engine/core/util/events.h"
#include "platform/runtime/services.h"

namespace {

constexpr EFI_GUID kPostFlowStarted = {0xFEF8E123, 0x4A35, 0x404C, {0x94, 0x95, 0xDC, 0xCE, 0x76, 0x37, 0x11, 0xEF}};
constexpr UINT8 kPlatformStateModeSkip = 2;
constexpr UINT8 kSetupRequestModeAsk = 11;

bool SetupByteIs(UINTN offset, UINT8 value) {
  UINT8 stored = 0;
  return !EFI_ERROR(ReadSetupByte(offset, &stored)) && stored == value;
}

void ClearCmosFailFlag() {
  UINT8 flag[2] = {};
  UINTN size = sizeof(flag);
  UINT32 attributes = 0;
  if (EFI_ERROR(gRT->GetVariable(kCmosFailFlagName, &kCmosFailFlagGuid, &attributes, &size, flag)) ||
      size < sizeof(flag) || flag[1] != 1) {
    return;
  }
  flag[1] = 0;
  IgnoreStatus(gRT->SetVariable(kCmosFailFlagName, &kCmosFailFlagGuid, kNvBsRt, sizeof(flag), flag));
}

}  // namespace

void ApplyPlatformSetupRequest() {
  IgnoreStatus(SignalProtocolEvent(&kPostFlowStarted));
  auto* state = LocateProtocol<POST_PLATFORM_STATE_PROTOCOL>();
  if (state == nullptr) return;
  if (ReadU32Variable(kBootFlowName, &kBootFlowGuid, 0) == boot_flow::kSpecialBoot) {
    UINT8 enabled = 0, mode = 0;
    if (!EFI_ERROR(ReadSetupByte(kSetupPlatformStateEnabledOffset, &enabled)) &&
        !EFI_ERROR(ReadSetupByte(kSetupPlatformStateModeOffset, &mode)) && enabled != 0 &&
        mode != kPlatformStateModeSkip && state->Prepare != nullptr) {
      state->Prepare();
    }
    state->SetupRequested = 0;
  } else if (state->Prepare != nullptr) {
    state->Prepare();
  }

  auto* request = LocateProtocol<POST_SETUP_REQUEST_PROTOCOL>();
  if (request == nullptr || EFI_ERROR(request->Applies(state))) return;
  const bool asked =
      state->SetupRequested == 1 || state->RecoveryRequested == 1 ||
      (SetupByteIs(kSetupRequestOffset, 1) && SetupByteIs(kSetupRequestModeOffset, kSetupRequestModeAsk));
  if (asked) {
    ClearGraphicsScreen();
    ClearBgrtDisplayedStatus();
    UINT8 enter = 0;
    if (request->AskForSetup(&enter) == kSetupRequestEnter || enter == 1) {
      gEnterSetup = 1;
      gBootFlow = boot_flow::kNone;
      IgnoreStatus(WriteU32Variable(kBootFlowName, &kBootFlowGuid, kBootServiceAccess, 0));
    }
  }
  ClearCmosFailFlag();
}
