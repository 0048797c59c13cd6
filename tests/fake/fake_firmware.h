#pragma once
// The fake firmware of the host tests: real service tables over stateful fakes, set as the
// product's globals for the life of the object. Each service lives in its own class; this
// facade only wires them together and, at the end, fails the test for every pool buffer or
// page range left behind (see FakePool::Keep for what firmware legitimately holds).

#include "platform/uefi/system_table.h"
#include "tests/fake/clock.h"
#include "tests/fake/config_routing.h"
#include "tests/fake/console_in.h"
#include "tests/fake/console_out.h"
#include "tests/fake/events.h"
#include "tests/fake/firmware_volume.h"
#include "tests/fake/handles.h"
#include "tests/fake/hardware.h"
#include "tests/fake/hii_database.h"
#include "tests/fake/hii_font.h"
#include "tests/fake/hii_strings.h"
#include "tests/fake/loaded_image.h"
#include "tests/fake/pool.h"
#include "tests/fake/realtime_clock.h"
#include "tests/fake/status_codes.h"
#include "tests/fake/system_control.h"
#include "tests/fake/variables.h"

class FakeFirmware {
 public:
  FakeFirmware();
  ~FakeFirmware();
  FakeFirmware(const FakeFirmware&) = delete;
  FakeFirmware& operator=(const FakeFirmware&) = delete;

  // Moves the clock, firing timers in order.
  void Advance(UINT64 microseconds) { events_.Advance(microseconds); }

  EFI_SYSTEM_TABLE& SystemTable() { return system_; }
  EFI_HANDLE ImageHandle() const { return image_.ImageHandle(); }

  FakeClock& Clock() { return clock_; }
  FakePool& Pool() { return pool_; }
  FakeEvents& Events() { return events_; }
  FakeHandles& Handles() { return handles_; }
  FakeVariables& Variables() { return variables_; }
  FakeRealTimeClock& Time() { return time_; }
  FakeSystemControl& Control() { return control_; }
  FakeConsoleOut& ConOut() { return conOut_; }
  FakeConsoleIn& ConIn() { return conIn_; }
  FakeStatusCodes& StatusCodes() { return statusCodes_; }
  FakeHiiDatabase& HiiDatabase() { return hiiDatabase_; }
  FakeHiiStrings& HiiStrings() { return hiiStrings_; }
  FakeHiiFont& HiiFont() { return hiiFont_; }
  FakeConfigRouting& ConfigRouting() { return configRouting_; }
  FakeFirmwareVolume& Volume() { return volume_; }
  FakeLoadedImage& Image() { return image_; }
  FakeHardware& Hardware() { return hardware_; }

 private:
  void FillTables();
  void InstallProtocols();

  FakeClock clock_;
  FakePool pool_;
  FakeEvents events_{clock_};
  FakeHandles handles_{pool_, events_};
  FakeVariables variables_;
  FakeRealTimeClock time_{clock_};
  FakeSystemControl control_{clock_, events_};
  FakeConsoleOut conOut_;
  FakeConsoleIn conIn_{events_};
  FakeStatusCodes statusCodes_;
  FakeHiiDatabase hiiDatabase_;
  FakeHiiStrings hiiStrings_{hiiDatabase_};
  FakeHiiFont hiiFont_{pool_};
  FakeConfigRouting configRouting_;
  FakeFirmwareVolume volume_{pool_};
  FakeHardware hardware_{clock_};
  EFI_SYSTEM_TABLE system_{};
  EFI_BOOT_SERVICES boot_{};
  EFI_RUNTIME_SERVICES runtime_{};
  FakeLoadedImage image_{handles_, volume_, system_};

  EFI_HANDLE savedImageHandle_;
  EFI_SYSTEM_TABLE* savedSystemTable_;
  EFI_BOOT_SERVICES* savedBootServices_;
  EFI_RUNTIME_SERVICES* savedRuntimeServices_;
};
