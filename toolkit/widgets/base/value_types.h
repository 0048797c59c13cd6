#pragma once
// The value a widget shows or edits, as a small buffer of a known type, and the records that
// the page code gives a widget with it (text limits, options, numeric ranges). A widget owns
// its value and its record and frees the record by kind.

#include "platform/uefi/types.h"

enum class VALUE_TYPE : UINT32 {
  None = 0,
  U8 = 101,
  U16 = 102,
  U32 = 103,
  U64 = 104,
  String = 105,   // UTF-16, zero-terminated
  Text = 106,     // UTF-16
  Boolean = 107,  // 8-bit, non-zero is true
  Date = 108,     // EFI_TIME: year, month, day
  Time = 109,     // EFI_TIME: hour, minute, second
  S8 = 110,
  S16 = 111,
  S32 = 112,
  S64 = 113,
  Masked = 114,         // UTF-16 shown masked (passwords)
  ReadOnlyText = 115,   // UTF-16, never parsed back
  TimeNoSeconds = 116,  // EFI_TIME: hour, minute
};

bool IsNumberType(VALUE_TYPE type);
bool IsSignedType(VALUE_TYPE type);
// Bytes a number of the type occupies (1, 2, 4 or 8); 0 for other types.
UINT32 NumberWidth(VALUE_TYPE type);

// How a number is written: signed decimal, unsigned decimal, hexadecimal.
enum class DisplayFlag : UINT8 { Signed = 0, Unsigned = 16, Hex = 32 };

enum class DataKind : UINT32 {
  None = 0,
  TextLimits = 201,
  OptionList = 202,
  Option = 203,
  RangeS8 = 204,
  RangeS16 = 205,
  RangeS32 = 206,
  RangeS64 = 207,
  RangeU8 = 208,
  RangeU16 = 209,
  RangeU32 = 210,
  RangeU64 = 211,
  Progress = 212,
};

// Every record starts with its kind.
struct DATA_RECORD {
  DataKind Kind;
};

struct TEXT_LIMITS_RECORD {
  DataKind Kind;  // TextLimits
  UINT16 MinLength;
  UINT16 MaxLength;
};

struct OPTION_ENTRY {
  DataKind Kind;  // Option
  UINT8 Flag;
  VALUE_TYPE Type;  // always String
  CHAR16* Text;     // may be none
};
static_assert(sizeof(OPTION_ENTRY) == 24);

// Some lists carry other elements than OPTION_ENTRY (a block order, a boot order), so the
// record is freed as two blocks: the record and its element array. Whoever builds a list puts
// the entries' texts in the element array's block, after the entries, and the title in the
// record's block, after the record, so that nothing outlives the two.
struct OPTION_LIST_RECORD {
  DataKind Kind;          // OptionList
  UINT16 Count;           // a folder listing may hold thousands of rows
  OPTION_ENTRY* Entries;  // Count elements side by side
  CHAR16* Title;          // optional
};

// The step is as wide as the numbers: a question of 16 bits may step by 500.
template <typename Number, typename Step>
struct RANGE_RECORD {
  DataKind Kind;
  Number Minimum;
  Number Maximum;
  Step StepSize;
  UINT8 Display;  // a DisplayFlag
};
using RANGE_S8_RECORD = RANGE_RECORD<INT8, UINT8>;
using RANGE_S16_RECORD = RANGE_RECORD<INT16, UINT16>;
using RANGE_S32_RECORD = RANGE_RECORD<INT32, UINT32>;
using RANGE_S64_RECORD = RANGE_RECORD<INT64, UINT64>;
using RANGE_U8_RECORD = RANGE_RECORD<UINT8, UINT8>;
using RANGE_U16_RECORD = RANGE_RECORD<UINT16, UINT16>;
using RANGE_U32_RECORD = RANGE_RECORD<UINT32, UINT32>;
using RANGE_U64_RECORD = RANGE_RECORD<UINT64, UINT64>;

// A numeric range record of any width, widened: signed kinds sign-extended, unsigned kinds
// zero-extended into the same 64 bits (compare by `isSigned`).
struct NUMERIC_RANGE {
  bool isSigned = false;
  UINT64 minimum = 0;
  UINT64 maximum = 0;
  UINT64 step = 0;
  UINT8 display = 0;
};
// False when the record is none or not a numeric range.
bool ReadNumericRange(const DATA_RECORD* record, NUMERIC_RANGE* out);

// Frees a record (an option list with its element array); nothing for none.
void FreeDataRecord(DATA_RECORD* record, DataKind kind);
