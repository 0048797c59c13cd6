#pragma once
// The board's care of the boot variables: it removes the options the firmware made for its own
// menu, offers a Boot#### for every disk it finds, and deletes the options the user marked.

#include "platform/uefi/load_option.h"
#include "platform/uefi/types.h"

enum class LoadOptionKind { Boot, Driver };

// Room for the longest numbered name, "Driver####", and its terminator.
inline constexpr UINTN kOptionNameCapacity = 16;

// The name of a numbered variable: the prefix and four upper-case hex digits (Key0001).
void NumberedVariableName(const char* prefix, UINT16 number, CHAR16* out);

// Boot#### or Driver####.
void OptionName(LoadOptionKind kind, UINT16 number, CHAR16* out);

// Deletes Boot#### (or Driver####) and takes its number out of the order. A legacy boot
// option is refused (EFI_ACCESS_DENIED), as setup refuses it.
EFI_STATUS DeleteLoadOption(LoadOptionKind kind, UINT16 number);

// Whether Boot#### starts a legacy device: its path begins with a BBS node.
bool BootOptionIsLegacy(UINT16 number);

// Deletes every hidden Boot#### that starts an application from a firmware volume (the
// firmware's own setup menu, which the board replaces) and every Key#### that would open one,
// names no option, or is too short to name one.
EFI_STATUS RemoveFirmwareMenuOptions();

// A Boot#### for each file system that does not have one yet: the removable-media file when the
// disk holds it, else the partition. New options go to the end of BootOrder; the order the user
// chose stays as it is. A disk keeps one option: when the file came or went since its option
// was made, that option is pointed at what the disk holds now.
EFI_STATUS CreateDiskBootOptions();

// Puts BootOrder back in the order the options were made: by their numbers, which the board
// and the firmware give out from the lowest free one.
EFI_STATUS RestoreBootOrder();

// The stored order (BootOrder or DriverOrder), at most `capacity` numbers.
UINTN ReadLoadOrder(LoadOptionKind kind, UINT16* order, UINTN capacity);

// The description of Boot#### (or Driver####), cut to `capacity` characters with the terminator.
bool ReadLoadOptionDescription(LoadOptionKind kind, UINT16 number, CHAR16* description, UINTN capacity);

// The EFI_LOAD_OPTION bytes for a description and a device path.
UINTN BuildLoadOption(UINT32 attributes, const CHAR16* description, const void* path, UINTN pathSize, UINT8* out,
                      UINTN capacity);
