#include "tests/fake/loaded_image.h"

#include "platform/uefi/hii.h"

namespace {
constexpr UINT32 kLoadedImageRevision = 0x1000;
}  // namespace

FakeLoadedImage::FakeLoadedImage(FakeHandles& handles, FakeFirmwareVolume& volume, EFI_SYSTEM_TABLE& system)
    : handles_(handles) {
  volumePath_.FirmwareVolume(kFakeVolumeGuid).End();
  IgnoreStatus(handles_.InstallProtocol(&volumeHandle_, &EFI_FIRMWARE_VOLUME2_PROTOCOL::kGuid, volume.Protocol()));
  IgnoreStatus(handles_.InstallProtocol(&volumeHandle_, &EFI_DEVICE_PATH_PROTOCOL::kGuid, volumePath_.Data()));
  image_.Revision = kLoadedImageRevision;
  image_.SystemTable = &system;
  image_.DeviceHandle = volumeHandle_;
  image_.ImageCodeType = EfiBootServicesCode;
  image_.ImageDataType = EfiBootServicesData;
  filePath_.FirmwareFile(kFakeImageFileGuid).End();
  image_.FilePath = filePath_.Data();
  IgnoreStatus(handles_.InstallProtocol(&imageHandle_, &EFI_LOADED_IMAGE_PROTOCOL::kGuid, &image_));
}

FakeLoadedImage::~FakeLoadedImage() {
  if (packageListInstalled_) {
    IgnoreStatus(handles_.UninstallProtocol(imageHandle_, &EFI_HII_PACKAGE_LIST_PROTOCOL::kGuid, packageList_.data()));
  }
}

void FakeLoadedImage::SetFileGuid(const EFI_GUID& file) {
  filePath_ = DevicePathBuilder();
  filePath_.FirmwareFile(file).End();
  image_.FilePath = filePath_.Data();
}

EFI_STATUS FakeLoadedImage::InstallPackageList(std::vector<UINT8> list) {
  if (packageListInstalled_) {
    RETURN_IF_ERROR(
        handles_.UninstallProtocol(imageHandle_, &EFI_HII_PACKAGE_LIST_PROTOCOL::kGuid, packageList_.data()));
    packageListInstalled_ = false;
  }
  packageList_ = std::move(list);
  RETURN_IF_ERROR(handles_.InstallProtocol(&imageHandle_, &EFI_HII_PACKAGE_LIST_PROTOCOL::kGuid, packageList_.data()));
  packageListInstalled_ = true;
  return EFI_SUCCESS;
}
