#pragma once
// The title and help of a form set that the forms engine has loaded.

#include "platform/uefi/hii.h"
#include "platform/uefi/types.h"

// EFI_INVALID_PARAMETER when no loaded form set has the handle, EFI_NOT_FOUND when its
// package does not start with a whole FORM_SET opcode.
EFI_STATUS GetFormSetTitle(EFI_HII_HANDLE handle, EFI_STRING_ID* title, EFI_STRING_ID* help);
