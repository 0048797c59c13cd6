#include "frontend/pages/control_rows.h"

#include "frontend/layout/node_ids.h"
#include "frontend/model/control_items.h"

namespace {

UINT32 RowNodeId(UINT16 type, UINT8 opcode) {
  if (opcode == kIfrSubtitleOpcode || type == CONTROL_TYPE_SUBTITLE || type == CONTROL_TYPE_TEXT) {
    return row_node::SubtitleRow;
  }
  if (type == CONTROL_TYPE_DATE || type == CONTROL_TYPE_TIME) return row_node::DateTimeRow;
  if (type == CONTROL_TYPE_SUBMENU) return row_node::LinkRow;
  return cell_id::kRow;
}

bool IsPressed(UINT16 type) {
  return type == CONTROL_TYPE_SUBMENU || type == CONTROL_TYPE_PASSWORD || type == CONTROL_TYPE_ACTION;
}

}  // namespace

bool IsSeparatorPrompt(const CHAR16* prompt) {
  if (prompt == nullptr) return false;
  for (UINTN i = 0;; ++i) {
    if (prompt[i] != kSeparatorPrompt[i]) return false;
    if (prompt[i] == 0) return true;
  }
}

CONTROL_ROW_STYLE StyleControlRow(UINT16 type, UINT8 opcode, bool separatorPrompt, UINT16 formId) {
  CONTROL_ROW_STYLE style{};
  style.rowNodeId = RowNodeId(type, opcode);
  style.linkArrow = type == CONTROL_TYPE_SUBMENU;
  const bool subtitle = opcode == kIfrSubtitleOpcode;
  const bool separator = type == CONTROL_TYPE_TEXT && separatorPrompt;
  if (IsPressed(type)) {
    // A link, password or action is one button over the prompt (a subtitle opcode never is).
    style.promptNodeId = cell_id::kLinkPrompt;
    style.promptWidget = WIDGET_TYPE::Button;
    style.promptBinds = true;
  } else if (separator) {
    style.promptNodeId = advanced_node::Separator;
    style.promptWidget = WIDGET_TYPE::Separator;
  } else {
    // A form page gives a subtitle control without the subtitle opcode a look of its own.
    style.promptNodeId =
        type == CONTROL_TYPE_SUBTITLE && !subtitle ? row_node::TypeEightPrompt : PromptNodeId(type, opcode);
    style.promptWidget = WIDGET_TYPE::ValueLabel;
  }
  if (formId == kWideTextFormId && !separator) {
    if (subtitle) style.promptNodeId = row_node::WideSubtitlePrompt;
    if (type == CONTROL_TYPE_TEXT && !subtitle) style.promptNodeId = row_node::WideTextPrompt;
  }
  style.valueCell = !subtitle && !separator && type != CONTROL_TYPE_SUBMENU && type != CONTROL_TYPE_PASSWORD;
  if (style.valueCell && formId == kWideTextFormId && type == CONTROL_TYPE_TEXT) {
    style.valueNodeId = row_node::WideTextValue;
  }
  return style;
}

bool HasLiveReadouts(UINT16 formId, UINT16 type) {
  return (formId == kTuningFormId || formId == kTuningDetailFormId) &&
         (type == CONTROL_TYPE_POPUP || type == CONTROL_TYPE_STRING);
}

UINTN PlanReadouts(UINT8 kind, READOUT_CELL (&cells)[kMaxReadoutCells]) {
  if (kind >= kMaxReadoutCells) {
    cells[0] = {kind == kVoltageReadout ? advanced_node::ReadoutVoltage : advanced_node::ReadoutSingle, kind};
    return 1;
  }
  for (UINT8 column = 0; column <= kind; ++column) cells[column] = {advanced_node::ReadoutFirst + column, column};
  return kind + 1U;
}

UINT32 ReadoutPromptNodeId(UINT32 promptNodeId, UINT8 kind) {
  const UINT32 step = kind < kMaxReadoutCells ? kind : kMaxReadoutCells;
  if (promptNodeId == cell_id::kOneOfPrompt) return row_node::ReadoutOneOfFirst + step;
  if (promptNodeId == cell_id::kPrompt) return row_node::ReadoutPromptFirst + step;
  return promptNodeId;
}

bool IsPolledOneOf(UINT16 formId, UINT16 type, UINT32 flags) {
  return formId == kPolledOneOfFormId && type == CONTROL_TYPE_POPUP && (flags & CONTROL_FLAG_INTERACTIVE) != 0 &&
         RefreshTicks(flags) == 0;
}
