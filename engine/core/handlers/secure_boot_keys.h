#pragma once
// The Secure Boot key variables as the security pages show them: each of dbx, dbt, dbr, db,
// KEK and PK classed as absent, present, equal to its default, its default and more, or
// holding a known key, into "SecureVarPresent", which is pushed to the pages with the Secure
// Boot state variables.

#include <span>

#include "platform/uefi/types.h"

inline constexpr EFI_GUID kImageSecurityDatabaseGuid = {
    0xD719B2CB, 0x3D3A, 0x4596, {0xA3, 0xBC, 0xDA, 0xD0, 0x0E, 0x67, 0x65, 0x6F}};

enum class KeyClass : UINT8 { Absent = 0, Present = 1, EqualsDefault = 2, HoldsDefaultAndMore = 3, KnownKey = 4 };

inline constexpr UINTN kSha256DigestSize = 32;
using KeyDigest = UINT8[kSha256DigestSize];
// The digests of the keys that class 4 recognises; the build settings supply them.
extern std::span<const KeyDigest> gKnownKeyDigests;

// Checks that a buffer is nothing but whole signature lists of known types and counts their
// signatures. EFI_SECURITY_VIOLATION for anything else, a list cut short included.
EFI_STATUS ValidateSignatureLists(const void* buffer, UINTN size, UINTN* count);

// HOOK_DEFAULTS_LOADED and HOOK_CHANGES_DISCARDED.
void ClassifySecureBootKeys();
EFI_STATUS PushSecureBootStateToBrowser();
