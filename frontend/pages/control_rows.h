#pragma once
// How a form page shows one engine control: the row panel's look, the prompt cell's widget and
// look, and whether a value cell follows. The value cell's own style is the model's
// (MapControlToItemStyle); only one form restyles it.

#include "frontend/model/page_node.h"
#include "platform/uefi/types.h"

inline constexpr UINT8 kIfrSubtitleOpcode = 0x02;
// A text control with exactly this prompt is drawn as a divider line.
inline constexpr CHAR16 kSeparatorPrompt[] = u":--:";
// The form whose subtitles and texts run over both columns.
inline constexpr UINT16 kWideTextFormId = 10075;

struct CONTROL_ROW_STYLE {
  UINT32 rowNodeId;
  UINT32 promptNodeId;
  WIDGET_TYPE promptWidget;
  bool promptBinds;    // links, passwords and actions are pressed
  bool linkArrow;      // a link row ends in an arrow picture
  bool valueCell;      // subtitles, separators, links and passwords have none
  UINT32 valueNodeId;  // 0: as the model styles it
};

CONTROL_ROW_STYLE StyleControlRow(UINT16 controlType, UINT8 opcode, bool separatorPrompt, UINT16 formId);
// Whether the prompt text is the separator mark (compared whole).
bool IsSeparatorPrompt(const CHAR16* prompt);

// The tuning forms show the board's live figures beside their one-of and string rows.
inline constexpr UINT16 kTuningFormId = 10009;
inline constexpr UINT16 kTuningDetailFormId = 10394;
bool HasLiveReadouts(UINT16 formId, UINT16 controlType);

// One live read-out cell of a row: its node and the column (or, alone, the kind) it shows.
struct READOUT_CELL {
  UINT32 nodeId;
  UINT8 argument;
};
inline constexpr UINTN kMaxReadoutCells = 4;
// The board's kind for a voltage read-out, which has a cell of its own look.
inline constexpr UINT8 kVoltageReadout = 0xFF;
// Kinds 0 to 3 show one cell per column 0 to kind; a larger kind one wide cell of that kind
// (the voltage's own look for 0xFF). Answers the number of cells.
UINTN PlanReadouts(UINT8 kind, READOUT_CELL (&cells)[kMaxReadoutCells]);
// The prompt of a row with read-outs gives them room: its node id by the read-out kind. A
// prompt of another look keeps its id.
UINT32 ReadoutPromptNodeId(UINT32 promptNodeId, UINT8 kind);

// A driver's interactive one-of on the board's own settings form, with no interval of its own,
// is asked again every few page ticks.
inline constexpr UINT16 kPolledOneOfFormId = 10013;
inline constexpr UINT8 kPolledOneOfTicks = 3;
bool IsPolledOneOf(UINT16 formId, UINT16 controlType, UINT32 controlFlags);
