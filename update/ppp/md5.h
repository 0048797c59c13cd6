#pragma once
// MD5 (RFC 1321), for the CHAP response of RFC 1994.

#include <span>

#include "platform/uefi/types.h"

inline constexpr size_t kMd5DigestSize = 16;

class Md5 {
 public:
  Md5();
  void Update(std::span<const UINT8> bytes);
  void Final(UINT8 (&digest)[kMd5DigestSize]);

 private:
  void Block(const UINT8* block);

  UINT32 state_[4];
  UINT64 length_ = 0;
  UINT8 buffer_[64];
  size_t buffered_ = 0;
};
