// The logo probe, booted as an OS loader would be: it looks up the ACPI boot graphics table
// through the XSDT, checks each one's checksum, version and picture, and prints to QEMU's
// debug console how many there are, then "logo probe: valid ..." or what is wrong, for each.

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "platform/hardware/hardware.h"
#include "platform/runtime/entry.h"
#include "platform/runtime/services.h"

namespace {

constexpr UINT16 kDebugConsolePort = 0x402;
constexpr EFI_GUID kAcpi20TableGuid = {0x8868E871, 0xE4F1, 0x11D3, {0xBC, 0x22, 0x00, 0x80, 0xC7, 0x3C, 0x88, 0x81}};

#pragma pack(push, 1)
struct Rsdp {
  char signature[8];
  UINT8 checksum;
  char oem[6];
  UINT8 revision;
  UINT32 rsdt;
  UINT32 length;
  UINT64 xsdt;
};
struct TableHeader {
  char signature[4];
  UINT32 length;
  UINT8 revision;
  UINT8 checksum;
  char oem[6];
  char oemTable[8];
  UINT32 oemRevision;
  UINT32 creator;
  UINT32 creatorRevision;
};
struct Bgrt {
  TableHeader header;
  UINT16 version;
  UINT8 status;
  UINT8 imageType;
  UINT64 imageAddress;
  UINT32 x;
  UINT32 y;
};
#pragma pack(pop)

__attribute__((format(printf, 1, 2))) void Report(const char* format, ...) {
  char line[200];
  va_list arguments;
  va_start(arguments, format);
  vsnprintf(line, sizeof(line), format, arguments);
  va_end(arguments);
  for (const char* c = "logo probe: "; *c != '\0'; ++c) IoWrite8(kDebugConsolePort, static_cast<UINT8>(*c));
  for (const char* c = line; *c != '\0'; ++c) IoWrite8(kDebugConsolePort, static_cast<UINT8>(*c));
  IoWrite8(kDebugConsolePort, '\n');
}

UINT8 Sum(const void* bytes, UINTN length) {
  UINT8 sum = 0;
  for (UINTN i = 0; i < length; ++i) sum = static_cast<UINT8>(sum + static_cast<const UINT8*>(bytes)[i]);
  return sum;
}

const Rsdp* FindRsdp() {
  for (UINTN i = 0; i < gST->NumberOfTableEntries; ++i) {
    if (gST->ConfigurationTable[i].VendorGuid == kAcpi20TableGuid) {
      return static_cast<const Rsdp*>(gST->ConfigurationTable[i].VendorTable);
    }
  }
  return nullptr;
}

// The boot graphics tables of the XSDT, in its order; a platform should have one.
UINTN FindBgrts(const Rsdp& rsdp, const Bgrt** found, UINTN capacity) {
  const auto* xsdt = reinterpret_cast<const TableHeader*>(static_cast<UINTN>(rsdp.xsdt));
  if (xsdt == nullptr || memcmp(xsdt->signature, "XSDT", 4) != 0) return 0;
  const UINTN entries = (xsdt->length - sizeof(TableHeader)) / sizeof(UINT64);
  const auto* at = reinterpret_cast<const UINT8*>(xsdt + 1);
  UINTN count = 0;
  for (UINTN i = 0; i < entries; ++i) {
    UINT64 address = 0;
    memcpy(&address, at + i * sizeof(UINT64), sizeof(address));
    const auto* table = reinterpret_cast<const TableHeader*>(static_cast<UINTN>(address));
    if (table == nullptr || memcmp(table->signature, "BGRT", 4) != 0) continue;
    if (count < capacity) found[count] = reinterpret_cast<const Bgrt*>(table);
    ++count;
  }
  return count;
}

void Check(const Bgrt* bgrt) {
  if (bgrt->header.length != sizeof(Bgrt)) return Report("length %u", bgrt->header.length);
  if (Sum(bgrt, sizeof(Bgrt)) != 0) return Report("bad checksum");
  if (bgrt->version != 1 || bgrt->imageType != 0) return Report("version %u, type %u", bgrt->version, bgrt->imageType);
  const auto* bmp = reinterpret_cast<const UINT8*>(static_cast<UINTN>(bgrt->imageAddress));
  if (bmp == nullptr || bmp[0] != 'B' || bmp[1] != 'M') return Report("the picture is no BMP");
  UINT32 width = 0, height = 0, offset = 0;
  UINT16 bits = 0;
  memcpy(&offset, bmp + 10, 4);
  memcpy(&width, bmp + 18, 4);
  memcpy(&height, bmp + 22, 4);
  memcpy(&bits, bmp + 28, 2);
  if (offset != 54 || bits != 24) return Report("pixels at %u, %u bits", offset, bits);
  Report("valid x=%u y=%u width=%u height=%u status=%u oem=%.6s", bgrt->x, bgrt->y, width, height, bgrt->status,
         bgrt->header.oem);
}

void CheckAll() {
  const Rsdp* rsdp = FindRsdp();
  if (rsdp == nullptr || rsdp->revision < 2) return Report("no ACPI 2.0 tables");
  const Bgrt* tables[4] = {};
  const UINTN count = FindBgrts(*rsdp, tables, 4);
  Report("%u boot graphics table(s)", static_cast<unsigned>(count));
  for (UINTN i = 0; i < count && i < 4; ++i) Check(tables[i]);
}

}  // namespace

EFI_STATUS DriverMain(EFI_HANDLE, EFI_SYSTEM_TABLE*) {
  CheckAll();
  // Back to the boot manager after a moment, as a loader that gives up would.
  IgnoreStatus(gBS->Stall(2'000'000));
  return EFI_SUCCESS;
}
