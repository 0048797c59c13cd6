// The display names of legacy devices: the BBS description when the option ROM gave one,
// otherwise where the device is attached and its class, with the disk size behind.

#include <string.h>

#include "engine/core/hii/hii_strings.h"
#include "engine/core/legacy/legacy_groups.h"
#include "engine/core/legacy/legacy_names.h"
#include "engine/core/util/device_path.h"
#include "engine/core/util/format.h"
#include "engine/core/util/memory.h"
#include "engine/core/util/strings.h"
#include "platform/hardware/hardware.h"
#include "platform/runtime/services.h"
#include "platform/uefi/block_io.h"
#include "string_ids.h"

namespace {

constexpr UINTN kNameChars = kLegacyDeviceNameLength - 1;
constexpr UINTN kNameWithSizeChars = 49;
constexpr UINTN kSataCapabilitiesWord = 76;
// A drive that reports a SATA speed (Gen1 or Gen2, bits 1 and 2) is named by its SATA port; all
// ones means the word is not reported.
constexpr UINT16 kSataSpeedBits = 0x6;
constexpr UINT16 kWordNotReported = 0xFFFF;

// Messaging node subtypes that name where a device is attached.
enum MessagingSubtype : UINT8 {
  kAtapi = 1,
  kScsi = 2,
  kFibreChannel = 3,
  k1394 = 4,
  kUsb = 5,
  kI2o = 6,
  kInfiniBand = 9,
  kVendor = 10,
  kMac = 11,
  kIpv4 = 12,
  kIpv6 = 13,
  kUart = 14,
  kUsbClass = 15,
  kLogicalUnit = 17,
  kSata = 18,
  kIscsi = 19,
};

template <typename T>
T NodeField(const EFI_DEVICE_PATH_PROTOCOL* node, UINTN offset) {
  T value = {};
  if (node->NodeLength() >= offset + sizeof(T))
    memcpy(&value, reinterpret_cast<const UINT8*>(node) + offset, sizeof(T));
  return value;
}

// A new string of at most kNameChars characters from an engine string and its arguments.
CHAR16* FormatEngineString(UINT16 id, UINT64 first = 0, UINT64 second = 0) {
  CHAR16* format = GetLocalizedString(EngineStringsHandle(), id, nullptr);
  if (format == nullptr) return nullptr;
  auto* text = PoolAllocZeroArray<CHAR16>(kNameChars + 1);
  if (text != nullptr && FormatStringN(text, kNameChars + 1, format, first, second) == kFormatFailed) {
    IgnoreStatus(FreePoolAndClear(&text));
  }
  IgnoreStatus(FreePoolAndClear(&format));
  return text;
}

// The IDENTIFY block that the HDD information holds for a BBS index, or none.
const UINT16* IdentifyFor(UINT16 bbsIndex, std::span<const HDD_INFO> hddInfo) {
  if (bbsIndex == 0) return nullptr;
  const UINTN channel = (bbsIndex - 1) / 2;
  if (channel >= hddInfo.size()) return nullptr;
  return hddInfo[channel].IdentifyDrive[bbsIndex % 2 == 1 ? 0 : 1];
}

CHAR16* DescribeAtapi(const EFI_DEVICE_PATH_PROTOCOL* node, UINT16 bbsIndex, std::span<const HDD_INFO> hddInfo) {
  const UINT8 channel = static_cast<UINT8>(NodeField<UINT8>(node, 4) * 2 + NodeField<UINT8>(node, 5));
  if (const UINT16* identify = IdentifyFor(bbsIndex, hddInfo)) {
    UINT16 capabilities;
    memcpy(&capabilities, identify + kSataCapabilitiesWord, sizeof(capabilities));
    if (capabilities != kWordNotReported && (capabilities & kSataSpeedBits) != 0)
      return FormatEngineString(Str::LegacySataPort, channel);
  }
  constexpr UINT16 kChannels[] = {Str::LegacyPrimaryMaster, Str::LegacyPrimarySlave, Str::LegacySecondaryMaster,
                                  Str::LegacySecondarySlave};
  return channel < 4 ? FormatEngineString(kChannels[channel]) : nullptr;
}

// The MAC address field's first six bytes as hexadecimal digit pairs.
CHAR16* DescribeMac(const EFI_DEVICE_PATH_PROTOCOL* node) {
  CHAR8 digits[13] = {};
  constexpr char kHex[] = "0123456789ABCDEF";
  for (UINTN i = 0; i < 6; ++i) {
    const UINT8 byte = NodeField<UINT8>(node, 4 + i);
    digits[2 * i] = kHex[byte >> 4];
    digits[2 * i + 1] = kHex[byte & 0xF];
  }
  return FormatEngineString(Str::LegacyMac, reinterpret_cast<UINTN>(digits));
}

CHAR16* DescribeNode(const EFI_DEVICE_PATH_PROTOCOL* node, UINT16 bbsIndex, std::span<const HDD_INFO> hddInfo) {
  switch (node->SubType) {
    case kAtapi:
      return DescribeAtapi(node, bbsIndex, hddInfo);
    case kScsi:
      return FormatEngineString(Str::LegacyScsi, NodeField<UINT16>(node, 4), NodeField<UINT16>(node, 6));
    case kFibreChannel:
      return FormatEngineString(Str::LegacyFibreChannel, NodeField<UINT64>(node, 8), NodeField<UINT64>(node, 16));
    case k1394:
      return FormatEngineString(Str::Legacy1394);
    case kUsb:
      return FormatEngineString(Str::LegacyUsbPort, NodeField<UINT8>(node, 4));
    case kI2o:
      return FormatEngineString(Str::LegacyI2o, NodeField<UINT32>(node, 4));
    case kInfiniBand:
      // Behind the resource flags, the port GID, the service id and the target port id.
      return FormatEngineString(Str::LegacyInfiniBand, NodeField<UINT64>(node, 40));
    case kVendor:
      return FormatEngineString(Str::LegacyVendorDevice);
    case kMac:
      return DescribeMac(node);
    case kIpv4:
      return FormatEngineString(Str::LegacyIpv4, NodeField<UINT16>(node, 12));
    case kIpv6:
      return FormatEngineString(Str::LegacyIpv6, NodeField<UINT16>(node, 36));
    case kUart:
      return FormatEngineString(Str::LegacyUart, NodeField<UINT64>(node, 8));
    case kUsbClass: {
      const UINT8 usbClass = NodeField<UINT8>(node, 8);
      const UINT16 id = usbClass == 5   ? Str::LegacyUsbPhysical
                        : usbClass == 8 ? Str::LegacyUsbMassStorage
                                        : Str::LegacyUsbClass;
      return FormatEngineString(id, usbClass);
    }
    case kLogicalUnit:
      return FormatEngineString(Str::LegacyUsbLogical, NodeField<UINT8>(node, 4));
    case kSata:
      return FormatEngineString(Str::LegacyUsbSata, NodeField<UINT16>(node, 4));
    case kIscsi:
      return FormatEngineString(Str::LegacyUsbIscsi, NodeField<UINT64>(node, 8));
    default:
      return nullptr;
  }
}

UINT16 TypeNameId(UINT16 deviceType) {
  switch (deviceType) {
    case bbs::kTypeFloppy:
      return Str::LegacyTypeFloppy;
    case bbs::kTypeHardDisk:
      return Str::LegacyTypeHardDisk;
    case bbs::kTypeCdRom:
      return Str::LegacyTypeCdRom;
    case bbs::kTypeUsb:
      return Str::LegacyTypeUsb;
    case bbs::kTypeEmbeddedNetwork:
      return Str::LegacyTypeNetwork;
    case bbs::kTypeBev:
      return Str::LegacyTypeBev;
    default:
      return 0;
  }
}

// The option ROM's description, 8-bit text in low memory, at most kNameChars characters.
bool CopyBbsDescription(const BBS_TABLE& entry, CHAR16* name) {
  const UINT32 address = UINT32{entry.DescStringSegment} * 16 + entry.DescStringOffset;
  if (address == 0) return false;
  UINT8 text[kNameChars] = {};
  ReadLegacyMemory(address, text, sizeof(text));
  UINTN i = 0;
  for (; i < kNameChars && text[i] != 0; ++i) name[i] = text[i];
  name[i] = 0;
  return true;
}

// A disk of the platform's BBS node with the entry's bus, device, function and drive number.
const EFI_DEVICE_PATH_PROTOCOL* FindBbsDiskPath(const BBS_TABLE& entry) {
  constexpr UINT8 kPlatformBbs = 9;
  EFI_HANDLE* handles = nullptr;
  UINTN count = 0;
  if (EFI_ERROR(gBS->LocateHandleBuffer(ByProtocol, &EFI_BLOCK_IO_PROTOCOL::kGuid, nullptr, &count, &handles))) {
    return nullptr;
  }
  const EFI_DEVICE_PATH_PROTOCOL* found = nullptr;
  for (UINTN i = 0; i < count && found == nullptr; ++i) {
    const auto* path = HandleProtocol<EFI_DEVICE_PATH_PROTOCOL>(handles[i]);
    for (const auto* node = path; node != nullptr && !IsEndNode(node) && node->NodeLength() >= 4;
         node = NextNode(node)) {
      if (node->Type != device_path::kBiosBoot || node->SubType != kPlatformBbs) continue;
      if (NodeField<UINT8>(node, 4) == entry.Bus && NodeField<UINT8>(node, 5) == entry.Device &&
          NodeField<UINT8>(node, 6) == entry.Function && NodeField<UINT64>(node, 7) == entry.AssignedDriveNumber) {
        found = path;
        break;
      }
    }
  }
  IgnoreStatus(gBS->FreePool(handles));
  return found;
}

void AppendSizeSuffix(const BBS_TABLE& entry, CHAR16* name) {
  const EFI_DEVICE_PATH_PROTOCOL* path = HandleProtocol<EFI_DEVICE_PATH_PROTOCOL>(entry.DeviceHandle());
  if (path == nullptr && entry.DeviceType != bbs::kTypeCdRom) path = FindBbsDiskPath(entry);
  if (path == nullptr) return;
  CHAR16* suffix = GetDeviceSizeSuffix(path, DevPathSize(path));
  if (suffix == nullptr) return;
  UINTN length = StringLength(name);
  while (length > 0 && name[length - 1] == u' ') name[--length] = 0;
  CHAR16 sized[kLegacyDeviceNameLength] = {};
  if (FormatStringN(sized, kNameWithSizeChars + 1, u"%s %s ", name, suffix) != kFormatFailed) {
    memcpy(name, sized, sizeof(sized));
  }
  IgnoreStatus(FreePoolAndClear(&suffix));
}

}  // namespace

CHAR16* DescribeLegacyDevice(EFI_HANDLE deviceHandle, UINT16 bbsIndex, std::span<const HDD_INFO> hddInfo) {
  if (deviceHandle == nullptr) return nullptr;
  const auto* path = HandleProtocol<EFI_DEVICE_PATH_PROTOCOL>(deviceHandle);
  if (path == nullptr) return nullptr;
  CHAR16* text = nullptr;
  for (const auto* node = path; !IsEndNode(node) && node->NodeLength() >= 4; node = NextNode(node)) {
    if (node->Type != device_path::kMessaging) continue;
    CHAR16* described = DescribeNode(node, bbsIndex, hddInfo);
    if (described == nullptr) continue;
    // The node nearest the device wins.
    IgnoreStatus(FreePoolAndClear(&text));
    text = described;
  }
  return text;
}

void NameLegacyDevice(const BBS_TABLE& entry, UINT16 bbsIndex, std::span<const HDD_INFO> hddInfo,
                      LEGACY_DEVICE_ENTRY* device) {
  device->BbsIndex = bbsIndex;
  memset(device->Name, 0, sizeof(device->Name));
  if (!CopyBbsDescription(entry, device->Name)) {
    CHAR16* location = DescribeLegacyDevice(entry.DeviceHandle(), bbsIndex, hddInfo);
    const UINT16 typeId = TypeNameId(entry.DeviceType);
    CHAR16* type = typeId != 0 ? GetLocalizedString(EngineStringsHandle(), typeId, nullptr) : nullptr;
    static_cast<void>(FormatStringN(device->Name, kNameChars + 1, u"%s %s", location != nullptr ? location : u"Unknown",
                                    type != nullptr ? type : u"Unknown"));
    IgnoreStatus(FreePoolAndClear(&location));
    IgnoreStatus(FreePoolAndClear(&type));
  }
  AppendSizeSuffix(entry, device->Name);
}
