#pragma once
// The ACPI table protocol for the POST tests: it keeps what was installed.

#include <vector>

#include "engine/core/post/bgrt.h"

// An ACPI table store that keeps the bytes of each installed table.
struct RecordingAcpi {
  EFI_ACPI_TABLE_PROTOCOL protocol{};
  std::vector<std::vector<UINT8>> installed;
  UINTN nextKey = 1;
  UINTN liveKey = 0;

  static EFI_STATUS EFIAPI Install(EFI_ACPI_TABLE_PROTOCOL* self, const void* table, UINTN size, UINTN* key) {
    auto* acpi = reinterpret_cast<RecordingAcpi*>(self);
    const auto* bytes = static_cast<const UINT8*>(table);
    acpi->installed.emplace_back(bytes, bytes + size);
    *key = acpi->liveKey = acpi->nextKey++;
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI Uninstall(EFI_ACPI_TABLE_PROTOCOL* self, UINTN key) {
    auto* acpi = reinterpret_cast<RecordingAcpi*>(self);
    if (key != acpi->liveKey) return EFI_NOT_FOUND;
    acpi->liveKey = 0;
    return EFI_SUCCESS;
  }
};
