#pragma once
// The DXE services table (PI 1.8, volume 2, chapter 7), found in the configuration table.

#include "platform/uefi/types.h"

inline constexpr EFI_GUID DXE_SERVICES_TABLE_GUID = {
    0x05AD34BA, 0x6F02, 0x4214, {0x95, 0x2E, 0x4D, 0xA0, 0x39, 0x8E, 0x2B, 0xB9}};

struct EFI_DXE_SERVICES {
  EFI_TABLE_HEADER Hdr;

  void* AddMemorySpace;
  void* AllocateMemorySpace;
  void* FreeMemorySpace;
  void* RemoveMemorySpace;
  void* GetMemorySpaceDescriptor;
  void* SetMemorySpaceAttributes;
  void* GetMemorySpaceMap;
  void* AddIoSpace;
  void* AllocateIoSpace;
  void* FreeIoSpace;
  void* RemoveIoSpace;
  void* GetIoSpaceDescriptor;
  void* GetIoSpaceMap;

  EFI_STATUS(EFIAPI* Dispatch)();
  void* Schedule;
  void* Trust;
  EFI_STATUS(EFIAPI* ProcessFirmwareVolume)
  (const void* firmwareVolumeHeader, UINTN size, EFI_HANDLE* firmwareVolumeHandle);
  void* SetMemorySpaceCapabilities;
};
static_assert(offsetof(EFI_DXE_SERVICES, Dispatch) == 0x80);
static_assert(offsetof(EFI_DXE_SERVICES, ProcessFirmwareVolume) == 0x98);
