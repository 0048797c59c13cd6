#pragma once
// A file system with folders on a drive whose device path puts it on SATA, on USB behind a
// root-bridge PCI device or behind a PCI-to-PCI bridge, or on a USB CD-ROM. Files are keyed by
// their whole path ("\EFI\x.CAP"; a name opened from the root without its backslash means the
// same); a folder is listed with "." and ".." (the root without them) and then its children in
// name order. A file is created only in a folder that exists, and written only when opened for
// writing.

#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/uefi/file.h"
#include "tests/fake/device_paths.h"

class FakeFileVolume {
 public:
  enum class Bus { Sata, Usb, UsbBehindBridge, UsbCdrom };
  explicit FakeFileVolume(Bus bus, UINT64 volumeBytes = 64ull << 20);
  ~FakeFileVolume();
  FakeFileVolume(const FakeFileVolume&) = delete;
  FakeFileVolume& operator=(const FakeFileVolume&) = delete;

  std::map<std::u16string, std::vector<UINT8>> files;
  std::set<std::u16string> folders;
  bool volumeInfoFails = false;
  bool openVolumeFails = false;
  // A write stores at most this many bytes and reports that count, as a full drive does.
  UINTN writeLimit = std::numeric_limits<UINTN>::max();
  // The drive is pulled once this many file bytes have been read and written in all: the
  // transfer under way moves only what was left and fails, as does every one after it.
  UINT64 pulledAfterBytes = std::numeric_limits<UINT64>::max();
  UINT64 BytesMoved() const { return moved_; }
  size_t OpenFiles() const { return open_.size(); }
  EFI_HANDLE Handle() const { return handle_; }

 private:
  struct File {
    EFI_FILE_PROTOCOL protocol{};
    FakeFileVolume* volume = nullptr;
    std::u16string path;  // "" for the root
    bool folder = false;
    bool writable = false;
    UINT64 position = 0;  // bytes in a file, entries in a folder
  };
  static File& From(EFI_FILE_PROTOCOL* self) { return *reinterpret_cast<File*>(self); }
  static EFI_STATUS EFIAPI OpenVolume(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL* self, EFI_FILE_PROTOCOL** root);
  static EFI_STATUS EFIAPI Open(EFI_FILE_PROTOCOL* self, EFI_FILE_PROTOCOL** opened, const CHAR16* name, UINT64 mode,
                                UINT64 attributes);
  static EFI_STATUS EFIAPI Close(EFI_FILE_PROTOCOL* self);
  static EFI_STATUS EFIAPI Delete(EFI_FILE_PROTOCOL* self);
  static EFI_STATUS EFIAPI Read(EFI_FILE_PROTOCOL* self, UINTN* size, void* buffer);
  static EFI_STATUS EFIAPI Write(EFI_FILE_PROTOCOL* self, UINTN* size, const void* buffer);
  static EFI_STATUS EFIAPI SetPosition(EFI_FILE_PROTOCOL* self, UINT64 position);
  // Nothing is cached, so a flush only tells whether the drive is still there.
  static EFI_STATUS EFIAPI Flush(EFI_FILE_PROTOCOL* self);
  static EFI_STATUS EFIAPI GetInfo(EFI_FILE_PROTOCOL* self, const EFI_GUID* type, UINTN* size, void* buffer);
  File* NewFile(std::u16string path, bool folder, bool writable);
  std::vector<std::u16string> Entries(const std::u16string& folder) const;
  EFI_STATUS FileInfo(const std::u16string& path, const std::u16string& name, bool folder, UINTN* size,
                      void* buffer) const;

  struct Bound {
    EFI_SIMPLE_FILE_SYSTEM_PROTOCOL protocol{};
    FakeFileVolume* owner = nullptr;
  } fileSystem_;
  // What a transfer of `wanted` bytes may move before the drive goes, counted as moved.
  UINTN Allow(UINTN wanted);
  bool Pulled() const { return moved_ >= pulledAfterBytes; }

  UINT64 volumeBytes_;
  UINT64 moved_ = 0;
  DevicePathBuilder path_;
  EFI_HANDLE handle_ = nullptr;
  std::map<File*, std::unique_ptr<File>> open_;
};
