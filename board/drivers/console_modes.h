#pragma once
// The screen modes the board offers: 1024x768 as the first mode 1024 pixels wide (the
// firmware lists 1024x600 before it, and setup takes the first), and the platform's
// languages.

#include "platform/uefi/graphics_output.h"

// The mode numbers that the board shows in place of the firmware's: the first 1024-wide mode
// and 1024x768 trade places. Identity when 1024x768 already comes first or is missing.
class ModeOrder {
 public:
  void Learn(EFI_GRAPHICS_OUTPUT_PROTOCOL* gop);
  UINT32 Map(UINT32 mode) const { return mode == a_ ? b_ : mode == b_ ? a_ : mode; }
  bool Swaps() const { return a_ != b_; }

 private:
  UINT32 a_ = 0, b_ = 0;
};

// A non-zero byte in this variable (vendor kBoardTestDevicesGuid) keeps the firmware's own mode
// order, 1024x600 first.
inline constexpr const CHAR16* kBoardScreenModesName = u"BoardFirmwareModes";

// Puts 1024x768 first on every Graphics Output of the machine.
EFI_STATUS OfferScreenModes();

// Owns "PlatformLangCodes" (the languages the setup driver's strings have, ';'-separated)
// and replaces a "PlatformLang" that is none of them by the first.
EFI_STATUS SetPlatformLanguages(const char* codes);
// Where the board keeps a copy of each "PlatformLang" written that is one of those codes, so
// that the language chosen outlives the firmware's own default at the next start.
inline constexpr const CHAR16* kBoardLanguageName = u"BoardPlatformLang";

// Puts the text console into its first mode of 100 x 31 cells, the grid of the setup driver's
// text screens, and leaves it there. FALSE, with the console's mode as it was, when there is
// none or the console does not take it.
bool SelectSetupTextMode();
