// Limits of the tables reached while parsing: the user is told, and parsing goes on.

#include "engine/core/post/post_services.h"
#include "engine/core/util/format.h"
#include "engine/forms/tables/tables.h"
#include "platform/runtime/services.h"

namespace {

constexpr UINTN kFatalErrorSeconds = 20;

}  // namespace

EFI_STATUS ReportFatalSetupError(const CHAR16* message) {
  if (message == nullptr) return EFI_INVALID_PARAMETER;
  // The POST services' information box first; without it the console shows the message.
  // The answer is the box's, also when the console had to show the message instead.
  auto* services = LocateProtocol<POST_SERVICES_PROTOCOL>();
  EFI_STATUS shown = EFI_NOT_READY;
  if (services != nullptr && services->ShowInfoBox != nullptr) {
    shown = services->ShowInfoBox(u" Unrecoverable Error", message, kFatalErrorSeconds, nullptr);
    if (!EFI_ERROR(shown)) return shown;
  }
  if (gST == nullptr || gST->ConOut == nullptr) return shown;
  CHAR16 line[160];
  if (FormatStringN(line, 160, u" Unrecoverable Error: %s\r\n", message) == kFormatFailed) return shown;
  IgnoreStatus(gST->ConOut->OutputString(gST->ConOut, line));
  return shown;
}
