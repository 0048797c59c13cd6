#include "board/drivers/pcr_bitmap.h"

#include <string.h>

#include "platform/runtime/services.h"

namespace {

// The setup driver reads at most this much of the variable; this driver writes one byte.
constexpr UINTN kPcrBitmapLargestSize = 20;

PCR_BITMAP_PROTOCOL gPcrBitmap;
EFI_HANDLE gHandle = nullptr;

// A TPM measures into at least one bank it has.
bool UsableBanks(UINT8 banks) { return (banks & kBoardTpmSettings.offeredBanks) != 0; }

EFI_STATUS KeepBankChoice() {
  UINT8 bitmap[kPcrBitmapLargestSize] = {};
  UINTN size = sizeof(bitmap);
  const EFI_STATUS read = gRT->GetVariable(kPcrBitmapVariableName, &kPcrBitmapVariableGuid, nullptr, &size, bitmap);
  if (!EFI_ERROR(read) && size >= 1 && UsableBanks(bitmap[0])) return EFI_SUCCESS;
  UINT8 defaults = kBoardTpmDefaultBanks;
  return gRT->SetVariable(kPcrBitmapVariableName, &kPcrBitmapVariableGuid, kPcrBitmapAttributes, sizeof(defaults),
                          &defaults);
}

}  // namespace

EFI_STATUS InstallPcrBitmap() {
  static_assert(sizeof(gPcrBitmap.Settings) == sizeof(kBoardTpmSettings));
  memcpy(gPcrBitmap.Settings, &kBoardTpmSettings, sizeof(kBoardTpmSettings));
  const EFI_STATUS banks = KeepBankChoice();
  gHandle = nullptr;
  const EFI_STATUS installed =
      gBS->InstallProtocolInterface(&gHandle, &PCR_BITMAP_PROTOCOL::kGuid, EFI_NATIVE_INTERFACE, &gPcrBitmap);
  return EFI_ERROR(installed) ? installed : banks;
}
