// The board's IDE/AHCI bus under the setup driver's clean-up before a reset: the drives of a
// controller's ATA pass-through as they answer IDENTIFY, the simulated lockable drives whose
// security word follows their state, and the commands each receives.

#include "board/drivers/ide_ahci_bus.h"

#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "board/drivers/ata_pass_thru.h"
#include "board/drivers/lockable_drives.h"
#include "board/drivers/test_devices.h"
#include "engine/core/handlers/boot_handlers.h"
#include "platform/protocols/platform_extensions.h"
#include "platform/runtime/services.h"
#include "tests/fake/firmware_test.h"

namespace {

std::vector<std::string> gLines;
void Record(const char* line) { gLines.emplace_back(line); }

bool Logged(std::string_view text) {
  for (const auto& line : gLines) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

// An AHCI controller behind the UEFI ATA pass-through: a disk on port 0 and a packet device
// on port 2 that refuses IDENTIFY DEVICE. Non-data commands are recorded and, as QEMU's disks
// do with a SATA feature they lack, aborted.
struct FakeAtaController {
  static constexpr UINT32 kIoAlign = 64;
  EFI_ATA_PASS_THRU_PROTOCOL protocol{};
  EFI_ATA_PASS_THRU_MODE mode{0x3, kIoAlign};
  UINT16 identify[256] = {};
  struct Sent {
    UINT16 port;
    EFI_ATA_COMMAND_BLOCK block;
    UINT8 protocol;
  };
  std::vector<Sent> sent;
  bool misaligned = false;

  static inline FakeAtaController* active = nullptr;

  FakeAtaController() {
    active = this;
    protocol.Mode = &mode;
    protocol.PassThru = PassThru;
    protocol.GetNextPort = GetNextPort;
    protocol.GetNextDevice = GetNextDevice;
    const char model[] = "QEMU HARDDISK                           ";
    for (UINTN i = 0; i < ata_identify::kModelWords; ++i) {
      identify[ata_identify::kModelWord + i] = static_cast<UINT16>(model[2 * i] << 8 | model[2 * i + 1]);
    }
    identify[0] = 0x0040;
    identify[255] = 0xA5A5;
  }
  ~FakeAtaController() { active = nullptr; }
  // Like the firmware's driver, it tells the walk's start from its one drive by the call before.

  static bool Aligned(const void* address) { return reinterpret_cast<UINTN>(address) % kIoAlign == 0; }

  static EFI_STATUS EFIAPI PassThru(EFI_ATA_PASS_THRU_PROTOCOL*, UINT16 port, UINT16 multiplier,
                                    EFI_ATA_PASS_THRU_COMMAND_PACKET* packet, EFI_EVENT) {
    FakeAtaController& self = *active;
    if (!Aligned(packet->Acb) || !Aligned(packet->Asb) || (packet->InDataBuffer && !Aligned(packet->InDataBuffer))) {
      self.misaligned = true;
    }
    if (multiplier != kAtaNoPortMultiplier) return EFI_INVALID_PARAMETER;
    if (packet->Acb->AtaCommand == ata_command::kIdentifyDevice) {
      if (port != 0) return EFI_DEVICE_ERROR;
      if (packet->Protocol != ata_protocol::kPioDataIn || packet->InTransferLength != sizeof(self.identify)) {
        return EFI_INVALID_PARAMETER;
      }
      memcpy(packet->InDataBuffer, self.identify, sizeof(self.identify));
      return EFI_SUCCESS;
    }
    self.sent.push_back({port, *packet->Acb, packet->Protocol});
    return EFI_DEVICE_ERROR;
  }
  static EFI_STATUS EFIAPI GetNextPort(EFI_ATA_PASS_THRU_PROTOCOL*, UINT16* port) {
    if (*port == kAtaFirstAddress)
      *port = 0;
    else if (*port == 0)
      *port = 2;
    else
      return EFI_NOT_FOUND;
    return EFI_SUCCESS;
  }
  // Each port has one device without a port multiplier. The walk's start value names that
  // device as well, so a walk that asks again is handed the same device for ever.
  static EFI_STATUS EFIAPI GetNextDevice(EFI_ATA_PASS_THRU_PROTOCOL*, UINT16, UINT16* multiplier) {
    if (*multiplier != kAtaFirstAddress) return EFI_NOT_FOUND;
    *multiplier = kAtaNoPortMultiplier;
    return EFI_SUCCESS;
  }
};

class IdeAhciBusTest : public FirmwareTest {
 protected:
  void SetUp() override { gLines.clear(); }
  static std::vector<const IDE_AHCI_DEVICE_RECORD*> Records() {
    std::vector<const IDE_AHCI_DEVICE_RECORD*> records;
    auto* bus = LocateProtocol<IDE_AHCI_BUS_PROTOCOL>();
    if (bus == nullptr) return records;
    for (const IDE_AHCI_LINK* link = bus->Devices; link != nullptr; link = link->Next) {
      records.push_back(
          reinterpret_cast<const IDE_AHCI_DEVICE_RECORD*>(reinterpret_cast<const UINT8*>(link) - kIdeAhciLinkOffset));
    }
    return records;
  }
};

constexpr UINT8 kPassword[kDrivePasswordBytes] = {'s', 'e', 'c', 'r', 'e', 't'};

TEST_F(IdeAhciBusTest, SecuredUnlockedDrivesOfTheBusStopPreservingSettingsBeforeAReset) {
  FakeAtaController controller;
  // Secured and unlocked, with software settings preservation: the handler sends it the
  // command, which the disk aborts.
  controller.identify[ata_identify::kSataCapabilitiesWord] = 0x0106;
  controller.identify[ata_identify::kSataFeaturesSupportedWord] = ata_identify::kSoftwareSettingsPreservation;
  controller.identify[ata_identify::kSecurityStatusWord] = ata_security::kSupported | ata_security::kEnabled;
  EFI_HANDLE controllerHandle = nullptr;
  ASSERT_EQ(
      firmware_.Handles().InstallProtocol(&controllerHandle, &EFI_ATA_PASS_THRU_PROTOCOL::kGuid, &controller.protocol),
      EFI_SUCCESS);
  // Two lockable drives; the second comes up locked by the password it kept.
  SIMULATED_DRIVE_STATE states[2] = {};
  states[1].UserSet = 1;
  states[1].UserDigest = DrivePasswordDigest(kPassword);
  firmware_.Variables().Write(kBoardTestDevicesName, kBoardTestDevicesGuid, 3, {2});
  firmware_.Variables().Write(
      kBoardDriveStateName, kBoardTestDevicesGuid, 3,
      std::vector<UINT8>(reinterpret_cast<UINT8*>(states), reinterpret_cast<UINT8*>(states) + sizeof(states)));
  ASSERT_EQ(InstallLockableDrives(), EFI_SUCCESS);
  ASSERT_EQ(InstallIdeAhciBus(Record), EFI_SUCCESS);

  // The disk as it answered IDENTIFY, the packet device not at all, then the simulated drives.
  const auto records = Records();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(memcmp(records[0]->Identify, controller.identify, sizeof(controller.identify)), 0);
  EXPECT_FALSE(controller.misaligned) << "buffers at the controller's I/O alignment";
  EXPECT_TRUE(Logged("board: ATA drive on port 0: QEMU HARDDISK, security 0x0003\n"));
  EXPECT_TRUE(Logged("board: ATA drive (simulated 1): QEMU Lockable Disk B, security 0x0007\n"));
  EXPECT_EQ(IdentifyWordOf(*records[1], ata_identify::kSecurityStatusWord), ata_security::kSupported);
  EXPECT_EQ(IdentifyWordOf(*records[2], ata_identify::kSecurityStatusWord),
            ata_security::kSupported | ata_security::kEnabled | ata_security::kLocked);

  // Setting a password on the first drive secures it, unlocked: the record follows.
  LockableDrive* first = InstalledLockableDrive(0);
  ASSERT_EQ(first->SetPassword(static_cast<UINT16>(DrivePasswordType::User), kPassword), EFI_SUCCESS);
  EXPECT_EQ(IdentifyWordOf(*records[1], ata_identify::kSecurityStatusWord),
            ata_security::kSupported | ata_security::kEnabled);

  PreserveAtaSettingsBeforeReset();
  ASSERT_EQ(controller.sent.size(), 1u);
  EXPECT_EQ(controller.sent[0].port, 0);
  EXPECT_EQ(controller.sent[0].protocol, ata_protocol::kNonData);
  EXPECT_EQ(controller.sent[0].block.AtaCommand, ata_command::kSetFeatures);
  EXPECT_EQ(controller.sent[0].block.AtaFeatures, ata_command::kDisableSataFeature);
  EXPECT_EQ(controller.sent[0].block.AtaSectorCount, 6);
  EXPECT_EQ(controller.sent[0].block.AtaSectorCountExp, 0);
  EXPECT_TRUE(Logged("board: ATA command to port 0: 0xef features 0x90 count 6: failed"));
  EXPECT_TRUE(Logged("board: simulated drive 0: software settings preservation off\n"));
  EXPECT_FALSE(Logged("simulated drive 1: software")) << "a locked drive is passed over";
  EXPECT_EQ(IdentifyWordOf(*records[1], ata_identify::kSataFeaturesEnabledWord), 0);
  EXPECT_EQ(IdentifyWordOf(*records[2], ata_identify::kSataFeaturesEnabledWord),
            ata_identify::kSoftwareSettingsPreservation);

  // Unlocked at power-on, the second drive is asked too.
  ASSERT_EQ(InstalledLockableDrive(1)->Unlock(static_cast<UINT16>(DrivePasswordType::User), kPassword), EFI_SUCCESS);
  gLines.clear();
  PreserveAtaSettingsBeforeReset();
  EXPECT_TRUE(Logged("board: simulated drive 1: software settings preservation off\n"));
}

TEST_F(IdeAhciBusTest, ASimulatedDriveAbortsWhatItDoesNotKnowAndABusWithoutDrivesIsNotOffered) {
  // No controller and no lockable drives asked for.
  EXPECT_EQ(InstallLockableDrives(), EFI_NOT_STARTED);
  EXPECT_EQ(InstallIdeAhciBus(Record), EFI_NOT_FOUND);
  EXPECT_EQ(LocateProtocol<IDE_AHCI_BUS_PROTOCOL>(), nullptr);

  firmware_.Variables().Write(kBoardTestDevicesName, kBoardTestDevicesGuid, 3, {1});
  ASSERT_EQ(InstallLockableDrives(), EFI_SUCCESS);
  ASSERT_EQ(InstallIdeAhciBus(Record), EFI_SUCCESS);
  auto* bus = LocateProtocol<IDE_AHCI_BUS_PROTOCOL>();
  ASSERT_NE(bus, nullptr);
  void* drive = reinterpret_cast<UINT8*>(bus->Devices) - kIdeAhciLinkOffset;
  ATA_COMMAND_BLOCK command = {};
  command.Command = ata_command::kSetFeatures;
  command.Features = 0x02;  // write cache on
  EXPECT_EQ(bus->AtaPassThrough(drive, &command), EFI_DEVICE_ERROR);
  command.Features = ata_command::kEnableSataFeature;
  command.SectorCount = ata_command::kSoftwareSettingsPreservationFeature;
  EXPECT_EQ(bus->AtaPassThrough(drive, &command), EFI_SUCCESS);
  int outside = 0;
  EXPECT_EQ(bus->AtaPassThrough(&outside, &command), EFI_INVALID_PARAMETER);
}

}  // namespace
