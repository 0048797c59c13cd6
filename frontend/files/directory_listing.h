#pragma once
// A folder's entries, filtered by two name patterns, for the file browsers.

#include "frontend/files/volume_list.h"
#include "platform/uefi/types.h"

struct DirectoryListing {
  UINT64 count = 0;
  CHAR16** names = nullptr;
  UINT8* isDirectory = nullptr;
  UINT64* sizes = nullptr;    // 0 for folders
  EFI_TIME* times = nullptr;  // modification times
};

// Every sub-folder (".." too, "." never) and every file whose name contains one of the patterns
// (case-sensitive; either may be NULL), in the folder's order. A new listing for the caller to
// free with FreeDirectoryListing, or NULL when the folder cannot be read.
DirectoryListing* ListDirectory(const VolumeList& list, const CHAR16* path, const CHAR16* pattern1,
                                const CHAR16* pattern2);
void FreeDirectoryListing(DirectoryListing** listing);
