#pragma once
// The driver's own image as the loader leaves it: a handle with the loaded-image protocol
// whose device is a handle carrying the firmware volume (and its device path), and whose
// file path names the image's file in that volume. The HII package list of the image's
// resource can be placed on the image handle too.

#include <vector>

#include "platform/uefi/loaded_image.h"
#include "platform/uefi/system_table.h"
#include "tests/fake/device_paths.h"
#include "tests/fake/firmware_volume.h"
#include "tests/fake/handles.h"

// Made-up names of the volume and of the driver's file in it.
inline constexpr EFI_GUID kFakeVolumeGuid = {
    0x5E7C0A11, 0x0F1B, 0x4E2A, {0x9D, 0x34, 0x61, 0x0C, 0x2F, 0x7E, 0x11, 0x01}};
inline constexpr EFI_GUID kFakeImageFileGuid = {
    0x5E7C0A11, 0x0F1B, 0x4E2A, {0x9D, 0x34, 0x61, 0x0C, 0x2F, 0x7E, 0x11, 0x02}};

class FakeLoadedImage {
 public:
  FakeLoadedImage(FakeHandles& handles, FakeFirmwareVolume& volume, EFI_SYSTEM_TABLE& system);
  ~FakeLoadedImage();
  FakeLoadedImage(const FakeLoadedImage&) = delete;
  FakeLoadedImage& operator=(const FakeLoadedImage&) = delete;

  EFI_HANDLE ImageHandle() const { return imageHandle_; }
  EFI_HANDLE VolumeHandle() const { return volumeHandle_; }
  EFI_LOADED_IMAGE_PROTOCOL& Protocol() { return image_; }

  // Names another file of the volume as the image's own.
  void SetFileGuid(const EFI_GUID& file);
  // The package list that the loader would take from the image's "HII" resource.
  EFI_STATUS InstallPackageList(std::vector<UINT8> list);

 private:
  FakeHandles& handles_;
  EFI_LOADED_IMAGE_PROTOCOL image_{};
  DevicePathBuilder volumePath_;
  DevicePathBuilder filePath_;
  std::vector<UINT8> packageList_;
  bool packageListInstalled_ = false;
  EFI_HANDLE imageHandle_ = nullptr;
  EFI_HANDLE volumeHandle_ = nullptr;
};
