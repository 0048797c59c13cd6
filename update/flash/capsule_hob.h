#pragma once
// The update capsule that the platform hands over in the HOB list after a capsule reset (the
// boot mode that says it did is read by ReadBootMode).

#include "engine/core/util/platform_lookup.h"
#include "platform/uefi/types.h"

// The outer capsule GUID the platform wraps an update in, unless "FwUpdCapGuid" names another.
inline constexpr EFI_GUID kUpdateCapsuleDefaultGuid = {
    0xBD9D8E7C, 0xEE41, 0x509B, {0x81, 0xA7, 0xDA, 0x51, 0xF3, 0xD6, 0xEF, 0x56}};
inline constexpr EFI_GUID kUpdateCapsuleGuidVendor = {
    0x8E99C26B, 0x2C18, 0x44CE, {0x9F, 0x89, 0x1D, 0x93, 0x48, 0x57, 0xCE, 0xA2}};

// The payload of the first capsule HOB that holds an update image (unwrapped from the outer
// capsule header when it carries the expected GUID): EFI_NOT_FOUND when none does.
EFI_STATUS FindUpdateCapsuleInHob(const UINT8** image, UINTN* size);
