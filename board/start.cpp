// The reference board's start-up. QEMU starts it from OVMF before anything is booted, and
// again after every reset: it connects the devices, puts up the board's own protocols and
// forms, hands the setup volume to the DXE dispatcher, completes the consoles and runs the
// setup driver's power-on flow. The board is a boot-service driver and stays resident.

#include <stdio.h>

#include "board/debug_console.h"
#include "board/drivers/badging.h"
#include "board/drivers/board_forms.h"
#include "board/drivers/board_sensors.h"
#include "board/drivers/boot_options.h"
#include "board/drivers/capsule_staging.h"
#include "board/drivers/connect_controllers.h"
#include "board/drivers/console_control.h"
#include "board/drivers/console_modes.h"
#include "board/drivers/flash_update.h"
#include "board/drivers/gui_resource.h"
#include "board/drivers/ide_ahci_bus.h"
#include "board/drivers/key_code.h"
#include "board/drivers/legacy_bios.h"
#include "board/drivers/legacy_region.h"
#include "board/drivers/lockable_drives.h"
#include "board/drivers/network_markers.h"
#include "board/drivers/pcr_bitmap.h"
#include "board/drivers/platform_hooks.h"
#include "board/drivers/platform_state.h"
#include "board/drivers/pointer_device.h"
#include "board/drivers/pppoe_link.h"
#include "board/drivers/reset_request.h"
#include "board/drivers/screen_keyboard.h"
#include "board/drivers/sick_driver.h"
#include "board/drivers/signature_hash.h"
#include "board/drivers/special_boot.h"
#include "board/drivers/system_information.h"
#include "board/drivers/test_forms_driver.h"
#include "board/drivers/user_password.h"
#include "board/volume.h"
#include "build_settings.h"
#include "platform/hardware/hardware.h"
#include "platform/protocols/post_services.h"
#include "platform/runtime/entry.h"
#include "platform/runtime/services.h"
#include "platform/uefi/dxe_services.h"
#include "platform/uefi/loaded_image.h"

extern const UINT8 kBoardPictures[];
extern const UINTN kBoardPicturesSize;
extern const UINT8 kBoardBadge[];
extern const UINTN kBoardBadgeSize;

namespace {

void Log(const char* text) { WriteDebugConsole(text); }

// The time-stamp counter at a step of the start-up, for timing the power-on from outside.
void LogTimeStamp(const char* step) {
  char line[96];
  snprintf(line, sizeof(line), "board: %s at time stamp %llu\n", step,
           static_cast<unsigned long long>(ReadTimeStamp()));
  Log(line);
}

void LogStatus(const char* what, EFI_STATUS status) {
  // Room for the longest step, the platform languages with all their codes.
  char line[192];
  snprintf(line, sizeof(line), "board: %s: %s (0x%llx)\n", what, EFI_ERROR(status) ? "failed" : "done",
           static_cast<unsigned long long>(status));
  Log(line);
}

// The text console's mode as the setup driver will find it.
void LogTextMode() {
  auto* out = gST->ConOut;
  UINTN columns = 0, rows = 0;
  if (out == nullptr || out->Mode == nullptr ||
      EFI_ERROR(out->QueryMode(out, static_cast<UINTN>(out->Mode->Mode), &columns, &rows))) {
    return;
  }
  char line[64];
  snprintf(line, sizeof(line), "board: text console in mode %d, %llux%llu\n", static_cast<int>(out->Mode->Mode),
           static_cast<unsigned long long>(columns), static_cast<unsigned long long>(rows));
  Log(line);
}

EFI_DXE_SERVICES* FindDxeServices() {
  for (UINTN i = 0; i < gST->NumberOfTableEntries; ++i) {
    if (gST->ConfigurationTable[i].VendorGuid == DXE_SERVICES_TABLE_GUID) {
      return static_cast<EFI_DXE_SERVICES*>(gST->ConfigurationTable[i].VendorTable);
    }
  }
  return nullptr;
}

// A capsule staged before the reset turns this boot into a flash update (or recovery) boot.
void TakeCapsuleAcrossReset() {
  UINT32 bootMode = 0;
  if (EFI_ERROR(TakeStagedCapsule(&bootMode))) return;
  char line[64];
  snprintf(line, sizeof(line), "board: boot mode 0x%x with the staged capsule\n", static_cast<unsigned>(bootMode));
  Log(line);
}

// The firmware in flash, as its flash driver names it.
FlashIdentity gRunning;
char gRunningVersion[24];

// The flash driver of the firmware in flash, which names that firmware until an update
// image brings its own.
void InstallResidentFlashDriver() {
  FlashIdentity identity{};
  const bool updated = ReadFlashIdentity(&identity);
  EFI_HANDLE handle = nullptr;
  LogStatus("flash driver", InstallFlashUpdate(&handle, updated ? &identity : nullptr));
  gRunning = updated ? identity : BuiltFlashIdentity();
  snprintf(gRunningVersion, sizeof(gRunningVersion), "%s.%s", gRunning.versionMajor, gRunning.versionMinor);
  if (updated) {
    char line[128];
    snprintf(line, sizeof(line), "board: firmware %s version %s of %s\n", identity.model, gRunningVersion,
             identity.date);
    Log(line);
  } else {
    Log("board: firmware as built\n");
  }
}

// Known once the flash driver and the sensors are in.
SystemInformation RunningSystem() {
  return {kBoardModel, gRunningVersion, gRunning.date, BoardProcessorName(), BoardMemoryMb()};
}

void LogSystemInformation(EFI_HII_HANDLE forms) {
  const SystemInformation system = RunningSystem();
  char line[160];
  snprintf(line, sizeof(line), "board: main page shows version %s of %s, %s, %u MB\n", system.firmwareVersion,
           system.buildDate, system.processor, static_cast<unsigned>(system.memoryMb));
  Log(line);
  LogStatus("system information", ShowSystemInformation(forms, system));
}

// What the setup driver expects of the platform before it starts: variables, consoles,
// pointer, pictures and the board's forms.
void PreparePlatform() {
  LogStatus("first-boot defaults", WriteFirstBootDefaults());
  LogStatus("firmware menu options removed", RemoveFirmwareMenuOptions());
  LogStatus("platform languages " BOARD_LANGUAGE_CODES, SetPlatformLanguages(BOARD_LANGUAGE_CODES));
  LogStatus("screen modes", OfferScreenModes());
  Log(SelectSetupTextMode() ? "board: text mode 100x31 set\n" : "board: no 100x31 text mode to set\n");
  LogTextMode();
  LogStatus("key codes", InstallKeyCodeProtocol());
  LogStatus("pointer device", InstallPointerDevice());
  LogStatus("on-screen keyboard", InstallScreenKeyboard());
  LogStatus("picture resources", InstallGuiResources(kBoardPictures, kBoardPicturesSize));
  LogStatus("logo badge", InstallBadging(kBoardBadge, kBoardBadgeSize));
  LogStatus("disk boot options", CreateDiskBootOptions());
  const EFI_STATUS legacy = InstallBoardLegacyBios(Log);
  if (legacy != EFI_NOT_STARTED) LogStatus("legacy BIOS", legacy);
  const EFI_STATUS region = InstallLegacyRegionCopy(Log);
  if (region != EFI_NOT_STARTED) LogStatus("legacy region copy", region);
  LogStatus("lockable drives", InstallLockableDrives());
  // After the lockable drives, whose IDENTIFY data it composes.
  LogStatus("IDE/AHCI bus", InstallIdeAhciBus(Log));
  LogStatus("user password protocol", InstallUserPasswordProtocol());
  EFI_HII_HANDLE forms = nullptr;
  LogStatus("board forms", InstallBoardForms(&forms));
  TakeCapsuleAcrossReset();
  InstallResidentFlashDriver();
  LogStatus("sick storage driver", InstallSickDriver(forms));
  LogStatus("test driver", InstallTestFormsDriver());
  LogStatus("health driver count", WriteHealthDriverCount());
  LogStatus("board sensors and monitor", InstallBoardSensors());
  LogStatus("reset request", InstallResetRequest(BoardMemoryMb(), Log));
  LogStatus("platform hooks", InstallPlatformHooks(Log));
  LogStatus("platform state", InstallPlatformState(Log));
  LogStatus("special boot", InstallSpecialBoot(Log));
  const EFI_STATUS selfTest = TakeSelfTestRequest(Log);
  if (selfTest != EFI_NOT_FOUND) LogStatus("self-test boot request", selfTest);
  LogStatus("signature hash", InstallSignatureHash());
  LogStatus("TPM settings and PCR banks", InstallPcrBitmap(Log));
  LogSystemInformation(forms);
  const EFI_STATUS cards = MarkNetworkCards();
  if (cards != EFI_NOT_FOUND) LogStatus("network cards marked", cards);
  const EFI_STATUS link = InstallPppoeLinkLayer();
  if (link != EFI_NOT_FOUND) LogStatus("PPPoE link layer", link);
}

EFI_STATUS DispatchSetupVolume() {
  EFI_DXE_SERVICES* dxe = FindDxeServices();
  if (dxe == nullptr) {
    Log("board: no DXE services table\n");
    return EFI_NOT_FOUND;
  }
  void* volume = nullptr;
  UINTN size = 0;
  EFI_STATUS status = LoadSetupVolume(&volume, &size);
  if (EFI_ERROR(status)) {
    Log("board: the setup volume could not be read\n");
    return status;
  }
  EFI_HANDLE volumeHandle = nullptr;
  status = dxe->ProcessFirmwareVolume(volume, size, &volumeHandle);
  if (EFI_ERROR(status)) {
    Log("board: the DXE core refused the setup volume\n");
    return status;
  }
  status = dxe->Dispatch();
  Log(EFI_ERROR(status) ? "board: nothing was dispatched\n" : "board: setup volume dispatched\n");
  return EFI_SUCCESS;
}

}  // namespace

EFI_STATUS DriverMain(EFI_HANDLE imageHandle, EFI_SYSTEM_TABLE*) {
  LogTimeStamp("reached");
  IgnoreStatus(gBS->SetWatchdogTimer(0, 0, 0, nullptr));
  if (EFI_ERROR(ListenToStatusCodes())) Log("board: no status-code router; driver debug lines are lost\n");
  if (auto* image = HandleProtocol<EFI_LOADED_IMAGE_PROTOCOL>(imageHandle)) {
    char line[64];
    snprintf(line, sizeof(line), "image board loaded at 0x%llx\n",
             static_cast<unsigned long long>(reinterpret_cast<UINTN>(image->ImageBase)));
    Log(line);
  }
  ConnectAllControllers();
  PreparePlatform();
  // From here on the board's protocols are installed: the board answers success whatever
  // follows, since a driver that fails is unloaded and its protocols would point nowhere.
  char rate[64];
  snprintf(rate, sizeof(rate), "board: %llu time stamps a second\n",
           static_cast<unsigned long long>(TimeStampFrequency()));
  Log(rate);
  LogTimeStamp("dispatching the setup volume");
  if (EFI_ERROR(DispatchSetupVolume())) return EFI_SUCCESS;
  // Last of the consoles: its arrival starts the setup driver's logo and password prompt.
  LogStatus("console control", InstallConsoleControl());

  auto* post = LocateProtocol<POST_SERVICES_PROTOCOL>();
  if (post == nullptr) {
    Log("board: the setup driver's power-on flow is missing; the firmware boots on its own\n");
    return EFI_SUCCESS;
  }
  // The platform's own line on the POST screen, behind the logo until TAB shows the text.
  CHAR16 message[96];
  FormatPostMessage(RunningSystem(), message, sizeof(message) / sizeof(message[0]));
  LogStatus("POST message shown", post->PrintPostMessage(message));
  const EFI_STATUS shown = ShowTestDriverFormsAtStart();
  if (shown != EFI_NOT_STARTED) LogStatus("test driver's forms shown", shown);
  Log("board: running the power-on flow\n");
  LogStatus("power-on flow returned", post->RunPostAndBoot());
  return EFI_SUCCESS;
}
