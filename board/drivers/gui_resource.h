#pragma once
// The board's GUI_RESOURCE_PROTOCOL over a picture archive built into the board image
// (board/pictures): a header "QPIC", a u32 count, then entries {file GUID, u32 index, u32
// offset, u32 size} whose offsets count from the archive's start.

#include "platform/protocols/gui_resource.h"

class PictureArchive {
 public:
  PictureArchive(const UINT8* data, UINTN size) : data_(data), size_(size) {}
  // Whether the archive reads as one: every entry inside it.
  bool Valid() const;
  bool HasFile(const EFI_GUID& file) const;
  EFI_STATUS Find(const EFI_GUID& file, UINT32 index, const void** buffer, UINTN* size) const;

 private:
  const UINT8* data_;
  UINTN size_;
};

EFI_STATUS InstallGuiResources(const UINT8* archive, UINTN size);
