#pragma once
// What the pointer driver makes of a tablet's reports: a position within the screen limits,
// the button held, double clicks and wheel notches, turned into the button events that the
// setup front end reads after each update.

#include "platform/protocols/pointer_device.h"

// One report of an absolute pointing device (QEMU's USB tablet): buttons, x and y from 0 to
// 0x7FFF, and the wheel's notches since the last report.
struct TabletReport {
  UINT8 buttons;
  UINT16 x;
  UINT16 y;
  INT8 wheel;
};

// A report as the tablet sends it: buttons byte, x and y little-endian, then the wheel.
bool ParseTabletReport(const UINT8* data, UINTN size, TabletReport* report);

class PointerTracker {
 public:
  static constexpr UINT32 kAbsoluteRange = 0x8000;
  static constexpr UINT64 kDoubleClickMs = 500;
  static constexpr UINT32 kDoubleClickSlop = 4;

  void SetLimits(UINT32 minX, UINT32 minY, UINT32 maxX, UINT32 maxY);
  void SetReportMode(UINT32 mode) { reportMode_ = mode; }
  void SetInputMode(UINT32 mode) { inputMode_ = mode; }
  // Takes one report that arrived at nowMs.
  void Take(const TabletReport& report, UINT64 nowMs);
  // The event for this update; one wheel notch at most, each followed by a pause.
  void Update();
  void Reset();

  UINT32 X() const { return x_; }
  UINT32 Y() const { return y_; }
  UINT32 ButtonEvent() const { return event_; }
  bool ButtonHeld() const { return buttons_ != 0; }

 private:
  static constexpr UINT8 kLeftButton = 0x1;
  static constexpr UINT8 kRightButton = 0x2;

  UINT32 Scale(UINT16 raw, UINT32 low, UINT32 high) const;

  UINT32 minX_ = 0, minY_ = 0, maxX_ = 1024, maxY_ = 768;
  UINT32 x_ = 512, y_ = 384;
  UINT8 buttons_ = 0;
  INT32 pendingWheel_ = 0;
  UINT32 event_ = pointer_button::kNone;
  bool doubleClick_ = false;
  bool doubleClickReported_ = false;
  bool havePress_ = false;
  bool pressLatched_ = false;
  bool doubleLatched_ = false;
  UINT64 lastPressMs_ = 0;
  UINT32 lastPressX_ = 0, lastPressY_ = 0;
  UINT32 reportMode_ = pointer_mode::kReportMotion | pointer_mode::kReportButtons;
  UINT32 inputMode_ = pointer_mode::kInputActive;
};
