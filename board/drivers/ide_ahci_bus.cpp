#include "board/drivers/ide_ahci_bus.h"

#include <stdio.h>
#include <string.h>

#include "board/drivers/ata_pass_thru.h"
#include "board/drivers/lockable_drives.h"
#include "platform/runtime/services.h"

namespace {

// QEMU's AHCI controller has six ports; the board adds its simulated drives.
constexpr UINTN kMaxBusDevices = 6 + kMaxLockableDrives;
constexpr UINTN kIdentifyBytes = 512;
// Three seconds, in the pass-through's 100 ns units.
constexpr UINT64 kAtaTimeout = 30'000'000;

struct BusDevice {
  IDE_AHCI_DEVICE_RECORD record;
  // A drive behind the firmware's pass-through...
  EFI_ATA_PASS_THRU_PROTOCOL* passThru;
  UINT16 port;
  UINT16 portMultiplierPort;
  // ...or one of the board's simulated drives.
  LockableDrive* drive;
};

struct Bus {
  IDE_AHCI_BUS_PROTOCOL protocol;
  BusDevice devices[kMaxBusDevices];
  UINTN count;
  void (*log)(const char* line);
};
Bus gBus;

void Log(const char* line) {
  if (gBus.log != nullptr) gBus.log(line);
}

void SetIdentifyWord(IDE_AHCI_DEVICE_RECORD& record, UINTN word, UINT16 value) {
  memcpy(record.Identify + 2 * word, &value, sizeof(value));
}

// The model text of IDENTIFY words 27 to 46, trailing blanks dropped.
void ModelOf(const IDE_AHCI_DEVICE_RECORD& record, char* text) {
  UINTN length = 0;
  for (UINTN i = 0; i < ata_identify::kModelWords; ++i) {
    const UINT16 word = IdentifyWordOf(record, ata_identify::kModelWord + i);
    for (const UINT8 byte : {static_cast<UINT8>(word >> 8), static_cast<UINT8>(word)}) {
      text[length++] = byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '?';
    }
  }
  while (length > 0 && text[length - 1] == ' ') --length;
  text[length] = 0;
}

// A pool buffer aligned as the controller asks, freed with its owner.
class AlignedBuffer {
 public:
  AlignedBuffer(UINTN size, UINT32 alignment) {
    const UINTN align = alignment > 1 ? alignment : 1;
    if (EFI_ERROR(gBS->AllocatePool(EfiBootServicesData, size + align - 1, &pool_))) return;
    const UINTN address = reinterpret_cast<UINTN>(pool_);
    data_ = reinterpret_cast<UINT8*>((address + align - 1) / align * align);
    memset(data_, 0, size);
  }
  AlignedBuffer(const AlignedBuffer&) = delete;
  AlignedBuffer& operator=(const AlignedBuffer&) = delete;
  ~AlignedBuffer() {
    if (pool_ != nullptr) IgnoreStatus(gBS->FreePool(pool_));
  }
  UINT8* Data() const { return data_; }

 private:
  void* pool_ = nullptr;
  UINT8* data_ = nullptr;
};

// One command to a drive behind the pass-through; `in` receives a PIO data-in transfer.
EFI_STATUS PassThru(EFI_ATA_PASS_THRU_PROTOCOL* passThru, UINT16 port, UINT16 portMultiplierPort,
                    const EFI_ATA_COMMAND_BLOCK& command, UINT8* in, UINT32 inLength) {
  const UINT32 alignment = passThru->Mode != nullptr ? passThru->Mode->IoAlign : 1;
  AlignedBuffer acb(sizeof(EFI_ATA_COMMAND_BLOCK), alignment);
  AlignedBuffer asb(sizeof(EFI_ATA_STATUS_BLOCK), alignment);
  AlignedBuffer data(inLength > 0 ? inLength : 1, alignment);
  if (acb.Data() == nullptr || asb.Data() == nullptr || data.Data() == nullptr) return EFI_OUT_OF_RESOURCES;
  memcpy(acb.Data(), &command, sizeof(command));
  EFI_ATA_PASS_THRU_COMMAND_PACKET packet = {};
  packet.Asb = reinterpret_cast<EFI_ATA_STATUS_BLOCK*>(asb.Data());
  packet.Acb = reinterpret_cast<EFI_ATA_COMMAND_BLOCK*>(acb.Data());
  packet.Timeout = kAtaTimeout;
  if (inLength > 0) {
    packet.InDataBuffer = data.Data();
    packet.InTransferLength = inLength;
    packet.Protocol = ata_protocol::kPioDataIn;
    packet.Length = ata_length::kBytes | ata_length::kSectorCount;
  } else {
    packet.Protocol = ata_protocol::kNonData;
    packet.Length = ata_length::kNoDataTransfer;
  }
  RETURN_IF_ERROR(passThru->PassThru(passThru, port, portMultiplierPort, &packet, nullptr));
  if (inLength > 0) {
    if (packet.InTransferLength < inLength) return EFI_DEVICE_ERROR;
    memcpy(in, data.Data(), inLength);
  }
  return EFI_SUCCESS;
}

BusDevice* AddDevice() {
  if (gBus.count == kMaxBusDevices) return nullptr;
  BusDevice* device = &gBus.devices[gBus.count++];
  *device = {};
  return device;
}

void LogDevice(const BusDevice& device) {
  char model[2 * ata_identify::kModelWords + 1];
  ModelOf(device.record, model);
  char line[160];
  const UINT16 security = IdentifyWordOf(device.record, ata_identify::kSecurityStatusWord);
  if (device.drive != nullptr) {
    snprintf(line, sizeof(line), "board: ATA drive (simulated %u): %s, security 0x%04x\n",
             static_cast<unsigned>(device.drive->Index()), model, static_cast<unsigned>(security));
  } else {
    snprintf(line, sizeof(line), "board: ATA drive on port %u: %s, security 0x%04x\n",
             static_cast<unsigned>(device.port), model, static_cast<unsigned>(security));
  }
  Log(line);
}

// The drives that answer IDENTIFY DEVICE on every port of one controller; packet devices
// (optical drives) refuse it and are not listed.
void AddPassThruDevices(EFI_ATA_PASS_THRU_PROTOCOL* passThru) {
  UINT16 port = kAtaFirstAddress;
  while (!EFI_ERROR(passThru->GetNextPort(passThru, &port))) {
    UINT16 portMultiplierPort = kAtaFirstAddress;
    while (!EFI_ERROR(passThru->GetNextDevice(passThru, port, &portMultiplierPort))) {
      EFI_ATA_COMMAND_BLOCK identify = {};
      identify.AtaCommand = ata_command::kIdentifyDevice;
      identify.AtaSectorCount = 1;
      UINT8 data[kIdentifyBytes];
      const bool answered = !EFI_ERROR(PassThru(passThru, port, portMultiplierPort, identify, data, sizeof(data)));
      if (answered) {
        BusDevice* device = AddDevice();
        if (device == nullptr) return;
        memcpy(device->record.Identify, data, sizeof(data));
        device->passThru = passThru;
        device->port = port;
        device->portMultiplierPort = portMultiplierPort;
        LogDevice(*device);
      }
      // A device without a port multiplier is its port's only one, listed or not; the walk's
      // start value names it too, so asking again could return it once more.
      if (portMultiplierPort == kAtaNoPortMultiplier) break;
    }
  }
}

// A simulated drive's IDENTIFY: a SATA fixed disk with the security feature set and software
// settings preservation, supported and on; word 128 follows the drive.
void ComposeIdentify(BusDevice& device) {
  IDE_AHCI_DEVICE_RECORD& record = device.record;
  const CHAR16* model = device.drive->Model();
  for (UINTN i = 0; i < ata_identify::kModelWords; ++i) {
    const auto high = static_cast<UINT8>(model[2 * i]);
    const auto low = static_cast<UINT8>(model[2 * i + 1]);
    SetIdentifyWord(record, ata_identify::kModelWord + i, static_cast<UINT16>(high << 8 | low));
  }
  SetIdentifyWord(record, ata_identify::kSataCapabilitiesWord, ata_identify::kSataGen1To3);
  SetIdentifyWord(record, ata_identify::kSataFeaturesSupportedWord, ata_identify::kSoftwareSettingsPreservation);
  SetIdentifyWord(record, ata_identify::kSataFeaturesEnabledWord, ata_identify::kSoftwareSettingsPreservation);
  SetIdentifyWord(record, ata_identify::kCommandSetsWord, ata_identify::kSecurityFeatureSet);
  SetIdentifyWord(record, ata_identify::kSecurityStatusWord, device.drive->SecurityWord());
}

void RefreshSimulatedDrive(UINTN index) {
  for (UINTN i = 0; i < gBus.count; ++i) {
    BusDevice& device = gBus.devices[i];
    if (device.drive != nullptr && device.drive->Index() == index) {
      SetIdentifyWord(device.record, ata_identify::kSecurityStatusWord, device.drive->SecurityWord());
    }
  }
}

void AddSimulatedDrives() {
  for (UINTN i = 0; i < kMaxLockableDrives; ++i) {
    LockableDrive* drive = InstalledLockableDrive(i);
    if (drive == nullptr) break;
    BusDevice* device = AddDevice();
    if (device == nullptr) return;
    device->drive = drive;
    ComposeIdentify(*device);
    LogDevice(*device);
  }
  SetLockableDriveListener(RefreshSimulatedDrive);
}

// A simulated drive knows only the software-settings-preservation switch.
EFI_STATUS SimulatedCommand(BusDevice& device, const ATA_COMMAND_BLOCK& command) {
  const bool preservation = command.Command == ata_command::kSetFeatures &&
                            command.SectorCount == ata_command::kSoftwareSettingsPreservationFeature;
  if (!preservation ||
      (command.Features != ata_command::kEnableSataFeature && command.Features != ata_command::kDisableSataFeature)) {
    return EFI_DEVICE_ERROR;
  }
  const bool on = command.Features == ata_command::kEnableSataFeature;
  SetIdentifyWord(device.record, ata_identify::kSataFeaturesEnabledWord,
                  on ? ata_identify::kSoftwareSettingsPreservation : 0);
  char line[128];
  snprintf(line, sizeof(line), "board: simulated drive %u: software settings preservation %s\n",
           static_cast<unsigned>(device.drive->Index()), on ? "on" : "off");
  Log(line);
  return EFI_SUCCESS;
}

BusDevice* DeviceOf(void* record) {
  for (UINTN i = 0; i < gBus.count; ++i) {
    if (&gBus.devices[i].record == record) return &gBus.devices[i];
  }
  return nullptr;
}

void LogCommand(const BusDevice& device, const ATA_COMMAND_BLOCK& command, EFI_STATUS status) {
  char line[160];
  const int used = device.drive != nullptr ? snprintf(line, sizeof(line), "board: ATA command to simulated drive %u",
                                                      static_cast<unsigned>(device.drive->Index()))
                                           : snprintf(line, sizeof(line), "board: ATA command to port %u",
                                                      static_cast<unsigned>(device.port));
  if (used <= 0 || static_cast<UINTN>(used) >= sizeof(line)) return;
  snprintf(line + used, sizeof(line) - used, ": 0x%02x features 0x%02x count %u: %s (0x%llx)\n",
           static_cast<unsigned>(command.Command), static_cast<unsigned>(command.Features),
           static_cast<unsigned>(UINT16{command.SectorCount}), EFI_ERROR(status) ? "failed" : "done",
           static_cast<unsigned long long>(status));
  Log(line);
}

// The block carries a non-data command: its command, features and 16-bit sector count.
EFI_STATUS EFIAPI AtaPassThrough(void* record, ATA_COMMAND_BLOCK* command) {
  BusDevice* device = DeviceOf(record);
  if (device == nullptr || command == nullptr) return EFI_INVALID_PARAMETER;
  EFI_STATUS status;
  if (device->drive != nullptr) {
    status = SimulatedCommand(*device, *command);
  } else {
    EFI_ATA_COMMAND_BLOCK forwarded = {};
    forwarded.AtaCommand = command->Command;
    forwarded.AtaFeatures = command->Features;
    const UINT16 count = command->SectorCount;
    forwarded.AtaSectorCount = static_cast<UINT8>(count);
    forwarded.AtaSectorCountExp = static_cast<UINT8>(count >> 8);
    status = PassThru(device->passThru, device->port, device->portMultiplierPort, forwarded, nullptr, 0);
  }
  LogCommand(*device, *command, status);
  return status;
}

}  // namespace

UINT16 IdentifyWordOf(const IDE_AHCI_DEVICE_RECORD& record, UINTN word) {
  UINT16 value;
  memcpy(&value, record.Identify + 2 * word, sizeof(value));
  return value;
}

EFI_STATUS InstallIdeAhciBus(void (*log)(const char* line)) {
  gBus.count = 0;
  gBus.log = log;
  SetLockableDriveListener(nullptr);
  EFI_HANDLE* handles = nullptr;
  UINTN count = 0;
  if (!EFI_ERROR(gBS->LocateHandleBuffer(ByProtocol, &EFI_ATA_PASS_THRU_PROTOCOL::kGuid, nullptr, &count, &handles))) {
    for (UINTN i = 0; i < count; ++i) {
      if (auto* passThru = HandleProtocol<EFI_ATA_PASS_THRU_PROTOCOL>(handles[i])) AddPassThruDevices(passThru);
    }
    IgnoreStatus(gBS->FreePool(handles));
  }
  AddSimulatedDrives();
  if (gBus.count == 0) return EFI_NOT_FOUND;
  for (UINTN i = 0; i + 1 < gBus.count; ++i) gBus.devices[i].record.Link.Next = &gBus.devices[i + 1].record.Link;
  gBus.devices[gBus.count - 1].record.Link.Next = nullptr;
  gBus.protocol = {};
  gBus.protocol.Devices = &gBus.devices[0].record.Link;
  gBus.protocol.AtaPassThrough = AtaPassThrough;
  EFI_HANDLE handle = nullptr;
  return gBS->InstallProtocolInterface(&handle, &IDE_AHCI_BUS_PROTOCOL::kGuid, EFI_NATIVE_INTERFACE, &gBus.protocol);
}
