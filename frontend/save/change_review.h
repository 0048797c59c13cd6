#pragma once
// The change review: every setting of the board's own form sets whose shown value differs
// from the one it had when setup was first entered this boot (the setup entry's review
// cache), one "Prompt [Old]->[New]" line each, and the log that saving the review leaves.

#include "engine/core/values/value_cache.h"
#include "frontend/save/change_lines.h"
#include "platform/uefi/types.h"

// The log text of the last review until its save writes it.
struct PENDING_LOG {
  CHAR16* Text = nullptr;
  UINTN Size = 0;
  bool HasChanges = false;
};
extern PENDING_LOG gPendingLog;
void FreePendingLog();

// Walks the pages and collects the change lines (each text once, in page and control order)
// and replaces the pending log with them.
EFI_STATUS CollectChangedSettings(CChangeLines* lines);

// What the review's list shows: the collected lines, or the single no-changes line. A list
// counts its rows in 8 bits, so at most kMaxListedLines are given; the log keeps them all.
inline constexpr UINT32 kMaxListedLines = 255;
EFI_STATUS FillChangeReviewLines(CChangeLines* shown);
// What the last-modified list shows: the saved log's lines, or the no-changes line.
EFI_STATUS FillLastModifiedLines(CChangeLines* shown);

// A value as text: lower-case hexadecimal without prefix for base 16, else decimal. The
// value is taken over `width` bytes, and read as signed when `isSigned`.
CHAR16* FormatNumberText(UINT32 base, UINT64 value, UINT8 width, bool isSigned);
// "prompt [old]->[new]" in a new pool string as long as it needs to be.
CHAR16* FormatChangeLine(const CHAR16* prompt, const CHAR16* oldText, const CHAR16* newText);
// A setting the review and the settings listing show: a shown or greyed one-of, checkbox,
// numeric or string that no generated list stands for.
bool IsListedSetting(const CONTROL_RECORD& control);
// The setting's prompt and its current value as text (new pool strings); FALSE on a failure.
bool CurrentSettingTexts(const CONTROL_RECORD& control, CHAR16** prompt, CHAR16** value);
// Removes trailing and then leading spaces in place.
void TrimSpaces(CHAR16* text);
