#pragma once
// PCI configuration space through the chipset's memory-mapped window (PCI Express enhanced
// configuration access), whose base is a build setting.

#include "platform/uefi/types.h"

struct PciAddress {
  UINT8 bus;
  UINT8 device;
  UINT8 function;
};

UINT64 PciWindowAddress(PciAddress pci, UINT16 reg);
UINT8 PciWindowRead8(PciAddress pci, UINT16 reg);
UINT16 PciWindowRead16(PciAddress pci, UINT16 reg);
UINT32 PciWindowRead32(PciAddress pci, UINT16 reg);
// A register by its offset from the window's base, for the chipset's fixed registers.
UINT32 PciWindowReadAt(UINT32 offset);
void PciWindowWriteAt(UINT32 offset, UINT32 value);
