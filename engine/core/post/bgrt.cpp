#include "engine/core/post/bgrt.h"

#include <string.h>

#include "engine/core/post/post_graphics.h"
#include "engine/core/util/memory.h"
#include "platform/runtime/services.h"

BGRT_TABLE* gBgrt = nullptr;
UINTN gBgrtKey = 0;

namespace {

constexpr char kOemId[] = "VELDOR";
constexpr char kOemTableId[] = "Q O N ";
constexpr UINT32 kOemRevision = 0x01072009;
constexpr UINT32 kCreatorId = 0x204E4F51;  // "QON "
constexpr UINT32 kCreatorRevision = 0x00010013;
constexpr UINT32 kBgrtSignature = 0x54524742;  // "BGRT"

void SetChecksum(BGRT_TABLE* table) {
  table->Checksum = 0;
  UINT8 sum = 0;
  const auto* bytes = reinterpret_cast<const UINT8*>(table);
  for (size_t i = 0; i < sizeof(BGRT_TABLE); ++i) sum = static_cast<UINT8>(sum + bytes[i]);
  table->Checksum = static_cast<UINT8>(0 - sum);
}

EFI_STATUS EFIAPI InvalidateBootLogo() {
  ClearBgrtDisplayedStatus();
  return EFI_SUCCESS;
}

}  // namespace

BOOT_LOGO_STATUS_PROTOCOL gBootLogoStatus = {InvalidateBootLogo};

EFI_STATUS InstallBgrtTable(void* image, UINT32 x, UINT32 y) {
  auto* acpi = LocateProtocol<EFI_ACPI_TABLE_PROTOCOL>();
  if (acpi == nullptr) return EFI_NOT_FOUND;
  auto* table = PoolAllocZeroArray<BGRT_TABLE>(1);
  if (table == nullptr) return EFI_OUT_OF_RESOURCES;
  table->Signature = kBgrtSignature;
  table->Length = sizeof(BGRT_TABLE);
  table->Revision = 1;
  memcpy(table->OemId, kOemId, sizeof(table->OemId));
  memcpy(table->OemTableId, kOemTableId, sizeof(kOemTableId) - 1);
  table->OemRevision = kOemRevision;
  table->CreatorId = kCreatorId;
  table->CreatorRevision = kCreatorRevision;
  table->Version = 1;
  table->Status = kBgrtDisplayed;
  table->ImageType = 0;
  table->ImageAddress = reinterpret_cast<UINTN>(image);
  table->ImageOffsetX = x;
  table->ImageOffsetY = y;
  SetChecksum(table);
  UINTN key = 0;
  const EFI_STATUS status = acpi->InstallAcpiTable(acpi, table, sizeof(BGRT_TABLE), &key);
  if (EFI_ERROR(status)) {
    // The previous table, if any, stays.
    IgnoreStatus(FreePoolAndClear(&table));
    return status;
  }
  if (gBgrt != nullptr) RemoveBgrtTable();
  gBgrt = table;
  gBgrtKey = key;
  return EFI_SUCCESS;
}

void ClearBgrtDisplayedStatus() {
  if (gBgrt == nullptr) return;
  gBgrt->Status = 0;
  SetChecksum(gBgrt);
  auto* acpi = LocateProtocol<EFI_ACPI_TABLE_PROTOCOL>();
  if (acpi == nullptr) return;
  if (EFI_ERROR(acpi->UninstallAcpiTable(acpi, gBgrtKey))) return;
  gBgrtKey = 0;
  IgnoreStatus(acpi->InstallAcpiTable(acpi, gBgrt, sizeof(BGRT_TABLE), &gBgrtKey));
}

void RemoveBgrtTable() {
  if (gBgrt == nullptr) return;
  auto* acpi = LocateProtocol<EFI_ACPI_TABLE_PROTOCOL>();
  if (acpi == nullptr || EFI_ERROR(acpi->UninstallAcpiTable(acpi, gBgrtKey))) return;
  FreeCaptureBuffer(reinterpret_cast<void*>(static_cast<UINTN>(gBgrt->ImageAddress)));
  // Forgotten here, so that a later status change cannot write into the freed copy.
  IgnoreStatus(FreePoolAndClear(&gBgrt));
  gBgrtKey = 0;
}
