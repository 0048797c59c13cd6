#pragma once
// The services around the machine itself: resets (recorded, never performed), the
// watchdog, the monotonic counters, configuration tables, and the CRC and memory services.

#include <span>
#include <string>
#include <vector>

#include "platform/uefi/system_table.h"
#include "tests/fake/clock.h"
#include "tests/fake/events.h"

UINT32 Crc32(std::span<const UINT8> bytes);

class FakeSystemControl {
 public:
  struct Reset {
    EFI_RESET_TYPE type;
    EFI_STATUS status;
    std::vector<UINT8> data;
  };
  struct Watchdog {
    UINTN timeoutSeconds;
    UINT64 code;
    std::u16string data;
    UINT64 armedAt;
  };

  FakeSystemControl(const FakeClock& clock, FakeEvents& events);
  ~FakeSystemControl();
  FakeSystemControl(const FakeSystemControl&) = delete;
  FakeSystemControl& operator=(const FakeSystemControl&) = delete;

  void Install(EFI_SYSTEM_TABLE& system, EFI_BOOT_SERVICES& boot, EFI_RUNTIME_SERVICES& runtime);

  void ResetSystem(EFI_RESET_TYPE type, EFI_STATUS status, UINTN size, const void* data);
  EFI_STATUS SetWatchdog(UINTN timeout, UINT64 code, UINTN size, const CHAR16* data);
  EFI_STATUS NextMonotonicCount(UINT64* count);
  EFI_STATUS NextHighMonotonicCount(UINT32* high);
  EFI_STATUS InstallConfigurationTable(const EFI_GUID* guid, void* table);

  const std::vector<Reset>& Resets() const { return resets_; }
  const std::vector<Watchdog>& WatchdogCalls() const { return watchdog_; }
  // Whether the last arming of the watchdog has run out on the fake clock.
  bool WatchdogExpired() const;

  static FakeSystemControl& Active();

 private:
  void PublishTables();

  const FakeClock& clock_;
  FakeEvents& events_;
  EFI_SYSTEM_TABLE* system_ = nullptr;
  std::vector<EFI_CONFIGURATION_TABLE> tables_;
  std::vector<Reset> resets_;
  std::vector<Watchdog> watchdog_;
  UINT64 monotonic_ = 0;
  FakeSystemControl* previous_;
};
