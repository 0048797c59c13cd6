#pragma once
// "BiosEventLog": the lines of the last saved change review. A time stamp, then one line per
// change, each a NUL-terminated UTF-16 string, back to back with no header.

#include "frontend/save/change_lines.h"
#include "platform/uefi/types.h"

inline constexpr EFI_GUID kEventLogGuid = {
    0x4034591C, 0x48EA, 0x4CDC, {0x86, 0x4F, 0xE7, 0xCB, 0x61, 0xCF, 0xD0, 0xF2}};
inline constexpr CHAR16 kEventLogName[] = u"BiosEventLog";
// Non-volatile, boot-service and runtime access.
inline constexpr UINT32 kEventLogAttributes = 7;

// The whole log in a new pool buffer, the time stamp first; *size gets its bytes.
EFI_STATUS BuildEventLog(const EFI_TIME& time, const CChangeLines& changes, CHAR16** log, UINTN* size);
// The stored log's strings in stored order. A last string without its NUL ends at the end of
// the data. EFI_NOT_FOUND when the variable is missing, unreadable or empty.
EFI_STATUS ReadEventLog(CChangeLines* lines);
// The same over bytes already read.
EFI_STATUS SplitEventLog(const UINT8* bytes, UINTN size, CChangeLines* lines);
