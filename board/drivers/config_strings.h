#pragma once
// The parts of UEFI configuration strings that the board's configuration access reads and
// writes: the header GUID=...&NAME=...&PATH=... of one variable, and the boundaries between
// the variables of one request.

#include "platform/uefi/device_path.h"
#include "platform/uefi/types.h"

struct ConfigHeader {
  static constexpr UINTN kMaxName = 40;
  EFI_GUID guid;
  CHAR16 name[kMaxName + 1];
  // Where the elements after the header (OFFSET, WIDTH, VALUE) begin.
  const CHAR16* rest;
};

// Reads the header at the start of a segment; FALSE when it is not one.
bool ParseConfigHeader(const CHAR16* segment, ConfigHeader* header);

// The end of the segment that starts at `segment`: the next "&GUID=", or the terminator.
const CHAR16* ConfigSegmentEnd(const CHAR16* segment);

// A new pool string: the header for a variable and device path, then `tail` (may be empty).
// NULL when the pool is short or the path has no end node within a sane size.
CHAR16* BuildConfigHeader(const EFI_GUID& guid, const CHAR16* name, const EFI_DEVICE_PATH_PROTOCOL* path,
                          const CHAR16* tail);

// A new pool string holding [begin, end).
CHAR16* CopyConfigSpan(const CHAR16* begin, const CHAR16* end);

// Whether the elements of a segment ask for specific bytes (an OFFSET element).
bool ConfigSegmentHasOffset(const CHAR16* rest, const CHAR16* end);

UINTN ConfigStringLength(const CHAR16* text);

// Writes `value` in lower-case hex digits without leading zeros (0 is "0"), as WIDTH and VALUE
// elements carry numbers, and a terminator after them; answers where the terminator is.
CHAR16* AppendHexNumber(CHAR16* out, UINTN value);
