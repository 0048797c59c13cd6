#include "engine/core/hii/form_set_title.h"

#include <string.h>

#include "engine/core/ifr/ifr.h"
#include "engine/forms/loading/loading.h"

namespace {

// FORM_SET: header, GUID, then the title and help string ids.
constexpr UINTN kFormSetTitleOffset = 18;
constexpr UINTN kFormSetHelpOffset = 20;
constexpr UINTN kFormSetMinimumLength = kFormSetHelpOffset + sizeof(EFI_STRING_ID);

UINT32 PackageLength(const UINT8* package) {
  EFI_HII_PACKAGE_HEADER header;
  memcpy(&header, package, sizeof(header));
  return header.Length();
}

}  // namespace

EFI_STATUS GetFormSetTitle(EFI_HII_HANDLE handle, EFI_STRING_ID* title, EFI_STRING_ID* help) {
  const auto wanted = static_cast<UINT64>(reinterpret_cast<UINTN>(handle));
  for (UINTN i = 0; i < gFormSetCount; ++i) {
    const FORM_SET_ENTRY& entry = gFormSetEntries[i];
    if (entry.Handle != wanted) continue;
    if (entry.Package == nullptr) return EFI_NOT_FOUND;
    const UINT32 length = PackageLength(entry.Package);
    const UINT8* op = entry.Package + sizeof(EFI_HII_PACKAGE_HEADER);
    if (length < sizeof(EFI_HII_PACKAGE_HEADER) + kFormSetMinimumLength || ifr::OpCode(op) != ifr::kFormSet ||
        ifr::OpLength(op) < kFormSetMinimumLength) {
      return EFI_NOT_FOUND;
    }
    *title = ifr::Field<EFI_STRING_ID>(op, kFormSetTitleOffset);
    *help = ifr::Field<EFI_STRING_ID>(op, kFormSetHelpOffset);
    return EFI_SUCCESS;
  }
  return EFI_INVALID_PARAMETER;
}
