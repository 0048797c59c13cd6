#include "frontend/board/storage_lines.h"

#include <string.h>

#include "build_settings.h"
#include "engine/core/util/device_path.h"
#include "engine/core/util/format.h"
#include "frontend/board/board_data.h"
#include "platform/base/owners.h"
#include "platform/hardware/hardware.h"
#include "platform/protocols/board_info.h"
#include "platform/runtime/services.h"
#include "platform/uefi/disk_info.h"

CHAR16 gStorageLines[kStorageLineCount][kStorageLineChars];

namespace {

constexpr UINT8 kChipsetPortMap[] = {1, 2, 5, 6, 3, 4, 7, 8};
constexpr PciAddress kChipsetBridges[] = {{0, 2, 1}, {0, 2, 2}, {0, 2, 3}, {0, 2, 4}, {0, 2, 5}, {0, 1, 1},
                                          {0, 1, 2}, {0, 1, 3}, {0, 1, 4}, {0, 1, 5}, {0, 1, 6}, {0, 1, 7}};
constexpr UINT32 kChipsetIds[] = {0x43B01022, 0x43B11022, 0x43B21022, 0x43B31022, 0x43C61022};
constexpr UINT32 kChipsetSataIds[] = {0x43B51022, 0x43B61022, 0x43B71022, 0x43B81022, 0x43C81022, 0x43BD1022};
constexpr UINT16 kSecondaryBus = 0x19;
constexpr UINT16 kSubClass = 0x0A;
constexpr UINT8 kIdeMode = 1;
constexpr UINT16 kClassAhci = 0x0106;
constexpr UINT16 kClassNvme = 0x0108;
constexpr UINT8 kPciSubtype = 1;

template <typename T, size_t N>
bool Contains(const T (&list)[N], T value) {
  for (const T& item : list) {
    if (item == value) return true;
  }
  return false;
}

enum class Label { ByLine, Sata };

// The M.2 line is labelled as such, except for an ATAPI drive, which keeps its SATA label.
void WriteLine(UINT8 line, Label label, const CHAR16* format, const CHAR8* model, UINT64 a = 0, UINT64 b = 0) {
  CHAR16* text = gStorageLines[line];
  const UINTN used =
      (line == kM2Line && label == Label::ByLine)
          ? FormatStringN(text, kStorageLineChars, u"%sM.2: %s", kLabelColour, kValueColour)
          : FormatStringN(text, kStorageLineChars, u"%sSATA6G_%d: %s", kLabelColour, UINT64{line} + 1u, kValueColour);
  if (used == kFormatFailed || used + 1 >= kStorageLineChars) return;
  FormatStringN(text + used, kStorageLineChars - used, format, model, a, b);
}

struct Identify {
  UINT16 words[256];
};

// Words of the ATA IDENTIFY DEVICE data.
namespace identify {
constexpr UINTN kGeneralConfig = 0;
constexpr UINT16 kNotAta = 0x8000;  // an ATAPI device
constexpr UINTN kModel = 27;
constexpr UINTN kModelWords = 20;
constexpr UINTN kLba28Sectors = 60;  // two words
constexpr UINTN kCommandSets = 83;
constexpr UINT16 kLba48Supported = 1u << 10;
constexpr UINTN kLba48Sectors = 100;  // four words
// Valid (bit 14 set, bit 15 clear) with logical sectors longer than 256 words (bit 12).
constexpr UINTN kSectorSizes = 106;
constexpr UINT16 kLongSectorMask = 0xD000;
constexpr UINT16 kLongSectorValid = 0x5000;
constexpr UINTN kLogicalSectorWords = 117;  // two words
}  // namespace identify
constexpr UINT64 kDefaultSectorBytes = 512;
constexpr UINTN kModelChars = 2 * identify::kModelWords;

// The model words, each with its two bytes swapped; trailing blanks go, leading ones stay.
void ModelOf(const Identify& id, CHAR8 (&model)[kModelChars + 1]) {
  const UINT16* words = id.words + identify::kModel;
  for (UINTN i = 0; i < identify::kModelWords; ++i) {
    model[2 * i] = static_cast<CHAR8>(words[i] >> 8);
    model[2 * i + 1] = static_cast<CHAR8>(words[i] & 0xFF);
  }
  model[kModelChars] = 0;
  for (UINTN n = kModelChars; n > 0 && (model[n - 1] == ' ' || model[n - 1] == 0); --n) model[n - 1] = 0;
}

UINT64 CapacityOf(const Identify& id) {
  const UINT16* w = id.words;
  if ((w[identify::kCommandSets] & identify::kLba48Supported) == 0) {
    const UINT16* count = w + identify::kLba28Sectors;
    return (UINT64{count[0]} | UINT64{count[1]} << 16) * kDefaultSectorBytes;
  }
  const UINT16* count = w + identify::kLba48Sectors;
  const UINT64 sectors = UINT64{count[0]} | UINT64{count[1]} << 16 | UINT64{count[2]} << 32 | UINT64{count[3]} << 48;
  UINT64 sectorSize = kDefaultSectorBytes;
  if ((w[identify::kSectorSizes] & identify::kLongSectorMask) == identify::kLongSectorValid) {
    const UINT16* words = w + identify::kLogicalSectorWords;
    sectorSize = 2u * (UINT64{words[0]} | UINT64{words[1]} << 16);
  }
  return sectors * sectorSize;
}

void DescribeDisk(EFI_DISK_INFO_PROTOCOL* info, UINT8 port) {
  Identify id = {};
  UINT32 size = sizeof(id);
  if (EFI_ERROR(info->Identify(info, &id, &size)) || size < sizeof(id)) return;
  CHAR8 model[kModelChars + 1];
  ModelOf(id, model);
  if (id.words[identify::kGeneralConfig] & identify::kNotAta) {
    WriteLine(port, Label::Sata, u"%a ATAPI", model);
    return;
  }
  const UINT64 bytes = CapacityOf(id);
  WriteLine(port, Label::ByLine, u"%a (%d.%dGB)", model, bytes / 1000000000u, (bytes % 1000000000u) / 100000000u);
}

enum class Controller { None, ChipsetLink, OwnSata };

struct Classified {
  Controller controller = Controller::None;
  UINT8 subClass = 0;
  UINT8 nodeFunction = 0;
};

// false ends the whole scan (a chipset record that cannot be trusted).
bool Classify(const EFI_DEVICE_PATH_PROTOCOL* path, const SataRoute& route, Classified* out) {
  UINT8 device = 0;
  UINT8 function = 0;
  if (!FirstPciNode(path, &device, &function)) return true;
  out->nodeFunction = function;
  if (route.linkDevice != kNoPort && device == route.linkDevice && function == route.linkFunction) {
    if (IsOtherStorageController(path)) return true;
    auto* sata = LocateProtocol<CHIPSET_SATA_INFO_PROTOCOL>();
    if (sata == nullptr || sata->Record == nullptr) return false;
    const CHIPSET_SATA_RECORD* record = sata->Record;
    const UINT32 id = record->ChipsetId;
    if (record->BridgeIndex >= sizeof(kChipsetBridges) / sizeof(kChipsetBridges[0]) || !Contains(kChipsetIds, id)) {
      return false;
    }
    const UINT8 bus = PciWindowRead8(kChipsetBridges[record->BridgeIndex], kSecondaryBus);
    out->subClass = PciWindowRead8({bus, 0, 1}, kSubClass);
    out->controller = Controller::ChipsetLink;
    return true;
  }
  if (device != route.node.device || function != route.node.function) return true;
  const UINT8 bus = route.behindBridge ? PciWindowRead8(route.node, kSecondaryBus) : 0;
  out->subClass = PciWindowRead8({bus, route.controllerDevice, route.controllerFunction}, kSubClass);
  out->controller = Controller::OwnSata;
  return true;
}

UINT8 PortOf(const Classified& disk, const SataRoute& route, UINT32 channel, UINT32 device) {
  if (disk.subClass == kIdeMode) {
    UINT32 p = device + 2 * channel;
    if (p == 1 || p == 2) p = 3 - p;
    if (disk.nodeFunction == 5) p += 4;
    return p < kStorageLineCount ? static_cast<UINT8>(p) : kNoPort;
  }
  if (disk.controller == Controller::ChipsetLink) return ChipsetPortOfChannel(channel);
  if (route.m2Port != kNoPort && channel == route.m2Port) return kM2Line;
  return channel < kStorageLineCount ? static_cast<UINT8>(channel) : kNoPort;
}

}  // namespace

UINT8 ChipsetPortOfChannel(UINT32 channel) {
  if (channel >= sizeof(kChipsetPortMap)) return kNoPort;
  const UINT8 port = kChipsetPortMap[channel] - 1;
  return port < kStorageLineCount ? port : kNoPort;
}

bool MatchSataRoute(SataRoute* route) {
  const CpuidResult id = Cpuid(kCpuidExtendedSignature);
  const UINT32 signature = id.eax & kCpuidFamilyAndModelMask;
  const UINT8 package = static_cast<UINT8>(id.ebx >> kCpuidPackageTypeShift);
  for (const auto& row : kSataRouteRows) {
    if (row[0] != signature || row[1] != package) continue;
    *route = {row[0],
              static_cast<UINT8>(row[1]),
              {0, static_cast<UINT8>(row[2]), static_cast<UINT8>(row[3])},
              row[4] != 0,
              static_cast<UINT8>(row[5]),
              static_cast<UINT8>(row[6]),
              static_cast<UINT8>(row[7]),
              static_cast<UINT8>(row[8]),
              static_cast<UINT8>(row[9])};
    return true;
  }
  return false;
}

bool FirstPciNode(const EFI_DEVICE_PATH_PROTOCOL* path, UINT8* device, UINT8* function) {
  for (const auto* node = path; node != nullptr && !IsEndNode(node); node = NextNode(node)) {
    if (node->NodeLength() < 4) return false;
    if (node->Type == device_path::kHardware && node->SubType == kPciSubtype && node->NodeLength() >= 6) {
      const auto* bytes = reinterpret_cast<const UINT8*>(node);
      *function = bytes[4];
      *device = bytes[5];
      return true;
    }
  }
  return false;
}

bool LastPciLocation(const EFI_DEVICE_PATH_PROTOCOL* path, PciAddress* location) {
  bool found = false;
  UINT8 bus = 0;
  for (const auto* node = path; node != nullptr && !IsEndNode(node); node = NextNode(node)) {
    if (node->NodeLength() < 4) return false;
    if (node->Type != device_path::kHardware || node->SubType != kPciSubtype || node->NodeLength() < 6) continue;
    // Each PCI node after the first sits on the secondary bus of the bridge before it.
    if (found) bus = PciWindowRead8(*location, kSecondaryBus);
    const auto* bytes = reinterpret_cast<const UINT8*>(node);
    *location = {bus, bytes[5], bytes[4]};
    found = true;
  }
  return found;
}

BOOLEAN IsOtherStorageController(const EFI_DEVICE_PATH_PROTOCOL* path) {
  PciAddress pci = {};
  if (!LastPciLocation(path, &pci)) return FALSE;
  const UINT32 id = PciWindowRead32(pci, 0);
  const UINT16 classWord = PciWindowRead16(pci, kSubClass);
  if (pci.device == 0 && pci.function == 1 && Contains(kChipsetSataIds, id)) return FALSE;
  return classWord == kClassAhci || classWord == kClassNvme;
}

void BuildStorageDeviceList() {
  memset(gStorageLines, 0, sizeof(gStorageLines));
  for (UINT8 line = 0; line < kStorageLineCount; ++line) WriteLine(line, Label::ByLine, u"%aN/A", "");
  SataRoute route = {};
  if (!MatchSataRoute(&route)) return;
  UINTN count = 0;
  EFI_HANDLE* handles = nullptr;
  if (EFI_ERROR(gBS->LocateHandleBuffer(ByProtocol, &EFI_DISK_INFO_PROTOCOL::kGuid, nullptr, &count, &handles))) return;
  PoolPtr<EFI_HANDLE> owned(handles);
  for (UINTN i = 0; i < count; ++i) {
    auto* path = HandleProtocol<EFI_DEVICE_PATH_PROTOCOL>(handles[i]);
    auto* info = HandleProtocol<EFI_DISK_INFO_PROTOCOL>(handles[i]);
    if (path == nullptr || info == nullptr) continue;
    Classified disk;
    if (!Classify(path, route, &disk)) return;
    if (disk.controller == Controller::None) continue;
    UINT32 channel = 0;
    UINT32 device = 0;
    if (EFI_ERROR(info->WhichIde(info, &channel, &device))) continue;
    const UINT8 port = PortOf(disk, route, channel, device);
    if (port == kNoPort) continue;
    DescribeDisk(info, port);
  }
}

EFI_STATUS GetPlatformDataRecord(UINT8 line, CHAR16** text) {
  if (line >= kStorageLineCount) return EFI_INVALID_PARAMETER;
  *text = gStorageLines[line];
  return EFI_SUCCESS;
}
