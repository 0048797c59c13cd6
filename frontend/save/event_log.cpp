#include "frontend/save/event_log.h"

#include <string.h>

#include "engine/core/util/format.h"
#include "engine/core/util/memory.h"
#include "engine/core/util/strings.h"
#include "engine/core/util/variables.h"
#include "platform/base/owners.h"

namespace {
// "[yyyy/mm/dd hh:mm:ss]" with room to spare for a clock that reads out of range.
constexpr UINTN kTimeStampChars = 50;

// The variable's bytes need not be aligned for CHAR16.
CHAR16 CharAt(const UINT8* bytes, UINTN index) {
  CHAR16 c;
  memcpy(&c, bytes + index * sizeof(CHAR16), sizeof(c));
  return c;
}
}  // namespace

EFI_STATUS BuildEventLog(const EFI_TIME& time, const CChangeLines& changes, CHAR16** log, UINTN* size) {
  CHAR16 stamp[kTimeStampChars];
  FormatStringN(stamp, kTimeStampChars, u"[%02d/%02d/%02d %02d:%02d:%02d]", UINT64{time.Year}, UINT64{time.Month},
                UINT64{time.Day}, UINT64{time.Hour}, UINT64{time.Minute}, UINT64{time.Second});
  UINTN bytes = StringSize(stamp);
  for (UINT32 i = 0; i < changes.Count(); ++i) bytes += StringSize(changes.At(i));
  auto* text = static_cast<CHAR16*>(PoolAlloc(bytes));
  if (text == nullptr) return EFI_OUT_OF_RESOURCES;
  UINT8* at = reinterpret_cast<UINT8*>(text);
  memcpy(at, stamp, StringSize(stamp));
  at += StringSize(stamp);
  for (UINT32 i = 0; i < changes.Count(); ++i) {
    memcpy(at, changes.At(i), StringSize(changes.At(i)));
    at += StringSize(changes.At(i));
  }
  *log = text;
  *size = bytes;
  return EFI_SUCCESS;
}

EFI_STATUS SplitEventLog(const UINT8* bytes, UINTN size, CChangeLines* lines) {
  const UINTN chars = size / sizeof(CHAR16);
  if (bytes == nullptr || chars == 0) return EFI_NOT_FOUND;
  UINTN start = 0;
  while (start < chars) {
    UINTN end = start;
    while (end < chars && CharAt(bytes, end) != 0) ++end;
    const UINTN length = end - start;
    auto* line = static_cast<CHAR16*>(PoolAlloc((length + 1) * sizeof(CHAR16)));
    if (line == nullptr) return EFI_OUT_OF_RESOURCES;
    memcpy(line, bytes + start * sizeof(CHAR16), length * sizeof(CHAR16));
    line[length] = 0;
    if (!lines->Add(line)) return EFI_OUT_OF_RESOURCES;
    start = end + 1;
  }
  return EFI_SUCCESS;
}

EFI_STATUS ReadEventLog(CChangeLines* lines) {
  UINTN size = 0;
  PoolPtr<UINT8> bytes(static_cast<UINT8*>(ReadVariableToBuffer(kEventLogName, &kEventLogGuid, nullptr, &size)));
  if (!bytes) return EFI_NOT_FOUND;
  return SplitEventLog(bytes.Get(), size, lines);
}
