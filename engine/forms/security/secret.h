#pragma once
// Passwords while they are typed, compared and sent: fixed buffers that zero themselves when
// they go, so that no password outlives its use on the stack or in freed memory.

#include "engine/core/util/memory.h"
#include "platform/uefi/types.h"

// N elements, zero at first, zeroed again when the owner goes.
template <typename T, UINTN N>
class WipedArray {
 public:
  WipedArray() = default;
  WipedArray(const WipedArray&) = delete;
  WipedArray& operator=(const WipedArray&) = delete;
  ~WipedArray() { Wipe(); }

  static constexpr UINTN kCount = N;
  T* Data() { return items_; }
  const T* Data() const { return items_; }
  T& operator[](UINTN index) { return items_[index]; }
  const T& operator[](UINTN index) const { return items_[index]; }
  void Wipe() { WipeMemory(items_, sizeof(items_)); }

 private:
  T items_[N] = {};
};

// A zero-terminated text of at most Capacity characters.
template <typename Char, UINTN Capacity>
class SecretText {
 public:
  static constexpr UINTN kCapacity = Capacity;

  Char* Data() { return chars_.Data(); }
  const Char* Data() const { return chars_.Data(); }
  UINTN Length() const {
    UINTN length = 0;
    while (length < Capacity && chars_[length] != 0) ++length;
    return length;
  }
  bool Empty() const { return chars_[0] == 0; }
  // False when the text is full.
  bool Append(Char character) {
    const UINTN length = Length();
    if (length >= Capacity) return false;
    chars_[length] = character;
    chars_[length + 1] = 0;
    return true;
  }
  void RemoveLast() {
    const UINTN length = Length();
    if (length > 0) chars_[length - 1] = 0;
  }
  void Clear() { chars_.Wipe(); }

 private:
  WipedArray<Char, Capacity + 1> chars_;
};
