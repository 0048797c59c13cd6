#include "engine/forms/security/access.h"

#include "engine/core/post/post_flow.h"
#include "engine/core/post/post_variables.h"
#include "platform/runtime/services.h"

EFI_STATUS SetSystemAccessLevel(UINT32 level) {
  gSystemAccessLevel = level;
  if (level == 0) return EFI_SUCCESS;
  UINT8 user = level == kAccessUser ? 1 : 0;
  return gRT->SetVariable(kSystemAccessName, &kSystemAccessGuid, kBootServiceAccess, sizeof(user), &user);
}
