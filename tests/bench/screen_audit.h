#pragma once
// Tells the pixels that the setup sends to the screen apart by where they land: inside the
// areas that are meant to change by themselves (the clock, live readings, animated icons) or
// anywhere else. It sits in front of the screen's Blt and keeps a count for each step of the
// whole setup's script that it is asked to count. (Only those: telling pixels apart takes time,
// which would count in the steps that are timed.) For every step it also notes when the last
// Blt came that was not wholly inside one live area, so that a step's time can end with its
// own last change and not with the next turn of a fan icon.

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "platform/uefi/graphics_output.h"
#include "tests/host/whole/whole_setup.h"
#include "toolkit/gfx/bitmap.h"

struct AuditCount {
  UINT64 live = 0;   // inside a live area
  UINT64 other = 0;  // anywhere else
};

class ScreenAudit {
 public:
  // Counts the Blts of `setup`'s screen from now on, in the steps named; one audit at a time.
  ScreenAudit(WholeSetup& setup, std::vector<std::string> steps);
  ~ScreenAudit();
  ScreenAudit(const ScreenAudit&) = delete;
  ScreenAudit& operator=(const ScreenAudit&) = delete;

  // What was sent while the named step ran (zeros for a step that sent nothing).
  AuditCount Of(const std::string& step) const;
  // The step's time from its start to its last Blt outside the live areas, given its time to
  // its last Blt of any kind; 0 when it sent nothing outside them.
  double SecondsToLastOwnBlt(const WholeStepCost& cost) const;

  // The live areas on the screen now: the nodes of the current page that show the clock, a
  // reading or an animated icon.
  static std::vector<gfx::Rect> LiveAreas();
  // Of a rectangle of pixels, how many lie in none of the areas.
  static UINT64 PixelsOutside(const gfx::Rect& sent, const std::vector<gfx::Rect>& areas);

 private:
  static EFI_STATUS EFIAPI Blt(EFI_GRAPHICS_OUTPUT_PROTOCOL* self, EFI_GRAPHICS_OUTPUT_BLT_PIXEL* buffer,
                               EFI_GRAPHICS_OUTPUT_BLT_OPERATION operation, UINTN sourceX, UINTN sourceY,
                               UINTN destinationX, UINTN destinationY, UINTN width, UINTN height, UINTN delta);
  void Count(UINTN x, UINTN y, UINTN width, UINTN height);
  struct Times {
    std::chrono::steady_clock::time_point lastAny;
    std::chrono::steady_clock::time_point lastOwn;
    bool own = false;
  };

  WholeSetup& setup_;
  EFI_GRAPHICS_OUTPUT_PROTOCOL* protocol_;
  decltype(EFI_GRAPHICS_OUTPUT_PROTOCOL::Blt) next_;
  std::vector<std::string> steps_;
  std::map<std::string, AuditCount> counts_;
  std::map<std::string, Times> times_;
};
