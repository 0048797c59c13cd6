#include "engine/forms/security/access.h"

#include "engine/core/post/post_flow.h"
#include "engine/core/post/post_variables.h"
#include "engine/forms/expr/conditions.h"
#include "platform/runtime/services.h"

void RecordAccessLevel(UINT32 level) {
  gSystemAccessLevel = level;
  gAccessLevel = static_cast<UINT8>(level);
}

EFI_STATUS SetSystemAccessLevel(UINT32 level) {
  RecordAccessLevel(level);
  if (level == 0) return EFI_SUCCESS;
  UINT8 user = level == kAccessUser ? 1 : 0;
  return gRT->SetVariable(kSystemAccessName, &kSystemAccessGuid, kBootServiceAccess, sizeof(user), &user);
}
