#include "board/volume.h"

#include "platform/base/owners.h"
#include "platform/runtime/services.h"
#include "platform/uefi/file.h"
#include "platform/uefi/loaded_image.h"

// The launcher hands the volume to QEMU as the "initrd" of the kernel loader, whose file
// system the board image was itself loaded from.
EFI_STATUS LoadSetupVolume(EFI_HANDLE boardImage, void** volume, UINTN* size) {
  auto* image = HandleProtocol<EFI_LOADED_IMAGE_PROTOCOL>(boardImage);
  if (image == nullptr) return EFI_NOT_FOUND;
  auto* fileSystem = HandleProtocol<EFI_SIMPLE_FILE_SYSTEM_PROTOCOL>(image->DeviceHandle);
  if (fileSystem == nullptr) return EFI_NOT_FOUND;

  FileOwner root;
  RETURN_IF_ERROR(fileSystem->OpenVolume(fileSystem, root.Out()));
  FileOwner file;
  RETURN_IF_ERROR(root->Open(root.Get(), file.Out(), u"initrd", EFI_FILE_MODE_READ, 0));

  UINTN infoSize = 0;
  EFI_STATUS status = file->GetInfo(file.Get(), &EFI_FILE_INFO_ID, &infoSize, nullptr);
  if (status != EFI_BUFFER_TOO_SMALL) return EFI_ERROR(status) ? status : EFI_DEVICE_ERROR;
  PoolPtr<EFI_FILE_INFO> info;
  RETURN_IF_ERROR(gBS->AllocatePool(EfiBootServicesData, infoSize, reinterpret_cast<void**>(info.Out())));
  RETURN_IF_ERROR(file->GetInfo(file.Get(), &EFI_FILE_INFO_ID, &infoSize, info.Get()));

  *size = info->FileSize;
  void* buffer = nullptr;
  RETURN_IF_ERROR(gBS->AllocatePool(EfiBootServicesData, *size, &buffer));
  UINTN read = *size;
  status = file->Read(file.Get(), &read, buffer);
  if (EFI_ERROR(status) || read != *size) {
    IgnoreStatus(gBS->FreePool(buffer));
    return EFI_ERROR(status) ? status : EFI_END_OF_FILE;
  }
  *volume = buffer;
  return EFI_SUCCESS;
}
