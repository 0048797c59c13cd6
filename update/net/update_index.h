#pragma once
// The update index: records of "<version>", "<release-date>" and "<path>", each value running
// to the end of its line. The newest record is chosen whole, so its version and its path
// always belong together.

#include <optional>
#include <span>

#include "platform/uefi/types.h"

namespace update_index {

inline constexpr size_t kMaxRecords = 20;
inline constexpr size_t kMaxPathLength = 100;
inline constexpr size_t kMaxNameLength = 64;
// Versions are four decimal digits in practice; anything longer is no version of ours.
inline constexpr UINT64 kMaxVersion = 99999999;

struct ReleaseDate {
  UINT16 year;  // (value + 48) modulo 256: the year minus 2000 for 2000 to 2207
  UINT8 month;
  UINT8 day;
};

struct Record {
  UINT64 version;
  ReleaseDate date;
  CHAR8 folder[kMaxPathLength + 1];  // without its final separator
  CHAR8 name[kMaxNameLength + 1];
};

struct Index {
  Record records[kMaxRecords];
  size_t count;  // complete records
};

// Parses up to kMaxRecords complete records; a record with a value that is missing, out of
// range or too long ends the parse there.
void Parse(std::span<const UINT8> text, Index* index);

// The complete record with the highest version (the first of equals), or nothing.
const Record* Newest(const Index& index);

}  // namespace update_index
