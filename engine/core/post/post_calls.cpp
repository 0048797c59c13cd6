#include "engine/core/post/post_calls.h"

// The front end's screen set-up, until the front end defines it.

EFI_STATUS (*gFrontEndPrepareSetupScreen)() = nullptr;
EFI_STATUS PrepareSetupScreen() {
  return gFrontEndPrepareSetupScreen != nullptr ? gFrontEndPrepareSetupScreen() : EFI_UNSUPPORTED;
}
