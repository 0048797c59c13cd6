#include "board/drivers/reset_request.h"

#include <stdio.h>

#include "platform/protocols/platform_extensions.h"
#include "platform/runtime/services.h"

namespace {

constexpr UINT32 kNvBsRt = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;

RESET_REQUEST_PROTOCOL gResetRequest = {0, 0};
EFI_HANDLE gHandle = nullptr;

}  // namespace

EFI_STATUS InstallResetRequest(UINT32 memoryMb, void (*log)(const char* line)) {
  UINT32 recorded = 0;
  UINTN size = sizeof(recorded);
  UINT32 attributes = 0;
  const bool known =
      !EFI_ERROR(gRT->GetVariable(kBoardMemorySizeName, &kBoardResetRequestGuid, &attributes, &size, &recorded)) &&
      size == sizeof(recorded);
  gResetRequest = {0, static_cast<UINT8>(EfiResetCold)};
  gHandle = nullptr;
  // An amount that could not be measured says nothing about the modules.
  const bool changed = memoryMb != 0 && (!known || recorded != memoryMb);
  if (changed) {
    // A failed write asks again at the next start, which is the safe side.
    IgnoreStatus(gRT->SetVariable(kBoardMemorySizeName, &kBoardResetRequestGuid, kNvBsRt, sizeof(memoryMb), &memoryMb));
  }
  if (changed && known) {
    gResetRequest.ResetNeeded = 1;
    if (log != nullptr) {
      char line[112];
      snprintf(line, sizeof(line), "board: memory changed from %u to %u MB: a cold reset is requested\n",
               static_cast<unsigned>(recorded), static_cast<unsigned>(memoryMb));
      log(line);
    }
  }
  return gBS->InstallProtocolInterface(&gHandle, &RESET_REQUEST_PROTOCOL::kGuid, EFI_NATIVE_INTERFACE, &gResetRequest);
}
