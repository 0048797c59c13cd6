#include "board/debug_console.h"

#include <string.h>

#include "platform/hardware/hardware.h"
#include "platform/runtime/services.h"
#include "platform/uefi/status_code.h"

namespace {

// QEMU's isa-debugcon, as the launcher configures it.
constexpr UINT16 kDebugConsolePort = 0x402;

EFI_STATUS EFIAPI OnStatusCode(EFI_STATUS_CODE_TYPE type, EFI_STATUS_CODE_VALUE, UINT32, const EFI_GUID*,
                               const EFI_STATUS_CODE_DATA* data) {
  if ((type & EFI_STATUS_CODE_TYPE_MASK) != EFI_DEBUG_CODE || data == nullptr) return EFI_SUCCESS;
  if (!(data->Type == EFI_STATUS_CODE_DATA_TYPE_STRING_GUID)) return EFI_SUCCESS;
  const auto* string = reinterpret_cast<const EFI_STATUS_CODE_STRING_DATA*>(data);
  if (string->StringType == EfiStringAscii && string->Ascii != nullptr) WriteDebugConsole(string->Ascii);
  return EFI_SUCCESS;
}

}  // namespace

void WriteDebugConsole(const char* text) {
  for (const char* p = text; *p != 0; ++p) IoWrite8(kDebugConsolePort, static_cast<UINT8>(*p));
}

EFI_STATUS ListenToStatusCodes() {
  auto* router = LocateProtocol<EFI_RSC_HANDLER_PROTOCOL>();
  if (router == nullptr) return EFI_NOT_FOUND;
  return router->Register(OnStatusCode, TPL_HIGH_LEVEL);
}
