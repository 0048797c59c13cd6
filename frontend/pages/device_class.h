#pragma once
// Which device look a boot option gets on the boot page: its icon follows its class.

#include <span>

#include "platform/uefi/types.h"

enum class BOOT_DEVICE_CLASS : UINT8 { Floppy = 1, HardDisk = 2, OpticalDisc = 3, Usb = 5 };

// From the first node of the option's device path: a BBS node by its device type, a CD-ROM
// media node as optical, anything else (or a path too short to read) as a hard disk.
BOOT_DEVICE_CLASS DeviceClassOfPath(std::span<const UINT8> path);
// The class of the boot option with that number; an unknown number counts as a hard disk.
BOOT_DEVICE_CLASS GetBootOptionDeviceClass(UINT16 optionNumber);
// The node id whose attribute set carries the class's icon.
UINT32 BootEntryNodeId(BOOT_DEVICE_CLASS deviceClass);
