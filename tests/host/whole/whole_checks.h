#pragma once
// What a fault may not break, judged from outside after a setup session: the stored boot
// order is a list of options that exist, and the messages the setup showed can be read back
// from its debug lines.

#include <string>
#include <vector>

#include "tests/host/whole/whole_setup.h"

// Empty when "BootOrder" is absent or an even-sized list of distinct numbers each of which has
// its Boot#### variable; else what is wrong with it.
std::string BootOrderFault(const FakeVariables& variables);
std::vector<UINT16> StoredBootOrder(const FakeVariables& variables);
// Boot0000 to Boot(count - 1), active, each on a vendor device of its own, in that order in
// "BootOrder": the options a machine with disks has.
void WriteBootOptions(FakeVariables& variables, UINT16 count);

// The title and text string ids of every message dialog shown since the debug lines were
// last cleared, as "title/text".
std::vector<std::string> MessagesShown(const FakeFirmware& firmware);
