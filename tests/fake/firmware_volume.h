#pragma once
// A firmware volume holding files by GUID, each a list of sections by type, read through
// EFI_FIRMWARE_VOLUME2_PROTOCOL as a volume driver would answer.

#include <map>
#include <vector>

#include "platform/uefi/firmware_volume.h"
#include "tests/fake/bound_protocol.h"
#include "tests/fake/pool.h"

inline constexpr EFI_FV_FILETYPE kFileTypeFreeform = 0x02;
inline constexpr EFI_FV_FILETYPE kFileTypeDriver = 0x07;
inline constexpr EFI_SECTION_TYPE kSectionAll = 0x00;

class FakeFirmwareVolume {
 public:
  struct Section {
    EFI_SECTION_TYPE type;
    std::vector<UINT8> data;
  };
  struct File {
    EFI_FV_FILETYPE type;
    std::vector<Section> sections;
  };

  explicit FakeFirmwareVolume(FakePool& pool);
  FakeFirmwareVolume(const FakeFirmwareVolume&) = delete;
  FakeFirmwareVolume& operator=(const FakeFirmwareVolume&) = delete;

  EFI_FIRMWARE_VOLUME2_PROTOCOL* Protocol() { return &bound_.protocol; }

  EFI_STATUS ReadFile(const EFI_GUID* name, void** buffer, UINTN* size, EFI_FV_FILETYPE* type,
                      EFI_FV_FILE_ATTRIBUTES* attributes, UINT32* authentication);
  EFI_STATUS ReadSection(const EFI_GUID* name, EFI_SECTION_TYPE type, UINTN instance, void** buffer, UINTN* size,
                         UINT32* authentication);
  EFI_STATUS GetNextFile(void* key, EFI_FV_FILETYPE* type, EFI_GUID* name, EFI_FV_FILE_ATTRIBUTES* attributes,
                         UINTN* size);

  // Test side. Sections keep the order in which they are added.
  void AddFile(const EFI_GUID& name, EFI_FV_FILETYPE type = kFileTypeFreeform);
  void AddSection(const EFI_GUID& name, EFI_SECTION_TYPE type, std::vector<UINT8> data);
  bool RemoveFile(const EFI_GUID& name);
  // Every read fails with `status` from now (EFI_SUCCESS stops it).
  void FailReads(EFI_STATUS status) { failure_ = status; }

 private:
  struct GuidLess {
    bool operator()(const EFI_GUID& a, const EFI_GUID& b) const;
  };
  // Hands `bytes` over as ReadFile and ReadSection do: into a new pool buffer when *buffer
  // is NULL, else into the caller's, truncated with a warning if it is short.
  EFI_STATUS Deliver(const std::vector<UINT8>& bytes, void** buffer, UINTN* size);

  BoundProtocol<EFI_FIRMWARE_VOLUME2_PROTOCOL, FakeFirmwareVolume> bound_;
  FakePool& pool_;
  std::map<EFI_GUID, File, GuidLess> files_;
  EFI_STATUS failure_ = EFI_SUCCESS;
};
