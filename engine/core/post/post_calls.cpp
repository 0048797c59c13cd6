#include "engine/core/post/post_calls.h"

// The front end's screen set-up, until the front end defines it.

// The front end fills this at driver start; until then the screen is prepared by nobody.
EFI_STATUS (*gFrontEndPrepareSetupScreen)() = nullptr;
EFI_STATUS PrepareSetupScreen() {
  return gFrontEndPrepareSetupScreen != nullptr ? gFrontEndPrepareSetupScreen() : EFI_UNSUPPORTED;
}
