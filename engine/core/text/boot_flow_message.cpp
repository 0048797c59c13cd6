// The message that a boot flow shows on the text screen: an engine string in a box without
// buttons, drawn at once and left standing until the flow's timer or the next screen.

#include "engine/core/post/post_calls.h"
#include "engine/forms/textui/message_box.h"

namespace {

MESSAGE_BOX* gBootFlowMessage = nullptr;
MESSAGE_BOX_DESCRIPTOR gBootFlowDescriptor = {};

}  // namespace

EFI_STATUS ShowBootFlowMessage(UINT16 stringId) {
  CloseBootFlowMessage();
  gBootFlowDescriptor = {0, 0, kEngineStrings, stringId};
  gBootFlowMessage = CreateObject<MESSAGE_BOX>();
  if (gBootFlowMessage == nullptr) return EFI_OUT_OF_RESOURCES;
  CONTROL_RECORD record = {};
  record.Handle = kEngineStrings;
  record.Flags = CONTROL_FLAG_VALID;
  record.Opcode = reinterpret_cast<UINTN>(&gBootFlowDescriptor);
  const EFI_STATUS status = gBootFlowMessage->Initialize(record);
  if (EFI_ERROR(status)) {
    CloseBootFlowMessage();
    return status;
  }
  IgnoreStatus(gBootFlowMessage->SetButtonStyle(0));
  return gBootFlowMessage->Draw();
}

void CloseBootFlowMessage() {
  delete gBootFlowMessage;
  gBootFlowMessage = nullptr;
}
