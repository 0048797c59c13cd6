#pragma once
// What a widget receives for its item: the text or value bytes, the value record (text
// limits, option list, numeric range) and the state its engine control's conditions give.

#include "frontend/model/page_node.h"

// A new pool buffer with the text or value bytes and its size in bytes; none leaves both
// untouched. The progress text is the dialog's own buffer (length 0), not a copy.
void BuildItemText(PAGE_ITEM* item, void** text, UINT32* length);
// The DATA_RECORD for the node's data kind; `*record` stays none for a combination without one.
void BuildValueDescriptors(PAGE_NODE* node, DATA_RECORD** record);
// Leaves `*state` as it is for items whose conditions do not decide.
void GetControlState(WIDGET_STATE* state, const PAGE_ITEM* item);

// The data kind the date and time editor gives its fields: each gets its numeric range from
// the time being edited (the day's maximum follows the month and year).
inline constexpr auto kDateFieldKind = static_cast<DataKind>(111);

// Days of the month (1 to 12) in the year.
UINT8 DaysInMonth(UINT16 year, UINT8 month);
// The one-of's stored value as an option index, repaired to a valid option when it names none
// (the default when it has one, else the smallest value; written at the question's width).
bool ResolveOneOfIndex(PAGE_ITEM* item, UINT64* index);

// The range record kind of a numeric question of the width (1, 2, 4 or 8 bytes).
DataKind NumericRangeKind(UINT16 width, bool isSigned);
// How a NUMERIC opcode shows its value; any other opcode counts as hexadecimal.
DisplayFlag NumericDisplay(const UINT8* op);
DATA_RECORD* NewNumericRange(const UINT8* op, UINT16 width);
