/*
 * Rewrites the description of boot options that begin with a hard-drive node, adding where the
 * drive is attached. The hook hands such options to the name builder, which expands the short
 * path, finds the partition and its disk, and then asks separately for the controller's name and
 * the port code. The code picks the wording, and an unknown port still leaves the name in
 * brackets. Each new text is built from the current description, so a second run would add a
 * second suffix.
 */
#include "frontend/board/drive_names.h"

#include "engine/core/boot/launch.h"
#include "engine/core/util/device_path.h"
#include "engine/core/util/format.h"
#include "engine/core/util/memory.h"
#include "engine/core/util/platform_lookup.h"
#include "engine/core/util/strings.h"
#include "frontend/board/storage_lines.h"
#include "platform/base/owners.h"
#include "platform/runtime/services.h"
#include "platform/uefi/block_io.h"
#include "platform/uefi/disk_info.h"
#include "platform/uefi/file.h"

namespace {

// Whole first configuration dwords: the vendor sits in the low 16 bits and the device in the high
// 16, so 0x43B51022 is device 0x43B5.
constexpr UINT32 kChipsetSataIds[] = {0x43B51022, 0x43B61022, 0x43B71022, 0x43B81022, 0x43C81022};
constexpr UINT8 kMessagingAtapi = 0x01;
constexpr UINT8 kMessagingNvme = 0x17;

void TrimTrailingBlanks(CHAR16* text) {
  UINTN length = StringLength(text);
  while (length > 0 && (text[length - 1] == u' ' || text[length - 1] == u'\t')) text[--length] = 0;
}

// The own-SATA rules: the socket wired to the M.2 port, the other ports by channel.
UINT8 OwnSataCode(UINT32 channel, UINT32 m2Channel) {
  // The M.2 test must come first, because that channel would otherwise pass as an ordinary port:
  // with m2Channel 1, channel 1 gives kM2Line while channel 0 gives 0.
  if (channel == m2Channel) return kM2Line;
  return channel < kM2Line ? static_cast<UINT8>(channel) : kUnknownLocation;
}

// Tries the fixed device and function pairs before the board's SATA route, and the first rule that
// fits decides. Only the route rule also compares the bus.
UINT8 LocationByController(PciAddress pci, UINT32 id, UINT32 channel) {
  const UINT16 device = static_cast<UINT16>(id >> 16);
  const bool processorSata = device == 0x7901 || device == 0x7904;
  if (pci.device == 0 && pci.function == 1) {
    for (UINT32 known : kChipsetSataIds) {
      if (known == id) return ChipsetPortOfChannel(channel);
    }
  }
  if (pci.device == 0x11 && pci.function == 0) return OwnSataCode(channel, 1);
  if (pci.device == 0 && pci.function == 2 && processorSata) return OwnSataCode(channel, 3);
  if (pci.device == 0 && pci.function == 0 && processorSata) return OwnSataCode(channel, 1);
  // A controller that the board's SATA route names as the processor's own, as the storage
  // lines number it.
  SataRoute route = {};
  if (MatchSataRoute(&route) && !route.behindBridge && pci.bus == 0 && pci.device == route.controllerDevice &&
      pci.function == route.controllerFunction) {
    return OwnSataCode(channel, route.m2Port);
  }
  return kUnknownLocation;
}

}  // namespace

// Asks for the disk's own controller name first. Failing that, it shortens the disk's path one
// node at a time and asks each parent handle for the name it gives this disk as a child.
UINTN GetBootOptionControllerName(EFI_HANDLE handle, CHAR16 (&name)[kControllerNameChars]) {
  name[0] = 0;
  const EFI_HANDLE disk = GetDiskHandleOfPartition(handle);
  CHAR16* found = nullptr;
  BOOLEAN isChild = FALSE;
  if (!GetControllerDisplayName(disk, nullptr, &found, &isChild)) {
    found = nullptr;
    auto* path = HandleProtocol<EFI_DEVICE_PATH_PROTOCOL>(disk);
    PoolPtr<EFI_DEVICE_PATH_PROTOCOL> current(path != nullptr ? DevPathDup(path) : nullptr);
    // Up the path until a driver names the disk as its child controller.
    while (current) {
      PoolPtr<EFI_DEVICE_PATH_PROTOCOL> shorter(DevPathWithoutLastNode(current.Get()));
      if (!shorter) break;
      EFI_HANDLE parent = LocateProtocolOnPath(EFI_DEVICE_PATH_PROTOCOL::kGuid, shorter.Get());
      if (parent == nullptr) break;
      if (GetControllerDisplayName(parent, disk, &found, &isChild) && isChild) break;
      // A name from a parent that does not claim the disk is dropped here, so it cannot be taken
      // for the result when the climb ends.
      found = nullptr;
      current = std::move(shorter);
    }
  }
  if (found == nullptr) return 0;
  FormatStringN(name, kControllerNameChars, u"%s", found);
  TrimTrailingBlanks(name);
  return StringLength(name);
}

// Needs a device path, disk information, a PCI node and a messaging node; if one is missing the
// location is unknown. The last messaging node on the path decides how the channel is read.
UINT8 GetBootOptionPortLocation(EFI_HANDLE disk) {
  auto* path = HandleProtocol<EFI_DEVICE_PATH_PROTOCOL>(disk);
  auto* info = HandleProtocol<EFI_DISK_INFO_PROTOCOL>(disk);
  if (path == nullptr || info == nullptr) return kUnknownLocation;
  PciAddress pci = {};
  if (!LastPciLocation(path, &pci)) return kUnknownLocation;
  const EFI_DEVICE_PATH_PROTOCOL* messaging = nullptr;
  for (const auto* node = path; !IsEndNode(node); node = NextNode(node)) {
    // A node is at least its 4-byte header. A length of 0 would keep NextNode on the same node for
    // ever.
    if (node->NodeLength() < 4) return kUnknownLocation;
    if (node->Type == device_path::kMessaging) messaging = node;
  }
  if (messaging == nullptr) return kUnknownLocation;
  UINT32 channel = 0;
  UINT32 device = 0;
  if (EFI_ERROR(info->WhichIde(info, &channel, &device))) return kUnknownLocation;
  if (messaging->SubType == kMessagingNvme) return kUnknownLocation;
  if (messaging->SubType == kMessagingAtapi) {
    // Two channels with two devices each make codes 0 to 3, and function 5 carries on from 4:
    // channel 1, device 0 on function 5 gives 5, shown as SATA6G_6.
    const UINT32 code = channel + 2 * device + (pci.function == 5 ? 4 : 0);
    return code <= 5 ? static_cast<UINT8>(code) : kUnknownLocation;
  }
  return LocationByController(pci, PciWindowRead32(pci, 0), channel);
}

CHAR16* BuildBootOptionDriveName(const BOOT_OPTION_RECORD& option, const CHAR16* description) {
  if (option.DevicePath == nullptr || description == nullptr) return nullptr;
  PoolPtr<EFI_DEVICE_PATH_PROTOCOL> full(ExpandShortFormHdPath(option.DevicePath));
  if (!full) return nullptr;
  const UINTN descriptionChars = StringLength(description);
  if (LocateProtocolOnPath(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL::kGuid, full.Get()) == nullptr) {
    // The suffix takes 20 characters and the terminator one.
    const UINTN chars = descriptionChars + 21;
    auto* text = static_cast<CHAR16*>(PoolAllocZero(chars * sizeof(CHAR16)));
    if (text != nullptr) FormatStringN(text, chars, u"%s (Drive not present)", description);
    return text;
  }
  const EFI_HANDLE partition = LocateProtocolOnPath(EFI_BLOCK_IO_PROTOCOL::kGuid, full.Get());
  if (partition == nullptr) return nullptr;
  const EFI_HANDLE disk = GetDiskHandleOfPartition(partition);
  // Without a separate parent disk there is no drive to name, so the option keeps its text.
  if (disk == partition) return nullptr;
  CHAR16 name[kControllerNameChars];
  const UINTN nameChars = GetBootOptionControllerName(partition, name);
  const UINT8 code = GetBootOptionPortLocation(disk);
  // The longest addition, the SATA form with a one-digit port, takes 13 characters besides the
  // name, so 15 covers it and the terminator. Longer wording needs a larger number here.
  const UINTN chars = nameChars + descriptionChars + 15;
  auto* text = static_cast<CHAR16*>(PoolAllocZero(chars * sizeof(CHAR16)));
  if (text == nullptr) return nullptr;
  if (code == kUnknownLocation) {
    if (nameChars != 0) {
      FormatStringN(text, chars, u"%s (%s)", description, name);
    } else {
      FormatStringN(text, chars, u"%s", description);
    }
  } else if (code == kM2Line) {
    FormatStringN(text, chars, u"%s (%s%s)", description, u"M.2: ", name);
  } else {
    FormatStringN(text, chars, u"%s (SATA6G_%d: %s)", description, UINT64{code} + 1u, name);
  }
  return text;
}

// Only paths whose first node is the hard-drive node qualify; options with a full path from the
// root stay as they are.
void RenameBootOptionsHook() {
  for (UINTN i = 0; i < gBootOptionCount; ++i) {
    BOOT_OPTION_RECORD& option = gBootOptions[i];
    const auto* path = option.DevicePath;
    if (path == nullptr || path->Type != device_path::kMedia || path->SubType != device_path::kMediaHardDrive) continue;
    CHAR16* text = BuildBootOptionDriveName(option, option.Description);
    if (text == nullptr) continue;
    // The list owns its descriptions: the old one goes as the new one takes its place.
    IgnoreStatus(FreePoolAndClear(&option.Description));
    option.Description = text;
  }
}
