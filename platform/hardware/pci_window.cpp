#include "platform/hardware/pci_window.h"

#include "build_settings.h"
#include "platform/hardware/hardware.h"

UINT64 PciWindowAddress(PciAddress pci, UINT16 reg) {
  return kPciWindowBase + (UINT64{pci.bus} << 20 | UINT64{pci.device & 0x1Fu} << 15 |
                           UINT64{pci.function & 0x7u} << 12 | (reg & 0xFFFu));
}

UINT8 PciWindowRead8(PciAddress pci, UINT16 reg) { return MmioRead8(PciWindowAddress(pci, reg)); }

UINT16 PciWindowRead16(PciAddress pci, UINT16 reg) {
  // Two byte reads: the fake and the real window both answer bytes at any address.
  const UINT64 address = PciWindowAddress(pci, reg);
  return static_cast<UINT16>(MmioRead8(address) | MmioRead8(address + 1) << 8);
}

UINT32 PciWindowRead32(PciAddress pci, UINT16 reg) { return MmioRead32(PciWindowAddress(pci, reg)); }

UINT32 PciWindowReadAt(UINT32 offset) { return MmioRead32(kPciWindowBase + offset); }
void PciWindowWriteAt(UINT32 offset, UINT32 value) { MmioWrite32(kPciWindowBase + offset, value); }
