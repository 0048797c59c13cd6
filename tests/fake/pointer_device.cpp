/*
 * Serves a mouse protocol from plain fields that the test sets. Each protocol function recovers
 * its FakePointerDevice through Self::From and forwards to a member, except Update, which has
 * nothing to fetch. Install publishes the protocol through gBS, and the destructor withdraws it.
 */
#include "tests/fake/pointer_device.h"

#include <algorithm>

#include "platform/runtime/services.h"

namespace {

using Self = BoundProtocol<POINTER_DEVICE_PROTOCOL, FakePointerDevice>;

EFI_STATUS EFIAPI Update(POINTER_DEVICE_PROTOCOL*) { return EFI_SUCCESS; }
EFI_STATUS EFIAPI SetLimits(POINTER_DEVICE_PROTOCOL* self, UINT32 minX, UINT32 minY, UINT32 maxX, UINT32 maxY) {
  return Self::From(self).SetLimits(minX, minY, maxX, maxY);
}
EFI_STATUS EFIAPI Resume(POINTER_DEVICE_PROTOCOL* self) {
  Self::From(self).Suspend(false);
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI Suspend(POINTER_DEVICE_PROTOCOL* self) {
  Self::From(self).Suspend(true);
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI GetPosition(POINTER_DEVICE_PROTOCOL* self, UINT32* x, UINT32* y) {
  return Self::From(self).GetPosition(x, y);
}
EFI_STATUS EFIAPI SetReportMode(POINTER_DEVICE_PROTOCOL* self, UINT32 mode) {
  Self::From(self).SetReportMode(mode);
  return EFI_SUCCESS;
}
UINT32 EFIAPI GetButtonEvent(POINTER_DEVICE_PROTOCOL* self) { return Self::From(self).ButtonEvent(); }
EFI_STATUS EFIAPI Reset(POINTER_DEVICE_PROTOCOL* self) {
  Self::From(self).Reset();
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI SetInputMode(POINTER_DEVICE_PROTOCOL* self, UINT32 mode) {
  Self::From(self).SetInputMode(mode);
  return EFI_SUCCESS;
}

}  // namespace

FakePointerDevice::FakePointerDevice() {
  bound_.owner = this;
  POINTER_DEVICE_PROTOCOL& p = bound_.protocol;
  p.Revision = 1;
  p.Update = Update;
  // The :: picks the free function; inside the constructor the bare name would find the member of
  // the same name.
  p.SetLimits = ::SetLimits;
  p.Resume = Resume;
  p.Suspend = ::Suspend;
  p.GetPosition = ::GetPosition;
  p.SetReportMode = ::SetReportMode;
  p.GetButtonEvent = GetButtonEvent;
  p.Reset = ::Reset;
  p.SetInputMode = ::SetInputMode;
}

FakePointerDevice::~FakePointerDevice() {
  // handle_ is still null if Install was not called, and then there is nothing to withdraw.
  if (handle_ != nullptr && gBS != nullptr)
    IgnoreStatus(gBS->UninstallProtocolInterface(handle_, &POINTER_DEVICE_PROTOCOL::kGuid, Protocol()));
}

EFI_STATUS FakePointerDevice::Install() {
  return gBS->InstallProtocolInterface(&handle_, &POINTER_DEVICE_PROTOCOL::kGuid, EFI_NATIVE_INTERFACE, Protocol());
}

void FakePointerDevice::MoveTo(UINT32 x, UINT32 y) {
  // The maximum is exclusive: with the default limits, MoveTo(5000, 10) gives x = 1023. The
  // conditional keeps the upper bound from falling below the lower one, which std::clamp does not
  // allow.
  x_ = std::clamp(x, minX_, maxX_ > minX_ ? maxX_ - 1 : minX_);
  y_ = std::clamp(y, minY_, maxY_ > minY_ ? maxY_ - 1 : minY_);
}

EFI_STATUS FakePointerDevice::SetLimits(UINT32 minX, UINT32 minY, UINT32 maxX, UINT32 maxY) {
  // An empty range is refused and the old limits stay.
  if (minX >= maxX || minY >= maxY) return EFI_INVALID_PARAMETER;
  minX_ = minX, minY_ = minY, maxX_ = maxX, maxY_ = maxY;
  // Pulls the current position inside the new limits: x = 800 becomes 639 when maxX drops to 640.
  MoveTo(x_, y_);
  return EFI_SUCCESS;
}

EFI_STATUS FakePointerDevice::GetPosition(UINT32* x, UINT32* y) const {
  if (x == nullptr || y == nullptr) return EFI_INVALID_PARAMETER;
  *x = x_;
  *y = y_;
  return EFI_SUCCESS;
}

// Limits, modes and suspension survive a reset. The position goes to the centre of the limits, by
// default (0 + 1024) / 2 = 512 and 384.
void FakePointerDevice::Reset() {
  button_ = pointer_button::kNone;
  x_ = (minX_ + maxX_) / 2;
  y_ = (minY_ + maxY_) / 2;
}
