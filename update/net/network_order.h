#pragma once
// Multi-byte fields of network protocols, most significant byte first.

#include "platform/uefi/types.h"

inline UINT16 ReadNetwork16(const UINT8* bytes) { return static_cast<UINT16>(bytes[0] << 8 | bytes[1]); }

inline UINT32 ReadNetwork32(const UINT8* bytes) {
  return static_cast<UINT32>(ReadNetwork16(bytes)) << 16 | ReadNetwork16(bytes + 2);
}

inline void WriteNetwork16(UINT8* bytes, UINT16 value) {
  bytes[0] = static_cast<UINT8>(value >> 8);
  bytes[1] = static_cast<UINT8>(value);
}

inline void WriteNetwork32(UINT8* bytes, UINT32 value) {
  WriteNetwork16(bytes, static_cast<UINT16>(value >> 16));
  WriteNetwork16(bytes + 2, static_cast<UINT16>(value));
}
