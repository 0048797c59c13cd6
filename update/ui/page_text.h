#pragma once
// What the updater's and the profile dialog's pages share: their strings, their questions and
// messages, and the requests their lists make.

#include <optional>

#include "frontend/model/page_node.h"
#include "platform/uefi/hii.h"
#include "platform/uefi/types.h"

inline constexpr UINTN kPageTextChars = 100;

// Puts the text into one of the program's strings, for every language.
void SetOwnString(EFI_STRING_ID id, const CHAR16* text);
// One of the program's strings as a new pool string ("" when it is missing).
CHAR16* OwnText(EFI_STRING_ID id);
// "<text of label><value><more>" into `target`; with LabelGap::Space one more space stands
// between the label (which ends in its own space) and the value.
enum class LabelGap { None, Space };
void SetLabelledString(EFI_STRING_ID target, EFI_STRING_ID label, const CHAR8* value, const CHAR8* more = "",
                       LabelGap gap = LabelGap::None);

// "<text of label><folder>" into `target`, the path line of a page's file list, and marks the
// line's node for the next refresh.
void SetPathLine(PAGE_NODE* root, UINT32 nodeId, EFI_STRING_ID target, EFI_STRING_ID label, const CHAR16* folder);

// Where a page shows the running firmware: the three lines and their labels.
struct RUNNING_FIRMWARE_STRINGS {
  EFI_STRING_ID model;
  EFI_STRING_ID modelLabel;
  EFI_STRING_ID version;
  EFI_STRING_ID versionLabel;
  EFI_STRING_ID date;
  EFI_STRING_ID dateLabel;
};
// A flash driver's texts come from its image: one it leaves out reads as empty.
const CHAR8* Given(const CHAR8* text);

// The running firmware's model, the two parts of its version, and its date.
struct RUNNING_FIRMWARE {
  const CHAR8* model;
  const CHAR8* versionMajor;
  const CHAR8* versionMinor;
  const CHAR8* date;
};
// Where the running firmware is read from: the resident flash driver only, or that driver and,
// when there is none, this build's own values.
enum class FirmwareSource { ResidentDriver, ResidentOrBuild };
// Nothing when the source has nothing to say. Texts the driver leaves out read as "".
std::optional<RUNNING_FIRMWARE> RunningFirmware(FirmwareSource source);
// The running firmware's model, version and date into the page's strings; false (and nothing
// set) when the source has nothing to say.
bool ShowRunningFirmwareInfo(const RUNNING_FIRMWARE_STRINGS& strings, FirmwareSource source);

// Yes/No questions and one-button messages of the shared message dialog; true for Yes.
bool AskYesNo(EFI_STRING_ID title, EFI_STRING_ID text);
void TellText(EFI_STRING_ID title, const CHAR16* text);
void TellId(EFI_STRING_ID title, EFI_STRING_ID text);

// A list asks for its lines (kFillRequest), passes on a key it did not take (kLeaveRequest),
// or reports the chosen row.
inline constexpr UINT16 kFillRequest = 0xFFFF;
inline constexpr UINT16 kLeaveRequest = 0xFFFE;
UINT16 ListRequest(const void* value);
void FillOptionList(PAGE_ITEM* item, CHAR16** lines, UINT64 count);
// Marks the node of the tree with that id for the next refresh.
void RaiseNodeLevel(PAGE_NODE* root, UINT32 nodeId, UINT8 level);
PAGE_ITEM* NodeItem(PAGE_NODE* root, UINT32 nodeId);
// Shows the node of the tree with that id in front of its siblings, or hides it behind them;
// nothing while it has no widget.
void ShowNodeInFront(PAGE_NODE* root, UINT32 nodeId, bool shown);
// The list of the tree with that node id becomes a bound option list with its function.
void BindOptionList(PAGE_NODE* root, UINT32 nodeId, ItemValueHandler listFunction);

// A full-screen page of the update layer from its table (at most kMaxPageRows rows): without
// the row `pictureRow` when "Setup" asks to hide that picture, the root reporting keys to
// `keyHandler`, every row with a handler bound.
inline constexpr UINTN kMaxPageRows = 96;
PAGE_NODE* BuildUpdatePage(const PAGE_TABLE_ROW* rows, UINTN count, RowKindRule kindOf,
                           const ATTRIBUTE_SET_ENTRY* attributes, UINT32 pictureRow, ItemValueHandler keyHandler);
