#pragma once
// The board's GUI_RESOURCE_PROTOCOL over a picture archive built into the board image
// (tools/pictures.py packs it from board/pictures and resources/pictures): a header "QPIC",
// a u32 count, then entries {file GUID, u32 index, u32 offset, u32 size} whose offsets count
// from the archive's start; after them a u32 count of strips {file GUID, u32 first index,
// u32 frame count}: animations whose frames are the pictures of consecutive indices from the
// first.

#include "platform/protocols/gui_resource.h"

class PictureArchive {
 public:
  PictureArchive(const UINT8* data, UINTN size) : data_(data), size_(size) {}
  // Whether the archive reads as one: every entry inside it.
  bool Valid() const;
  bool HasFile(const EFI_GUID& file) const;
  EFI_STATUS Find(const EFI_GUID& file, UINT32 index, const void** buffer, UINTN* size) const;
  // The picture of a frame of the strip that starts at `first`. Strips loop, so a frame
  // outside the strip counts round it: frame -1 is the last.
  EFI_STATUS FindFrame(const EFI_GUID& file, UINT32 first, INT32 frame, const void** buffer, UINTN* size) const;

 private:
  struct Strip {
    EFI_GUID file;
    UINT32 first;
    UINT32 count;
  };
  bool ReadStrip(UINT32 i, Strip* strip) const;
  UINT32 StripCount() const;

  const UINT8* data_;
  UINTN size_;
};

EFI_STATUS InstallGuiResources(const UINT8* archive, UINTN size);
