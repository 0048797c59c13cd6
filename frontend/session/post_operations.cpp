#include "frontend/model/form_pages.h"
#include "frontend/session/session.h"

// The POST services table that these slots live in comes with the engine's POST services; until
// it is in the product there is no table to put the graphical operations into, and the engine's
// text boxes keep answering.
bool ReplacePostOperations(const GRAPHICAL_POST_OPERATIONS*) { return false; }
void RestorePostOperations() {}

// The update utility comes with the update layer; until then setup goes on without it.
EFI_STATUS RunFlashUtility() { return EFI_UNSUPPORTED; }
