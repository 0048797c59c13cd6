#pragma once
// The board's form set in the HII database, with the configuration access that stands
// behind its buffer variables ("Setup"): values come from the EFI variable of the same name,
// or from the compiled standard defaults while it is absent.

#include "platform/uefi/hii.h"

// Registers the package list on a driver handle of its own (a vendor device path and the
// configuration access protocol).
EFI_STATUS InstallBoardForms(EFI_HII_HANDLE* hiiHandle);

// Writes the form set's variables that NVRAM lacks with their standard defaults, and the
// "StdDefaults" and "MfgDefaults" images when they are missing or differ.
EFI_STATUS WriteFirstBootDefaults();
