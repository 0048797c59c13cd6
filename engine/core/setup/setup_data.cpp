#include "engine/core/setup/setup_data.h"

#include <string.h>

#include "engine/core/util/device_path.h"
#include "engine/core/util/memory.h"
#include "platform/runtime/services.h"
#include "platform/uefi/firmware_volume.h"
#include "platform/uefi/loaded_image.h"

const UINT8* gSetupData = nullptr;
UINTN gSetupDataSize = 0;

namespace {

// The name of our own file: the GUID of the firmware-volume file node in the image's path.
const EFI_GUID* OwnFileName(const EFI_DEVICE_PATH_PROTOCOL* path) {
  for (const EFI_DEVICE_PATH_PROTOCOL* node = path; node != nullptr && node->Type != device_path::kEnd;
       node = NextNode(node)) {
    if (node->NodeLength() < sizeof(EFI_DEVICE_PATH_PROTOCOL)) return nullptr;
    if (node->Type == device_path::kMedia && node->SubType == device_path::kMediaFwVolFile &&
        node->NodeLength() >= sizeof(MEDIA_FW_VOL_FILEPATH_DEVICE_PATH)) {
      return &reinterpret_cast<const MEDIA_FW_VOL_FILEPATH_DEVICE_PATH*>(node)->FvFileName;
    }
  }
  return nullptr;
}

}  // namespace

EFI_STATUS FindSetupData(EFI_HANDLE imageHandle) {
  EFI_LOADED_IMAGE_PROTOCOL* image = nullptr;
  RETURN_IF_ERROR(
      gBS->HandleProtocol(imageHandle, &EFI_LOADED_IMAGE_PROTOCOL::kGuid, reinterpret_cast<void**>(&image)));
  EFI_FIRMWARE_VOLUME2_PROTOCOL* volume = nullptr;
  RETURN_IF_ERROR(gBS->HandleProtocol(image->DeviceHandle, &EFI_FIRMWARE_VOLUME2_PROTOCOL::kGuid,
                                      reinterpret_cast<void**>(&volume)));
  const EFI_GUID* fileName = OwnFileName(image->FilePath);
  if (fileName == nullptr) return EFI_NOT_FOUND;

  // Several freeform sections may travel in the file; ours is the one that starts with our GUID.
  for (UINTN instance = 0;; ++instance) {
    void* buffer = nullptr;
    UINTN size = 0;
    UINT32 authentication = 0;
    const EFI_STATUS status = volume->ReadSection(volume, fileName, EFI_SECTION_FREEFORM_SUBTYPE_GUID, instance,
                                                  &buffer, &size, &authentication);
    if (!EFI_ERROR(status) && size >= sizeof(EFI_GUID) &&
        memcmp(buffer, &SETUP_DATA_SECTION_GUID, sizeof(EFI_GUID)) == 0) {
      gSetupData = static_cast<const UINT8*>(buffer) + sizeof(EFI_GUID);
      gSetupDataSize = size - sizeof(EFI_GUID);
      return EFI_SUCCESS;
    }
    IgnoreStatus(FreePoolAndClear(&buffer));
    if (EFI_ERROR(status)) return status;
  }
}
