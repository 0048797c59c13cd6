#include "frontend/files/volume_list.h"

#include "engine/core/util/device_path.h"
#include "engine/core/util/format.h"
#include "engine/core/util/memory.h"
#include "engine/core/util/strings.h"
#include "platform/base/owners.h"
#include "platform/runtime/services.h"
#include "platform/uefi/device_path.h"
#include "platform/uefi/file.h"

VolumeList gVolumeList;

namespace {

constexpr UINTN kTextChars = 100;
constexpr UINT8 kMediaCdrom = 2;
// EFI_FILE_SYSTEM_INFO with a short label: all that is needed is the volume size.
constexpr UINTN kFileSystemInfoSize = 66;

CHAR16* Format(const CHAR16* format, UINT64 first, UINT64 second) {
  CHAR16 text[kTextChars];
  if (FormatStringN(text, kTextChars, format, first, second) == kFormatFailed) return nullptr;
  return DuplicateString(text);
}

CHAR16* FormatUsbLabel(UINT64 ordinal, UINT64 mib) {
  CHAR16 text[kTextChars];
  if (FormatStringN(text, kTextChars, u"fs%d:\\ [%s %d MB]", ordinal, u"USB", mib) == kFormatFailed) return nullptr;
  return DuplicateString(text);
}

// The volume's size in MiB, or nothing when its file system cannot be opened or asked.
bool ReadVolumeMib(EFI_HANDLE handle, UINT64* mib) {
  void* interface = nullptr;
  if (EFI_ERROR(gBS->OpenProtocol(handle, &EFI_SIMPLE_FILE_SYSTEM_PROTOCOL::kGuid, &interface, gImageHandle, nullptr,
                                  EFI_OPEN_PROTOCOL_GET_PROTOCOL))) {
    return false;
  }
  auto* fileSystem = static_cast<EFI_SIMPLE_FILE_SYSTEM_PROTOCOL*>(interface);
  bool known = false;
  FileOwner root;
  if (!EFI_ERROR(fileSystem->OpenVolume(fileSystem, root.Out()))) {
    alignas(8) UINT8 buffer[kFileSystemInfoSize] = {};
    UINTN size = sizeof(buffer);
    if (!EFI_ERROR(root->GetInfo(root.Get(), &EFI_FILE_SYSTEM_INFO_ID, &size, buffer)) &&
        size >= offsetof(EFI_FILE_SYSTEM_INFO, FreeSpace)) {
      *mib = reinterpret_cast<const EFI_FILE_SYSTEM_INFO*>(buffer)->VolumeSize >> 20;
      known = true;
    }
  }
  root.Reset();
  IgnoreStatus(gBS->CloseProtocol(handle, &EFI_SIMPLE_FILE_SYSTEM_PROTOCOL::kGuid, gImageHandle, nullptr));
  return known;
}

bool AllocateArrays(VolumeList& list, UINTN count) {
  list.usbIndex = PoolAllocZeroArray<UINT64>(count);
  list.usbFlags = PoolAllocZeroArray<UINT8>(count);
  list.handles = PoolAllocZeroArray<EFI_HANDLE>(count);
  list.names = PoolAllocZeroArray<CHAR16*>(count);
  list.labels = PoolAllocZeroArray<CHAR16*>(count);
  list.usbNames = PoolAllocZeroArray<CHAR16*>(count);
  list.usbLabels = PoolAllocZeroArray<CHAR16*>(count);
  return list.usbIndex != nullptr && list.usbFlags != nullptr && list.handles != nullptr && list.names != nullptr &&
         list.labels != nullptr && list.usbNames != nullptr && list.usbLabels != nullptr;
}

void FreeStrings(CHAR16** strings, UINT64 count) {
  if (strings == nullptr) return;
  for (UINT64 i = 0; i < count; ++i) IgnoreStatus(FreePoolAndClear(&strings[i]));
}

}  // namespace

bool IsUsbVolumePath(const void* devicePath) {
  const auto* node = static_cast<const EFI_DEVICE_PATH_PROTOCOL*>(devicePath);
  bool usb = false;
  // A node shorter than its header would never advance the walk.
  for (; node != nullptr && !IsEndNode(node) && node->NodeLength() >= 4; node = NextNode(node)) {
    if (node->Type == device_path::kMessaging) {
      if (usb) continue;
      if (node->SubType != device_path::kMessagingUsb) return false;
      usb = true;
    } else if (usb && node->Type == device_path::kMedia && node->SubType == kMediaCdrom) {
      return false;
    }
  }
  return usb;
}

BOOLEAN BuildVolumeList(VolumeList& list) {
  list = VolumeList{};
  UINTN count = 0;
  PoolPtr<EFI_HANDLE> handles;
  if (EFI_ERROR(gBS->LocateHandleBuffer(ByProtocol, &EFI_SIMPLE_FILE_SYSTEM_PROTOCOL::kGuid, nullptr, &count,
                                        handles.Out())) ||
      count == 0) {
    return FALSE;
  }
  list.volumeCount = count;
  if (!AllocateArrays(list, count)) {
    FreeVolumeList(list);
    return FALSE;
  }
  for (UINTN j = 0; j < count; ++j) {
    list.handles[j] = handles.Get()[j];
    const auto* path = HandleProtocol<EFI_DEVICE_PATH_PROTOCOL>(list.handles[j]);
    list.usbFlags[j] = path != nullptr && IsUsbVolumePath(path) ? 1 : 0;
  }
  for (UINTN j = 0; j < count; ++j) {
    list.names[j] = Format(u"fs%d:\\", j, 0);
    UINT64 usb = ~UINT64{0};
    if (list.usbFlags[j] != 0) {
      usb = list.usbCount++;
      list.usbIndex[usb] = j;
      list.usbNames[usb] = DuplicateString(list.names[j]);
    }
    // A volume that cannot be opened or asked is still listed, under its plain name.
    UINT64 mib = 0;
    const bool sized = ReadVolumeMib(list.handles[j], &mib);
    list.labels[j] = sized ? Format(u"fs%d:\\ [%d MB]", j, mib) : DuplicateString(list.names[j]);
    if (usb != ~UINT64{0}) list.usbLabels[usb] = sized ? FormatUsbLabel(usb, mib) : DuplicateString(list.names[j]);
  }
  return TRUE;
}

EFI_STATUS RefreshVolumeList() { return BuildVolumeList(gVolumeList) ? EFI_SUCCESS : EFI_UNSUPPORTED; }

void FreeVolumeList(VolumeList& list) {
  FreeStrings(list.names, list.volumeCount);
  FreeStrings(list.labels, list.volumeCount);
  FreeStrings(list.usbNames, list.usbCount);
  FreeStrings(list.usbLabels, list.usbCount);
  IgnoreStatus(FreePoolAndClear(&list.usbIndex));
  IgnoreStatus(FreePoolAndClear(&list.usbFlags));
  IgnoreStatus(FreePoolAndClear(&list.handles));
  IgnoreStatus(FreePoolAndClear(&list.names));
  IgnoreStatus(FreePoolAndClear(&list.labels));
  IgnoreStatus(FreePoolAndClear(&list.usbNames));
  IgnoreStatus(FreePoolAndClear(&list.usbLabels));
  list.volumeCount = 0;
  list.usbCount = 0;
}
