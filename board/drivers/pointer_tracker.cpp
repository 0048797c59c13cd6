#include "board/drivers/pointer_tracker.h"

namespace {

constexpr UINTN kShortestReport = 5;

UINT32 Distance(UINT32 a, UINT32 b) { return a > b ? a - b : b - a; }

}  // namespace

bool ParseTabletReport(const UINT8* data, UINTN size, TabletReport* report) {
  if (data == nullptr || size < kShortestReport) return false;
  report->buttons = data[0];
  report->x = static_cast<UINT16>(data[1] | data[2] << 8);
  report->y = static_cast<UINT16>(data[3] | data[4] << 8);
  report->wheel = size > kShortestReport ? static_cast<INT8>(data[5]) : 0;
  return report->x < PointerTracker::kAbsoluteRange && report->y < PointerTracker::kAbsoluteRange;
}

void PointerTracker::SetLimits(UINT32 minX, UINT32 minY, UINT32 maxX, UINT32 maxY) {
  if (maxX <= minX || maxY <= minY) return;
  minX_ = minX, minY_ = minY, maxX_ = maxX, maxY_ = maxY;
  if (x_ < minX_ || x_ >= maxX_) x_ = minX_ + (maxX_ - minX_) / 2;
  if (y_ < minY_ || y_ >= maxY_) y_ = minY_ + (maxY_ - minY_) / 2;
}

UINT32 PointerTracker::Scale(UINT16 raw, UINT32 low, UINT32 high) const {
  return low + static_cast<UINT32>(static_cast<UINT64>(raw) * (high - low) / kAbsoluteRange);
}

void PointerTracker::Take(const TabletReport& report, UINT64 nowMs) {
  // While input is ignored the buttons still follow the device, so a button released
  // meanwhile is not held for ever; the position stays and the events are held back.
  const bool ignored = inputMode_ == pointer_mode::kInputIgnored;
  if (!ignored && (reportMode_ & pointer_mode::kReportMotion)) {
    x_ = Scale(report.x, minX_, maxX_);
    y_ = Scale(report.y, minY_, maxY_);
  }
  if (!ignored && !(reportMode_ & pointer_mode::kReportButtons)) return;
  const bool leftPressed = (report.buttons & kLeftButton) && !(buttons_ & kLeftButton);
  if (leftPressed && !ignored) {
    // The second press near the first and soon after it is the double click; a third
    // press starts counting anew.
    doubleClick_ = havePress_ && nowMs - lastPressMs_ <= kDoubleClickMs &&
                   Distance(x_, lastPressX_) <= kDoubleClickSlop && Distance(y_, lastPressY_) <= kDoubleClickSlop;
    havePress_ = !doubleClick_;
    lastPressMs_ = nowMs, lastPressX_ = x_, lastPressY_ = y_;
    // A press and its release may both arrive before the next update: the update still
    // reports the press (or the double click) once.
    pressLatched_ = true;
    doubleLatched_ = doubleLatched_ || doubleClick_;
  }
  if (!(report.buttons & kLeftButton)) doubleClick_ = doubleClickReported_ = false;
  buttons_ = report.buttons;
  if (!ignored) pendingWheel_ += report.wheel;
}

void PointerTracker::Update() {
  if (inputMode_ == pointer_mode::kInputIgnored) {
    event_ = pointer_button::kNone;
    pressLatched_ = doubleLatched_ = false;
    return;
  }
  if (pendingWheel_ != 0) {
    const bool afterNotch = event_ == pointer_button::kWheelUp || event_ == pointer_button::kWheelDown;
    if (afterNotch) {
      event_ = pointer_button::kNone;
      return;
    }
    event_ = pendingWheel_ > 0 ? pointer_button::kWheelUp : pointer_button::kWheelDown;
    pendingWheel_ += pendingWheel_ > 0 ? -1 : 1;
    return;
  }
  const bool latched = pressLatched_;
  const bool latchedDouble = doubleLatched_;
  pressLatched_ = doubleLatched_ = false;
  if ((buttons_ & kLeftButton) || latched) {
    // A double click is one event: the button stays down afterwards, but moving it then is
    // neither a second double click nor the start of a drag.
    if (doubleClick_ || latchedDouble) {
      event_ = doubleClickReported_ ? pointer_button::kNone : pointer_button::kDoubleClick;
      doubleClickReported_ = (buttons_ & kLeftButton) != 0;
    } else {
      event_ = pointer_button::kLeft;
    }
  } else if (buttons_ & kRightButton) {
    event_ = pointer_button::kRight;
  } else {
    event_ = pointer_button::kNone;
  }
}

void PointerTracker::Reset() {
  buttons_ = 0;
  pendingWheel_ = 0;
  event_ = pointer_button::kNone;
  doubleClick_ = doubleClickReported_ = havePress_ = pressLatched_ = doubleLatched_ = false;
  x_ = minX_ + (maxX_ - minX_) / 2;
  y_ = minY_ + (maxY_ - minY_) / 2;
}
