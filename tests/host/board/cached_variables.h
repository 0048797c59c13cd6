#pragma once
// Setup's value cache as the board reaches it while setup runs: the setup services with one
// buffer per variable, installed for the life of the object.

#include <list>
#include <string>
#include <vector>

#include "board/drivers/setup_services.h"
#include "platform/runtime/services.h"

class CachedVariables {
 public:
  CachedVariables() {
    services_.GetVariableCacheBuffer = Find;
    active_ = this;
    installed_ = !EFI_ERROR(
        gBS->InstallProtocolInterface(&handle_, &SETUP_SERVICES_PROTOCOL::kGuid, EFI_NATIVE_INTERFACE, &services_));
  }
  ~CachedVariables() {
    if (installed_) IgnoreStatus(gBS->UninstallProtocolInterface(handle_, &SETUP_SERVICES_PROTOCOL::kGuid, &services_));
    active_ = nullptr;
  }
  bool Installed() const { return installed_; }

  // The cached bytes of a variable; the board writes into them in place.
  std::vector<UINT8>& Add(const std::u16string& name, const EFI_GUID& guid, std::vector<UINT8> bytes) {
    entries_.push_back({name, guid, std::move(bytes)});
    return entries_.back().bytes;
  }

 private:
  struct Entry {
    std::u16string name;
    EFI_GUID guid;
    std::vector<UINT8> bytes;
  };

  static EFI_STATUS EFIAPI Find(const CHAR16* name, const EFI_GUID* vendor, void** buffer, UINTN* size) {
    for (Entry& entry : active_->entries_) {
      if (entry.name == name && entry.guid == *vendor) {
        *buffer = entry.bytes.data();
        *size = entry.bytes.size();
        return EFI_SUCCESS;
      }
    }
    return EFI_NOT_FOUND;
  }

  static inline CachedVariables* active_ = nullptr;
  SETUP_SERVICES_PROTOCOL services_{};
  EFI_HANDLE handle_ = nullptr;
  bool installed_ = false;
  std::list<Entry> entries_;
};
