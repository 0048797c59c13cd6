#pragma once
// The date and time editor: six fields over the real-time clock. The fields follow the clock
// until the user types into one; "Save" sets the clock to what they show.

#include "frontend/model/page_node.h"

// The handler of clock rows: opens the editor.
void OpenDateTimeDialog(PAGE_ITEM* item);
// The same, as the notification of a clock row.
void OnClockRow(PAGE_ITEM* item, void* value);
PAGE_NODE* BuildDateTimeDialog();
// The page timer's tick on the editor: reads the clock again while the fields follow it.
void RefreshDateTimeFields(PAGE_ITEM* item, void* value);
// A field began editing (non-null value) or committed its value (null).
void OnDateTimeFieldChanged(PAGE_ITEM* item, void* editingStarted);
void SaveDateTime(PAGE_ITEM* item);
