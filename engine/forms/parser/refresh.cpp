#include "engine/forms/parser/refresh.h"

#include <string.h>

#include "engine/core/util/memory.h"
#include "engine/forms/parser/parser.h"
#include "engine/forms/textbrowser/browser.h"
#include "engine/forms/values/callbacks.h"
#include "engine/forms/values/question_values.h"
#include "platform/runtime/services.h"

REFRESH_EVENT_ENTRY* gRefreshEvents = nullptr;
UINTN gRefreshEventCount = 0;

namespace {

void EFIAPI OnRefreshEventSignaled(EFI_EVENT, void* context) {
  const auto* control = static_cast<const CONTROL_RECORD*>(context);
  IgnoreStatus(ReloadControlValue(control));
  if ((control->Flags & CONTROL_FLAG_INTERACTIVE) != 0) {
    SavePreviousValue(control);
    IgnoreStatus(InvokeQuestionCallback(control, control->QuestionId, 0, CALLBACK_KIND_CHANGING));
  }
  // A text browser that shows the control's page shows the new value on its next pass.
  if (gApplication != nullptr) {
    const PAGE* shown = gApplication->CurrentPageObject();
    if (shown != nullptr && shown->Record.PageNumber == control->PageNumber) gApplication->Redraw = 1;
  }
}

}  // namespace

EFI_STATUS RegisterRefreshEvent(const CONTROL_RECORD* control) {
  auto* copy = static_cast<CONTROL_RECORD*>(PoolAlloc(sizeof(CONTROL_RECORD)));
  if (copy == nullptr) return EFI_OUT_OF_RESOURCES;
  memcpy(copy, control, sizeof(*copy));
  EFI_EVENT event = nullptr;
  if (EFI_ERROR(gBS->CreateEventEx(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, OnRefreshEventSignaled, copy, &gRefreshEventGuid,
                                   &event)) ||
      event == nullptr) {
    IgnoreStatus(FreePoolAndClear(&copy));
    return EFI_UNSUPPORTED;
  }
  auto* grown = static_cast<REFRESH_EVENT_ENTRY*>(
      ResizePoolBuffer(gRefreshEvents, gRefreshEventCount * sizeof(REFRESH_EVENT_ENTRY),
                       (gRefreshEventCount + 1) * sizeof(REFRESH_EVENT_ENTRY)));
  if (grown == nullptr) {
    IgnoreStatus(gBS->CloseEvent(event));
    IgnoreStatus(FreePoolAndClear(&copy));
    return EFI_OUT_OF_RESOURCES;
  }
  gRefreshEvents = grown;
  gRefreshEvents[gRefreshEventCount++] = {event, copy};
  return EFI_SUCCESS;
}

void FreeRefreshEvents() {
  for (UINTN i = 0; i < gRefreshEventCount; ++i) {
    if (gRefreshEvents[i].Event != nullptr && !EFI_ERROR(gBS->CloseEvent(gRefreshEvents[i].Event))) {
      gRefreshEvents[i].Event = nullptr;
    }
    IgnoreStatus(FreePoolAndClear(&gRefreshEvents[i].Control));
  }
  IgnoreStatus(FreePoolAndClear(&gRefreshEvents));
  gRefreshEventCount = 0;
}
