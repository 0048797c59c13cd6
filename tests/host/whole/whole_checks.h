#pragma once
// What a fault may not break, judged from outside after a setup session: the stored boot
// order is a list of options that exist, and the messages the setup showed can be read back
// from its debug lines.

#include <optional>
#include <string>
#include <vector>

#include "tests/fake/file_volume.h"
#include "tests/host/whole/whole_setup.h"

// Empty when "BootOrder" is absent or an even-sized list of distinct numbers each of which has
// its Boot#### variable; else what is wrong with it.
std::string BootOrderFault(const FakeVariables& variables);
std::vector<UINT16> StoredBootOrder(const FakeVariables& variables);
// An active Boot#### for each disk, numbered from 0 in the order given, and "BootOrder" in
// that order: the options a machine with these disks has.
void WriteBootOptions(FakeFirmware& firmware, const std::vector<const FakeFileVolume*>& disks);

// Runs the power-on flow with no key pressed and the stored time-out on the fake clock; the
// count of images it tried to load (nothing loads, so the flow moves from one option to the
// next). Setup, which the flow opens again when nothing boots, is not entered.
UINTN PowerOnBootAttempts();

// What a power-on did, judged on the fake clock from the flow's start.
struct PowerOnOutcome {
  // Boot options tried, and images loaded for them (an option may try more than one path).
  UINTN attempts = 0;
  UINTN imageLoads = 0;
  // When the first image was loaded: the end of the power-on wait.
  std::optional<UINT64> firstLoadMicroseconds;
  // Times setup was entered, and how: the power-on state and the page a boot flow chose.
  UINTN setupEntries = 0;
  UINT8 setupPostStatus = 0;
  UINT32 setupStartPage = 0;
  // The wait the flow announced, in tenths of a second (0xFFFF: for ever).
  std::optional<UINT64> announcedWaitTenths;
};
// Runs the power-on flow with no key pressed, until it boots nothing more or enters setup;
// DEL is pressed once that much fake time has passed, or once that many images were loaded,
// whichever comes first (a wait for ever, a flow that retries for ever).
PowerOnOutcome PowerOn(FakeFirmware& firmware, UINT64 deleteAfterMicroseconds, UINTN deleteAfterLoads);

// The title and text string ids of every message dialog shown since the debug lines were
// last cleared, as "title/text".
std::vector<std::string> MessagesShown(const FakeFirmware& firmware);
