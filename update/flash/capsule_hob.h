#pragma once
// The update capsule that the platform hands over in the HOB list after a capsule reset, and
// the boot mode that says it did.

#include <optional>

#include "platform/uefi/types.h"

// The outer capsule GUID the platform wraps an update in, unless "FwUpdCapGuid" names another.
inline constexpr EFI_GUID kUpdateCapsuleDefaultGuid = {
    0xBD9D8E7C, 0xEE41, 0x509B, {0x81, 0xA7, 0xDA, 0x51, 0xF3, 0xD6, 0xEF, 0x56}};
inline constexpr EFI_GUID kUpdateCapsuleGuidVendor = {
    0x8E99C26B, 0x2C18, 0x44CE, {0x9F, 0x89, 0x1D, 0x93, 0x48, 0x57, 0xCE, 0xA2}};
inline constexpr EFI_GUID kHobListGuid = {0x7739F24C, 0x93D7, 0x11D4, {0x9A, 0x3A, 0x00, 0x90, 0x27, 0x3F, 0xC1, 0x4D}};

enum class BootMode : UINT32 {
  FlashUpdate = 0x12,
  Recovery = 0x20,
};

// The boot mode of the hand-off information HOB at the head of the list, or nothing without one.
std::optional<UINT32> ReadBootMode();

// The payload of the first capsule HOB that holds an update image (unwrapped from the outer
// capsule header when it carries the expected GUID): EFI_NOT_FOUND when none does.
EFI_STATUS FindUpdateCapsuleInHob(const UINT8** image, UINTN* size);
