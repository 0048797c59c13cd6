#pragma once
// SHA-256 (FIPS 180-4) over data given in pieces.

#include <span>

#include "platform/uefi/types.h"

inline constexpr UINTN kSha256Size = 32;

class Sha256 {
 public:
  Sha256();
  void Add(std::span<const UINT8> data);
  // The digest of everything added; the object is spent afterwards.
  void Finish(UINT8 digest[kSha256Size]);

 private:
  void Compress(const UINT8* block);

  UINT32 state_[8];
  UINT8 block_[64] = {};
  UINTN used_ = 0;
  UINT64 bytes_ = 0;
};
