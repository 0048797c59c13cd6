#pragma once
// The dashboard's decisions that need no screen: stepping the tuning-mode selector, the
// memory-profile choices the board offers, the turn of the readings it refreshes, and which
// boot entries its priority list shows.

#include <span>

#include "platform/uefi/types.h"

// The selector steps through the presets 0 to count - 2; the last mode (custom) is only ever
// detected, never chosen. A value outside the presets (none chosen yet, or custom) steps to
// the nearer end. Boards without the power-saving preset skip mode 0.
enum class STEP : UINT8 { Previous, Next };
UINT8 StepEasyMode(UINT8 value, UINT8 count, STEP direction, bool skipFirst);

// The memory-profile choices for the board's state: the profiles offered, then "Disabled".
struct PROFILE_CHOICES {
  UINT16 strings[3];
  UINT8 count;
  UINT8 disabledIndex;
};
PROFILE_CHOICES ProfileChoices(UINT8 state);
// The choice shown for the board's current profile (255: none, which is "Disabled").
UINT8 ProfileChoiceIndex(const PROFILE_CHOICES& choices, UINT8 currentProfile);

// The readings the information panel refreshes, one a page-timer tick: the three fans, the
// processor's voltage and the board's temperature; after the last the graph moves on.
struct EASY_READING {
  INT32 item;  // of FillMainInfoStrings
  UINT16 labelId;
  UINT16 valueId;
};
std::span<const EASY_READING> EasyModeReadings();
bool IsFanReading(const EASY_READING& reading);

// The information lines filled once per entry: a provider item into a string, after the text
// of a prefix string when there is one.
struct EASY_LINE {
  INT32 item;
  UINT16 stringId;
  UINT16 prefixId;
};
std::span<const EASY_LINE> EasyInformationLines();
// The CPU temperature: its line and the reading its history graph samples.
const EASY_LINE& EasyCpuTemperatureLine();
INT32 EasyCpuTemperatureReading();

// The fans' rows: the speed reading behind the turning icon, the name and the speed text.
struct EASY_FAN {
  INT32 reading;
  UINT16 nameId;
  UINT16 speedId;
};
std::span<const EASY_FAN> EasyFans();
class CEasyRotation {
 public:
  struct Step {
    const EASY_READING* entry;
    bool lastOfTurn;
  };
  Step Next();
  void Reset() { position_ = 0; }

 private:
  UINTN position_ = 0;
};

// The option numbers the priority list shows, in "BootOrder" order: no empty entry (0xFFFF)
// and only options that exist and are not hidden. Answers how many were written (at most out.size()).
UINTN ShownBootEntries(std::span<const UINT16> order, bool (*listed)(UINT16 option), std::span<UINT16> out);
