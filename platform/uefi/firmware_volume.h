#pragma once
// EFI_FIRMWARE_VOLUME2_PROTOCOL and the section types this driver reads (PI 1.8, volume 3).

#include "platform/uefi/protocol.h"
#include "platform/uefi/types.h"

using EFI_SECTION_TYPE = UINT8;
using EFI_FV_FILETYPE = UINT8;
using EFI_FV_ATTRIBUTES = UINT64;
using EFI_FV_FILE_ATTRIBUTES = UINT32;

inline constexpr EFI_SECTION_TYPE EFI_SECTION_PE32 = 0x10;
inline constexpr EFI_SECTION_TYPE EFI_SECTION_DXE_DEPEX = 0x13;
inline constexpr EFI_SECTION_TYPE EFI_SECTION_USER_INTERFACE = 0x15;
inline constexpr EFI_SECTION_TYPE EFI_SECTION_FREEFORM_SUBTYPE_GUID = 0x18;
inline constexpr EFI_SECTION_TYPE EFI_SECTION_RAW = 0x19;

struct EFI_FIRMWARE_VOLUME2_PROTOCOL {
  static constexpr EFI_GUID kGuid = {0x220E73B6, 0x6BDB, 0x4413, {0x84, 0x05, 0xB9, 0x74, 0xB1, 0x08, 0x61, 0x9A}};

  void* GetVolumeAttributes;
  void* SetVolumeAttributes;
  EFI_STATUS(EFIAPI* ReadFile)
  (const EFI_FIRMWARE_VOLUME2_PROTOCOL* self, const EFI_GUID* nameGuid, void** buffer, UINTN* bufferSize,
   EFI_FV_FILETYPE* foundType, EFI_FV_FILE_ATTRIBUTES* fileAttributes, UINT32* authenticationStatus);
  // A NULL *buffer asks the volume to allocate one from the pool; the caller frees it.
  EFI_STATUS(EFIAPI* ReadSection)
  (const EFI_FIRMWARE_VOLUME2_PROTOCOL* self, const EFI_GUID* nameGuid, EFI_SECTION_TYPE sectionType,
   UINTN sectionInstance, void** buffer, UINTN* bufferSize, UINT32* authenticationStatus);
  void* WriteFile;
  // Walks the volume's files: `key` (KeySize bytes, zeroed to start) keeps the place; *fileType
  // filters (0 for any) and receives the type.
  EFI_STATUS(EFIAPI* GetNextFile)
  (const EFI_FIRMWARE_VOLUME2_PROTOCOL* self, void* key, EFI_FV_FILETYPE* fileType, EFI_GUID* nameGuid,
   EFI_FV_FILE_ATTRIBUTES* attributes, UINTN* size);
  UINT32 KeySize;
  EFI_HANDLE ParentHandle;
  void* GetInfo;
  void* SetInfo;
};

// EFI_FIRMWARE_VOLUME_BLOCK2_PROTOCOL (PI 1.8, volume 3): the blocks under a volume.
struct EFI_FIRMWARE_VOLUME_BLOCK2_PROTOCOL {
  static constexpr EFI_GUID kGuid = {0x8F644FA9, 0xE850, 0x4DB1, {0x9C, 0xE2, 0x0B, 0x44, 0x69, 0x8E, 0x8D, 0xA4}};

  void* GetAttributes;
  void* SetAttributes;
  EFI_STATUS(EFIAPI* GetPhysicalAddress)
  (const EFI_FIRMWARE_VOLUME_BLOCK2_PROTOCOL* self, EFI_PHYSICAL_ADDRESS* address);
  // The size of the block at `lba` and how many blocks of that size follow from it.
  EFI_STATUS(EFIAPI* GetBlockSize)
  (const EFI_FIRMWARE_VOLUME_BLOCK2_PROTOCOL* self, EFI_LBA lba, UINTN* blockSize, UINTN* numberOfBlocks);
  void* Read;
  void* Write;
  void* EraseBlocks;
  EFI_HANDLE ParentHandle;
};
