#include "engine/core/post/post_calls.h"

// The front end's screen set-up, until the front end defines it.

EFI_STATUS PrepareSetupScreen() { return EFI_UNSUPPORTED; }
