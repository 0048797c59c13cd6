#include "engine/core/post/post_calls.h"

// Each of these is replaced by its part's own definition when that part is built.

// The front end fills this at driver start; until then the screen is prepared by nobody.
EFI_STATUS (*gFrontEndPrepareSetupScreen)() = nullptr;
EFI_STATUS PrepareSetupScreen() {
  return gFrontEndPrepareSetupScreen != nullptr ? gFrontEndPrepareSetupScreen() : EFI_UNSUPPORTED;
}
