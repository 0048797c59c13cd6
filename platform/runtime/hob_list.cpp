#include "platform/runtime/hob_list.h"

#include <string.h>

#include "platform/runtime/services.h"
#include "platform/uefi/hob.h"

namespace {

// A hand-off list is a few kilobytes; an end further away than this is not one.
constexpr UINT64 kLongestHobList = 1 << 20;

std::optional<UINT64> HobListLength(const UINT8* list) {
  UINT64 offset = 0;
  while (offset <= kLongestHobList) {
    EFI_HOB_GENERIC_HEADER header;
    memcpy(&header, list + offset, sizeof(header));
    if (header.HobType == EFI_HOB_TYPE_END_OF_HOB_LIST) return offset + sizeof(header);
    // A length below the header's own would never advance the walk.
    if (header.HobLength < sizeof(header)) return std::nullopt;
    offset += header.HobLength;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::span<const UINT8>> FirmwareHobList() {
  if (gST == nullptr) return std::nullopt;
  for (UINTN i = 0; i < gST->NumberOfTableEntries; ++i) {
    if (!(gST->ConfigurationTable[i].VendorGuid == EFI_HOB_LIST_GUID)) continue;
    const auto* list = static_cast<const UINT8*>(gST->ConfigurationTable[i].VendorTable);
    if (list == nullptr) return std::nullopt;
    const std::optional<UINT64> length = HobListLength(list);
    if (!length) return std::nullopt;
    return std::span<const UINT8>(list, *length);
  }
  return std::nullopt;
}
