#include "engine/core/post/post_variables.h"

#include <string.h>

#include "engine/core/util/memory.h"
#include "engine/core/util/variables.h"
#include "platform/runtime/services.h"

namespace {

// Reads at most `size` bytes; false when the variable has fewer.
bool ReadBytes(const CHAR16* name, const EFI_GUID* guid, void* out, UINTN size) {
  UINTN stored = 0;
  void* data = ReadVariableToBuffer(name, guid, nullptr, &stored);
  const bool enough = data != nullptr && stored >= size;
  if (enough) memcpy(out, data, size);
  IgnoreStatus(FreePoolAndClear(&data));
  return enough;
}

}  // namespace

UINT32 ReadU32Variable(const CHAR16* name, const EFI_GUID* guid, UINT32 missing) {
  UINT32 value = 0;
  return ReadBytes(name, guid, &value, sizeof(value)) ? value : missing;
}

UINT8 ReadU8Variable(const CHAR16* name, const EFI_GUID* guid, UINT8 missing) {
  UINT8 value = 0;
  return ReadBytes(name, guid, &value, sizeof(value)) ? value : missing;
}

EFI_STATUS WriteU32Variable(const CHAR16* name, const EFI_GUID* guid, UINT32 attributes, UINT32 value) {
  return gRT->SetVariable(name, guid, attributes, sizeof(value), &value);
}

EFI_STATUS ReadSetupByte(UINTN offset, UINT8* value) {
  UINTN size = 0;
  auto* setup = static_cast<UINT8*>(ReadVariableToBuffer(kSetupName, &kSetupVariableGuid, nullptr, &size));
  if (setup == nullptr) return EFI_NOT_FOUND;
  const EFI_STATUS status = offset < size ? EFI_SUCCESS : EFI_BUFFER_TOO_SMALL;
  if (!EFI_ERROR(status)) *value = setup[offset];
  IgnoreStatus(FreePoolAndClear(&setup));
  return status;
}
