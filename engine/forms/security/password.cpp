#include "engine/forms/security/password.h"

#include <cstring>

#include "build_settings.h"
#include "engine/core/hooks/hooks.h"
#include "engine/core/post/post_hooks.h"
#include "engine/core/util/memory.h"
#include "engine/core/values/value_cache.h"
#include "engine/forms/tables/tables.h"

static_assert(kPasswordFieldsSize == 2 * kPasswordFieldBytes);

namespace {

constexpr UINT32 kUserBit = kUserPasswordInstalled;
constexpr UINT32 kAdminBit = kAdminPasswordInstalled;

bool FieldIsSet(std::span<const UINT8> field) {
  for (const UINT8 byte : field) {
    if (byte != 0) return true;
  }
  return false;
}

bool FieldEquals(std::span<const UINT8> field, const CHAR16* text) {
  return memcmp(field.data(), text, kPasswordFieldBytes) == 0;
}

}  // namespace

void EncodePasswordText(void* text, UINT64 size) {
  auto* characters = static_cast<CHAR16*>(text);
  const UINTN count = static_cast<UINTN>(size / sizeof(CHAR16));
  UpcaseStringN(characters, count);
  for (UINTN i = 0; i < count; ++i) {
    const auto key = static_cast<UINT16>((i + 1) * kPasswordEncodingMultiplier);
    characters[i] = static_cast<CHAR16>(characters[i] ^ key);
  }
}

void EncodePasswordHook(CHAR16* text, UINTN size) {
  RunHookWithArgs(HOOK_ENCODE_PASSWORD, EncodePasswordText, text, size);
}

UINT32 InstalledPasswordsOf(std::span<const UINT8> variable) {
  if (variable.size() != kPasswordVariableSize) return 0;
  UINT32 bits = 0;
  if (FieldIsSet(variable.subspan(kUserPasswordOffset, kPasswordFieldBytes))) bits |= kUserBit;
  if (FieldIsSet(variable.subspan(kAdminPasswordOffset, kPasswordFieldBytes))) bits |= kAdminBit;
  return bits;
}

UINT32 MatchPasswordEntry(const PasswordEntry& entry, std::span<const UINT8> variable) {
  if (variable.size() != kPasswordVariableSize) return 0;
  // Both forms are exactly one field wide, zero-padded behind the text.
  WipedArray<CHAR16, kPasswordChars> typed;
  memcpy(typed.Data(), entry.Data(), entry.Length() * sizeof(CHAR16));
  UpcaseStringN(typed.Data(), kPasswordChars);
  WipedArray<CHAR16, kPasswordChars> encoded;
  memcpy(encoded.Data(), typed.Data(), kPasswordFieldBytes);
  EncodePasswordHook(encoded.Data(), kPasswordFieldBytes);

  const auto admin = variable.subspan(kAdminPasswordOffset, kPasswordFieldBytes);
  if (FieldEquals(admin, typed.Data()) || FieldEquals(admin, encoded.Data())) return kAccessAdministrator;
  const auto user = variable.subspan(kUserPasswordOffset, kPasswordFieldBytes);
  if (FieldEquals(user, typed.Data()) || FieldEquals(user, encoded.Data())) return 1;
  return 0;
}

PasswordStore::PasswordStore() {
  if (VariableCount() > slot::kPasswords) {
    const VALUE_CACHE_ENTRY* entry = gCurrentValues.Entry(slot::kPasswords);
    if (entry != nullptr && entry->Buffer != nullptr && entry->Size == kPasswordVariableSize) {
      memcpy(bytes_.Data(), entry->Buffer, kPasswordVariableSize);
      size_ = kPasswordVariableSize;
      return;
    }
  }
  UINTN size = 0;
  void* copy = ReadVariableByIndex(slot::kPasswords, &size);
  if (copy == nullptr) return;
  if (size == kPasswordVariableSize) {
    memcpy(bytes_.Data(), copy, size);
    size_ = size;
  }
  WipeMemory(copy, size);
  IgnoreStatus(FreePoolAndClear(&copy));
}

UINT32 ReadInstalledPasswords() { return PasswordStore().Installed(); }
