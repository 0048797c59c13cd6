#pragma once
// The save-and-exit actions and the change review save through the engine's one save, which
// writes only what changed since setup entry (SaveSetupChanges, RememberStoredValues and
// ForgetStoredValues).

#include "engine/core/values/save.h"
