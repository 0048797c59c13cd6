#pragma once
// GUI_RESOURCE_PROTOCOL: the board's store of the setup front end's pictures, encoded (PNG),
// found by resource file GUID and image index. The front end opens the resource file around a
// setup run; pictures are handed out while it is open. The first 0x80 bytes are reserved.

#include <stddef.h>

#include "platform/uefi/protocol.h"
#include "platform/uefi/types.h"

// The front end's image resource file.
inline constexpr EFI_GUID SETUP_RESOURCE_FILE_GUID = {
    0xCC5840D2, 0xD8EA, 0x459E, {0xBA, 0xF4, 0x34, 0x9A, 0xC7, 0x10, 0xEB, 0xBE}};

struct GUI_RESOURCE_PROTOCOL {
  static constexpr EFI_GUID kGuid = {0xDE97C321, 0x8C29, 0x4AA7, {0x85, 0x43, 0x18, 0xF4, 0xC3, 0x94, 0x9A, 0x18}};

  UINT64 Revision;
  void* Reserved[15];
  EFI_STATUS(EFIAPI* OpenResourceFile)(const EFI_GUID* file);
  // The buffer stays the provider's; it lives as long as the provider.
  EFI_STATUS(EFIAPI* GetImage)(const EFI_GUID* file, UINT32 index, const void** buffer, UINTN* size);
  EFI_STATUS(EFIAPI* CloseResourceFile)(const EFI_GUID* file);
  // One frame of an animated strip of square frames frameSize pixels wide: `index` names the
  // frame's picture, frame its place in the strip (from 0).
  EFI_STATUS(EFIAPI* GetFrame)
  (const EFI_GUID* file, UINT32 index, UINT32 frameSize, INT32 frame, const void** buffer, UINTN* size);
};
static_assert(offsetof(GUI_RESOURCE_PROTOCOL, OpenResourceFile) == 0x80);
static_assert(offsetof(GUI_RESOURCE_PROTOCOL, GetImage) == 0x88);
static_assert(offsetof(GUI_RESOURCE_PROTOCOL, CloseResourceFile) == 0x90);
static_assert(offsetof(GUI_RESOURCE_PROTOCOL, GetFrame) == 0x98);
