// Limits of the tables reached while parsing: the user is told, and parsing goes on.

#include "engine/core/util/format.h"
#include "engine/forms/tables/tables.h"
#include "platform/runtime/services.h"

EFI_STATUS ReportFatalSetupError(const CHAR16* message) {
  // The information box of the POST services is not available yet: the console shows it.
  if (gST == nullptr || gST->ConOut == nullptr) return EFI_NOT_READY;
  CHAR16 line[160];
  if (FormatStringN(line, 160, u" Unrecoverable Error: %s\r\n", message) == kFormatFailed) return EFI_INVALID_PARAMETER;
  return gST->ConOut->OutputString(gST->ConOut, line);
}
