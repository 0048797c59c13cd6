#pragma once
// A file system on a drive, flat (root folder only), with a device path that puts it on USB
// behind a root-bridge PCI device, or behind a PCI-to-PCI bridge, or on SATA. Enough for the
// download's copy to drives: open, create, write, delete, close.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/uefi/file.h"
#include "tests/fake/device_paths.h"

class FakeDriveVolume {
 public:
  enum class Bus { Usb, UsbBehindBridge, Sata };
  explicit FakeDriveVolume(Bus bus);
  ~FakeDriveVolume();
  FakeDriveVolume(const FakeDriveVolume&) = delete;
  FakeDriveVolume& operator=(const FakeDriveVolume&) = delete;

  std::map<std::u16string, std::vector<UINT8>> files;
  size_t OpenFiles() const { return open_.size(); }

 private:
  struct File {
    EFI_FILE_PROTOCOL protocol{};
    FakeDriveVolume* volume = nullptr;
    std::u16string name;  // empty for the root
    UINT64 position = 0;
    bool writable = false;
  };
  static File& From(EFI_FILE_PROTOCOL* self) { return *reinterpret_cast<File*>(self); }
  static EFI_STATUS EFIAPI OpenVolume(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL* self, EFI_FILE_PROTOCOL** root);
  static EFI_STATUS EFIAPI Open(EFI_FILE_PROTOCOL* self, EFI_FILE_PROTOCOL** opened, const CHAR16* name, UINT64 mode,
                                UINT64 attributes);
  static EFI_STATUS EFIAPI Close(EFI_FILE_PROTOCOL* self);
  static EFI_STATUS EFIAPI Delete(EFI_FILE_PROTOCOL* self);
  static EFI_STATUS EFIAPI Write(EFI_FILE_PROTOCOL* self, UINTN* size, const void* buffer);
  File* NewFile(std::u16string name, bool writable);

  struct Bound {
    EFI_SIMPLE_FILE_SYSTEM_PROTOCOL protocol{};
    FakeDriveVolume* owner = nullptr;
  } fileSystem_;
  DevicePathBuilder path_;
  EFI_HANDLE handle_ = nullptr;
  std::map<File*, std::unique_ptr<File>> open_;
};
