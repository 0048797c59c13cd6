#pragma once
// Rows of PAGE_NODEs from the engine's controls: the widget, value type and value record each
// kind of control gets, the expansion of a control that stands for a whole engine list into
// one row per entry, re-pointing rows when the engine rebuilds its tables, and the reload of
// controls with a refresh interval.

#include "engine/forms/values/special_controls.h"
#include "frontend/model/page_node.h"

// Builds the item's option pairs from its control (the old pairs are the caller's to free).
EFI_STATUS GetControlOptionPairs(PAGE_ITEM* item);
// Gives a value cell the value type, data kind, widget, node id and handler flag of its control.
void MapControlToItemStyle(PAGE_NODE* node, const CONTROL_RECORD* control);
// The prompt cell's node id by its control's type and IFR opcode (0 when it has none): a link
// is pressed, a subtitle opcode heads a group, texts, checkboxes and one-ofs have looks of
// their own.
UINT32 PromptNodeId(UINT16 controlType, UINT8 opcode);
// Appends a control row (row, prompt cell and, unless a link or subtitle, the value cell).
PAGE_NODE* BuildControlRowPair(PAGE_NODE* parent, CONTROL_RECORD* control);

// A control copied for one entry of a list, with its own opcode bytes (its conditions and the
// opcode's whole scope); the row item that holds it owns it.
CONTROL_RECORD* CopyListControl(const CONTROL_RECORD* control);
// Whether a row's control was copied from the list control (same form set, question, variable).
bool IsCopyOf(const CONTROL_RECORD* copy, const CONTROL_RECORD* list);
// The prompt of a list entry: the prompt's first "%d" becomes the entry's number; every other
// '%' stays as it stands, so a prompt is never read as a format.
CHAR16* FormatEntryPrompt(const CHAR16* prompt, UINTN number);

// Expands a list control: with `build` set appends one row per entry under `*cursor`; with
// it clear re-points the rows from `*cursor` on (moving the cursor one row per entry).
void BuildControlItems(PAGE_NODE** cursor, const CONTROL_RECORD* control, const SPECIAL_GUID_RECORD* special,
                       bool build);
// The copy's prompt (and for some lists its help, handle and destination) for its entry.
void BuildSpecialControlItems(PAGE_NODE* node, CONTROL_RECORD* copy, const SPECIAL_GUID_RECORD* special, bool build);
// Appends the rows of every control of an engine page under the list node (lists expanded).
void BuildPageControlRows(PAGE_NODE* list, const PAGE_RECORD* page);

EFI_STATUS FindPageByFormId(UINT16 formId, PAGE_RECORD** page);
struct FORM_KEY {
  UINT64 formId;
  EFI_GUID formSetGuid;
};
EFI_STATUS FindPageByFormIdAndGuid(const FORM_KEY& key, PAGE_RECORD** page);

// One page-timer tick for the subtree's controls with a refresh interval.
void StepControlValue(PAGE_NODE* node, UINT8* changed);
// The refresh interval's ticks for the countdown: at least 1 for any interval.
UINT8 RefreshCountdownFor(const CONTROL_RECORD* control, UINT8 reload);

// After the engine rebuilt its tables: points the form pages' items at the new records.
EFI_STATUS RebindFormPages(void* unused);
// Builds the list controls' rows of a form page anew; answers whether any row was made anew
// (the focus then stands on none of the page's rows).
bool RebuildFormPage(PAGE_NODE* page, PAGE_RECORD* record);
// Whether the last control of the page rebuilt last deletes options (boot or driver lists).
extern bool gOptionDeletionPage;
