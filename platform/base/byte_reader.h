#pragma once
// The one way bytes from outside (IFR, variables, files, pictures, packets) are read:
// every access is checked against what is left, by subtraction, so no sum can wrap.

#include <string.h>
#include <optional>
#include <span>
#include <type_traits>

#include "platform/uefi/types.h"

class ByteReader {
 public:
  ByteReader() = default;
  explicit ByteReader(std::span<const UINT8> bytes) : bytes_(bytes) {}
  ByteReader(const void* data, size_t size) : bytes_(static_cast<const UINT8*>(data), size) {}

  size_t Offset() const { return offset_; }
  size_t Remaining() const { return bytes_.size() - offset_; }
  bool AtEnd() const { return offset_ == bytes_.size(); }
  std::span<const UINT8> Rest() const { return bytes_.subspan(offset_); }

  // A copy of a plain record at the current position, without moving.
  template <typename T>
  std::optional<T> Peek() const {
    static_assert(std::is_trivially_copyable_v<T>);
    if (Remaining() < sizeof(T)) return std::nullopt;
    T value;
    memcpy(&value, bytes_.data() + offset_, sizeof(T));
    return value;
  }

  template <typename T>
  std::optional<T> Read() {
    auto value = Peek<T>();
    if (value) offset_ += sizeof(T);
    return value;
  }

  std::optional<std::span<const UINT8>> Take(size_t count) {
    if (Remaining() < count) return std::nullopt;
    auto taken = bytes_.subspan(offset_, count);
    offset_ += count;
    return taken;
  }

  bool Skip(size_t count) { return Take(count).has_value(); }

  bool Seek(size_t offset) {
    if (offset > bytes_.size()) return false;
    offset_ = offset;
    return true;
  }

  // A reader over `count` bytes at an absolute offset, or nothing when they are not all there.
  std::optional<ByteReader> Window(size_t offset, size_t count) const {
    if (offset > bytes_.size() || bytes_.size() - offset < count) return std::nullopt;
    return ByteReader(bytes_.subspan(offset, count));
  }

 private:
  std::span<const UINT8> bytes_;
  size_t offset_ = 0;
};
