#include "platform/runtime/debug.h"

#include <stdarg.h>
#include <stdio.h>

#include "platform/runtime/services.h"
#include "platform/uefi/status_code.h"

void DebugPrint(const char* format, ...) {
  // Looked up each time: the router may arrive after us, and a platform without it simply
  // gets no debug lines.
  if (gBS == nullptr) return;
  EFI_STATUS_CODE_PROTOCOL* protocol = LocateProtocol<EFI_STATUS_CODE_PROTOCOL>();
  if (protocol == nullptr) return;

  char line[256];
  va_list arguments;
  va_start(arguments, format);
  vsnprintf(line, sizeof(line), format, arguments);
  va_end(arguments);

  EFI_STATUS_CODE_STRING_DATA data = {};
  data.DataHeader.HeaderSize = sizeof(EFI_STATUS_CODE_DATA);
  data.DataHeader.Size = sizeof(data) - sizeof(EFI_STATUS_CODE_DATA);
  data.DataHeader.Type = EFI_STATUS_CODE_DATA_TYPE_STRING_GUID;
  data.StringType = EfiStringAscii;
  data.Ascii = line;
  IgnoreStatus(protocol->ReportStatusCode(EFI_DEBUG_CODE, 0, 0, nullptr, &data.DataHeader));
}
