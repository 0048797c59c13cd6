#pragma once
// The folder browser that the updater and the profile dialog share: the current folder of a
// volume, its listing filtered by two name patterns and the listing's lines. The volumes are
// those of the volume list.

#include "frontend/files/directory_listing.h"
#include "platform/uefi/types.h"
#include "update/profile/folder_path.h"

class CFileBrowser {
 public:
  CFileBrowser(const CHAR16* pattern1, const CHAR16* pattern2) : pattern1_(pattern1), pattern2_(pattern2) {}
  ~CFileBrowser() { Clear(); }
  CFileBrowser(const CFileBrowser&) = delete;
  CFileBrowser& operator=(const CFileBrowser&) = delete;

  enum class Choice { Nothing, FolderChanged, File };

  // A volume's root ("fs1:\"); false when it does not fit.
  bool Open(const CHAR16* root);
  // Volume k of the volume list; false when there is none.
  bool OpenVolume(UINT64 volume);
  // Reads the folder again and remakes the lines.
  void List();
  // Row k of a fresh listing: ".." goes up, a folder is entered (both list again), a file is
  // named in `file` (the whole path, `fileChars` with the terminator). A path that would pass
  // its limit leaves the folder as it is.
  Choice Choose(UINT64 row, CHAR16* file, UINTN fileChars);
  // The folder's path followed by `name`; false when it does not fit.
  bool PathOf(const CHAR16* name, CHAR16* out, UINTN outChars) const { return folder_.FilePath(name, out, outChars); }
  void Clear();

  const CHAR16* Folder() const { return folder_.Text(); }
  CHAR16** Lines() { return lines_; }
  UINT64 LineCount() const { return lineCount_; }

 private:
  const CHAR16* pattern1_;
  const CHAR16* pattern2_;
  FolderPath folder_;
  DirectoryListing* listing_ = nullptr;
  CHAR16** lines_ = nullptr;
  UINT64 lineCount_ = 0;
};
