#include "toolkit/runtime/image_cache.h"

// A table that cannot grow must not end the program: the entry is then simply not added.
namespace {
bool gTableOutOfMemory = false;
}
#define HASH_NONFATAL_OOM 1
#define uthash_nonfatal_oom(element) (gTableOutOfMemory = true)
#include <uthash.h>

#include <cstring>
#include <new>

#include "engine/core/hii/hii_strings.h"
#include "platform/runtime/services.h"
#include "platform/uefi/firmware_volume.h"
#include "toolkit/io/file_stream.h"
#include "toolkit/runtime/image_decoder.h"

namespace {

enum Table : UINT32 { kPaths, kResources, kIndexes };

// Animated picture strips: their frames come from the provider's frame call.
constexpr UINT16 kStripOneFirst = 2384;
constexpr UINT16 kStripOneLast = 2414;
constexpr UINT16 kStripTwoLast = 2444;
constexpr UINT32 kStripKind = 28;

}  // namespace

struct CImageCache::Entry {
  std::uint8_t key[CImageCache::kMaxPath + 1];
  std::unique_ptr<gfx::Bitmap> bitmap;
  // Pictures replaced under the same raw-pixel key; nodes may still show them.
  std::unique_ptr<gfx::Bitmap> retired;
  Entry* retiredChain = nullptr;
  UT_hash_handle hh;
};

CImageCache* CImageCache::Instance() {
  static CImageCache* cache = nullptr;
  if (cache == nullptr) {
    cache = new (std::nothrow) CImageCache();
    if (cache != nullptr) cache->placeholder_ = LoadImageFile(kPlaceholderPath);
  }
  return cache;
}

CImageCache::Entry* CImageCache::Find(UINT32 table, const void* key, size_t keySize) {
  Entry* found = nullptr;
  HASH_FIND(hh, tables_[table], key, keySize, found);
  return found;
}

const gfx::Bitmap* CImageCache::Add(UINT32 table, const void* key, size_t keySize,
                                    std::unique_ptr<gfx::Bitmap> bitmap) {
  auto* entry = new (std::nothrow) Entry;
  if (entry == nullptr) return bitmap.release();  // kept alive: the caller shows it
  std::memset(entry->key, 0, sizeof(entry->key));
  std::memcpy(entry->key, key, keySize);
  entry->bitmap = std::move(bitmap);
  gTableOutOfMemory = false;
  HASH_ADD(hh, tables_[table], key, keySize, entry);
  if (gTableOutOfMemory) {
    // Not cached: the picture stays alive for whoever shows it, and is decoded again next time.
    const gfx::Bitmap* shown = entry->bitmap.release();
    delete entry;
    return shown;
  }
  return entry->bitmap.get();
}

const gfx::Bitmap* CImageCache::GetByPath(const char* path) {
  if (path == nullptr) return placeholder_.get();
  const size_t length = std::strlen(path);
  // Longer paths are refused: the table keys hold at most 255 characters.
  if (length > kMaxPath) return placeholder_.get();
  if (Entry* entry = Find(kPaths, path, length)) return entry->bitmap.get();
  auto bitmap = LoadImageFile(path);
  if (!bitmap) return placeholder_.get();
  ++decodes_;
  return Add(kPaths, path, length, std::move(bitmap));
}

const gfx::Bitmap* CImageCache::GetByResource(const EFI_GUID& file, UINT16 index) {
  if (index != 0) {
    // The index alone is the key: two files with one index share a picture.
    const UINT32 key = index;
    if (Entry* entry = Find(kIndexes, &key, sizeof(key))) return entry->bitmap.get();
    auto bitmap = LoadImageSectionFromFirmwareVolume(file, index);
    if (!bitmap) return placeholder_.get();
    ++decodes_;
    return Add(kIndexes, &key, sizeof(key), std::move(bitmap));
  }
  if (Entry* entry = Find(kResources, &file, sizeof(file))) return entry->bitmap.get();
  auto bitmap = LoadImageFromFirmwareVolume(file);
  if (!bitmap) return placeholder_.get();
  ++decodes_;
  return Add(kResources, &file, sizeof(file), std::move(bitmap));
}

const gfx::Bitmap* CImageCache::GetByMemory(const UINT32* pixels, UINTN size, INT32 width, INT32 height,
                                            const EFI_GUID& key) {
  if (pixels == nullptr || size == 0) return placeholder_.get();
  Entry* entry = Find(kResources, &key, sizeof(key));
  if (entry != nullptr && entry->bitmap && entry->bitmap->Width() == width && entry->bitmap->Height() == height) {
    // Same size: the pixels change in place, so every node showing the picture stays valid.
    gfx::Bitmap& bitmap = *entry->bitmap;
    bitmap.Erase(0);
    std::memcpy(bitmap.Pixels(), pixels,
                size < static_cast<UINTN>(bitmap.StrideBytes()) * height
                    ? size
                    : static_cast<UINTN>(bitmap.StrideBytes()) * height);
    return &bitmap;
  }
  auto bitmap = gfx::Bitmap::Create(width, height);
  if (!bitmap) return placeholder_.get();
  const UINTN bytes = static_cast<UINTN>(bitmap->StrideBytes()) * height;
  // A buffer smaller than the picture leaves the rest transparent.
  std::memcpy(bitmap->Pixels(), pixels, size < bytes ? size : bytes);
  if (entry == nullptr) return Add(kResources, &key, sizeof(key), std::move(bitmap));
  auto* retired = new (std::nothrow) Entry;
  if (retired != nullptr) {
    retired->bitmap = std::move(entry->bitmap);
    retired->retiredChain = entry->retiredChain;
    entry->retiredChain = retired;
  }
  entry->bitmap = std::move(bitmap);
  return entry->bitmap.get();
}

std::unique_ptr<gfx::Bitmap> LoadImageFile(const char* path) {
  UINT32 size = 0;
  std::uint8_t* bytes = ReadWholeFileStream(path, &size);
  if (bytes == nullptr) return nullptr;
  auto bitmap = DecodeImage({bytes, size});
  delete[] bytes;
  return bitmap;
}

std::unique_ptr<gfx::Bitmap> LoadImageFromFirmwareVolume(const EFI_GUID& file) {
  if (gBS == nullptr) return nullptr;
  EFI_HANDLE* handles = nullptr;
  UINTN count = 0;
  if (EFI_ERROR(
          gBS->LocateHandleBuffer(ByProtocol, &EFI_FIRMWARE_VOLUME2_PROTOCOL::kGuid, nullptr, &count, &handles))) {
    return nullptr;
  }
  void* data = nullptr;
  UINTN size = 0;
  if (EFI_ERROR(ReadFvRawSection(&file, &data, &size, count, handles)) || data == nullptr) return nullptr;
  auto bitmap = DecodeImage({static_cast<const std::uint8_t*>(data), size});
  IgnoreStatus(gBS->FreePool(data));
  return bitmap;
}

std::unique_ptr<gfx::Bitmap> LoadImageSectionFromFirmwareVolume(const EFI_GUID& file, UINT16 index) {
  auto* provider = LocateProtocol<GUI_RESOURCE_PROTOCOL>();
  if (provider == nullptr) return nullptr;
  const void* buffer = nullptr;
  UINTN size = 0;
  EFI_STATUS status;
  if (index >= kStripOneFirst && index <= kStripOneLast) {
    status =
        provider->GetFrame(&file, index, kStripKind, static_cast<INT32>(index) - (kStripOneFirst + 1), &buffer, &size);
  } else if (index > kStripOneLast && index <= kStripTwoLast) {
    status =
        provider->GetFrame(&file, index, kStripKind, static_cast<INT32>(index) - (kStripOneLast + 1), &buffer, &size);
  } else {
    status = provider->GetImage(&file, index, &buffer, &size);
  }
  // The buffer is the provider's. The pages built at entry name every screen's background, of
  // which the first frame shows one: each is decoded when it is first drawn.
  if (EFI_ERROR(status) || buffer == nullptr || size == 0) return nullptr;
  return DecodeImageOnFirstUse({static_cast<const std::uint8_t*>(buffer), size});
}
