#pragma once
// The one list of mounted file systems that the screenshot tool, the update utility and the
// profile dialog pick drives from. Volumes are named fs0, fs1, ... in the order the firmware
// reports its Simple File System handles; USB drives also get a list of their own.

#include "platform/uefi/types.h"

struct VolumeList {
  UINT64 volumeCount = 0;
  UINT64 usbCount = 0;
  UINT64* usbIndex = nullptr;  // volume number of the i-th USB volume
  UINT8* usbFlags = nullptr;   // one a volume: 1 for a USB volume
  EFI_HANDLE* handles = nullptr;
  CHAR16** names = nullptr;      // "fs%d:\"
  CHAR16** labels = nullptr;     // "fs%d:\ [%d MB]", or the name when the size is unknown
  CHAR16** usbNames = nullptr;   // the USB volume's own name
  CHAR16** usbLabels = nullptr;  // "fs%d:\ [USB %d MB]" with the USB ordinal, or the name
};

extern VolumeList gVolumeList;

// Rebuilds gVolumeList (the caller frees an earlier one first); EFI_SUCCESS when a volume was
// found, else EFI_UNSUPPORTED.
EFI_STATUS RefreshVolumeList();
// The filling step over any list; TRUE when volumes were found.
BOOLEAN BuildVolumeList(VolumeList& list);
void FreeVolumeList(VolumeList& list);
inline void FreeVolumeList() { FreeVolumeList(gVolumeList); }

// A USB volume is one whose device path meets a USB node before any other messaging node and
// has no CD-ROM node after it.
bool IsUsbVolumePath(const void* devicePath);
