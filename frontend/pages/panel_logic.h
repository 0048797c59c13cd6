#pragma once
// The decisions of Advanced Mode's panels and popups that need no screen: which boot entry a
// line of the boot menu stands for, which reading the monitor refreshes next, and where a
// tooltip goes.

#include <optional>
#include <span>

#include "platform/uefi/types.h"

// The boot menu lists only enabled entries: the entry behind a line, counting over the
// disabled ones; none when the line is past the last enabled entry.
std::optional<UINT16> BootEntryOfLine(std::span<const bool> disabled, UINT16 line);

// One monitor reading that the panel refreshes in turn: the provider's reading id and the
// label and value strings it shows.
struct ROTATION_ENTRY {
  UINT32 readingId;
  UINT16 labelId;
  UINT16 valueId;
};
std::span<const ROTATION_ENTRY> MonitorRotation();

// The panel's turn: one reading per timer call; the call after the last one first redraws the
// panel with the eleven new texts, then starts over with the first reading.
class CInfoRotation {
 public:
  struct Step {
    bool redraw;
    const ROTATION_ENTRY* entry;
  };
  Step Next();
  void Reset() { position_ = 0; }
  UINT32 Position() const { return position_; }

 private:
  UINT32 position_ = 0;
};

// Where a tooltip of the size goes for a pointer at (x, y): below the cursor when it fits;
// else the Hot Keys tip moves in from the right edge, and others stay where they were.
struct TOOLTIP_PLACE {
  bool move;
  INT32 x;
  INT32 y;
};
inline constexpr INT32 kTooltipWidth = 115;
inline constexpr INT32 kTooltipHeight = 25;
TOOLTIP_PLACE PlaceTooltip(INT32 x, INT32 y, INT32 screenWidth, INT32 screenHeight, bool hotKeys);
