#pragma once
// The handle database: handles carrying protocol interfaces, the open records of each
// interface (agent, controller, attributes, count), and protocol notifications with their
// registration keys. Handles are never reused; a handle whose last protocol goes is gone.

#include <list>
#include <map>
#include <optional>
#include <vector>

#include "platform/uefi/system_table.h"
#include "tests/fake/events.h"
#include "tests/fake/pool.h"
#include "tests/fake/tokens.h"

class FakeHandles {
 public:
  FakeHandles(FakePool& pool, FakeEvents& events);
  ~FakeHandles();
  FakeHandles(const FakeHandles&) = delete;
  FakeHandles& operator=(const FakeHandles&) = delete;

  void Install(EFI_BOOT_SERVICES& services);

  EFI_STATUS InstallProtocol(EFI_HANDLE* handle, const EFI_GUID* protocol, void* interface);
  EFI_STATUS UninstallProtocol(EFI_HANDLE handle, const EFI_GUID* protocol, void* interface);
  EFI_STATUS ReinstallProtocol(EFI_HANDLE handle, const EFI_GUID* protocol, void* oldInterface, void* newInterface);
  EFI_STATUS OpenProtocol(EFI_HANDLE handle, const EFI_GUID* protocol, void** interface, EFI_HANDLE agent,
                          EFI_HANDLE controller, UINT32 attributes);
  EFI_STATUS CloseProtocol(EFI_HANDLE handle, const EFI_GUID* protocol, EFI_HANDLE agent, EFI_HANDLE controller);
  EFI_STATUS OpenProtocolInformation(EFI_HANDLE handle, const EFI_GUID* protocol,
                                     EFI_OPEN_PROTOCOL_INFORMATION_ENTRY** entries, UINTN* count);
  EFI_STATUS ProtocolsPerHandle(EFI_HANDLE handle, EFI_GUID*** protocols, UINTN* count);
  EFI_STATUS RegisterNotify(const EFI_GUID* protocol, EFI_EVENT event, void** registration);
  EFI_STATUS LocateHandle(EFI_LOCATE_SEARCH_TYPE type, const EFI_GUID* protocol, void* key, UINTN* bufferSize,
                          EFI_HANDLE* buffer);
  EFI_STATUS LocateHandleBuffer(EFI_LOCATE_SEARCH_TYPE type, const EFI_GUID* protocol, void* key, UINTN* count,
                                EFI_HANDLE** buffer);
  EFI_STATUS LocateProtocol(const EFI_GUID* protocol, void* registration, void** interface);
  EFI_STATUS LocateDevicePath(const EFI_GUID* protocol, EFI_DEVICE_PATH_PROTOCOL** path, EFI_HANDLE* device);
  // Installs or removes (GUID, interface) pairs as one change: on any failure nothing changes.
  EFI_STATUS InstallMultiple(EFI_HANDLE* handle, const std::vector<std::pair<const EFI_GUID*, void*>>& pairs);
  EFI_STATUS UninstallMultiple(EFI_HANDLE handle, const std::vector<std::pair<const EFI_GUID*, void*>>& pairs);

  // What the test sees.
  bool IsHandle(EFI_HANDLE handle) const { return handles_.contains(handle); }
  std::vector<EFI_HANDLE> HandlesWith(const EFI_GUID& protocol) const;
  std::optional<void*> InterfaceOf(EFI_HANDLE handle, const EFI_GUID& protocol) const;
  std::vector<EFI_OPEN_PROTOCOL_INFORMATION_ENTRY> OpensOf(EFI_HANDLE handle, const EFI_GUID& protocol) const;
  size_t HandleCount() const { return handles_.size(); }

  static FakeHandles& Active();

 private:
  struct Interface {
    EFI_GUID guid;
    void* interface;
    std::vector<EFI_OPEN_PROTOCOL_INFORMATION_ENTRY> opens;
  };
  struct Handle {
    UINT64 order;
    std::list<Interface> interfaces;
  };
  struct Registration {
    EFI_GUID guid;
    EFI_EVENT event;
    std::vector<EFI_HANDLE> fresh;
  };

  Interface* Find(EFI_HANDLE handle, const EFI_GUID& protocol);
  std::vector<EFI_HANDLE> InOrder() const;
  void Notify(EFI_HANDLE handle, const EFI_GUID& protocol);
  void DropRegistrations(EFI_EVENT event);
  std::optional<EFI_HANDLE> HandleWithPath(const EFI_DEVICE_PATH_PROTOCOL* path) const;
  // The handles a search finds; a notify search takes the next fresh handle only when
  // `consume` is set.
  std::optional<std::vector<EFI_HANDLE>> Search(EFI_LOCATE_SEARCH_TYPE type, const EFI_GUID* protocol, void* key,
                                                bool consume);

  FakePool& pool_;
  FakeEvents& events_;
  TokenSource handleTokens_{kHandleTokens};
  TokenSource registrationTokens_{kRegistrationTokens};
  std::map<EFI_HANDLE, Handle> handles_;
  std::map<void*, Registration> registrations_;
  UINT64 order_ = 0;
  FakeHandles* previous_;
};
