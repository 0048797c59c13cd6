#pragma once
// Handles, events, registrations and HII handles are opaque tokens that the fake never
// reuses and that point at no memory, so a stale one is always caught and a product that
// dereferences one crashes at once instead of reading someone else's record.

#include <stdint.h>

class TokenSource {
 public:
  explicit constexpr TokenSource(uintptr_t base) : next_(base) {}

  void* Next() {
    next_ += kStride;
    return reinterpret_cast<void*>(next_);
  }

 private:
  static constexpr uintptr_t kStride = 0x10;
  uintptr_t next_;
};

// Distinct ranges, so a handle passed as an event (say) is never found by accident.
inline constexpr uintptr_t kHandleTokens = 0x4A0000000000;
inline constexpr uintptr_t kEventTokens = 0x4B0000000000;
inline constexpr uintptr_t kRegistrationTokens = 0x4C0000000000;
inline constexpr uintptr_t kHiiHandleTokens = 0x4D0000000000;
