#pragma once
// A variable read whole into pool memory, freed with its owner. Absent reads as empty.

#include <string.h>

#include <span>

#include "engine/core/util/memory.h"
#include "engine/core/util/variables.h"

class StoredVariable {
 public:
  StoredVariable(const CHAR16* name, const EFI_GUID& guid) {
    bytes_ = static_cast<UINT8*>(ReadVariableToBuffer(name, &guid, &attributes_, &size_));
    if (bytes_ == nullptr) size_ = 0;
  }
  ~StoredVariable() { IgnoreStatus(FreePoolAndClear(&bytes_)); }
  StoredVariable(const StoredVariable&) = delete;
  StoredVariable& operator=(const StoredVariable&) = delete;

  bool Exists() const { return bytes_ != nullptr; }
  UINT8* Bytes() const { return bytes_; }
  UINTN Size() const { return size_; }
  UINT32 Attributes() const { return attributes_; }
  std::span<UINT8> Span() const { return {bytes_, size_}; }
  // The variable as u16 values, as the boot order is stored.
  UINTN Count16() const { return size_ / sizeof(UINT16); }
  UINT16 At16(UINTN i) const {
    UINT16 value;
    memcpy(&value, bytes_ + i * sizeof(UINT16), sizeof(value));
    return value;
  }

 private:
  UINT8* bytes_ = nullptr;
  UINTN size_ = 0;
  UINT32 attributes_ = 0;
};
