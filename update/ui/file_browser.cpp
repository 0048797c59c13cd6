#include "update/ui/file_browser.h"

#include "engine/core/util/format.h"
#include "engine/core/util/memory.h"
#include "engine/core/util/strings.h"
#include "frontend/files/volume_list.h"
#include "update/profile/listing_line.h"

namespace {

constexpr UINTN kRootChars = 24;

bool IsParentEntry(const CHAR16* name) { return name[0] == u'.' && name[1] == u'.' && name[2] == 0; }

}  // namespace

bool CFileBrowser::Open(const CHAR16* root) { return folder_.Set(root); }

bool CFileBrowser::OpenVolume(UINT64 volume) {
  if (volume >= gVolumeList.volumeCount) return false;
  CHAR16 root[kRootChars];
  FormatStringN(root, kRootChars, u"fs%d:\\", static_cast<INT64>(volume));
  return folder_.Set(root);
}

void CFileBrowser::Clear() {
  for (UINT64 i = 0; lines_ != nullptr && i < lineCount_; ++i) IgnoreStatus(FreePoolAndClear(&lines_[i]));
  IgnoreStatus(FreePoolAndClear(&lines_));
  lineCount_ = 0;
  FreeDirectoryListing(&listing_);
}

void CFileBrowser::List() {
  Clear();
  listing_ = ListDirectory(gVolumeList, folder_.Text(), pattern1_, pattern2_);
  if (listing_ == nullptr || listing_->count == 0) return;
  lines_ = PoolAllocZeroArray<CHAR16*>(listing_->count);
  for (UINT64 i = 0; lines_ != nullptr && i < listing_->count; ++i) {
    CHAR16 line[kListingLineChars];
    FormatListingLine(listing_->times[i], listing_->isDirectory[i] != 0, listing_->sizes[i], listing_->names[i], line);
    lines_[i] = DuplicateString(line);
    if (lines_[i] == nullptr) break;
    lineCount_ = i + 1;
  }
}

CFileBrowser::Choice CFileBrowser::Choose(UINT64 row, CHAR16* file, UINTN fileChars) {
  // The row is taken from a fresh listing: the folder may have changed since it was drawn.
  List();
  if (listing_ == nullptr || row >= listing_->count) return Choice::Nothing;
  const CHAR16* name = listing_->names[row];
  if (listing_->isDirectory[row] == 0) return folder_.FilePath(name, file, fileChars) ? Choice::File : Choice::Nothing;
  if (IsParentEntry(name)) {
    folder_.GoUp();
  } else if (!folder_.Enter(name)) {
    return Choice::Nothing;
  }
  List();
  return Choice::FolderChanged;
}
