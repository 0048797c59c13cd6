/*
 * Keeps UEFI variables in a vector and serves them through the runtime services table. The table
 * holds plain functions without an object, so each one forwards to the active instance, which the
 * constructor sets and the destructor hands back. Writes made through the service pass parameter
 * checks, then the log and any injected failure, and only then touch the store. Tests can also
 * reach the store directly, which skips all of that. The vector's order is the order in which
 * names are walked.
 */
#include "tests/fake/variables.h"

#include <string.h>

#include <stdexcept>

namespace {
// The instance the service functions act on; null while no fake exists.
FakeVariables* gActive = nullptr;

constexpr UINT32 kKnownAttributes =
    EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS | kVariableAppendWrite;

EFI_STATUS EFIAPI GetVariableService(const CHAR16* name, const EFI_GUID* guid, UINT32* attributes, UINTN* size,
                                     void* data) {
  return FakeVariables::Active().Get(name, guid, attributes, size, data);
}
EFI_STATUS EFIAPI GetNextVariableNameService(UINTN* nameSize, CHAR16* name, EFI_GUID* guid) {
  return FakeVariables::Active().GetNextName(nameSize, name, guid);
}
EFI_STATUS EFIAPI SetVariableService(const CHAR16* name, const EFI_GUID* guid, UINT32 attributes, UINTN size,
                                     const void* data) {
  return FakeVariables::Active().Set(name, guid, attributes, size, data);
}

// Size in bytes as the services count it, with the terminator: "A" takes 4.
UINTN NameBytes(std::u16string_view name) { return (name.size() + 1) * sizeof(CHAR16); }
}  // namespace

// Instances nest: each remembers the one it replaces and restores it at the end, so they must be
// destroyed in the reverse order of their creation.
FakeVariables::FakeVariables() : previous_(gActive) { gActive = this; }
FakeVariables::~FakeVariables() { gActive = previous_; }

FakeVariables& FakeVariables::Active() {
  if (gActive == nullptr) throw std::logic_error("a variable service was called without a fake firmware");
  return *gActive;
}

void FakeVariables::Install(EFI_RUNTIME_SERVICES& services) {
  services.GetVariable = GetVariableService;
  services.GetNextVariableName = GetNextVariableNameService;
  services.SetVariable = SetVariableService;
}

// Name and GUID together form the key, so one name can exist under several GUIDs. The iterator
// returned is good only until the store is next changed.
std::vector<FakeVariables::Variable>::iterator FakeVariables::FindVariable(std::u16string_view name,
                                                                           const EFI_GUID& guid) {
  for (auto it = store_.begin(); it != store_.end(); ++it) {
    if (it->name == name && it->guid == guid) return it;
  }
  return store_.end();
}

EFI_STATUS FakeVariables::Get(const CHAR16* name, const EFI_GUID* guid, UINT32* attributes, UINTN* size, void* data) {
  if (name == nullptr || guid == nullptr || size == nullptr) return EFI_INVALID_PARAMETER;
  const auto found = FindVariable(name, *guid);
  if (found == store_.end()) return EFI_NOT_FOUND;
  // Attributes are filled in before the size check, so a caller whose buffer is too small still
  // learns them.
  if (attributes != nullptr) *attributes = found->attributes;
  if (*size < found->data.size()) {
    *size = found->data.size();
    return EFI_BUFFER_TOO_SMALL;
  }
  // A null buffer is an error only once the stated size would have been enough; with a smaller
  // size it is a plain query for the length.
  if (data == nullptr && !found->data.empty()) return EFI_INVALID_PARAMETER;
  if (!found->data.empty()) memcpy(data, found->data.data(), found->data.size());
  *size = found->data.size();
  return EFI_SUCCESS;
}

EFI_STATUS FakeVariables::GetNextName(UINTN* nameSize, CHAR16* name, EFI_GUID* guid) {
  if (nameSize == nullptr || name == nullptr || guid == nullptr) return EFI_INVALID_PARAMETER;
  // The name given must end within the buffer the caller describes.
  const UINTN capacity = *nameSize / sizeof(CHAR16);
  const std::u16string_view given(name, capacity);
  const size_t end = given.find(u'\0');
  if (end == std::u16string_view::npos) return EFI_INVALID_PARAMETER;
  auto next = store_.begin();
  // An empty name starts the walk at the first variable, and the GUID passed with it is then
  // ignored.
  if (end != 0) {
    const auto current = FindVariable(given.substr(0, end), *guid);
    // The walk has no memory of its own and continues from the name given, so erasing that
    // variable between two calls breaks it.
    if (current == store_.end()) return EFI_INVALID_PARAMETER;
    next = current + 1;
  }
  if (next == store_.end()) return EFI_NOT_FOUND;
  const UINTN needed = NameBytes(next->name);
  // Only the size is written here; name and guid stay as they were, so the caller can retry with a
  // larger buffer.
  if (*nameSize < needed) {
    *nameSize = needed;
    return EFI_BUFFER_TOO_SMALL;
  }
  memcpy(name, next->name.c_str(), needed);
  *guid = next->guid;
  *nameSize = needed;
  return EFI_SUCCESS;
}

std::optional<EFI_STATUS> FakeVariables::InjectedFailure() {
  ++writes_;
  // The countdown goes off once, on reaching 0, and then stays idle. With FailNthWrite(2) the next
  // write passes and the one after it fails. It takes precedence over the lasting failure below.
  if (failCountdown_ != 0 && --failCountdown_ == 0) return failNth_;
  if (failAll_ != EFI_SUCCESS) return failAll_;
  return std::nullopt;
}

EFI_STATUS FakeVariables::Set(const CHAR16* name, const EFI_GUID* guid, UINT32 attributes, UINTN size,
                              const void* data) {
  if (name == nullptr || guid == nullptr || name[0] == u'\0') return EFI_INVALID_PARAMETER;
  if (size != 0 && data == nullptr) return EFI_INVALID_PARAMETER;
  if ((attributes & ~kKnownAttributes) != 0) return EFI_INVALID_PARAMETER;
  if ((attributes & EFI_VARIABLE_RUNTIME_ACCESS) && !(attributes & EFI_VARIABLE_BOOTSERVICE_ACCESS)) {
    return EFI_INVALID_PARAMETER;
  }
  // Calls with bad parameters never get this far, but writes that are then made to fail are
  // logged, and so are deletions.
  writeLog_.emplace_back(name);
  // This comes before the store is touched, so an injected failure leaves the old value whole.
  if (const auto failure = InjectedFailure()) return *failure;
  const auto found = FindVariable(name, *guid);
  const bool append = (attributes & kVariableAppendWrite) != 0;
  // Append is an instruction for this call and not a property of the variable. It is removed so
  // that the attribute comparison below still matches.
  const UINT32 stored = attributes & ~kVariableAppendWrite;
  // Size 0 without append, or no access attributes, deletes.
  if ((size == 0 && !append) || (stored & (EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS)) == 0) {
    // A deletion does not compare attributes with the stored ones; that check applies only to
    // later updates.
    if (found == store_.end()) return EFI_NOT_FOUND;
    store_.erase(found);
    return EFI_SUCCESS;
  }
  const auto* bytes = static_cast<const UINT8*>(data);
  if (found == store_.end()) {
    // Appending to a name that does not exist simply creates it.
    store_.push_back(Variable{name, *guid, stored, std::vector<UINT8>(bytes, bytes + size)});
    return EFI_SUCCESS;
  }
  if (found->attributes != stored) return EFI_INVALID_PARAMETER;
  // Without append the old bytes are dropped first. An append of size 0 gets here too and changes
  // nothing.
  if (!append) found->data.clear();
  found->data.insert(found->data.end(), bytes, bytes + size);
  return EFI_SUCCESS;
}

// Sets a value directly: no checks, no log entry, no injected failure, and the attributes may
// change. An existing variable keeps its place in the walk.
void FakeVariables::Write(std::u16string_view name, const EFI_GUID& guid, UINT32 attributes, std::vector<UINT8> data) {
  const auto found = FindVariable(name, guid);
  if (found != store_.end()) {
    found->attributes = attributes;
    found->data = std::move(data);
    return;
  }
  store_.push_back(Variable{std::u16string(name), guid, attributes, std::move(data)});
}

std::optional<FakeVariables::Variable> FakeVariables::Read(std::u16string_view name, const EFI_GUID& guid) const {
  // The search only reads, but it is not const because it returns an iterator that can modify. The
  // caller gets a copy, which later writes do not affect.
  const auto found = const_cast<FakeVariables*>(this)->FindVariable(name, guid);
  if (found == store_.end()) return std::nullopt;
  return *found;
}

// Returns false when there was nothing to erase. It neither counts as a write nor uses up an
// injected failure.
bool FakeVariables::Erase(std::u16string_view name, const EFI_GUID& guid) {
  const auto found = FindVariable(name, guid);
  if (found == store_.end()) return false;
  store_.erase(found);
  return true;
}
