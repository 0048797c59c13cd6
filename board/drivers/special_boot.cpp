#include "board/drivers/special_boot.h"

#include <stdio.h>

#include "platform/protocols/platform_extensions.h"
#include "platform/runtime/services.h"
#include "platform/uefi/graphics_output.h"

namespace {

constexpr UINT32 kNvBsRt = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;

void (*gLog)(const char* line) = nullptr;
EFI_HANDLE gHandle = nullptr;

// What a self-test pass can see of the board from inside the firmware.
UINT32 FailedChecks() {
  UINT32 failed = 0;
  if (gST->ConIn == nullptr) ++failed;
  if (gST->ConOut == nullptr) ++failed;
  if (LocateProtocol<EFI_GRAPHICS_OUTPUT_PROTOCOL>() == nullptr) ++failed;
  return failed;
}
constexpr UINT32 kChecks = 3;

EFI_STATUS EFIAPI SelfTestBoot() {
  const UINT32 failed = FailedChecks();
  if (gLog != nullptr) {
    char line[96];
    snprintf(line, sizeof(line), "board: self-test boot in place of a launch: %u checks, %u failed\n",
             static_cast<unsigned>(kChecks), static_cast<unsigned>(failed));
    gLog(line);
  }
  const EFI_STATUS written =
      gRT->SetVariable(kBoardSelfTestResultName, &kBoardSpecialBootGuid, kNvBsRt, sizeof(failed), &failed);
  if (EFI_ERROR(written)) return written;
  return failed == 0 ? EFI_SUCCESS : EFI_DEVICE_ERROR;
}

SPECIAL_BOOT_PROTOCOL gSpecialBoot = {SelfTestBoot};

}  // namespace

EFI_STATUS TakeSelfTestRequest(void (*log)(const char* line)) {
  UINT8 request[16] = {};
  UINTN size = sizeof(request);
  UINT32 attributes = 0;
  const EFI_STATUS found =
      gRT->GetVariable(kBoardSelfTestBootName, &kBoardSpecialBootGuid, &attributes, &size, request);
  if (found == EFI_NOT_FOUND) return EFI_NOT_FOUND;
  // Taken once whatever follows: a request that cannot be deleted must not repeat for ever.
  IgnoreStatus(gRT->SetVariable(kBoardSelfTestBootName, &kBoardSpecialBootGuid, 0, 0, nullptr));
  const UINT32 flow = kSpecialBootFlow;
  const EFI_STATUS status =
      gRT->SetVariable(u"BootFlow", &kBootFlowVariableGuid, EFI_VARIABLE_BOOTSERVICE_ACCESS, sizeof(flow), &flow);
  if (log != nullptr && !EFI_ERROR(status)) log("board: a self-test boot was requested\n");
  return status;
}

EFI_STATUS InstallSpecialBoot(void (*log)(const char* line)) {
  gLog = log;
  gHandle = nullptr;
  return gBS->InstallProtocolInterface(&gHandle, &SPECIAL_BOOT_PROTOCOL::kGuid, EFI_NATIVE_INTERFACE, &gSpecialBoot);
}
