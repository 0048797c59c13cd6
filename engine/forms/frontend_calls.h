#pragma once
// What the forms engine needs of the graphical front end, which lies above it: the front end
// fills these in when it starts. Until then each call answers EFI_UNSUPPORTED.

#include "platform/uefi/types.h"

struct FRONT_END_CALLS {
  // Carries out a browser action request that a driver's callback returned.
  EFI_STATUS (*ProcessActionRequest)(UINTN actionRequest) = nullptr;
  // Runs interactive setup over the loaded forms.
  EFI_STATUS (*RunGraphicalSetup)() = nullptr;
};
extern FRONT_END_CALLS gFrontEnd;

inline EFI_STATUS ProcessActionRequest(UINTN actionRequest) {
  return gFrontEnd.ProcessActionRequest != nullptr ? gFrontEnd.ProcessActionRequest(actionRequest) : EFI_UNSUPPORTED;
}
inline EFI_STATUS RunGraphicalSetup() {
  return gFrontEnd.RunGraphicalSetup != nullptr ? gFrontEnd.RunGraphicalSetup() : EFI_UNSUPPORTED;
}
