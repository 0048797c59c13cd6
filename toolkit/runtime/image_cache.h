#pragma once
// Every picture the front end shows is decoded once and kept for the rest of the run, under a
// file path, a firmware-volume resource (file GUID, or image index), or a 16-byte key for
// raw pixels. A failed look-up answers the placeholder picture, so a node always has
// something to draw; failures are not remembered, so the next request tries again.

#include <memory>

#include "platform/protocols/gui_resource.h"
#include "platform/uefi/types.h"
#include "toolkit/gfx/bitmap.h"

class CImageCache {
 public:
  static constexpr size_t kMaxPath = 255;
  static constexpr const char* kPlaceholderPath = "file://invalid.png";

  static CImageCache* Instance();

  const gfx::Bitmap* GetByPath(const char* path);
  const gfx::Bitmap* GetByResource(const EFI_GUID& file, UINT16 index);
  // Raw 32-bit pixels under a caller's key; the previous picture of that key stays alive,
  // since nodes may still show it, until the cache goes.
  const gfx::Bitmap* GetByMemory(const UINT32* pixels, UINTN size, INT32 width, INT32 height, const EFI_GUID& key);
  const gfx::Bitmap* Placeholder() const { return placeholder_.get(); }
  // Decodes of the kind that are cached; repeats are hash look-ups.
  UINT32 DecodeCount() const { return decodes_; }

 private:
  struct Entry;
  CImageCache() = default;
  Entry* Find(UINT32 table, const void* key, size_t keySize);
  const gfx::Bitmap* Add(UINT32 table, const void* key, size_t keySize, std::unique_ptr<gfx::Bitmap> bitmap);

  std::unique_ptr<gfx::Bitmap> placeholder_;
  Entry* tables_[3] = {};
  UINT32 decodes_ = 0;
};

std::unique_ptr<gfx::Bitmap> LoadImageFile(const char* path);
std::unique_ptr<gfx::Bitmap> LoadImageFromFirmwareVolume(const EFI_GUID& file);
std::unique_ptr<gfx::Bitmap> LoadImageSectionFromFirmwareVolume(const EFI_GUID& file, UINT16 index);
