/*
 * Keeps a database of handles, the interfaces on them, who has opened each one, and the
 * registrations waiting for a protocol. The boot service functions carry no object pointer, so
 * each one goes to the active FakeHandles and calls the matching method. Installing or
 * reinstalling an interface runs Notify, which queues the handle on matching registrations and
 * signals their events; the locate calls later take handles from those queues through Search. The
 * calls that install or uninstall several interfaces build on the single ones and undo partial
 * work. Returned arrays come from the shared pool and belong to the caller.
 */
#include "tests/fake/handles.h"

#include <gtest/gtest.h>
#include <string.h>

#include <algorithm>

#include "tests/fake/device_paths.h"

namespace {
// The instance that the service functions below act on. Instances nest: each remembers the one it
// replaced.
FakeHandles* gActive = nullptr;

using Pairs = std::vector<std::pair<const EFI_GUID*, void*>>;

// Open records with any of these bits block uninstalling and reinstalling the interface, and such
// opens must name known agent and controller handles.
constexpr UINT32 kDriverAttributes =
    EFI_OPEN_PROTOCOL_BY_DRIVER | EFI_OPEN_PROTOCOL_EXCLUSIVE | EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER;

// Compares the whole value and not single bits, so the one combination allowed is BY_DRIVER with
// EXCLUSIVE. Zero, or GET_PROTOCOL together with TEST_PROTOCOL, is refused.
bool ValidAttributes(UINT32 attributes) {
  switch (attributes) {
    case EFI_OPEN_PROTOCOL_BY_HANDLE_PROTOCOL:
    case EFI_OPEN_PROTOCOL_GET_PROTOCOL:
    case EFI_OPEN_PROTOCOL_TEST_PROTOCOL:
    case EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER:
    case EFI_OPEN_PROTOCOL_BY_DRIVER:
    case EFI_OPEN_PROTOCOL_BY_DRIVER | EFI_OPEN_PROTOCOL_EXCLUSIVE:
    case EFI_OPEN_PROTOCOL_EXCLUSIVE:
      return true;
    default:
      return false;
  }
}

// The (GUID, interface) pairs of a variadic call, up to the NULL that ends them.
Pairs ReadPairs(__builtin_ms_va_list& arguments) {
  Pairs pairs;
  for (;;) {
    // The GUID is read first and checked before the interface, because no interface argument
    // follows the closing null.
    const auto* guid = __builtin_va_arg(arguments, const EFI_GUID*);
    if (guid == nullptr) return pairs;
    pairs.emplace_back(guid, __builtin_va_arg(arguments, void*));
  }
}

EFI_STATUS EFIAPI InstallProtocolInterfaceService(EFI_HANDLE* handle, const EFI_GUID* protocol, EFI_INTERFACE_TYPE type,
                                                  void* interface) {
  if (type != EFI_NATIVE_INTERFACE) return EFI_INVALID_PARAMETER;
  return FakeHandles::Active().InstallProtocol(handle, protocol, interface);
}
EFI_STATUS EFIAPI ReinstallProtocolInterfaceService(EFI_HANDLE handle, const EFI_GUID* protocol, void* oldInterface,
                                                    void* newInterface) {
  return FakeHandles::Active().ReinstallProtocol(handle, protocol, oldInterface, newInterface);
}
EFI_STATUS EFIAPI UninstallProtocolInterfaceService(EFI_HANDLE handle, const EFI_GUID* protocol, void* interface) {
  return FakeHandles::Active().UninstallProtocol(handle, protocol, interface);
}
// Handled as an open with no agent and no controller. It leaves an open record like other opens,
// but its attribute is not a driver one, so it does not block an uninstall.
EFI_STATUS EFIAPI HandleProtocolService(EFI_HANDLE handle, const EFI_GUID* protocol, void** interface) {
  return FakeHandles::Active().OpenProtocol(handle, protocol, interface, nullptr, nullptr,
                                            EFI_OPEN_PROTOCOL_BY_HANDLE_PROTOCOL);
}
EFI_STATUS EFIAPI RegisterProtocolNotifyService(const EFI_GUID* protocol, EFI_EVENT event, void** registration) {
  return FakeHandles::Active().RegisterNotify(protocol, event, registration);
}
EFI_STATUS EFIAPI LocateHandleService(EFI_LOCATE_SEARCH_TYPE type, const EFI_GUID* protocol, void* key,
                                      UINTN* bufferSize, EFI_HANDLE* buffer) {
  return FakeHandles::Active().LocateHandle(type, protocol, key, bufferSize, buffer);
}
EFI_STATUS EFIAPI LocateDevicePathService(const EFI_GUID* protocol, EFI_DEVICE_PATH_PROTOCOL** path,
                                          EFI_HANDLE* device) {
  return FakeHandles::Active().LocateDevicePath(protocol, path, device);
}
EFI_STATUS EFIAPI OpenProtocolService(EFI_HANDLE handle, const EFI_GUID* protocol, void** interface, EFI_HANDLE agent,
                                      EFI_HANDLE controller, UINT32 attributes) {
  return FakeHandles::Active().OpenProtocol(handle, protocol, interface, agent, controller, attributes);
}
EFI_STATUS EFIAPI CloseProtocolService(EFI_HANDLE handle, const EFI_GUID* protocol, EFI_HANDLE agent,
                                       EFI_HANDLE controller) {
  return FakeHandles::Active().CloseProtocol(handle, protocol, agent, controller);
}
EFI_STATUS EFIAPI OpenProtocolInformationService(EFI_HANDLE handle, const EFI_GUID* protocol,
                                                 EFI_OPEN_PROTOCOL_INFORMATION_ENTRY** entries, UINTN* count) {
  return FakeHandles::Active().OpenProtocolInformation(handle, protocol, entries, count);
}
EFI_STATUS EFIAPI ProtocolsPerHandleService(EFI_HANDLE handle, EFI_GUID*** protocols, UINTN* count) {
  return FakeHandles::Active().ProtocolsPerHandle(handle, protocols, count);
}
EFI_STATUS EFIAPI LocateHandleBufferService(EFI_LOCATE_SEARCH_TYPE type, const EFI_GUID* protocol, void* key,
                                            UINTN* count, EFI_HANDLE** buffer) {
  return FakeHandles::Active().LocateHandleBuffer(type, protocol, key, count, buffer);
}
EFI_STATUS EFIAPI LocateProtocolService(const EFI_GUID* protocol, void* registration, void** interface) {
  return FakeHandles::Active().LocateProtocol(protocol, registration, interface);
}
EFI_STATUS EFIAPI InstallMultipleService(EFI_HANDLE* handle, ...) {
  // UEFI calls on x64 follow the Microsoft convention, so the variable arguments need the matching
  // list type; the ordinary va_list would read them from the wrong places.
  __builtin_ms_va_list arguments;
  __builtin_ms_va_start(arguments, handle);
  const Pairs pairs = ReadPairs(arguments);
  __builtin_ms_va_end(arguments);
  return FakeHandles::Active().InstallMultiple(handle, pairs);
}
EFI_STATUS EFIAPI UninstallMultipleService(EFI_HANDLE handle, ...) {
  __builtin_ms_va_list arguments;
  __builtin_ms_va_start(arguments, handle);
  const Pairs pairs = ReadPairs(arguments);
  __builtin_ms_va_end(arguments);
  return FakeHandles::Active().UninstallMultiple(handle, pairs);
}
}  // namespace

// Becomes the active instance at once. The close callback keeps `this` and removes the
// registrations of a closed event, so Notify stops queuing handles for it.
FakeHandles::FakeHandles(FakePool& pool, FakeEvents& events) : pool_(pool), events_(events), previous_(gActive) {
  gActive = this;
  events_.OnClose([this](EFI_EVENT event) { DropRegistrations(event); });
}

// Instances must go in the reverse order of their creation, or gActive would be set back to the
// wrong one.
FakeHandles::~FakeHandles() { gActive = previous_; }

FakeHandles& FakeHandles::Active() {
  if (gActive == nullptr) throw std::logic_error("a protocol service was called without a fake firmware");
  return *gActive;
}

// Only fills the table. Each function looks up the active instance when called, so the table is
// not tied to this object.
void FakeHandles::Install(EFI_BOOT_SERVICES& services) {
  services.InstallProtocolInterface = InstallProtocolInterfaceService;
  services.ReinstallProtocolInterface = ReinstallProtocolInterfaceService;
  services.UninstallProtocolInterface = UninstallProtocolInterfaceService;
  services.HandleProtocol = HandleProtocolService;
  services.RegisterProtocolNotify = RegisterProtocolNotifyService;
  services.LocateHandle = LocateHandleService;
  services.LocateDevicePath = LocateDevicePathService;
  services.OpenProtocol = OpenProtocolService;
  services.CloseProtocol = CloseProtocolService;
  services.OpenProtocolInformation = OpenProtocolInformationService;
  services.ProtocolsPerHandle = ProtocolsPerHandleService;
  services.LocateHandleBuffer = LocateHandleBufferService;
  services.LocateProtocol = LocateProtocolService;
  services.InstallMultipleProtocolInterfaces = InstallMultipleService;
  services.UninstallMultipleProtocolInterfaces = UninstallMultipleService;
}

// Returns null both for an unknown handle and for a protocol the handle lacks. The pointer stays
// good while other interfaces are added, as they are list elements, but not after its own entry is
// uninstalled.
FakeHandles::Interface* FakeHandles::Find(EFI_HANDLE handle, const EFI_GUID& protocol) {
  const auto found = handles_.find(handle);
  if (found == handles_.end()) return nullptr;
  for (Interface& entry : found->second.interfaces) {
    if (entry.guid == protocol) return &entry;
  }
  return nullptr;
}

// The map is sorted by token, so the handles are sorted again by their `order` number to come out
// in the order of creation. Searches depend on this for a repeatable first match.
std::vector<EFI_HANDLE> FakeHandles::InOrder() const {
  std::vector<std::pair<UINT64, EFI_HANDLE>> ordered;
  for (const auto& [token, handle] : handles_) ordered.emplace_back(handle.order, token);
  std::sort(ordered.begin(), ordered.end());
  std::vector<EFI_HANDLE> result;
  for (const auto& [order, token] : ordered) result.push_back(token);
  return result;
}

std::vector<EFI_HANDLE> FakeHandles::HandlesWith(const EFI_GUID& protocol) const {
  std::vector<EFI_HANDLE> result;
  for (EFI_HANDLE handle : InOrder()) {
    // Tests whether the optional holds a value, not the pointer in it, so a protocol installed
    // with a null interface still counts.
    if (InterfaceOf(handle, protocol)) result.push_back(handle);
  }
  return result;
}

// An empty optional means that the protocol is not there; a null pointer inside it means that it
// was installed without an interface. The const_cast is for Find, which changes nothing itself.
std::optional<void*> FakeHandles::InterfaceOf(EFI_HANDLE handle, const EFI_GUID& protocol) const {
  const Interface* entry = const_cast<FakeHandles*>(this)->Find(handle, protocol);
  if (entry == nullptr) return std::nullopt;
  return entry->interface;
}

std::vector<EFI_OPEN_PROTOCOL_INFORMATION_ENTRY> FakeHandles::OpensOf(EFI_HANDLE handle,
                                                                      const EFI_GUID& protocol) const {
  const Interface* entry = const_cast<FakeHandles*>(this)->Find(handle, protocol);
  return entry == nullptr ? std::vector<EFI_OPEN_PROTOCOL_INFORMATION_ENTRY>{} : entry->opens;
}

// Works in two passes: every matching registration gets the handle before the first event is
// signalled, so a notify function that runs at once finds all the queues up to date.
void FakeHandles::Notify(EFI_HANDLE handle, const EFI_GUID& protocol) {
  std::vector<EFI_EVENT> wake;
  for (auto& [key, registration] : registrations_) {
    if (registration.guid != protocol) continue;
    registration.fresh.push_back(handle);
    wake.push_back(registration.event);
  }
  // A notify function may register or close; signal from a copy.
  for (EFI_EVENT event : wake) {
    // Checked for each event in turn, because a notify function signalled earlier in this loop may
    // have closed a later one.
    if (events_.IsOpen(event)) IgnoreStatus(events_.Signal(event));
  }
}

void FakeHandles::DropRegistrations(EFI_EVENT event) {
  std::erase_if(registrations_, [event](const auto& entry) { return entry.second.event == event; });
}

// A null *handle asks for a new handle; otherwise it must be known and must not carry the protocol
// yet. That keeps one interface per GUID on a handle, which Find and UninstallProtocol rely on.
EFI_STATUS FakeHandles::InstallProtocol(EFI_HANDLE* handle, const EFI_GUID* protocol, void* interface) {
  if (handle == nullptr || protocol == nullptr) return EFI_INVALID_PARAMETER;
  if (*handle != nullptr && !handles_.contains(*handle)) return EFI_INVALID_PARAMETER;
  if (*handle != nullptr && Find(*handle, *protocol) != nullptr) return EFI_INVALID_PARAMETER;
  if (*handle == nullptr) {
    *handle = handleTokens_.Next();
    // A growing number records the creation order for InOrder.
    handles_[*handle].order = ++order_;
  }
  handles_[*handle].interfaces.push_back(Interface{*protocol, interface, {}});
  // Comes last, because a notify function may look up the interface straight away and may change
  // the database.
  Notify(*handle, *protocol);
  return EFI_SUCCESS;
}

// The interface pointer must match as well as the GUID, so a caller cannot remove an interface
// that has since been replaced.
EFI_STATUS FakeHandles::UninstallProtocol(EFI_HANDLE handle, const EFI_GUID* protocol, void* interface) {
  if (protocol == nullptr || !handles_.contains(handle)) return EFI_INVALID_PARAMETER;
  Interface* entry = Find(handle, *protocol);
  if (entry == nullptr || entry->interface != interface) return EFI_NOT_FOUND;
  // Without a driver model to disconnect them, drivers that hold the interface keep it.
  for (const auto& open : entry->opens) {
    if (open.Attributes & kDriverAttributes) return EFI_ACCESS_DENIED;
  }
  auto& interfaces = handles_[handle].interfaces;
  interfaces.remove_if([protocol](const Interface& candidate) { return candidate.guid == *protocol; });
  // Takes the handle out of the queues of this protocol. Otherwise a notify search could return it
  // after its interface has gone, and LocateProtocol would look up an interface that is not there.
  for (auto& [key, registration] : registrations_) {
    if (registration.guid == *protocol) std::erase(registration.fresh, handle);
  }
  // A handle lives as long as it has an interface. After the last one goes, its token is refused
  // as an unknown handle.
  if (interfaces.empty()) handles_.erase(handle);
  return EFI_SUCCESS;
}

// Swaps the pointer in place, so the handle keeps its position in the creation order and the
// interface keeps its remaining open records. Waiting registrations are told as for a new install.
EFI_STATUS FakeHandles::ReinstallProtocol(EFI_HANDLE handle, const EFI_GUID* protocol, void* oldInterface,
                                          void* newInterface) {
  if (protocol == nullptr || !handles_.contains(handle)) return EFI_INVALID_PARAMETER;
  Interface* entry = Find(handle, *protocol);
  if (entry == nullptr || entry->interface != oldInterface) return EFI_NOT_FOUND;
  for (const auto& open : entry->opens) {
    if (open.Attributes & kDriverAttributes) return EFI_ACCESS_DENIED;
  }
  entry->interface = newInterface;
  Notify(handle, *protocol);
  return EFI_SUCCESS;
}

EFI_STATUS FakeHandles::OpenProtocol(EFI_HANDLE handle, const EFI_GUID* protocol, void** interface, EFI_HANDLE agent,
                                     EFI_HANDLE controller, UINT32 attributes) {
  if (protocol == nullptr || !ValidAttributes(attributes)) return EFI_INVALID_PARAMETER;
  // A test open needs no place for the result, as it returns before the interface is stored.
  if (interface == nullptr && attributes != EFI_OPEN_PROTOCOL_TEST_PROTOCOL) return EFI_INVALID_PARAMETER;
  if (!handles_.contains(handle)) return EFI_INVALID_PARAMETER;
  // Driver-type opens are tied to real handles, so both must be in the database. A child
  // controller open must also name a controller other than the handle itself.
  if (attributes & kDriverAttributes) {
    if (!handles_.contains(agent) || !handles_.contains(controller)) return EFI_INVALID_PARAMETER;
    if (attributes == EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER && handle == controller) return EFI_INVALID_PARAMETER;
  }
  Interface* entry = Find(handle, *protocol);
  if (entry == nullptr) {
    // Cleared so that a caller does not go on with an old pointer after the failure.
    if (interface != nullptr) *interface = nullptr;
    return EFI_UNSUPPORTED;
  }
  if (attributes == EFI_OPEN_PROTOCOL_TEST_PROTOCOL) return EFI_SUCCESS;
  // BY_DRIVER and EXCLUSIVE opens shut each other out. If agent A holds the interface, a second
  // such open by A gives EFI_ALREADY_STARTED and one by B gives EFI_ACCESS_DENIED; the interface
  // is stored in both cases. Plain opens skip this check and add no conflict for others.
  if (attributes & (EFI_OPEN_PROTOCOL_BY_DRIVER | EFI_OPEN_PROTOCOL_EXCLUSIVE)) {
    for (const auto& open : entry->opens) {
      const bool held = open.Attributes & (EFI_OPEN_PROTOCOL_BY_DRIVER | EFI_OPEN_PROTOCOL_EXCLUSIVE);
      if (!held) continue;
      *interface = entry->interface;
      return open.AgentHandle == agent ? EFI_ALREADY_STARTED : EFI_ACCESS_DENIED;
    }
  }
  *interface = entry->interface;
  // The same agent, controller and attributes share one record: two equal GET_PROTOCOL opens leave
  // one entry with OpenCount 2. A difference in any of the three starts a new record with count 1.
  for (auto& open : entry->opens) {
    if (open.AgentHandle == agent && open.ControllerHandle == controller && open.Attributes == attributes) {
      ++open.OpenCount;
      return EFI_SUCCESS;
    }
  }
  entry->opens.push_back({agent, controller, attributes, 1});
  return EFI_SUCCESS;
}

EFI_STATUS FakeHandles::CloseProtocol(EFI_HANDLE handle, const EFI_GUID* protocol, EFI_HANDLE agent,
                                      EFI_HANDLE controller) {
  if (protocol == nullptr || !handles_.contains(handle) || !handles_.contains(agent)) return EFI_INVALID_PARAMETER;
  if (controller != nullptr && !handles_.contains(controller)) return EFI_INVALID_PARAMETER;
  Interface* entry = Find(handle, *protocol);
  if (entry == nullptr) return EFI_NOT_FOUND;
  // Drops all records of this agent and controller, whatever their attributes and OpenCount, so
  // one close undoes several equal opens.
  const size_t removed = std::erase_if(
      entry->opens, [&](const auto& open) { return open.AgentHandle == agent && open.ControllerHandle == controller; });
  return removed == 0 ? EFI_NOT_FOUND : EFI_SUCCESS;
}

// Copies the records into a pool buffer, so later opens and closes do not alter what the caller
// holds.
EFI_STATUS FakeHandles::OpenProtocolInformation(EFI_HANDLE handle, const EFI_GUID* protocol,
                                                EFI_OPEN_PROTOCOL_INFORMATION_ENTRY** entries, UINTN* count) {
  if (protocol == nullptr || entries == nullptr || count == nullptr) return EFI_INVALID_PARAMETER;
  Interface* entry = Find(handle, *protocol);
  if (entry == nullptr) return EFI_NOT_FOUND;
  const UINTN bytes = entry->opens.size() * sizeof(EFI_OPEN_PROTOCOL_INFORMATION_ENTRY);
  void* buffer = nullptr;
  RETURN_IF_ERROR(pool_.Allocate(EfiBootServicesData, bytes, &buffer));
  // An interface with no open records has nothing to copy and reports a count of 0 with success.
  if (bytes != 0) memcpy(buffer, entry->opens.data(), bytes);
  *entries = static_cast<EFI_OPEN_PROTOCOL_INFORMATION_ENTRY*>(buffer);
  *count = entry->opens.size();
  return EFI_SUCCESS;
}

// The caller frees the array but not the GUIDs: the pointers lead into the interface records and
// are good only while those interfaces stay installed.
EFI_STATUS FakeHandles::ProtocolsPerHandle(EFI_HANDLE handle, EFI_GUID*** protocols, UINTN* count) {
  if (protocols == nullptr || count == nullptr || !handles_.contains(handle)) return EFI_INVALID_PARAMETER;
  auto& interfaces = handles_[handle].interfaces;
  void* buffer = nullptr;
  RETURN_IF_ERROR(pool_.Allocate(EfiBootServicesData, interfaces.size() * sizeof(EFI_GUID*), &buffer));
  auto* list = static_cast<EFI_GUID**>(buffer);
  UINTN i = 0;
  for (Interface& entry : interfaces) list[i++] = &entry.guid;
  *protocols = list;
  *count = i;
  return EFI_SUCCESS;
}

EFI_STATUS FakeHandles::RegisterNotify(const EFI_GUID* protocol, EFI_EVENT event, void** registration) {
  if (protocol == nullptr || registration == nullptr || !events_.IsOpen(event)) return EFI_INVALID_PARAMETER;
  *registration = registrationTokens_.Next();
  // The queue starts empty, so handles that already have the protocol are not reported; it fills
  // from later installs and reinstalls.
  registrations_[*registration] = Registration{*protocol, event, {}};
  return EFI_SUCCESS;
}

// An empty optional means a bad argument, such as an unknown key, and an empty vector means no
// match; callers turn these into different statuses. A notify search yields one handle at a time,
// oldest first, and removes it from the queue if `consume` is set. The other searches ignore
// `consume`.
std::optional<std::vector<EFI_HANDLE>> FakeHandles::Search(EFI_LOCATE_SEARCH_TYPE type, const EFI_GUID* protocol,
                                                           void* key, bool consume) {
  switch (type) {
    case AllHandles:
      return InOrder();
    case ByProtocol:
      if (protocol == nullptr) return std::nullopt;
      return HandlesWith(*protocol);
    case ByRegisterNotify: {
      const auto found = registrations_.find(key);
      if (found == registrations_.end()) return std::nullopt;
      auto& fresh = found->second.fresh;
      if (fresh.empty()) return std::vector<EFI_HANDLE>{};
      const EFI_HANDLE next = fresh.front();
      if (consume) fresh.erase(fresh.begin());
      return std::vector<EFI_HANDLE>{next};
    }
  }
  return std::nullopt;
}

EFI_STATUS FakeHandles::LocateHandle(EFI_LOCATE_SEARCH_TYPE type, const EFI_GUID* protocol, void* key,
                                     UINTN* bufferSize, EFI_HANDLE* buffer) {
  if (bufferSize == nullptr) return EFI_INVALID_PARAMETER;
  // Looks without consuming, so a call that then fails for a short buffer does not lose the queued
  // handle.
  const auto found = Search(type, protocol, key, false);
  if (!found) return EFI_INVALID_PARAMETER;
  if (found->empty()) return EFI_NOT_FOUND;
  // Three matches need 24 bytes with 8-byte handles. A caller can pass size 0 to learn this and
  // then call again with a buffer.
  const UINTN needed = found->size() * sizeof(EFI_HANDLE);
  if (*bufferSize < needed) {
    *bufferSize = needed;
    return EFI_BUFFER_TOO_SMALL;
  }
  // Checked after the size, so that asking for the size with a null buffer gets
  // EFI_BUFFER_TOO_SMALL and not an argument error.
  if (buffer == nullptr) return EFI_INVALID_PARAMETER;
  Search(type, protocol, key, true);  // takes the fresh handle a notify search found
  memcpy(buffer, found->data(), needed);
  *bufferSize = needed;
  return EFI_SUCCESS;
}

EFI_STATUS FakeHandles::LocateHandleBuffer(EFI_LOCATE_SEARCH_TYPE type, const EFI_GUID* protocol, void* key,
                                           UINTN* count, EFI_HANDLE** buffer) {
  if (count == nullptr || buffer == nullptr) return EFI_INVALID_PARAMETER;
  *count = 0;
  *buffer = nullptr;
  const auto found = Search(type, protocol, key, false);
  if (!found) return EFI_INVALID_PARAMETER;
  if (found->empty()) return EFI_NOT_FOUND;
  void* memory = nullptr;
  RETURN_IF_ERROR(pool_.Allocate(EfiBootServicesData, found->size() * sizeof(EFI_HANDLE), &memory));
  // Must follow the allocation: if that fails, the handle stays queued for the next try.
  Search(type, protocol, key, true);  // takes the fresh handle a notify search found
  memcpy(memory, found->data(), found->size() * sizeof(EFI_HANDLE));
  *buffer = static_cast<EFI_HANDLE*>(memory);
  *count = found->size();
  return EFI_SUCCESS;
}

// Takes the first match: the oldest handle with the protocol or, given a registration, the next
// queued one. No buffer has to be allocated or sized here, so the queued handle is consumed at
// once.
EFI_STATUS FakeHandles::LocateProtocol(const EFI_GUID* protocol, void* registration, void** interface) {
  if (protocol == nullptr || interface == nullptr) return EFI_INVALID_PARAMETER;
  *interface = nullptr;
  std::vector<EFI_HANDLE> candidates;
  if (registration != nullptr) {
    const auto found = Search(ByRegisterNotify, protocol, registration, true);
    if (!found) return EFI_NOT_FOUND;
    candidates = *found;
  } else {
    candidates = HandlesWith(*protocol);
  }
  if (candidates.empty()) return EFI_NOT_FOUND;
  *interface = Find(candidates.front(), *protocol)->interface;
  return EFI_SUCCESS;
}

// Compares the contents of the paths and not their addresses, so a separate copy of the same path
// finds the handle.
std::optional<EFI_HANDLE> FakeHandles::HandleWithPath(const EFI_DEVICE_PATH_PROTOCOL* path) const {
  const auto wanted = DevicePathBytes(path);
  if (!wanted) return std::nullopt;
  for (EFI_HANDLE handle : HandlesWith(EFI_DEVICE_PATH_PROTOCOL::kGuid)) {
    // Dereferencing the optional is sound because HandlesWith returned only handles that have this
    // protocol.
    const auto bytes = DevicePathBytes(
        static_cast<const EFI_DEVICE_PATH_PROTOCOL*>(*InterfaceOf(handle, EFI_DEVICE_PATH_PROTOCOL::kGuid)));
    if (bytes && *bytes == *wanted) return handle;
  }
  return std::nullopt;
}

// The handle whose device path is the longest whole-node prefix of the path given.
EFI_STATUS FakeHandles::LocateDevicePath(const EFI_GUID* protocol, EFI_DEVICE_PATH_PROTOCOL** path,
                                         EFI_HANDLE* device) {
  if (protocol == nullptr || path == nullptr || *path == nullptr || device == nullptr) return EFI_INVALID_PARAMETER;
  // The offsets at which nodes start or end. A path of ACPI (12 bytes), PCI (6) and USB (6) has
  // boundaries at 12 and 18, among others.
  const auto boundaries = DevicePathNodeOffsets(*path);
  if (!boundaries) return EFI_INVALID_PARAMETER;
  const auto* source = reinterpret_cast<const UINT8*>(*path);
  std::optional<EFI_HANDLE> best;
  size_t bestLength = 0;
  for (EFI_HANDLE handle : HandlesWith(*protocol)) {
    const auto pathOfHandle = InterfaceOf(handle, EFI_DEVICE_PATH_PROTOCOL::kGuid);
    if (!pathOfHandle) continue;
    const auto bytes = DevicePathBytes(static_cast<const EFI_DEVICE_PATH_PROTOCOL*>(*pathOfHandle));
    // Only a longer match replaces the best one, so among equal paths the oldest handle wins.
    // `best` is tested as well, which lets the first candidate through whatever its length.
    if (!bytes || (best && bytes->size() <= bestLength)) continue;
    // The length must fall on a node boundary of the given path. This rules out matches that end
    // inside a node, and as it comes before memcmp it also keeps the comparison within the path.
    if (std::find(boundaries->begin(), boundaries->end(), bytes->size()) == boundaries->end()) continue;
    if (memcmp(source, bytes->data(), bytes->size()) != 0) continue;
    best = handle;
    bestLength = bytes->size();
  }
  // On success *path moves past the matched nodes: after an 18-byte match of ACPI and PCI it
  // points at the USB node, which the caller can go on to interpret.
  if (!best) return EFI_NOT_FOUND;
  *path = reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL*>(const_cast<UINT8*>(source + bestLength));
  *device = *best;
  return EFI_SUCCESS;
}

// Installs all pairs or none. Device paths are checked before anything changes: one that equals a
// path already in the database is refused, as it must identify a single device.
EFI_STATUS FakeHandles::InstallMultiple(EFI_HANDLE* handle, const Pairs& pairs) {
  if (handle == nullptr) return EFI_INVALID_PARAMETER;
  for (const auto& [guid, interface] : pairs) {
    if (*guid == EFI_DEVICE_PATH_PROTOCOL::kGuid &&
        HandleWithPath(static_cast<const EFI_DEVICE_PATH_PROTOCOL*>(interface))) {
      return EFI_ALREADY_STARTED;
    }
  }
  // Notify functions run once the whole set is in place, as the TPL is held meanwhile.
  const EFI_TPL saved = events_.Raise(TPL_NOTIFY);
  // Saved because the first install writes a new handle into *handle when it was null; a rollback
  // must give the caller back the value passed in.
  const EFI_HANDLE original = *handle;
  EFI_STATUS status = EFI_SUCCESS;
  size_t installed = 0;
  for (; installed < pairs.size(); ++installed) {
    status = InstallProtocol(handle, pairs[installed].first, pairs[installed].second);
    if (EFI_ERROR(status)) break;
  }
  // `installed` is the index of the pair that failed. A failure at 2 therefore undoes 1 and then
  // 0, and a handle created by this call vanishes with its last interface.
  if (EFI_ERROR(status)) {
    while (installed-- > 0) IgnoreStatus(UninstallProtocol(*handle, pairs[installed].first, pairs[installed].second));
    *handle = original;
  }
  // Runs on failure too, since the raised level must not outlast the call.
  events_.Restore(saved);
  return status;
}

// Removes the pairs in order, and if one fails restores those already removed. Any failure is
// reported as EFI_INVALID_PARAMETER, whatever status the single uninstall gave.
EFI_STATUS FakeHandles::UninstallMultiple(EFI_HANDLE handle, const Pairs& pairs) {
  size_t removed = 0;
  EFI_STATUS status = EFI_SUCCESS;
  for (; removed < pairs.size(); ++removed) {
    status = UninstallProtocol(handle, pairs[removed].first, pairs[removed].second);
    if (EFI_ERROR(status)) break;
  }
  if (!EFI_ERROR(status)) return EFI_SUCCESS;
  // Put back what went, on the same handle even when it had emptied.
  if (removed > 0 && !handles_.contains(handle)) handles_[handle].order = ++order_;
  // The entries go back directly and not through InstallProtocol, which would refuse a handle that
  // has been erased and would signal registrations for an interface that is not new. They come
  // back without their earlier open records.
  while (removed-- > 0) {
    handles_[handle].interfaces.push_back(Interface{*pairs[removed].first, pairs[removed].second, {}});
  }
  return EFI_INVALID_PARAMETER;
}
