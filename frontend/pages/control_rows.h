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
