#include "frontend/session/pointer.h"

#include "frontend/model/form_pages.h"

namespace {
CSetupPointerDevice* gPointer = nullptr;
}  // namespace

void SetSetupPointer(CSetupPointerDevice* pointer) { gPointer = pointer; }
CSetupPointerDevice* SetupPointer() { return gPointer; }

CSetupPointerDevice::CSetupPointerDevice(POINTER_DEVICE_PROTOCOL* protocol, UINT32 width, UINT32 height)
    : protocol_(protocol), width_(width), height_(height) {
  if (protocol_ == nullptr) return;
  IgnoreStatus(protocol_->Update(protocol_));
  IgnoreStatus(protocol_->GetPosition(protocol_, &lastX_, &lastY_));
  lastButton_ = protocol_->GetButtonEvent(protocol_);
}

EFI_STATUS CSetupPointerDevice::ReadPointerState(POINTER_STATE* state) {
  if (protocol_ == nullptr) return static_cast<EFI_STATUS>(~UINTN{0});
  IgnoreStatus(protocol_->Update(protocol_));
  UINT32 x = 0;
  UINT32 y = 0;
  IgnoreStatus(protocol_->GetPosition(protocol_, &x, &y));
  if (FrontEndDialogs().PointerInsideKeyboard(x, y)) {
    // Over the on-screen keyboard the pointer only moves: the keyboard takes its buttons.
    *state = {x, y, 0, 0, 0, 0, 0};
    lastX_ = x;
    lastY_ = y;
    lastButton_ = pointer_button::kNone;
    return EFI_SUCCESS;
  }
  const UINT32 button = protocol_->GetButtonEvent(protocol_);
  if (x == lastX_ && y == lastY_ && button == lastButton_) return EFI_NOT_READY;
  lastX_ = x;
  lastY_ = y;
  lastButton_ = button;
  *state = {x, y, 0, 0, 0, 0, 0};
  switch (button) {
    case pointer_button::kLeft:
      state->LeftPressed = 1;
      break;
    case pointer_button::kRight:
      state->RightPressed = 1;
      break;
    case pointer_button::kDoubleClick:
      state->DoubleClick = 1;
      break;
    case pointer_button::kWheelUp:
      state->WheelUp = 1;
      break;
    case pointer_button::kWheelDown:
      state->WheelDown = 1;
      break;
    default:
      break;
  }
  return EFI_SUCCESS;
}

void CSetupPointerDevice::OnIteration() {
  if (protocol_ != nullptr && protocol_->Service != nullptr) protocol_->Service(this);
}

void CSetupPointerDevice::Suspend() {
  if (protocol_ == nullptr) return;
  IgnoreStatus(protocol_->Suspend(protocol_));
  IgnoreStatus(protocol_->Reset(protocol_));
}

void CSetupPointerDevice::Resume() {
  if (protocol_ == nullptr) return;
  IgnoreStatus(protocol_->SetReportMode(protocol_, pointer_mode::kReportMotion | pointer_mode::kReportButtons));
  IgnoreStatus(protocol_->Resume(protocol_));
}

bool CSetupPointerDevice::IsBusy() {
  return protocol_ != nullptr && protocol_->IsBusy != nullptr && protocol_->IsBusy(this);
}
