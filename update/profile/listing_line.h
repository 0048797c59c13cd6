#pragma once
// One line of the file browser's folder listing (the updater's and the profile dialog's): the
// modification time, then "<DIR>" or the size, then the name.

#include "platform/uefi/file.h"
#include "platform/uefi/types.h"

inline constexpr UINTN kListingLineChars = 160;

// The line for one directory entry, cut to kListingLineChars with its terminator.
void FormatListingLine(const EFI_FILE_INFO& entry, CHAR16 (&line)[kListingLineChars]);
void FormatListingLine(const EFI_TIME& time, bool directory, UINT64 size, const CHAR16* name,
                       CHAR16 (&line)[kListingLineChars]);

// True when the name holds `pattern` anywhere (".CAP" matches "A.CAP.bak" too, as the
// browser always has).
bool NameHolds(const CHAR16* name, const CHAR16* pattern);
