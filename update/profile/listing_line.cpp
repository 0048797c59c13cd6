#include "update/profile/listing_line.h"

#include "engine/core/util/format.h"

namespace {

constexpr UINTN kDateChars = 24;

}  // namespace

void FormatListingLine(const EFI_FILE_INFO& entry, CHAR16 (&line)[kListingLineChars]) {
  FormatListingLine(entry.ModificationTime, (entry.Attribute & EFI_FILE_DIRECTORY) != 0, entry.FileSize, entry.FileName,
                    line);
}

void FormatListingLine(const EFI_TIME& time, bool directory, UINT64 size, const CHAR16* name,
                       CHAR16 (&line)[kListingLineChars]) {
  CHAR16 date[kDateChars];
  FormatStringN(date, kDateChars, u"%02d/%02d/%d %02d:%02d", INT64{time.Month}, INT64{time.Day}, INT64{time.Year},
                INT64{time.Hour}, INT64{time.Minute});
  if (directory) {
    FormatStringN(line, kListingLineChars, u"%s          %s        %s", date, u"<DIR>", name);
  } else {
    FormatStringN(line, kListingLineChars, u"%s     %10d        %s", date, INT64{static_cast<UINT32>(size)}, name);
  }
}

bool NameHolds(const CHAR16* name, const CHAR16* pattern) {
  if (pattern[0] == 0) return true;
  for (const CHAR16* start = name; *start != 0; ++start) {
    UINTN i = 0;
    while (pattern[i] != 0 && start[i] == pattern[i]) ++i;
    if (pattern[i] == 0) return true;
  }
  return false;
}
