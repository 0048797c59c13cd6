#pragma once
// EFI_DEVICE_PATH_PROTOCOL (UEFI 2.10, chapter 10): a packed list of nodes, each with a
// 4-byte header whose length counts the header itself.

#include "platform/base/byte_reader.h"
#include "platform/uefi/protocol.h"
#include "platform/uefi/types.h"

struct EFI_DEVICE_PATH_PROTOCOL {
  static constexpr EFI_GUID kGuid = {0x09576E91, 0x6D3F, 0x11D2, {0x8E, 0x39, 0x00, 0xA0, 0xC9, 0x69, 0x72, 0x3B}};

  UINT8 Type;
  UINT8 SubType;
  UINT8 Length[2];

  constexpr UINT16 NodeLength() const { return static_cast<UINT16>(Length[0] | (Length[1] << 8)); }
};
static_assert(sizeof(EFI_DEVICE_PATH_PROTOCOL) == 4);

namespace device_path {
inline constexpr UINT8 kHardware = 0x01;
inline constexpr UINT8 kAcpi = 0x02;
inline constexpr UINT8 kMessaging = 0x03;
inline constexpr UINT8 kMedia = 0x04;
inline constexpr UINT8 kBiosBoot = 0x05;
inline constexpr UINT8 kEnd = 0x7F;

inline constexpr UINT8 kEndEntire = 0xFF;
inline constexpr UINT8 kEndInstance = 0x01;

inline constexpr UINT8 kMessagingUsb = 5;
inline constexpr UINT8 kMessagingUsbClass = 15;
inline constexpr UINT8 kMessagingUsbWwid = 16;

inline constexpr UINT8 kMediaHardDrive = 1;
inline constexpr UINT8 kMediaFilePath = 4;
inline constexpr UINT8 kMediaFwVolFile = 6;
inline constexpr UINT8 kMediaFwVol = 7;
}  // namespace device_path

// The size of a path that comes from outside, including the end node; 0 for a path with a node
// shorter than its header or without an end node within `limit` bytes.
inline UINTN BoundedDevicePathSize(const void* path, UINTN limit) {
  ByteReader reader(path, limit);
  UINTN size = 0;
  while (const auto node = reader.Peek<EFI_DEVICE_PATH_PROTOCOL>()) {
    if (node->NodeLength() < sizeof(EFI_DEVICE_PATH_PROTOCOL) || !reader.Skip(node->NodeLength())) return 0;
    size += node->NodeLength();
    if (node->Type == device_path::kEnd && node->SubType == device_path::kEndEntire) return size;
  }
  return 0;
}

// Firmware-volume file node (PI 1.8, volume II): names a file of a volume by its GUID.
struct MEDIA_FW_VOL_FILEPATH_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header;
  EFI_GUID FvFileName;
};
static_assert(sizeof(MEDIA_FW_VOL_FILEPATH_DEVICE_PATH) == 20);

struct FILEPATH_DEVICE_PATH {
  EFI_DEVICE_PATH_PROTOCOL Header;
  CHAR16 PathName[1];
};
