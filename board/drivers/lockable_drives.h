#pragma once
// Simulated drives with the ATA security feature set, for the setup driver's drive passwords:
// each has a user and a master password, comes up locked after a reset while its user
// password is set, and counts wrong unlock attempts until its attempt counter expires. What a
// drive keeps across resets lives in the variable "BoardDriveState": for each drive which
// passwords are set and a digest of each, never the password itself.

#include "platform/protocols/hdd_security.h"
#include "platform/uefi/device_path.h"
#include "platform/uefi/types.h"

inline constexpr UINTN kMaxLockableDrives = 2;
inline constexpr const CHAR16* kBoardDriveStateName = u"BoardDriveState";
// Wrong unlock attempts before the drive refuses any more until the next reset.
inline constexpr UINT8 kDriveUnlockAttempts = 5;

#pragma pack(push, 1)
struct SIMULATED_DRIVE_STATE {
  UINT8 UserSet;
  UINT8 MasterSet;
  UINT8 Reserved[6];
  UINT64 UserDigest;
  UINT64 MasterDigest;
};
#pragma pack(pop)
static_assert(sizeof(SIMULATED_DRIVE_STATE) == 24);

// The digest a drive keeps of a 32-byte password (FNV-1a, 64 bits, over the 32 bytes).
UINT64 DrivePasswordDigest(const UINT8* password);

// One drive: its security protocol, its device path and the device data that carry the model.
class LockableDrive {
 public:
  void Start(UINTN index, const SIMULATED_DRIVE_STATE& state);

  HDD_DRIVE_SECURITY_PROTOCOL* Protocol() { return &protocol_; }
  EFI_DEVICE_PATH_PROTOCOL* DevicePath() { return reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL*>(path_); }
  const SIMULATED_DRIVE_STATE& State() const { return state_; }
  bool Unlocked() const { return unlocked_; }
  UINTN Index() const { return index_; }
  // Blank-padded to drive_bus::kModelTextChars, as drives report it.
  const CHAR16* Model() const { return model_; }
  // The ATA security status word (IDENTIFY word 128).
  UINT16 SecurityWord() const;

  EFI_STATUS GetStatus(UINT16* status) const;
  EFI_STATUS SetPassword(UINT16 type, const UINT8* password);
  EFI_STATUS Unlock(UINT16 type, const UINT8* password);
  EFI_STATUS Disable(UINT16 type, const UINT8* password);
  EFI_STATUS Erase(UINT16 type, const UINT8* password);
  void Freeze();
  UINT32 PasswordFlags() const;

 private:
  bool Matches(UINT16 type, const UINT8* password) const;
  bool Locked() const { return state_.UserSet != 0 && !unlocked_; }
  void Save();
  void Changed() const;

  // The layout that the setup driver reads the model through: device data whose byte 0x28
  // holds the controller's address, whose byte 0x178 holds the namespace record's, whose
  // byte 8 holds the model text's.
  struct ModelRecord {
    UINT8 Reserved[8];
    CHAR16* Model;
  };
  struct Controller {
    UINT8 Reserved[0x178];
    ModelRecord* Namespace;
  };
  struct DeviceData {
    UINT8 Reserved[0x28];
    Controller* Owner;
  };

  HDD_DRIVE_SECURITY_PROTOCOL protocol_{};
  SIMULATED_DRIVE_STATE state_{};
  UINTN index_ = 0;
  bool unlocked_ = false;
  bool frozen_ = false;
  UINT8 failures_ = 0;
  CHAR16 model_[drive_bus::kModelTextChars + 1] = {};
  ModelRecord record_{};
  Controller controller_{};
  DeviceData data_{};
  // Acpi(PNP0A03,0)/Pci(0x17,index)/End.
  UINT8 path_[22] = {};
};

// Installs the drives that "BoardTestDevices" asks for, then HDD_SECURITY_PROTOCOL.
EFI_STATUS InstallLockableDrives();
// The drive of that index, when installed.
LockableDrive* InstalledLockableDrive(UINTN index);
// Called with the drive's index whenever a drive's security state changes, so that the bus
// driver's IDENTIFY data of the drive stay current.
void SetLockableDriveListener(void (*listener)(UINTN index));
