#include "board/drivers/pcr_bitmap.h"

#include <stdio.h>
#include <string.h>

#include "board/board_forms.h"
#include "platform/protocols/setup_variables.h"
#include "platform/runtime/services.h"

namespace {

// The setup driver reads at most this much of the variable; a longer one is read whole.
constexpr UINTN kPcrBitmapLargestSize = 20;
constexpr UINTN kBankCount = 5;
constexpr const char* kBankNames[kBankCount] = {"SHA-1", "SHA-256", "SHA-384", "SHA-512", "SM3"};

// Where setup keeps the choice: one byte a bank, SHA-1 first.
constexpr UINTN kSetupBankOffset = offsetof(board_forms::SetupVariable, tpmSha1Bank);
static_assert(kSetupBankOffset == 28);
static_assert(offsetof(board_forms::SetupVariable, tpmSm3Bank) == kSetupBankOffset + kBankCount - 1);

PCR_BITMAP_PROTOCOL gPcrBitmap;
EFI_HANDLE gHandle = nullptr;

UINT8 Usable(UINT8 banks) { return banks & static_cast<UINT8>(kBoardTpmSettings.offeredBanks); }

// "PCRBitmap" as it is to be: byte 0 the banks measured into, the bytes after it kept, however
// many there are. `bytes` is the small buffer or, for a longer variable, a pool copy.
struct Bitmap {
  UINT8 small[kPcrBitmapLargestSize];
  UINT8* bytes;
  UINTN size;
  bool changed;
};

// Reads "PCRBitmap" whole; size 0 when it is missing or cannot be read.
void ReadBitmap(Bitmap& bitmap) {
  bitmap.bytes = bitmap.small;
  bitmap.size = sizeof(bitmap.small);
  EFI_STATUS read =
      gRT->GetVariable(kPcrBitmapVariableName, &kPcrBitmapVariableGuid, nullptr, &bitmap.size, bitmap.bytes);
  if (read == EFI_BUFFER_TOO_SMALL) {
    void* whole = nullptr;
    if (!EFI_ERROR(gBS->AllocatePool(EfiBootServicesData, bitmap.size, &whole))) {
      bitmap.bytes = static_cast<UINT8*>(whole);
      read = gRT->GetVariable(kPcrBitmapVariableName, &kPcrBitmapVariableGuid, nullptr, &bitmap.size, bitmap.bytes);
    }
  }
  if (EFI_ERROR(read)) {
    if (bitmap.bytes != bitmap.small) IgnoreStatus(gBS->FreePool(bitmap.bytes));
    bitmap.bytes = bitmap.small;
    bitmap.size = 0;
  }
}

void SettleBanks(Bitmap& bitmap) {
  ReadBitmap(bitmap);
  UINT8 banks = Usable(SetupPcrBankChoice());
  if (banks == 0) banks = bitmap.size >= 1 ? Usable(bitmap.bytes[0]) : 0;
  if (banks == 0) banks = kBoardTpmDefaultBanks;
  bitmap.changed = bitmap.size == 0 || bitmap.bytes[0] != banks;
  if (bitmap.size == 0) bitmap.size = 1;
  bitmap.bytes[0] = banks;
}

void LogBanks(void (*log)(const char* line), UINT8 banks) {
  if (log == nullptr) return;
  char line[128];
  int used = snprintf(line, sizeof(line), "board: the TPM measures into the PCR banks");
  for (UINTN i = 0; i < kBankCount && used > 0 && static_cast<UINTN>(used) < sizeof(line); ++i) {
    if ((Usable(banks) & (1u << i)) != 0) used += snprintf(line + used, sizeof(line) - used, " %s", kBankNames[i]);
  }
  if (used > 0 && static_cast<UINTN>(used) < sizeof(line) - 1) snprintf(line + used, sizeof(line) - used, "\n");
  log(line);
}

}  // namespace

UINT8 SetupPcrBankChoice() {
  board_forms::SetupVariable setup;
  UINTN size = sizeof(setup);
  if (EFI_ERROR(gRT->GetVariable(u"Setup", &kSetupVariableGuid, nullptr, &size, &setup)) ||
      size < kSetupBankOffset + kBankCount) {
    return 0;
  }
  const auto* bytes = reinterpret_cast<const UINT8*>(&setup);
  UINT8 banks = 0;
  for (UINTN i = 0; i < kBankCount; ++i) {
    if (bytes[kSetupBankOffset + i] != 0) banks |= static_cast<UINT8>(1u << i);
  }
  return banks;
}

EFI_STATUS InstallPcrBitmap(void (*log)(const char* line)) {
  static_assert(sizeof(gPcrBitmap.Settings) == sizeof(kBoardTpmSettings));
  memcpy(gPcrBitmap.Settings, &kBoardTpmSettings, sizeof(kBoardTpmSettings));
  Bitmap bitmap = {};
  SettleBanks(bitmap);
  EFI_STATUS banks = EFI_SUCCESS;
  if (bitmap.changed) {
    banks = gRT->SetVariable(kPcrBitmapVariableName, &kPcrBitmapVariableGuid, kPcrBitmapAttributes, bitmap.size,
                             bitmap.bytes);
  }
  LogBanks(log, bitmap.bytes[0]);
  if (bitmap.bytes != bitmap.small) IgnoreStatus(gBS->FreePool(bitmap.bytes));
  gHandle = nullptr;
  const EFI_STATUS installed =
      gBS->InstallProtocolInterface(&gHandle, &PCR_BITMAP_PROTOCOL::kGuid, EFI_NATIVE_INTERFACE, &gPcrBitmap);
  return EFI_ERROR(installed) ? installed : banks;
}
