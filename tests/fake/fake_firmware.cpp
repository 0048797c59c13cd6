/*
 * Assembles the separate fakes into one set of UEFI tables and swaps them in for the globals while
 * the object lives. The constructor fills the table slots, installs the protocols, seals the
 * tables with checksums and only then hands them to InitializeServices. The destructor reports
 * leaked memory and puts the former globals back.
 */
#include "tests/fake/fake_firmware.h"

#include <gtest/gtest.h>

#include "platform/runtime/services.h"
#include "tests/fake/missing_service.h"

namespace {
constexpr UINT64 kSystemTableSignature = 0x5453595320494249;      // "IBI SYST"
constexpr UINT64 kBootServicesSignature = 0x56524553544F4F42;     // "BOOTSERV"
constexpr UINT64 kRuntimeServicesSignature = 0x56524553544E5552;  // "RUNTSERV"
// The major version sits in the upper 16 bits and the minor times ten in the lower: 0x00020046
// reads as 2.7.
constexpr UINT32 kRevision = (2 << 16) | 70;

CHAR16 gVendor[] = u"Fake firmware";

template <typename Table>
void Seal(Table& table, UINT64 signature) {
  table.Hdr.Signature = signature;
  table.Hdr.Revision = kRevision;
  table.Hdr.HeaderSize = sizeof(Table);
  // The checksum covers the whole table including its own field, which has to count as zero. A
  // reader checking it must zero the field in the same way.
  table.Hdr.CRC32 = 0;
  table.Hdr.CRC32 = Crc32({reinterpret_cast<const UINT8*>(&table), sizeof(Table)});
}
}  // namespace

FakeFirmware::FakeFirmware()
    : savedImageHandle_(gImageHandle), savedSystemTable_(gST), savedBootServices_(gBS), savedRuntimeServices_(gRT) {
  FillTables();
  InstallProtocols();
  // Sealing comes after both steps above, as any later write to a table would make its checksum
  // stale; InstallProtocols still sets the console handles in the system table.
  Seal(boot_, kBootServicesSignature);
  Seal(runtime_, kRuntimeServicesSignature);
  Seal(system_, kSystemTableSignature);
  InitializeServices(image_.ImageHandle(), &system_);
}

FakeFirmware::~FakeFirmware() {
  // Asked for while the pool and the other fakes still exist, since members are destroyed after
  // this body.
  const std::string leaks = pool_.Leaks();
  if (!leaks.empty()) ADD_FAILURE() << "the test ended with " << leaks;
  // The values from before construction come back, not null, so an outer instance works again
  // after an inner one ends.
  gImageHandle = savedImageHandle_;
  gST = savedSystemTable_;
  gBS = savedBootServices_;
  gRT = savedRuntimeServices_;
}

void FakeFirmware::FillTables() {
  pool_.Install(boot_);
  events_.Install(boot_);
  handles_.Install(boot_);
  variables_.Install(runtime_);
  time_.Install(runtime_);
  control_.Install(system_, boot_, runtime_);
  FAKE_MISSING_SLOT(boot_, LoadImage);
  FAKE_MISSING_SLOT(boot_, StartImage);
  FAKE_MISSING_SLOT(boot_, Exit);
  FAKE_MISSING_SLOT(boot_, UnloadImage);
  FAKE_MISSING_SLOT(boot_, ExitBootServices);
  FAKE_MISSING_SLOT(boot_, ConnectController);
  FAKE_MISSING_SLOT(boot_, DisconnectController);
  FAKE_MISSING_SLOT(runtime_, GetWakeupTime);
  FAKE_MISSING_SLOT(runtime_, SetWakeupTime);
  system_.FirmwareVendor = gVendor;
  system_.FirmwareRevision = 0x00010000;
  system_.BootServices = &boot_;
  system_.RuntimeServices = &runtime_;
  system_.ConIn = conIn_.Protocol();
  system_.ConOut = conOut_.Protocol();
  // Standard error shares the console output object, so both streams end up on one screen and in
  // one transcript.
  system_.StdErr = conOut_.Protocol();
}

void FakeFirmware::InstallProtocols() {
  // Starts as null, so the first installation creates the handle and the following ones add their
  // protocols to it. The system table then names this one handle for input, output and errors.
  EFI_HANDLE console = nullptr;
  IgnoreStatus(handles_.InstallProtocol(&console, &EFI_SIMPLE_TEXT_INPUT_PROTOCOL::kGuid, conIn_.Protocol()));
  IgnoreStatus(handles_.InstallProtocol(&console, &EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL::kGuid, conIn_.ProtocolEx()));
  IgnoreStatus(handles_.InstallProtocol(&console, &EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL::kGuid, conOut_.Protocol()));
  system_.ConsoleInHandle = console;
  system_.ConsoleOutHandle = console;
  system_.StandardErrorHandle = console;

  EFI_HANDLE statusCodes = nullptr;
  IgnoreStatus(handles_.InstallProtocol(&statusCodes, &EFI_STATUS_CODE_PROTOCOL::kGuid, statusCodes_.Protocol()));

  // The four HII protocols share a single handle, made by the first call in the same way.
  EFI_HANDLE hii = nullptr;
  IgnoreStatus(handles_.InstallProtocol(&hii, &EFI_HII_DATABASE_PROTOCOL::kGuid, hiiDatabase_.Protocol()));
  IgnoreStatus(handles_.InstallProtocol(&hii, &EFI_HII_STRING_PROTOCOL::kGuid, hiiStrings_.Protocol()));
  IgnoreStatus(handles_.InstallProtocol(&hii, &EFI_HII_FONT_PROTOCOL::kGuid, hiiFont_.Protocol()));
  IgnoreStatus(handles_.InstallProtocol(&hii, &EFI_HII_CONFIG_ROUTING_PROTOCOL::kGuid, configRouting_.Protocol()));
}
