#include "board/drivers/lockable_drives.h"

#include <cstring>

#include "board/drivers/test_devices.h"
#include "platform/runtime/services.h"

namespace {

constexpr UINT32 kNonVolatile = 0x7;
constexpr const char16_t* kModels[kMaxLockableDrives] = {u"QEMU Lockable Disk A", u"QEMU Lockable Disk B"};

LockableDrive gDrives[kMaxLockableDrives];
EFI_HANDLE gDriveHandles[kMaxLockableDrives] = {};
UINTN gDriveCount = 0;
SIMULATED_DRIVE_STATE gStates[kMaxLockableDrives] = {};
HDD_SECURITY_PROTOCOL gSecurity = {1, 0};
EFI_HANDLE gSecurityHandle = nullptr;
void (*gListener)(UINTN index) = nullptr;

LockableDrive* DriveOf(HDD_DRIVE_SECURITY_PROTOCOL* protocol) {
  for (UINTN i = 0; i < gDriveCount; ++i) {
    if (gDrives[i].Protocol() == protocol) return &gDrives[i];
  }
  return nullptr;
}

EFI_STATUS EFIAPI GetSecurityStatus(HDD_DRIVE_SECURITY_PROTOCOL* self, UINT16* status) {
  LockableDrive* drive = DriveOf(self);
  if (drive == nullptr || status == nullptr) return EFI_INVALID_PARAMETER;
  return drive->GetStatus(status);
}
EFI_STATUS EFIAPI SetPassword(HDD_DRIVE_SECURITY_PROTOCOL* self, UINT16 type, const UINT8* password, UINTN) {
  LockableDrive* drive = DriveOf(self);
  return drive == nullptr || password == nullptr ? EFI_INVALID_PARAMETER : drive->SetPassword(type, password);
}
EFI_STATUS EFIAPI Unlock(HDD_DRIVE_SECURITY_PROTOCOL* self, UINT16 type, const UINT8* password) {
  LockableDrive* drive = DriveOf(self);
  return drive == nullptr || password == nullptr ? EFI_INVALID_PARAMETER : drive->Unlock(type, password);
}
EFI_STATUS EFIAPI DisablePassword(HDD_DRIVE_SECURITY_PROTOCOL* self, UINT16 type, const UINT8* password) {
  LockableDrive* drive = DriveOf(self);
  return drive == nullptr || password == nullptr ? EFI_INVALID_PARAMETER : drive->Disable(type, password);
}
EFI_STATUS EFIAPI FreezeLock(HDD_DRIVE_SECURITY_PROTOCOL* self) {
  LockableDrive* drive = DriveOf(self);
  if (drive == nullptr) return EFI_INVALID_PARAMETER;
  drive->Freeze();
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI SecureErase(HDD_DRIVE_SECURITY_PROTOCOL* self, UINT16 type, const UINT8* password) {
  LockableDrive* drive = DriveOf(self);
  return drive == nullptr || password == nullptr ? EFI_INVALID_PARAMETER : drive->Erase(type, password);
}
EFI_STATUS EFIAPI GetPasswordFlags(HDD_DRIVE_SECURITY_PROTOCOL* self, UINT32* flags) {
  LockableDrive* drive = DriveOf(self);
  if (drive == nullptr || flags == nullptr) return EFI_INVALID_PARAMETER;
  *flags = drive->PasswordFlags();
  return EFI_SUCCESS;
}

void SaveStates() {
  for (UINTN i = 0; i < gDriveCount; ++i) gStates[i] = gDrives[i].State();
  IgnoreStatus(gRT->SetVariable(kBoardDriveStateName, &kBoardTestDevicesGuid, kNonVolatile,
                                gDriveCount * sizeof(SIMULATED_DRIVE_STATE), gStates));
}

void LoadStates() {
  UINTN size = sizeof(gStates);
  UINT32 attributes = 0;
  if (EFI_ERROR(gRT->GetVariable(kBoardDriveStateName, &kBoardTestDevicesGuid, &attributes, &size, gStates))) {
    size = 0;
  }
  // Drives that the variable does not cover start without passwords.
  memset(reinterpret_cast<UINT8*>(gStates) + size, 0, sizeof(gStates) - size);
}

}  // namespace

UINT64 DrivePasswordDigest(const UINT8* password) {
  UINT64 digest = 0xCBF29CE484222325ull;
  for (UINTN i = 0; i < kDrivePasswordBytes; ++i) {
    digest ^= password[i];
    digest *= 0x100000001B3ull;
  }
  return digest;
}

void LockableDrive::Start(UINTN index, const SIMULATED_DRIVE_STATE& state) {
  index_ = index;
  state_ = state;
  unlocked_ = false;
  frozen_ = false;
  failures_ = 0;
  // The model as drives report it: blank-padded to 40 characters.
  for (UINTN i = 0; i < drive_bus::kModelTextChars; ++i) model_[i] = u' ';
  for (UINTN i = 0; kModels[index][i] != 0; ++i) model_[i] = kModels[index][i];
  record_.Model = model_;
  controller_.Namespace = &record_;
  data_.Owner = &controller_;
  const UINT8 path[] = {
      0x02, 0x01, 12,   0, 0xD0, 0x41, 0x03, 0x0A, 0, 0, 0, 0, 0x01, 0x01, 6, 0, static_cast<UINT8>(index),
      0x17, 0x7F, 0xFF, 4, 0};
  static_assert(sizeof(path) == sizeof(path_));
  memcpy(path_, path, sizeof(path_));
  protocol_ = {GetSecurityStatus, ::SetPassword,    ::Unlock, DisablePassword,  FreezeLock,
               SecureErase,       GetPasswordFlags, &data_,   drive_bus::kNvme, 0,
               nullptr,           nullptr};
}

bool LockableDrive::Matches(UINT16 type, const UINT8* password) const {
  const UINT64 digest = DrivePasswordDigest(password);
  if (type == static_cast<UINT16>(DrivePasswordType::Master))
    return state_.MasterSet != 0 && digest == state_.MasterDigest;
  return state_.UserSet != 0 && digest == state_.UserDigest;
}

void LockableDrive::Save() {
  SaveStates();
  Changed();
}

UINT16 LockableDrive::SecurityWord() const {
  UINT16 word = ata_security::kSupported;
  if (state_.UserSet != 0) word |= ata_security::kEnabled;
  if (Locked()) word |= ata_security::kLocked;
  if (frozen_) word |= ata_security::kFrozen;
  if (failures_ >= kDriveUnlockAttempts) word |= ata_security::kAttemptsExpired;
  return word;
}

EFI_STATUS LockableDrive::GetStatus(UINT16* status) const {
  *status = SecurityWord();
  return EFI_SUCCESS;
}

void LockableDrive::Changed() const {
  if (gListener != nullptr) gListener(index_);
}

void LockableDrive::Freeze() {
  frozen_ = true;
  Changed();
}

EFI_STATUS LockableDrive::SetPassword(UINT16 type, const UINT8* password) {
  if (Locked() || frozen_) return EFI_ACCESS_DENIED;
  if (type == static_cast<UINT16>(DrivePasswordType::Master)) {
    state_.MasterSet = 1;
    state_.MasterDigest = DrivePasswordDigest(password);
  } else {
    state_.UserSet = 1;
    state_.UserDigest = DrivePasswordDigest(password);
    unlocked_ = true;
  }
  Save();
  return EFI_SUCCESS;
}

EFI_STATUS LockableDrive::Unlock(UINT16 type, const UINT8* password) {
  if (failures_ >= kDriveUnlockAttempts) return EFI_ACCESS_DENIED;
  if (!Matches(type, password)) {
    ++failures_;
    Changed();
    return EFI_ACCESS_DENIED;
  }
  unlocked_ = true;
  Changed();
  return EFI_SUCCESS;
}

EFI_STATUS LockableDrive::Disable(UINT16 type, const UINT8* password) {
  if (Locked() || frozen_ || !Matches(type, password)) return EFI_ACCESS_DENIED;
  state_.UserSet = 0;
  state_.UserDigest = 0;
  Save();
  return EFI_SUCCESS;
}

EFI_STATUS LockableDrive::Erase(UINT16 type, const UINT8* password) {
  if (frozen_ || !Matches(type, password)) return EFI_ACCESS_DENIED;
  state_.UserSet = 0;
  state_.UserDigest = 0;
  unlocked_ = true;
  Save();
  return EFI_SUCCESS;
}

UINT32 LockableDrive::PasswordFlags() const {
  UINT32 flags = 0;
  if (state_.MasterSet != 0) flags |= drive_password_flag::kMasterUsable;
  if (state_.UserSet != 0) flags |= drive_password_flag::kUserInstalled;
  return flags;
}

EFI_STATUS InstallLockableDrives() {
  const BOARD_TEST_DEVICES devices = ReadBoardTestDevices();
  const UINTN count = devices.LockableDrives < kMaxLockableDrives ? devices.LockableDrives : kMaxLockableDrives;
  gDriveCount = 0;
  if (count == 0) return EFI_NOT_STARTED;
  LoadStates();
  gDriveCount = count;
  for (UINTN i = 0; i < count; ++i) {
    gDrives[i].Start(i, gStates[i]);
    gDriveHandles[i] = nullptr;
    RETURN_IF_ERROR(gBS->InstallMultipleProtocolInterfaces(&gDriveHandles[i], &EFI_DEVICE_PATH_PROTOCOL::kGuid,
                                                           gDrives[i].DevicePath(), &HDD_DRIVE_SECURITY_PROTOCOL::kGuid,
                                                           gDrives[i].Protocol(), nullptr));
  }
  gSecurity.DriveCount = static_cast<UINT32>(count);
  gSecurityHandle = nullptr;
  return gBS->InstallProtocolInterface(&gSecurityHandle, &HDD_SECURITY_PROTOCOL::kGuid, EFI_NATIVE_INTERFACE,
                                       &gSecurity);
}

LockableDrive* InstalledLockableDrive(UINTN index) { return index < gDriveCount ? &gDrives[index] : nullptr; }

void SetLockableDriveListener(void (*listener)(UINTN index)) { gListener = listener; }
