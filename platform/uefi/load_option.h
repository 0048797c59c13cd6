#pragma once
// EFI_LOAD_OPTION (UEFI 2.10, section 3.1.3), the contents of Boot#### and Driver####, read in
// place.

#include "platform/base/byte_reader.h"
#include "platform/uefi/device_path.h"
#include "platform/uefi/types.h"

// Attribute bits.
inline constexpr UINT32 kLoadOptionActive = 0x00000001;
inline constexpr UINT32 kLoadOptionHidden = 0x00000008;

// What one load option holds. A variable that is not a whole load option (short, unterminated
// description, a file-path list past its end or without an end node) gives nothing.
struct LoadOptionView {
  UINT32 Attributes;
  const CHAR16* Description;
  // Bytes of the description with its terminator.
  UINTN DescriptionSize;
  const EFI_DEVICE_PATH_PROTOCOL* FilePathList;
  UINT16 FilePathListLength;
  const UINT8* OptionalData;
  UINTN OptionalDataSize;
};

inline bool ReadLoadOption(const void* bytes, UINTN size, LoadOptionView* view) {
  ByteReader reader(static_cast<const UINT8*>(bytes), size);
  const auto attributes = reader.Read<UINT32>();
  const auto pathLength = reader.Read<UINT16>();
  if (!attributes || !pathLength) return false;
  const UINT8* description = static_cast<const UINT8*>(bytes) + reader.Offset();
  UINTN descriptionSize = 0;
  for (;;) {
    const auto c = reader.Read<CHAR16>();
    if (!c) return false;
    descriptionSize += sizeof(CHAR16);
    if (*c == 0) break;
  }
  const auto path = reader.Take(*pathLength);
  // Every reader walks the path to its end node, so it must end inside its bytes.
  if (!path || BoundedDevicePathSize(path->data(), path->size()) == 0) return false;
  view->Attributes = *attributes;
  view->Description = reinterpret_cast<const CHAR16*>(description);
  view->DescriptionSize = descriptionSize;
  view->FilePathList = reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL*>(path->data());
  view->FilePathListLength = *pathLength;
  view->OptionalDataSize = reader.Remaining();
  view->OptionalData = view->OptionalDataSize != 0 ? static_cast<const UINT8*>(bytes) + reader.Offset() : nullptr;
  return true;
}
