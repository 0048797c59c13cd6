#include "update/ui/network_stack.h"

#include "engine/core/post/post_variables.h"
#include "engine/core/util/variables.h"
#include "platform/base/owners.h"
#include "platform/runtime/debug.h"
#include "platform/runtime/services.h"

namespace {

struct HELD_VARIABLE {
  PoolPtr<UINT8> data;
  UINTN size = 0;
  UINT32 attributes = 0;
};

bool Read(const CHAR16* name, const EFI_GUID& guid, UINTN size, HELD_VARIABLE* held) {
  held->data.Reset(static_cast<UINT8*>(ReadVariableToBuffer(name, &guid, &held->attributes, &held->size)));
  return held->data.Get() != nullptr && held->size == size;
}

EFI_STATUS Write(const CHAR16* name, const EFI_GUID& guid, HELD_VARIABLE& held) {
  return gRT->SetVariable(const_cast<CHAR16*>(name), const_cast<EFI_GUID*>(&guid), held.attributes, held.size,
                          held.data.Get());
}

void Tell(StackAnswer* answer, StackAnswer value) {
  if (answer != nullptr) *answer = value;
}

}  // namespace

bool EnsureNetworkStackEnabled(bool (*ask)(), StackAnswer* answer) {
  HELD_VARIABLE stack;
  HELD_VARIABLE setup;
  const bool stackRead = Read(kNetworkStackName, kNetworkStackGuid, kNetworkStackSize, &stack);
  const bool setupRead = Read(kSetupName, kSetupVariableGuid, kSetupVariableSize, &setup);
  if (stackRead && setupRead && stack.data.Get()[0] == 1 &&
      setup.data.Get()[kSetupNetworkOffset] == kSetupNetworkEnabled) {
    Tell(answer, StackAnswer::Enabled);
    return true;
  }
  if (!ask()) {
    Tell(answer, StackAnswer::Declined);
    return false;
  }
  if (!stackRead || !setupRead) {
    // Writing back what was never read would replace the platform's settings with garbage.
    DebugPrint("update: the network stack setting cannot be read; it is left as it is\n");
    Tell(answer, StackAnswer::NotChanged);
    return false;
  }
  stack.data.Get()[0] = 1;
  setup.data.Get()[kSetupNetworkOffset] = kSetupNetworkEnabled;
  UINT8 enter = 1;
  if (EFI_ERROR(Write(kNetworkStackName, kNetworkStackGuid, stack)) ||
      EFI_ERROR(Write(kSetupName, kSetupVariableGuid, setup)) ||
      EFI_ERROR(gRT->SetVariable(const_cast<CHAR16*>(kEnterUpdateName), const_cast<EFI_GUID*>(&kEnterUpdateGuid),
                                 kEnterUpdateAttributes, sizeof(enter), &enter))) {
    Tell(answer, StackAnswer::NotChanged);
    return false;
  }
  DebugPrint("update: network stack enabled; resetting into the updater\n");
  gRT->ResetSystem(EfiResetCold, EFI_SUCCESS, 0, nullptr);
  Tell(answer, StackAnswer::NotChanged);
  return false;
}
