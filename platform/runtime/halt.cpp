#include "platform/runtime/halt.h"

#include <stdlib.h>

#include "platform/runtime/debug.h"
#include "platform/runtime/services.h"

namespace {
// Read on each turn, so the wait is not a loop without effects, which C++ may drop.
volatile bool gHalted = false;
}  // namespace

void Halt(const char* reason) {
  gHalted = true;
  DebugPrint("halted: %s\n", reason);
  while (gHalted) {
    // Stall lets the firmware's timer and its debugger go on; before the tables are kept
    // there is nothing to wait with.
    if (gBS != nullptr) IgnoreStatus(gBS->Stall(1000000));
  }
  __builtin_unreachable();
}

extern "C" void abort() { Halt("abort() called"); }
