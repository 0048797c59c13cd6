#include "board/drivers/legacy_region.h"

#include <stdio.h>
#include <string.h>

#include "platform/protocols/platform_extensions.h"
#include "platform/runtime/services.h"
#include "platform/uefi/legacy_bios.h"

namespace {

constexpr EFI_PHYSICAL_ADDRESS kBelowOneMiB = 0xFFFFF;
constexpr UINTN kMaxCopies = 16;
// The first bytes of a copy that the description shows.
constexpr UINTN kShownBytes = 8;

struct Copy {
  UINTN offset;
  UINTN length;
};

struct Region {
  LEGACY_REGION_COPY_PROTOCOL protocol;
  UINT8* base;
  UINTN size;
  UINTN used;
  Copy copies[kMaxCopies];
  UINTN count;
  void (*log)(const char* line);
};
Region gRegion;

void Log(const char* line) {
  if (gRegion.log != nullptr) gRegion.log(line);
}

bool PowerOfTwo(UINTN value) { return value != 0 && (value & (value - 1)) == 0; }

// An earlier copy of the same bytes at a fitting alignment.
const Copy* SameCopy(const UINT8* table, UINTN alignment, UINTN length) {
  for (UINTN i = 0; i < gRegion.count; ++i) {
    const Copy& copy = gRegion.copies[i];
    const UINT8* at = gRegion.base + copy.offset;
    if (copy.length == length && reinterpret_cast<UINTN>(at) % alignment == 0 && memcmp(at, table, length) == 0) {
      return &copy;
    }
  }
  return nullptr;
}

// An earlier copy of that length and alignment that a legacy boot cleared: the next start's
// copy takes its place, so legacy and UEFI starts in turn do not use the page up.
Copy* ClearedCopy(UINTN alignment, UINTN length) {
  for (UINTN i = 0; i < gRegion.count; ++i) {
    Copy& copy = gRegion.copies[i];
    const UINT8* at = gRegion.base + copy.offset;
    if (copy.length != length || reinterpret_cast<UINTN>(at) % alignment != 0) continue;
    bool cleared = true;
    for (UINTN b = 0; b < length && cleared; ++b) cleared = at[b] == 0;
    if (cleared) return &copy;
  }
  return nullptr;
}

EFI_STATUS EFIAPI CopyTable(const void* table, UINTN alignment, UINTN length, void** address) {
  if (table == nullptr || length == 0) return EFI_INVALID_PARAMETER;
  if (alignment == 0) alignment = 1;
  if (!PowerOfTwo(alignment)) return EFI_INVALID_PARAMETER;
  const auto* bytes = static_cast<const UINT8*>(table);
  const Copy* copy = SameCopy(bytes, alignment, length);
  if (copy == nullptr && (copy = ClearedCopy(alignment, length)) != nullptr) {
    memcpy(gRegion.base + copy->offset, bytes, length);
  }
  if (copy == nullptr) {
    const UINTN start = reinterpret_cast<UINTN>(gRegion.base) + gRegion.used;
    const UINTN offset = (start + alignment - 1) / alignment * alignment - reinterpret_cast<UINTN>(gRegion.base);
    if (gRegion.count == kMaxCopies || offset > gRegion.size || length > gRegion.size - offset) {
      return EFI_OUT_OF_RESOURCES;
    }
    memcpy(gRegion.base + offset, bytes, length);
    gRegion.copies[gRegion.count] = {offset, length};
    copy = &gRegion.copies[gRegion.count++];
    gRegion.used = offset + length;
    char line[96];
    snprintf(line, sizeof(line), "board: legacy region copy of %u bytes at 0x%llx\n", static_cast<unsigned>(length),
             static_cast<unsigned long long>(reinterpret_cast<UINTN>(gRegion.base + offset)));
    Log(line);
  }
  if (address != nullptr) *address = gRegion.base + copy->offset;
  return EFI_SUCCESS;
}

}  // namespace

EFI_STATUS InstallLegacyRegionCopyAt(UINT8* region, UINTN size, void (*log)(const char* line)) {
  if (region == nullptr || size == 0) return EFI_INVALID_PARAMETER;
  gRegion = {};
  gRegion.base = region;
  gRegion.size = size;
  gRegion.log = log;
  memset(region, 0, size);
  gRegion.protocol.CopyTable = CopyTable;
  EFI_HANDLE handle = nullptr;
  return gBS->InstallProtocolInterface(&handle, &LEGACY_REGION_COPY_PROTOCOL::kGuid, EFI_NATIVE_INTERFACE,
                                       &gRegion.protocol);
}

EFI_STATUS InstallLegacyRegionCopy(void (*log)(const char* line)) {
  if (LocateProtocol<EFI_LEGACY_BIOS_PROTOCOL>() == nullptr) return EFI_NOT_STARTED;
  // Reserved, so that what the tables point a legacy system at outlives the boot services.
  EFI_PHYSICAL_ADDRESS page = kBelowOneMiB;
  RETURN_IF_ERROR(gBS->AllocatePages(AllocateMaxAddress, EfiReservedMemoryType, 1, &page));
  static_assert(kLegacyRegionBytes == 4096);
  return InstallLegacyRegionCopyAt(reinterpret_cast<UINT8*>(static_cast<UINTN>(page)), kLegacyRegionBytes, log);
}

void DescribeLegacyRegion(char* text, UINTN size) {
  if (size == 0) return;
  text[0] = 0;
  if (gRegion.count == 0) {
    snprintf(text, size, "no tables copied");
    return;
  }
  UINTN used = 0;
  for (UINTN i = 0; i < gRegion.count && used < size; ++i) {
    const Copy& copy = gRegion.copies[i];
    const UINT8* at = gRegion.base + copy.offset;
    bool zeroed = true;
    for (UINTN j = 0; j < copy.length; ++j) zeroed = zeroed && at[j] == 0;
    char shown[kShownBytes + 1] = {};
    for (UINTN j = 0; j < kShownBytes && j < copy.length; ++j) {
      shown[j] = at[j] >= 0x20 && at[j] < 0x7F ? static_cast<char>(at[j]) : '.';
    }
    const int wrote = snprintf(text + used, size - used, "%s0x%llx %s", i == 0 ? "" : ", ",
                               static_cast<unsigned long long>(reinterpret_cast<UINTN>(at)), zeroed ? "zeroed" : shown);
    if (wrote < 0) return;
    used += static_cast<UINTN>(wrote);
  }
}
