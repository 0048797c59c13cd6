/*
 * Offers an in-memory file system on a handle, backed by the public files map that a test can fill
 * and inspect. OpenVolume gives a root file, Open on it gives a file by name, and Write changes
 * the bytes in the map at once. NewFile creates each open file and open_ owns it until Close or
 * Delete erases it, so the protocol pointer is dead after either call. The casts from a protocol
 * pointer to File or Bound rely on protocol being the first member of both.
 */
#include "tests/fake/net/usb_volume.h"

#include <gtest/gtest.h>
#include <string.h>

#include "tests/fake/handles.h"
#include "tests/fake/missing_service.h"

FakeDriveVolume::FakeDriveVolume(Bus bus) {
  const UINT8 acpi[8] = {0xD0, 0x41, 0x03, 0x0A, 0, 0, 0, 0};  // PNP0A03, the root bridge
  const UINT8 pci[2] = {0, 0x14};
  const UINT8 usb[2] = {1, 0};
  const UINT8 sata[6] = {0, 0, 0xFF, 0xFF, 0, 0};
  // Nodes are added from the root bridge toward the drive, so a bridge's extra PCI node must come
  // before the USB one.
  path_.Node(device_path::kAcpi, 1, acpi, sizeof(acpi)).Node(device_path::kHardware, 1, pci, sizeof(pci));
  if (bus == Bus::UsbBehindBridge) path_.Node(device_path::kHardware, 1, pci, sizeof(pci));
  if (bus == Bus::Sata) {
    path_.Node(device_path::kMessaging, 18, sata, sizeof(sata));
  } else {
    path_.Node(device_path::kMessaging, device_path::kMessagingUsb, usb, sizeof(usb));
  }
  path_.End();
  fileSystem_.protocol.OpenVolume = OpenVolume;
  fileSystem_.owner = this;
  FakeHandles& handles = FakeHandles::Active();
  EXPECT_EQ(handles.InstallProtocol(&handle_, &EFI_SIMPLE_FILE_SYSTEM_PROTOCOL::kGuid, &fileSystem_.protocol),
            EFI_SUCCESS);
  EXPECT_EQ(handles.InstallProtocol(&handle_, &EFI_DEVICE_PATH_PROTOCOL::kGuid, path_.Data()), EFI_SUCCESS);
}

FakeDriveVolume::~FakeDriveVolume() {
  EXPECT_TRUE(open_.empty()) << open_.size() << " files left open";
  // The interfaces come off the handle while path_ and fileSystem_ still exist; members are
  // destroyed only after this body.
  FakeHandles& handles = FakeHandles::Active();
  IgnoreStatus(handles.UninstallProtocol(handle_, &EFI_SIMPLE_FILE_SYSTEM_PROTOCOL::kGuid, &fileSystem_.protocol));
  IgnoreStatus(handles.UninstallProtocol(handle_, &EFI_DEVICE_PATH_PROTOCOL::kGuid, path_.Data()));
}

FakeDriveVolume::File* FakeDriveVolume::NewFile(std::u16string name, bool writable) {
  auto file = std::make_unique<File>();
  file->volume = this;
  file->name = std::move(name);
  file->writable = writable;
  EFI_FILE_PROTOCOL& p = file->protocol;
  p.Open = Open;
  p.Close = Close;
  p.Delete = Delete;
  FAKE_MISSING_SLOT(p, Read);
  p.Write = Write;
  FAKE_MISSING_SLOT(p, GetPosition);
  FAKE_MISSING_SLOT(p, SetPosition);
  FAKE_MISSING_SLOT(p, GetInfo);
  FAKE_MISSING_SLOT(p, SetInfo);
  FAKE_MISSING_SLOT(p, Flush);
  // Taken before the move, which leaves file null.
  File* raw = file.get();
  open_[raw] = std::move(file);
  return raw;
}

EFI_STATUS EFIAPI FakeDriveVolume::OpenVolume(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL* self, EFI_FILE_PROTOCOL** root) {
  FakeDriveVolume& me = *reinterpret_cast<Bound*>(self)->owner;
  *root = &me.NewFile(u"", false)->protocol;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FakeDriveVolume::Open(EFI_FILE_PROTOCOL* self, EFI_FILE_PROTOCOL** opened, const CHAR16* name,
                                        UINT64 mode, UINT64) {
  File& directory = From(self);
  EXPECT_TRUE(directory.name.empty()) << "files are opened from the root";
  std::u16string path(name);
  if (!path.empty() && path[0] == u'\\') path.erase(0, 1);
  // A flat volume: a name with a folder in it cannot be made.
  if (path.empty() || path.find(u'\\') != std::u16string::npos) return EFI_NOT_FOUND;
  auto& files = directory.volume->files;
  // An existing file keeps its bytes even with the create flag, and the new handle starts at
  // position 0.
  if (!files.contains(path)) {
    if ((mode & EFI_FILE_MODE_CREATE) == 0) return EFI_NOT_FOUND;
    files[path] = {};
  }
  File* file = directory.volume->NewFile(path, (mode & EFI_FILE_MODE_WRITE) != 0);
  *opened = &file->protocol;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FakeDriveVolume::Close(EFI_FILE_PROTOCOL* self) {
  File& file = From(self);
  file.volume->open_.erase(&file);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FakeDriveVolume::Delete(EFI_FILE_PROTOCOL* self) {
  File& file = From(self);
  // Copied out first, because erasing the open_ entry destroys file.
  FakeDriveVolume* volume = file.volume;
  const bool removed = !file.name.empty() && volume->files.erase(file.name) == 1;
  // The handle closes even when nothing was removed, as for the root or a name already deleted
  // through another handle.
  volume->open_.erase(&file);
  return removed ? EFI_SUCCESS : EFI_WARN_DELETE_FAILURE;
}

EFI_STATUS EFIAPI FakeDriveVolume::Write(EFI_FILE_PROTOCOL* self, UINTN* size, const void* buffer) {
  File& file = From(self);
  if (!file.writable || file.name.empty()) return EFI_ACCESS_DENIED;
  auto& bytes = file.volume->files[file.name];
  // Grows but never shrinks the file: 4 bytes at position 8 of a 10-byte file make it 12 long, and
  // a write that ends earlier keeps the tail.
  if (bytes.size() < file.position + *size) bytes.resize(file.position + *size);
  memcpy(bytes.data() + file.position, buffer, *size);
  file.position += *size;
  return EFI_SUCCESS;
}
