#pragma once
// The languages of a registered package list, one code at a time: texts that the board
// writes at run time (the machine's description, boot option names) go into each of them,
// so that setup finds them whatever language it shows.

#include "platform/base/owners.h"
#include "platform/runtime/services.h"
#include "platform/uefi/hii.h"

// Calls `write(code)` for each language of `forms` ("en-US", "de-DE", ...), every one even after
// a failure; answers the last failure, or EFI_NOT_FOUND when the list has no strings.
template <typename Write>
EFI_STATUS ForEachFormLanguage(EFI_HII_STRING_PROTOCOL* strings, EFI_HII_HANDLE forms, Write&& write) {
  UINTN size = 0;
  if (strings->GetLanguages(strings, forms, nullptr, &size) != EFI_BUFFER_TOO_SMALL || size == 0) {
    return EFI_NOT_FOUND;
  }
  PoolPtr<CHAR8> languages;
  RETURN_IF_ERROR(gBS->AllocatePool(EfiBootServicesData, size + 1, reinterpret_cast<void**>(languages.Out())));
  RETURN_IF_ERROR(strings->GetLanguages(strings, forms, languages.Get(), &size));
  languages.Get()[size] = 0;
  // "en-US;de-DE;...": each code in turn, cut out in place.
  EFI_STATUS result = EFI_SUCCESS;
  for (CHAR8* code = languages.Get(); *code != 0;) {
    CHAR8* end = code;
    while (*end != 0 && *end != ';') ++end;
    const bool last = *end == 0;
    *end = 0;
    const EFI_STATUS status = write(static_cast<const CHAR8*>(code));
    if (EFI_ERROR(status)) result = status;
    if (last) break;
    code = end + 1;
  }
  return result;
}
