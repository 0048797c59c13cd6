/*
 * Supplies fake setup services and a fake monitor chip to the tests derived from it. Nothing is
 * published until a test calls the install methods, so a test can also run with a protocol absent.
 * The callbacks receive no object pointer and find the current fixture through a static pointer,
 * which allows one live fixture at a time.
 */
#pragma once
// A fixture for the board data and the fans: the setup services serve variables of the test's
// own value cache, and the hardware monitor's chip is a register file that records writes.

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/setup/setup_services.h"
#include "frontend/fan/fan_data.h"
#include "platform/protocols/fan_data.h"
#include "platform/runtime/services.h"
#include "tests/fake/firmware_test.h"

class BoardFixture : public FirmwareTest {
 public:
  using Write = std::tuple<UINT8, UINT8, UINT8>;  // bank, register, value

 protected:
  BoardFixture() {
    active_ = this;
    services_.GetVariableCacheBuffer = CacheBuffer;
    ResetFanTables();
  }
  ~BoardFixture() override { active_ = nullptr; }

  void InstallServices() { Install(&SETUP_SERVICES_PROTOCOL::kGuid, &services_); }
  void InstallChip() {
    chip_.Read = ChipRead;
    chip_.Write = ChipWrite;
    Install(&HWM_CHIP_ACCESS_PROTOCOL::kGuid, &chip_);
  }
  // A null handle makes the firmware create a new one. It keeps the interface pointer, so the
  // object must outlive its use.
  EFI_HANDLE Install(const EFI_GUID* guid, void* interface) {
    EFI_HANDLE handle = nullptr;
    EXPECT_EQ(gBS->InstallProtocolInterface(&handle, guid, EFI_NATIVE_INTERFACE, interface), EFI_SUCCESS);
    return handle;
  }
  // Grows a variable with zeros but does not shrink it. Growth can move the bytes, so size a
  // variable before taking references or handing out its buffer.
  std::vector<UINT8>& Variable(const std::u16string& name, UINTN size = 0) {
    auto& bytes = cache_[name];
    if (bytes.size() < size) bytes.resize(size);
    return bytes;
  }

  std::vector<Write> writes_;
  std::map<std::pair<UINT8, UINT8>, UINT8> registers_;

 private:
  // Looks up by name alone, ignoring the GUID, and returns the vector's own storage: writes by the
  // code under test land in the test's bytes.
  static EFI_STATUS EFIAPI CacheBuffer(const CHAR16* name, const EFI_GUID*, void** buffer, UINTN* size) {
    auto found = active_->cache_.find(std::u16string(name));
    if (found == active_->cache_.end()) return EFI_NOT_FOUND;
    *buffer = found->second.data();
    *size = found->second.size();
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI ChipRead(UINT8 bank, UINT8 reg, UINT8* value) {
    *value = active_->registers_[{bank, reg}];
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI ChipWrite(UINT8 bank, UINT8 reg, UINT8 value) {
    active_->registers_[{bank, reg}] = value;
    active_->writes_.emplace_back(bank, reg, value);
    return EFI_SUCCESS;
  }

  static inline BoardFixture* active_ = nullptr;
  SETUP_SERVICES_PROTOCOL services_{};
  HWM_CHIP_ACCESS_PROTOCOL chip_{};
  std::map<std::u16string, std::vector<UINT8>> cache_;
};
