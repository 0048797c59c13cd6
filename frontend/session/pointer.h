#pragma once
// The front end's wrapper of the platform's pointer device, read by the UI system once a pass.

#include "platform/protocols/pointer_device.h"
#include "toolkit/runtime/ui_system.h"

class CSetupPointerDevice final : public CPointerDevice {
 public:
  CSetupPointerDevice(POINTER_DEVICE_PROTOCOL* protocol, UINT32 width, UINT32 height);
  // Success with a new state, EFI_NOT_READY when nothing changed, all-ones without a protocol.
  EFI_STATUS ReadPointerState(POINTER_STATE* state) override;
  void OnIteration() override;

  POINTER_DEVICE_PROTOCOL* Protocol() const { return protocol_; }
  // Around a boot or a launch: the device stops reporting, and starts again.
  void Suspend();
  void Resume();
  bool IsBusy();

 private:
  POINTER_DEVICE_PROTOCOL* protocol_;
  UINT32 lastButton_ = 0;
  UINT32 lastX_ = 0;
  UINT32 lastY_ = 0;
  UINT32 width_;
  UINT32 height_;
};

// The pointer device of the run; none outside a run or without the protocol.
CSetupPointerDevice* SetupPointer();
void SetSetupPointer(CSetupPointerDevice* pointer);
