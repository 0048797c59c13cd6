#include "board/drivers/platform_state.h"

#include "platform/protocols/platform_extensions.h"
#include "platform/runtime/services.h"
#include "platform/uefi/simple_text.h"

namespace {

constexpr UINT16 kScanF1 = 0x0B;
constexpr UINT64 kHundredNanosecondsPerSecond = 10'000'000;

void (*gLog)(const char* line) = nullptr;
EFI_HANDLE gHandle = nullptr;

void Log(const char* line) {
  if (gLog != nullptr) gLog(line);
}

bool SettingsWereLost() {
  UINT8 flag[2] = {};
  UINTN size = sizeof(flag);
  UINT32 attributes = 0;
  return !EFI_ERROR(gRT->GetVariable(u"CMOSfailflag", &kCmosFailFlagVariableGuid, &attributes, &size, flag)) &&
         size == sizeof(flag) && flag[1] == 1;
}

POST_PLATFORM_STATE_PROTOCOL gState{};

void EFIAPI Prepare() {
  gState.SetupRequested = SettingsWereLost() ? 1 : 0;
  if (gState.SetupRequested != 0) Log("board: the settings were lost; setup is offered\n");
}

EFI_STATUS EFIAPI Applies(POST_PLATFORM_STATE_PROTOCOL* state) {
  return state == &gState ? EFI_SUCCESS : EFI_UNSUPPORTED;
}

void Print(const CHAR16* text) {
  if (gST->ConOut != nullptr) IgnoreStatus(gST->ConOut->OutputString(gST->ConOut, const_cast<CHAR16*>(text)));
}

// The first key within the wait; false when none came or there is no console input.
bool WaitForKey(EFI_INPUT_KEY* key) {
  auto* in = gST->ConIn;
  if (in == nullptr) return false;
  EFI_EVENT timer = nullptr;
  if (EFI_ERROR(gBS->CreateEvent(EVT_TIMER, 0, nullptr, nullptr, &timer))) return false;
  bool pressed = false;
  if (!EFI_ERROR(gBS->SetTimer(timer, TimerRelative, kSetupRequestWaitSeconds * kHundredNanosecondsPerSecond))) {
    EFI_EVENT events[] = {in->WaitForKey, timer};
    UINTN index = 0;
    // A woken key event may still have nothing to read (a bare shift); wait again then.
    while (!EFI_ERROR(gBS->WaitForEvent(2, events, &index)) && index == 0) {
      if (!EFI_ERROR(in->ReadKeyStroke(in, key))) {
        pressed = true;
        break;
      }
    }
  }
  IgnoreStatus(gBS->CloseEvent(timer));
  return pressed;
}

EFI_STATUS EFIAPI AskForSetup(UINT8* enter) {
  if (enter == nullptr) return EFI_INVALID_PARAMETER;
  *enter = 0;
  Print(
      u"\r\nThe board's settings were lost and its defaults are in use.\r\n"
      u"Press F1 to enter setup, or any other key to boot.\r\n");
  Log("board: asking whether to enter setup\n");
  EFI_INPUT_KEY key{};
  if (WaitForKey(&key) && key.ScanCode == kScanF1 && key.UnicodeChar == 0) *enter = 1;
  Log(*enter == 1 ? "board: setup chosen at the platform's request\n" : "board: booting with the defaults\n");
  return EFI_SUCCESS;
}

POST_SETUP_REQUEST_PROTOCOL gSetupRequest = {Applies, AskForSetup};

}  // namespace

EFI_STATUS InstallPlatformState(void (*log)(const char* line)) {
  gLog = log;
  gHandle = nullptr;
  gState = {};
  gState.Prepare = Prepare;
  return gBS->InstallMultipleProtocolInterfaces(&gHandle, &POST_PLATFORM_STATE_PROTOCOL::kGuid, &gState,
                                                &POST_SETUP_REQUEST_PROTOCOL::kGuid, &gSetupRequest, nullptr);
}
