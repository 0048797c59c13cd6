#include "engine/forms/textbrowser/browser_control.h"

#include <string.h>

#include "engine/core/hii/hii_strings.h"
#include "engine/core/ifr/ifr.h"
#include "engine/core/ifr/ifr_access.h"
#include "engine/core/post/screen_buffer.h"
#include "engine/core/text/page_area_layout.h"
#include "engine/core/text/text_strings.h"
#include "engine/core/util/memory.h"
#include "engine/core/util/strings.h"
#include "engine/forms/textbrowser/browser.h"
#include "engine/forms/textbrowser/page_history.h"
#include "engine/forms/values/question_values.h"
#include "platform/base/owners.h"

ControlScheme::ControlScheme() {
  CONTROL_COLOR_OUTPUTS outputs = {};
  for (UINTN i = 0; i < kControlColorCount; ++i) outputs.Output[i] = &colors[i];
  IgnoreStatus(GetControlColorsHook(outputs));
}

EFI_STATUS BROWSER_CONTROL::SetFocus(BOOLEAN focused) {
  if (focused && State() != CONTROL_STATE_SHOWN) return EFI_UNSUPPORTED;
  Focused = focused ? 1 : 0;
  return EFI_SUCCESS;
}

bool BROWSER_CONTROL::Contains(const POINTER_ACTION& pointer) const {
  return pointer.Row >= Row && pointer.Row < UINT32{Row} + Height && pointer.Column >= Column &&
         pointer.Column < UINT32{Column} + Width;
}

ACTION_CODE BROWSER_CONTROL::CodeOnControl(ACTION_EVENT& action) const {
  if (action.Kind == ActionKind::Pointer && !Contains(action.Payload.Pointer)) return ActionNone;
  return action.Code();
}

bool BROWSER_CONTROL::IsSelect(ACTION_EVENT& action) const {
  if (action.Kind != ActionKind::Key && action.Kind != ActionKind::Pointer) return false;
  return CodeOnControl(action) == ActionSelect;
}

bool BROWSER_CONTROL::CountDown(UINT8* countdown) const {
  if (*countdown == 0) return false;
  if (--*countdown != 0) return false;
  *countdown = RefreshInterval();
  return true;
}

EFI_STATUS BROWSER_CONTROL::ReloadOnTick(UINT8* countdown, bool busy) const {
  if (busy || RefreshInterval() == 0) return EFI_UNSUPPORTED;
  if (gApplication != nullptr && IsPageControlActive(gApplication->CurrentPageObject())) return EFI_UNSUPPORTED;
  if (!CountDown(countdown)) return EFI_UNSUPPORTED;
  return ReloadControlValue(&Record);
}

CHAR16* BROWSER_CONTROL::ReadPrompt() const {
  const UINT16 id = GetIfrPromptToken(Statement());
  if (id == 0 || id == kNoStringId) return nullptr;
  return GetLocalizedString(StringsHandle(Record.Handle), id, nullptr);
}

void BROWSER_CONTROL::DrawPrompt(const CHAR16* prompt, UINTN columns, UINT8 attribute) const {
  if (prompt == nullptr) return;
  if (Height <= 1) {
    PoolPtr<CHAR16> cut(DuplicateString(prompt));
    if (!cut) return;
    cut.Get()[CountCharsThatFit(cut.Get(), columns)] = 0;
    WriteScreenString(Column, Row, cut.Get(), attribute);
    return;
  }
  DrawWrappedText(Column, Row, columns, Height, prompt, attribute);
}

UINT16 WrappedLineCount(const CHAR16* text, UINTN width) {
  if (text == nullptr || width == 0) return 1;
  UINTN lines = 0;
  PoolPtr<CHAR16> wrapped(WrapTextToWidth(text, width, &lines));
  return static_cast<UINT16>(lines == 0 ? 1 : lines);
}

UINT16 ControlsAreaLeft() {
  const PAGE_AREA_LAYOUT* area = FindPageArea(PageAreaKind::Controls);
  return area != nullptr ? area->Left : 0;
}

void SetOpcodePrompt(UINT8* opcode, UINT16 stringId) {
  if (opcode == nullptr || ifr::OpLength(opcode) < 4) return;
  memcpy(opcode + 2, &stringId, sizeof(stringId));
}
