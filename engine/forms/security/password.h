#pragma once
// The setup passwords as stored: the 81-byte password variable (setup variable slot 5) holds
// the user field (bytes 0 to 39) and the administrator field (bytes 40 to 79), each 20 UCS-2
// characters, and a field of zeros means that password is not installed.
//
// Stored passwords are encoded, not hashed: each character is XORed with its position times
// a build-time multiplier after a to z were upper-cased. Anyone who can read the variable
// can recover the password; the encoding only keeps it from being legible at a glance.

#include <span>

#include "engine/core/util/strings.h"
#include "engine/forms/security/secret.h"
#include "platform/uefi/types.h"

inline constexpr UINTN kPasswordChars = 20;
inline constexpr UINTN kPasswordFieldBytes = kPasswordChars * sizeof(CHAR16);
inline constexpr UINTN kUserPasswordOffset = 0;
inline constexpr UINTN kAdminPasswordOffset = kPasswordFieldBytes;

// Access levels that a password grants (gSystemAccessLevel).
inline constexpr UINT32 kAccessNone = 0;
inline constexpr UINT32 kAccessAdministrator = 2;

using PasswordEntry = SecretText<CHAR16, kPasswordChars>;

// The engine's password encoding, in place over size bytes: the default and listed handler of
// the password-encoding hook (argument form: text, size in bytes).
void EncodePasswordText(void* text, UINT64 size);
// Raises the password-encoding hook over the text.
void EncodePasswordHook(CHAR16* text, UINTN size);

// Bits of the passwords that a variable's bytes install: 1 user, 2 administrator; 0 unless
// the bytes are exactly the 81 of the password variable.
UINT32 InstalledPasswordsOf(std::span<const UINT8> variable);

// What an entry matches in the variable's bytes: 2 the administrator field, else 1 the user
// field, else 0. The entry is compared upper-cased as typed and as encoded (a field that was
// stored before encoding still matches). 0 for a variable that is not 81 bytes.
UINT32 MatchPasswordEntry(const PasswordEntry& entry, std::span<const UINT8> variable);

// The password variable as the engine sees it: the current cache's copy when the variable
// list has slot 5 with 81 bytes cached, else the variable read through its slot. Its bytes
// are zeroed when it goes.
class PasswordStore {
 public:
  PasswordStore();
  std::span<const UINT8> Bytes() const { return {bytes_.Data(), size_}; }
  UINT32 Installed() const { return InstalledPasswordsOf(Bytes()); }

 private:
  WipedArray<UINT8, 81> bytes_;
  UINTN size_ = 0;
};

// The installed passwords as the power-on flow asks for them (bit 0 user, bit 1 administrator).
UINT32 ReadInstalledPasswords();
