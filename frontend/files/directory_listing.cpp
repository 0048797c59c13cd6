#include "frontend/files/directory_listing.h"

#include <string.h>

#include "engine/core/util/memory.h"
#include "engine/core/util/strings.h"
#include "frontend/files/file_access.h"
#include "platform/base/owners.h"

namespace {

constexpr UINTN kFirstInfoSize = 288;
constexpr UINTN kFirstCapacity = 16;

bool Contains(const CHAR16* name, const CHAR16* pattern) {
  return pattern != nullptr && pattern[0] != 0 && FindString(name, pattern) != nullptr;
}

// The entry's name is only trusted up to the bytes the file system said it wrote.
bool NameIsTerminated(const EFI_FILE_INFO& info, UINTN size) {
  const UINTN chars = (size - offsetof(EFI_FILE_INFO, FileName)) / sizeof(CHAR16);
  for (UINTN i = 0; i < chars; ++i) {
    if (info.FileName[i] == 0) return true;
  }
  return false;
}

class ListingBuilder {
 public:
  ListingBuilder() : listing_(PoolAllocZeroArray<DirectoryListing>(1)) {}
  ~ListingBuilder() { FreeDirectoryListing(&listing_); }
  ListingBuilder(const ListingBuilder&) = delete;
  ListingBuilder& operator=(const ListingBuilder&) = delete;

  bool Append(const EFI_FILE_INFO& info) {
    if (listing_ == nullptr || (listing_->count == capacity_ && !Grow())) return false;
    CHAR16* name = DuplicateString(info.FileName);
    if (name == nullptr) return false;
    const UINT64 i = listing_->count++;
    const bool directory = (info.Attribute & EFI_FILE_DIRECTORY) != 0;
    listing_->names[i] = name;
    listing_->isDirectory[i] = directory ? 1 : 0;
    listing_->sizes[i] = directory ? 0 : info.FileSize;
    listing_->times[i] = info.ModificationTime;
    return true;
  }
  DirectoryListing* Release() {
    DirectoryListing* listing = listing_;
    listing_ = nullptr;
    return listing;
  }

 private:
  template <typename T>
  bool GrowArray(T** array, UINTN newCapacity) {
    void* grown = ResizePoolBuffer(*array, capacity_ * sizeof(T), newCapacity * sizeof(T));
    if (grown == nullptr) return false;
    *array = static_cast<T*>(grown);
    return true;
  }
  bool Grow() {
    const UINTN next = capacity_ == 0 ? kFirstCapacity : capacity_ * 2;
    if (!GrowArray(&listing_->names, next) || !GrowArray(&listing_->isDirectory, next) ||
        !GrowArray(&listing_->sizes, next) || !GrowArray(&listing_->times, next)) {
      return false;
    }
    capacity_ = next;
    return true;
  }

  DirectoryListing* listing_;
  UINTN capacity_ = 0;
};

}  // namespace

DirectoryListing* ListDirectory(const VolumeList& list, const CHAR16* path, const CHAR16* pattern1,
                                const CHAR16* pattern2) {
  FileOwner directory(OpenVolumeFile(list, path, EFI_FILE_MODE_READ));
  if (!directory) return nullptr;
  ListingBuilder builder;
  UINTN bufferSize = kFirstInfoSize;
  PoolPtr<EFI_FILE_INFO> info(static_cast<EFI_FILE_INFO*>(PoolAllocZero(bufferSize)));
  while (info) {
    UINTN size = bufferSize;
    EFI_STATUS status = directory->Read(directory.Get(), &size, info.Get());
    if (status == EFI_BUFFER_TOO_SMALL && size > bufferSize) {
      info.Reset(static_cast<EFI_FILE_INFO*>(PoolAllocZero(size)));
      if (!info) break;
      bufferSize = size;
      status = directory->Read(directory.Get(), &size, info.Get());
    }
    if (EFI_ERROR(status) || size == 0) break;
    if (size > bufferSize || size <= offsetof(EFI_FILE_INFO, FileName) || !NameIsTerminated(*info.Get(), size)) break;
    const EFI_FILE_INFO& entry = *info.Get();
    if (CompareString(entry.FileName, u".") == 0) continue;
    const bool keep = (entry.Attribute & EFI_FILE_DIRECTORY) != 0 || Contains(entry.FileName, pattern1) ||
                      Contains(entry.FileName, pattern2);
    if (keep && !builder.Append(entry)) break;
  }
  return builder.Release();
}

void FreeDirectoryListing(DirectoryListing** listing) {
  if (listing == nullptr || *listing == nullptr) return;
  DirectoryListing* l = *listing;
  for (UINT64 i = 0; l->names != nullptr && i < l->count; ++i) IgnoreStatus(FreePoolAndClear(&l->names[i]));
  IgnoreStatus(FreePoolAndClear(&l->names));
  IgnoreStatus(FreePoolAndClear(&l->isDirectory));
  IgnoreStatus(FreePoolAndClear(&l->sizes));
  IgnoreStatus(FreePoolAndClear(&l->times));
  IgnoreStatus(FreePoolAndClear(listing));
}
