#pragma once
// Small update images for tests: sections, FFS files, volumes and capsule headers laid out as
// the PI specification has them, with the knobs that malformed images need.

#include <string.h>

#include <vector>

#include "platform/uefi/types.h"
#include "update/image/image_format.h"

namespace image_builder {

using Bytes = std::vector<UINT8>;

inline void Put32(Bytes& out, size_t at, UINT32 value) { memcpy(out.data() + at, &value, 4); }
inline void Put16(Bytes& out, size_t at, UINT16 value) { memcpy(out.data() + at, &value, 2); }
inline void Put64(Bytes& out, size_t at, UINT64 value) { memcpy(out.data() + at, &value, 8); }
inline void Append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }
inline void Align(Bytes& out, size_t alignment, UINT8 fill = 0) {
  while (out.size() % alignment != 0) out.push_back(fill);
}

inline Bytes Section(UINT8 type, const Bytes& payload, bool extended = false) {
  Bytes out(extended ? 8 : 4);
  const size_t size = out.size() + payload.size();
  Put32(out, 0, (extended ? 0xFFFFFFu : static_cast<UINT32>(size)) | (UINT32{type} << 24));
  if (extended) Put32(out, 4, static_cast<UINT32>(size));
  Append(out, payload);
  return out;
}

// Sections in a row, each 4-aligned.
inline Bytes Sections(std::initializer_list<Bytes> sections) {
  Bytes out;
  for (const Bytes& section : sections) {
    Align(out, 4);
    Append(out, section);
  }
  return out;
}

inline Bytes Compression(UINT8 compressionType, UINT32 length, const Bytes& data) {
  Bytes payload(5);
  Put32(payload, 0, length);
  payload[4] = compressionType;
  Append(payload, data);
  return Section(0x01, payload);
}

inline Bytes GuidDefined(const EFI_GUID& guid, const Bytes& data) {
  Bytes payload(20);
  memcpy(payload.data(), &guid, 16);
  Put16(payload, 16, 20 + 4);  // data offset from the section start
  Append(payload, data);
  return Section(0x02, payload);
}

inline Bytes File(const EFI_GUID& name, UINT8 type, const Bytes& sections, bool large = false) {
  Bytes out(large ? 32 : 24);
  memcpy(out.data(), &name, 16);
  out[18] = type;
  out[19] = large ? 0x01 : 0x00;
  const size_t size = out.size() + sections.size();
  Put32(out, 20, (large ? 0u : static_cast<UINT32>(size)) | (0xF8u << 24));
  if (large) Put64(out, 24, size);
  Append(out, sections);
  return out;
}

// A volume of the files, 8-aligned, with erased space up to `length` (0: just the files).
inline Bytes Volume(std::initializer_list<Bytes> files, size_t length = 0, bool extHeader = false) {
  Bytes out(72, 0);
  Put32(out, 40, 0x4856465F);
  Put16(out, 48, 72);
  if (extHeader) {
    Put16(out, 52, 72);
    Bytes ext(20, 0);
    Put32(ext, 16, 20);
    Append(out, ext);
  }
  for (const Bytes& file : files) {
    Align(out, 8, 0xFF);
    Append(out, file);
  }
  Align(out, 8, 0xFF);
  while (out.size() < length) out.push_back(0xFF);
  Put64(out, 32, out.size());
  return out;
}

inline Bytes PeSection() { return Section(0x10, {'M', 'Z', 1, 2, 3, 4, 5, 6}); }

inline Bytes DriverFile(const Bytes& sections) { return File(update_image::kFlashDriverFileGuid, 0x07, sections); }

// A capsule header of `headerSize` bytes whose recorded size is `claimed` (0: the true one).
inline Bytes Capsule(const Bytes& image, UINT16 headerSize = 4096, UINT32 claimed = 0) {
  Bytes out(headerSize, 0);
  memcpy(out.data(), &kUpdateImageCapsuleGuid, 16);
  Put32(out, 16, headerSize);
  Put16(out, 28, headerSize);
  Append(out, image);
  Put32(out, 24, claimed != 0 ? claimed : static_cast<UINT32>(out.size()));
  return out;
}

}  // namespace image_builder
