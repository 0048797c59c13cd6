#include "board/drivers/badging.h"

#include <string.h>

#include "platform/protocols/oem_badging.h"
#include "platform/runtime/services.h"

namespace {

constexpr UINT32 kFormatJpeg = 1;
// Centred at the bottom, clear of the setup prompt's line below it.
constexpr UINT32 kBottomCentre = 5;
constexpr UINTN kBottomOffset = 100;

struct Badge {
  const UINT8* picture;
  UINTN size;
};
Badge gBadge = {};

EFI_STATUS EFIAPI GetImage(EFI_OEM_BADGING_PROTOCOL*, UINT32* instance, UINT32* format, UINT8** picture, UINTN* size,
                           UINT32* attribute, UINTN* x, UINTN* y) {
  if (instance == nullptr || format == nullptr || picture == nullptr || size == nullptr || attribute == nullptr ||
      x == nullptr || y == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  if (*instance != 0) return EFI_NOT_FOUND;
  void* copy = nullptr;
  RETURN_IF_ERROR(gBS->AllocatePool(EfiBootServicesData, gBadge.size, &copy));
  memcpy(copy, gBadge.picture, gBadge.size);
  *picture = static_cast<UINT8*>(copy);
  *size = gBadge.size;
  *format = kFormatJpeg;
  *attribute = kBottomCentre;
  *x = 0;
  *y = kBottomOffset;
  *instance = 1;
  return EFI_SUCCESS;
}

EFI_OEM_BADGING_PROTOCOL gBadging = {GetImage};

}  // namespace

EFI_STATUS InstallBadging(const UINT8* picture, UINTN size) {
  gBadge = {picture, size};
  EFI_HANDLE handle = nullptr;
  return gBS->InstallMultipleProtocolInterfaces(&handle, &EFI_OEM_BADGING_PROTOCOL::kGuid, &gBadging, nullptr);
}
