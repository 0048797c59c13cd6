#pragma once
// The board's mouse as the setup front end sees it (POINTER_DEVICE_PROTOCOL): a position
// inside the limits the caller set, and the last button event. The test moves it and presses
// its buttons; reads answer what it set.

#include "platform/protocols/pointer_device.h"
#include "tests/fake/bound_protocol.h"

class FakePointerDevice {
 public:
  FakePointerDevice();
  ~FakePointerDevice();
  FakePointerDevice(const FakePointerDevice&) = delete;
  FakePointerDevice& operator=(const FakePointerDevice&) = delete;

  POINTER_DEVICE_PROTOCOL* Protocol() { return &bound_.protocol; }
  EFI_STATUS Install();

  // Test side. Positions are clamped to the limits, as the device does.
  void MoveTo(UINT32 x, UINT32 y);
  void SetButton(UINT32 event) { button_ = event; }
  UINT32 X() const { return x_; }
  UINT32 Y() const { return y_; }
  bool Suspended() const { return suspended_; }
  UINT32 InputMode() const { return inputMode_; }

  EFI_STATUS SetLimits(UINT32 minX, UINT32 minY, UINT32 maxX, UINT32 maxY);
  EFI_STATUS GetPosition(UINT32* x, UINT32* y) const;
  UINT32 ButtonEvent() const { return suspended_ ? pointer_button::kNone : button_; }
  void Reset();
  void Suspend(bool suspended) { suspended_ = suspended; }
  void SetReportMode(UINT32 mode) { reportMode_ = mode; }
  void SetInputMode(UINT32 mode) { inputMode_ = mode; }

 private:
  BoundProtocol<POINTER_DEVICE_PROTOCOL, FakePointerDevice> bound_;
  EFI_HANDLE handle_ = nullptr;
  UINT32 minX_ = 0, minY_ = 0, maxX_ = 1024, maxY_ = 768;
  UINT32 x_ = 512, y_ = 384;
  UINT32 button_ = pointer_button::kNone;
  UINT32 reportMode_ = 0;
  UINT32 inputMode_ = pointer_mode::kInputActive;
  bool suspended_ = false;
};
