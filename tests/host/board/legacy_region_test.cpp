// The board's legacy-region copy under the setup driver's handlers around a boot: the ACPI and
// SMBIOS entry points copied at their alignment, once, and the RSDP copy cleared before a
// legacy boot.

#include "board/drivers/legacy_region.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "engine/core/handlers/boot_handlers.h"
#include "engine/core/post/post_variables.h"
#include "platform/protocols/platform_extensions.h"
#include "platform/protocols/setup_variables.h"
#include "platform/runtime/services.h"
#include "tests/fake/firmware_test.h"

namespace {

std::vector<std::string> gLines;
void Record(const char* line) { gLines.emplace_back(line); }

class LegacyRegionTest : public FirmwareTest {
 protected:
  void SetUp() override {
    gLines.clear();
    gLegacyRsdpCopy = nullptr;
  }
};

// Stand-ins for the firmware's ACPI and SMBIOS entry points.
constexpr EFI_GUID kAcpi20TableGuid = {0x8868E871, 0xE4F1, 0x11D3, {0xBC, 0x22, 0x00, 0x80, 0xC7, 0x3C, 0x88, 0x81}};
constexpr EFI_GUID kSmbiosTableGuid = {0xEB9D2D31, 0x2D88, 0x11D3, {0x9A, 0x16, 0x00, 0x90, 0x27, 0x3F, 0xC1, 0x4D}};

TEST_F(LegacyRegionTest, TheEntryPointsAreCopiedAlignedOnceAndTheRsdpCopyIsClearedForALegacyBoot) {
  EXPECT_EQ(InstallLegacyRegionCopy(Record), EFI_NOT_STARTED) << "only with the board's Legacy BIOS";
  UINT8 rsdp[36] = {'R', 'S', 'D', ' ', 'P', 'T', 'R', ' '};
  UINT8 smbios[31] = {'_', 'S', 'M', '_'};
  for (UINTN i = 8; i < sizeof(rsdp); ++i) rsdp[i] = static_cast<UINT8>(i);
  ASSERT_EQ(gBS->InstallConfigurationTable(&kAcpi20TableGuid, rsdp), EFI_SUCCESS);
  ASSERT_EQ(gBS->InstallConfigurationTable(&kSmbiosTableGuid, smbios), EFI_SUCCESS);
  alignas(16) static UINT8 region[kLegacyRegionBytes];
  ASSERT_EQ(InstallLegacyRegionCopyAt(region, sizeof(region), Record), EFI_SUCCESS);

  ExportAcpiSmbiosPointers();
  // The RSDP at the start, the 5-byte record and the SMBIOS entry point each at the next 16.
  EXPECT_EQ(gLegacyRsdpCopy, region);
  EXPECT_EQ(memcmp(region, rsdp, sizeof(rsdp)), 0);
  EXPECT_EQ(memcmp(region + 48, "IFE$", 5), 0);
  EXPECT_EQ(memcmp(region + 64, smbios, sizeof(smbios)), 0);
  EXPECT_EQ(gLines.size(), 3u);
  // Before the next boot the same tables find their copies.
  ExportAcpiSmbiosPointers();
  EXPECT_EQ(gLines.size(), 3u);
  EXPECT_EQ(gLegacyRsdpCopy, region);

  std::vector<UINT8> setup(kSetupVariableSize, 0);
  setup[425] = 1;  // compatibility support on
  firmware_.Variables().Write(kSetupName, kSetupVariableGuid, 7, setup);
  // The registers through which the setup driver opens the E and F segments.
  for (UINT32 msr : {0xC0010010u, 0x26Cu, 0x26Du, 0x26Eu, 0x26Fu}) firmware_.Hardware().SetMsr(msr, 0);
  ClearLegacyRegionBeforeBoot();
  char text[160];
  DescribeLegacyRegion(text, sizeof(text));
  char expected[160];
  snprintf(expected, sizeof(expected), "0x%llx zeroed, 0x%llx IFE$., 0x%llx _SM_....",
           static_cast<unsigned long long>(reinterpret_cast<UINTN>(region)),
           static_cast<unsigned long long>(reinterpret_cast<UINTN>(region + 48)),
           static_cast<unsigned long long>(reinterpret_cast<UINTN>(region + 64)));
  EXPECT_STREQ(text, expected);
  // The next start's copy takes the cleared one's place, however often the two kinds alternate.
  for (int start = 0; start < 20; ++start) {
    ExportAcpiSmbiosPointers();
    ASSERT_EQ(gLegacyRsdpCopy, region) << start;
    EXPECT_EQ(memcmp(region, rsdp, sizeof(rsdp)), 0);
    ClearLegacyRegionBeforeBoot();
  }
}

TEST_F(LegacyRegionTest, ACopyKeepsItsAlignmentAndStopsWhereTheRegionEnds) {
  alignas(64) static UINT8 region[128];
  ASSERT_EQ(InstallLegacyRegionCopyAt(region, sizeof(region), Record), EFI_SUCCESS);
  auto* copier = LocateProtocol<LEGACY_REGION_COPY_PROTOCOL>();
  ASSERT_NE(copier, nullptr);
  const UINT8 table[64] = {1, 2, 3};
  void* at = nullptr;
  EXPECT_EQ(copier->CopyTable(table, 3, 8, &at), EFI_INVALID_PARAMETER);
  EXPECT_EQ(copier->CopyTable(table, 1, 5, &at), EFI_SUCCESS);
  EXPECT_EQ(at, region);
  EXPECT_EQ(copier->CopyTable(table + 1, 64, 40, &at), EFI_SUCCESS);
  EXPECT_EQ(at, region + 64);
  // 104 bytes are used; 40 more at an alignment of 8 do not fit.
  EXPECT_EQ(copier->CopyTable(table + 2, 8, 40, &at), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(copier->CopyTable(table + 2, 8, 24, nullptr), EFI_SUCCESS);
  EXPECT_EQ(region[104], 3);
}

}  // namespace
