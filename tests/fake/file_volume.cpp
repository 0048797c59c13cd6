/*
 * Answers the UEFI file system and file protocols out of two in-memory containers, `files` and
 * `folders`, which a test fills and inspects directly. The constructor builds a device path for
 * the chosen bus and installs it with the file system protocol on a new handle; the destructor
 * takes both off again. OpenVolume hands out a root, Open works from that root, and an opened File
 * lives in `open_` until Close or Delete erases it. A File holds a path and a position but no
 * contents, so Read and Write look the bytes up at each call. Both draw on one byte budget through
 * Allow, which simulates a drive pulled in mid-transfer.
 */
#include "tests/fake/file_volume.h"

#include <gtest/gtest.h>
#include <string.h>

#include "tests/fake/handles.h"
#include "tests/fake/missing_service.h"

namespace {

const EFI_TIME kModified = {2024, 5, 6, 7, 8, 9, 0, 0, 0, 0, 0};

// The dot entries are returned bare because they are not keys of `folders`. The root is "", so
// joining it with "EFI" gives "\EFI", the same form that Open looks up.
std::u16string Join(const std::u16string& folder, const std::u16string& name) {
  if (name == u"." || name == u"..") return name;
  return folder + u"\\" + name;
}

}  // namespace

// A fake firmware must be active, since FakeHandles::Active throws without one. Nodes are appended
// from the root bridge down to the medium, so the order of the calls is the order of the path.
FakeFileVolume::FakeFileVolume(Bus bus, UINT64 volumeBytes) : volumeBytes_(volumeBytes) {
  const UINT8 acpi[8] = {0xD0, 0x41, 0x03, 0x0A, 0, 0, 0, 0};  // PNP0A03, the root bridge
  const UINT8 pci[2] = {0, 0x1F};
  const UINT8 sata[6] = {0, 0, 0xFF, 0xFF, 0, 0};
  const UINT8 usb[2] = {1, 0};
  const UINT8 partition[38] = {1};
  const UINT8 cdrom[20] = {};
  path_.Node(device_path::kAcpi, 1, acpi, sizeof(acpi)).Node(device_path::kHardware, 1, pci, sizeof(pci));
  // The second PCI node turns the first into a bridge: UsbBehindBridge yields ACPI, PCI, PCI, USB,
  // hard drive, where Usb has a single PCI node.
  if (bus == Bus::UsbBehindBridge) path_.Node(device_path::kHardware, 1, pci, sizeof(pci));
  if (bus == Bus::Sata) {
    path_.Node(device_path::kMessaging, 18, sata, sizeof(sata));
  } else {
    path_.Node(device_path::kMessaging, device_path::kMessagingUsb, usb, sizeof(usb));
  }
  if (bus == Bus::UsbCdrom) {
    path_.Node(device_path::kMedia, 2, cdrom, sizeof(cdrom));
  } else {
    path_.Node(device_path::kMedia, device_path::kMediaHardDrive, partition, sizeof(partition));
  }
  // The path has to be finished before its data is installed below: the handle keeps the pointer
  // itself, so path_ must also stay unchanged while installed.
  path_.End();
  fileSystem_.protocol.OpenVolume = OpenVolume;
  fileSystem_.owner = this;
  FakeHandles& handles = FakeHandles::Active();
  // handle_ is still null here, so this call creates the handle and the next one adds the device
  // path to the same handle.
  EXPECT_EQ(handles.InstallProtocol(&handle_, &EFI_SIMPLE_FILE_SYSTEM_PROTOCOL::kGuid, &fileSystem_.protocol),
            EFI_SUCCESS);
  EXPECT_EQ(handles.InstallProtocol(&handle_, &EFI_DEVICE_PATH_PROTOCOL::kGuid, path_.Data()), EFI_SUCCESS);
}

// The firmware that was active at construction must still be active here, because the protocols
// are removed from whichever handle database is active now.
FakeFileVolume::~FakeFileVolume() {
  EXPECT_TRUE(open_.empty()) << open_.size() << " files left open";
  FakeHandles& handles = FakeHandles::Active();
  IgnoreStatus(handles.UninstallProtocol(handle_, &EFI_SIMPLE_FILE_SYSTEM_PROTOCOL::kGuid, &fileSystem_.protocol));
  IgnoreStatus(handles.UninstallProtocol(handle_, &EFI_DEVICE_PATH_PROTOCOL::kGuid, path_.Data()));
}

// `open_` owns the File under its own address as the key. The returned pointer, and the protocol
// inside it, stay valid until Close or Delete erases that entry.
FakeFileVolume::File* FakeFileVolume::NewFile(std::u16string path, bool folder, bool writable) {
  auto file = std::make_unique<File>();
  file->volume = this;
  file->path = std::move(path);
  file->folder = folder;
  file->writable = writable;
  // `protocol` is the first member of File, which is what lets From cast a protocol pointer back
  // to its File. Keep it first.
  EFI_FILE_PROTOCOL& p = file->protocol;
  p.Open = Open;
  p.Close = Close;
  p.Delete = Delete;
  p.Read = Read;
  p.Write = Write;
  FAKE_MISSING_SLOT(p, GetPosition);
  p.SetPosition = SetPosition;
  p.GetInfo = GetInfo;
  FAKE_MISSING_SLOT(p, SetInfo);
  p.Flush = Flush;
  File* raw = file.get();
  open_[raw] = std::move(file);
  return raw;
}

// Lists direct children only. For "\EFI" the prefix is "\EFI\", 5 characters long: "\EFI\x.CAP"
// yields "x.CAP", while "\EFI\A\B" is skipped because another backslash follows the prefix.
std::vector<std::u16string> FakeFileVolume::Entries(const std::u16string& folder) const {
  std::vector<std::u16string> names;
  if (!folder.empty()) names = {u".", u".."};
  const std::u16string prefix = folder + u"\\";
  auto child = [&](const std::u16string& path) {
    if (path.size() > prefix.size() && path.starts_with(prefix) &&
        path.find(u'\\', prefix.size()) == std::u16string::npos) {
      names.push_back(path.substr(prefix.size()));
    }
  };
  // One sorted set merges files and folders into a single name order and lists a path found in
  // both once.
  std::set<std::u16string> all(folders.begin(), folders.end());
  for (const auto& [path, bytes] : files) all.insert(path);
  for (const auto& path : all) child(path);
  return names;
}

// Follows the UEFI size protocol: a short buffer gets the needed size and nothing else. The name
// "x.CAP" needs 6 CHAR16 with its terminator, so 12 bytes beyond the offset of FileName.
EFI_STATUS FakeFileVolume::FileInfo(const std::u16string& path, const std::u16string& name, bool folder, UINTN* size,
                                    void* buffer) const {
  const UINTN needed = offsetof(EFI_FILE_INFO, FileName) + (name.size() + 1) * sizeof(CHAR16);
  if (*size < needed) {
    *size = needed;
    return EFI_BUFFER_TOO_SMALL;
  }
  auto* info = static_cast<EFI_FILE_INFO*>(buffer);
  memset(info, 0, needed);
  info->Size = needed;
  // `at` throws for a missing key, so folders, which are not looked up in `files`, must take the
  // other branch.
  info->FileSize = folder ? 0 : files.at(path).size();
  info->ModificationTime = kModified;
  info->Attribute = folder ? EFI_FILE_DIRECTORY : 0;
  memcpy(info->FileName, name.c_str(), (name.size() + 1) * sizeof(CHAR16));
  *size = needed;
  return EFI_SUCCESS;
}

// Each call makes a separate root File that the caller has to close.
EFI_STATUS EFIAPI FakeFileVolume::OpenVolume(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL* self, EFI_FILE_PROTOCOL** root) {
  FakeFileVolume& me = *reinterpret_cast<Bound*>(self)->owner;
  if (me.openVolumeFails) return EFI_MEDIA_CHANGED;
  *root = &me.NewFile(u"", true, false)->protocol;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FakeFileVolume::Open(EFI_FILE_PROTOCOL* self, EFI_FILE_PROTOCOL** opened, const CHAR16* name,
                                       UINT64 mode, UINT64) {
  File& from = From(self);
  EXPECT_TRUE(from.path.empty()) << "paths are opened from the root";
  std::u16string path(name);
  // Brings the name into the form of the map keys: "EFI\x.CAP" becomes "\EFI\x.CAP", trailing
  // backslashes go, and a lone "\" becomes "", the root.
  if (!path.empty() && path.front() != u'\\') path.insert(path.begin(), u'\\');
  while (path.size() > 1 && path.back() == u'\\') path.pop_back();
  if (path == u"\\") path.clear();
  FakeFileVolume& volume = *from.volume;
  const bool folder = path.empty() || volume.folders.contains(path);
  if (!folder && !volume.files.contains(path)) {
    // For "\EFI\x.CAP" the last backslash is at 4 and the parent is "\EFI". For "\x.CAP" it is at
    // 0, so the parent is "", the root, which needs no entry in `folders`.
    const auto slash = path.rfind(u'\\');
    const std::u16string parent = path.substr(0, slash == std::u16string::npos ? 0 : slash);
    if ((mode & EFI_FILE_MODE_CREATE) == 0 || (!parent.empty() && !volume.folders.contains(parent))) {
      return EFI_NOT_FOUND;
    }
    volume.files[path] = {};
  }
  *opened = &volume.NewFile(path, folder, (mode & EFI_FILE_MODE_WRITE) != 0)->protocol;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FakeFileVolume::Close(EFI_FILE_PROTOCOL* self) {
  File& file = From(self);
  // Erasing the entry destroys the File, so `file` and the caller's protocol pointer are dead
  // after this line.
  EXPECT_EQ(file.volume->open_.erase(&file), 1u) << "closed twice";
  return EFI_SUCCESS;
}

// Closes the handle whether or not anything was removed. A folder is left in place and gives the
// warning status.
EFI_STATUS EFIAPI FakeFileVolume::Delete(EFI_FILE_PROTOCOL* self) {
  File& file = From(self);
  FakeFileVolume& volume = *file.volume;
  const bool removed = !file.folder && volume.files.erase(file.path) == 1;
  volume.open_.erase(&file);
  return removed ? EFI_SUCCESS : EFI_WARN_DELETE_FAILURE;
}

// A folder gives one entry per call and then size 0 with success at its end; a file gives bytes
// from the current position.
EFI_STATUS EFIAPI FakeFileVolume::Read(EFI_FILE_PROTOCOL* self, UINTN* size, void* buffer) {
  File& file = From(self);
  const FakeFileVolume& volume = *file.volume;
  if (file.folder) {
    const auto names = volume.Entries(file.path);
    if (file.position >= names.size()) {
      *size = 0;
      return EFI_SUCCESS;
    }
    const std::u16string& name = names[file.position];
    const std::u16string path = Join(file.path, name);
    const bool folder = name == u"." || name == u".." || volume.folders.contains(path);
    const EFI_STATUS status = volume.FileInfo(path, name, folder, size, buffer);
    // The position stays put on a short buffer, so the caller can retry with the reported size and
    // get the same entry.
    if (!EFI_ERROR(status)) ++file.position;
    return status;
  }
  const auto& bytes = volume.files.at(file.path);
  // A 10-byte file at position 8 with room for 4 bytes gives 2; at or past the end it gives 0.
  const UINTN wanted = file.position >= bytes.size() ? 0 : std::min<UINTN>(*size, bytes.size() - file.position);
  // Sampled before Allow, because the transfer that uses up the budget exactly still succeeds.
  // With a limit of 100 and 90 moved, a read of 10 succeeds; the next one fails even if it wants 0
  // bytes.
  const bool pulledBefore = file.volume->Pulled();
  const UINTN count = file.volume->Allow(wanted);
  if (count != 0) memcpy(buffer, bytes.data() + file.position, count);
  file.position += count;
  *size = count;
  return count < wanted || pulledBefore ? EFI_DEVICE_ERROR : EFI_SUCCESS;
}

EFI_STATUS EFIAPI FakeFileVolume::Write(EFI_FILE_PROTOCOL* self, UINTN* size, const void* buffer) {
  File& file = From(self);
  if (file.folder) return EFI_UNSUPPORTED;
  if (!file.writable) return EFI_ACCESS_DENIED;
  auto& bytes = file.volume->files[file.path];
  // A write cut by writeLimit still returns success with the smaller count, as `count` is later
  // compared with this capped value and not with the caller's size.
  const UINTN wanted = std::min(*size, file.volume->writeLimit);
  const bool pulledBefore = file.volume->Pulled();
  const UINTN count = file.volume->Allow(wanted);
  // Grows but does not shrink the file. Writing 2 bytes at position 8 of a 4-byte file makes it 10
  // bytes long, with zeros in the gap.
  if (bytes.size() < file.position + count) bytes.resize(file.position + count);
  if (count != 0) memcpy(bytes.data() + file.position, buffer, count);
  file.position += count;
  *size = count;
  return count < wanted || pulledBefore ? EFI_DEVICE_ERROR : EFI_SUCCESS;
}

EFI_STATUS EFIAPI FakeFileVolume::Flush(EFI_FILE_PROTOCOL* self) {
  return From(self).volume->Pulled() ? EFI_DEVICE_ERROR : EFI_SUCCESS;
}

UINTN FakeFileVolume::Allow(UINTN wanted) {
  // Testing Pulled first keeps the subtraction from wrapping when the limit was lowered below
  // moved_. With a limit of 100 and 90 moved, a request for 20 gets 10.
  const UINT64 left = Pulled() ? 0 : pulledAfterBytes - moved_;
  const UINTN count = static_cast<UINTN>(std::min<UINT64>(wanted, left));
  moved_ += count;
  return count;
}

EFI_STATUS EFIAPI FakeFileVolume::SetPosition(EFI_FILE_PROTOCOL* self, UINT64 position) {
  File& file = From(self);
  // A folder can be rewound to its first entry but not moved to another one.
  if (file.folder && position != 0) return EFI_UNSUPPORTED;
  file.position = position;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FakeFileVolume::GetInfo(EFI_FILE_PROTOCOL* self, const EFI_GUID* type, UINTN* size, void* buffer) {
  File& file = From(self);
  const FakeFileVolume& volume = *file.volume;
  if (memcmp(type, &EFI_FILE_SYSTEM_INFO_ID, sizeof(EFI_GUID)) == 0) {
    if (volume.volumeInfoFails) return EFI_DEVICE_ERROR;
    // The size of the literal includes its terminator: 6 CHAR16, 12 bytes.
    const UINTN needed = offsetof(EFI_FILE_SYSTEM_INFO, VolumeLabel) + sizeof(u"STICK");
    if (*size < needed) {
      *size = needed;
      return EFI_BUFFER_TOO_SMALL;
    }
    auto* info = static_cast<EFI_FILE_SYSTEM_INFO*>(buffer);
    memset(info, 0, needed);
    info->Size = needed;
    info->VolumeSize = volume.volumeBytes_;
    info->BlockSize = 512;
    memcpy(info->VolumeLabel, u"STICK", sizeof(u"STICK"));
    *size = needed;
    return EFI_SUCCESS;
  }
  EXPECT_EQ(memcmp(type, &EFI_FILE_INFO_ID, sizeof(EFI_GUID)), 0) << "unknown information type";
  // The name is the part after the last backslash, "x.CAP" for "\EFI\x.CAP". The root has no
  // backslash and so reports an empty name.
  const auto slash = file.path.rfind(u'\\');
  const std::u16string name = slash == std::u16string::npos ? file.path : file.path.substr(slash + 1);
  return volume.FileInfo(file.path, name, file.folder, size, buffer);
}
