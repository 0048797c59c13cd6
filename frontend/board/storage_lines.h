#pragma once
// The dashboard's storage lines: one line for each of the six SATA ports and one for the M.2
// socket, naming the drive found there. Ports are numbered as the board's labels are.

#include "platform/hardware/pci_window.h"
#include "platform/uefi/device_path.h"
#include "platform/uefi/types.h"

inline constexpr UINTN kStorageLineCount = 7;
inline constexpr UINTN kStorageLineChars = 168;
inline constexpr UINT8 kM2Line = 6;
inline constexpr UINT8 kNoPort = 0xFF;

// Built once per setup entry; the lines stay valid for the driver's life.
extern CHAR16 gStorageLines[kStorageLineCount][kStorageLineChars];

void BuildStorageDeviceList();
// The line itself, not a copy: the caller must not free it.
EFI_STATUS GetPlatformDataRecord(UINT8 line, CHAR16** text);
// True for a disk behind the chipset link that sits on another SATA or NVMe controller.
BOOLEAN IsOtherStorageController(const EFI_DEVICE_PATH_PROTOCOL* path);

// Where the processor's own SATA and the chipset link sit (a row of the SATA route setting).
struct SataRoute {
  UINT32 signature;
  UINT8 package;
  PciAddress node;  // the bus-0 device a disk's path starts with
  bool behindBridge;
  UINT8 controllerDevice;
  UINT8 controllerFunction;
  UINT8 linkDevice;  // kNoPort: no chipset link
  UINT8 linkFunction;
  UINT8 m2Port;  // kNoPort: no M.2 socket on the own SATA
};
// The row of the running processor; false when none matches.
bool MatchSataRoute(SataRoute* route);

// The label-order port of a chipset SATA channel; kNoPort for a channel beyond the map.
UINT8 ChipsetPortOfChannel(UINT32 channel);

// The first and the last PCI node of a path, by device and function; false without one.
bool FirstPciNode(const EFI_DEVICE_PATH_PROTOCOL* path, UINT8* device, UINT8* function);
// The bus, device and function of the path's last PCI node, following bridges from bus 0.
bool LastPciLocation(const EFI_DEVICE_PATH_PROTOCOL* path, PciAddress* location);
