#pragma once
// The security fixture with the board's simulated lockable drives: a password variable with
// no passwords, drives installed from their stored states, and the drive list freed after.

#include <string.h>

#include <vector>

#include "board/drivers/lockable_drives.h"
#include "board/drivers/test_devices.h"
#include "engine/forms/security/hdd_security.h"
#include "tests/host/engine/forms/security/security_fixture.h"

class LockableDrivesTest : public SecurityTest {
 protected:
  void SetUp() override {
    SecurityTest::SetUp();
    StorePasswords(std::vector<UINT8>(kPasswordVariableSize, 0));
  }
  void TearDown() override {
    FreeHddDriveList();
    SecurityTest::TearDown();
  }
  void InstallDrives(std::vector<SIMULATED_DRIVE_STATE> states) {
    firmware_.Variables().Write(kBoardTestDevicesName, kBoardTestDevicesGuid, 7,
                                {static_cast<UINT8>(states.size()), 0});
    std::vector<UINT8> bytes(states.size() * sizeof(SIMULATED_DRIVE_STATE));
    memcpy(bytes.data(), states.data(), bytes.size());
    firmware_.Variables().Write(kBoardDriveStateName, kBoardTestDevicesGuid, 7, bytes);
    ASSERT_EQ(InstallLockableDrives(), EFI_SUCCESS);
  }
  LockableDrive& Drive(UINTN index) { return *InstalledLockableDrive(index); }
};
