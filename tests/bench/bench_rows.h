#pragma once
// The bench's form set of long forms, and the script steps that reach its rows: the measures
// of opening a form of 60, 100 and 1000 rows, and of what many page changes and dialogs leave
// allocated.

#include <string>
#include <vector>

#include "tests/host/whole/whole_setup.h"

// Installs the bench's form set as another driver would (a handle with a device path and a
// configuration access, the package list, its variable), before the setup driver starts.
EFI_STATUS InstallBenchRows();

// The text of the row that took the focus last, from the setup's debug lines; empty before
// any.
std::string FocusedRow(WholeSetup& setup);

// Steps that press `scanCode` until the row named `row` has the focus (at most `most` presses).
void AppendReach(std::vector<WholeStep>& script, WholeSetup& setup, const std::string& row, UINT16 scanCode, int most);

// What is held now. `pool`: the pool buffers that the firmware does not keep and the page
// ranges, by the fake firmware's accounting; these are the product's own allocations. `heap`:
// the host heap, where the product's C++ objects and its libraries' blocks live on the host
// (in firmware they come from the pool), and the fixture's and the fake firmware's own.
struct HeldBytes {
  UINT64 pool = 0;
  UINT64 heap = 0;
};
HeldBytes HeldNow(WholeSetup& setup);
