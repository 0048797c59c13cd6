#include "frontend/dashboard/board_view.h"

#include "engine/core/util/memory.h"
#include "engine/core/util/strings.h"
#include "frontend/board/board_data.h"
#include "frontend/board/storage_lines.h"
#include "frontend/dashboard/dashboard_logic.h"

CHAR16* BoardItemText(INT32 item, UINT64* value) {
  CHAR16* text = nullptr;
  UINT64 ignored = 0;
  if (EFI_ERROR(gBoardDataProvider.FillMainInfoStrings(item, &text, value != nullptr ? value : &ignored))) {
    IgnoreStatus(FreePoolAndClear(&text));
  }
  return text;
}

CHAR16* MemorySlotText(UINT8 slot) {
  CHAR16* text = nullptr;
  if (EFI_ERROR(gBoardDataProvider.GetMemorySlotInfo(slot, &text))) IgnoreStatus(FreePoolAndClear(&text));
  return text;
}

const CHAR16* StorageLineText(UINT8 line) {
  CHAR16* text = nullptr;
  return EFI_ERROR(gBoardDataProvider.GetPlatformDataRecord(line, &text)) ? nullptr : text;
}

UINTN DimmSlotCount() { return static_cast<UINTN>(gBoardDataProvider.DimmSlotCount); }
UINTN StorageLineCount() { return static_cast<UINTN>(gBoardDataProvider.StorageLineCount); }

UINT64 BoardReading(INT32 reading) {
  UINT64 value = 0;
  if (EFI_ERROR(gBoardDataProvider.ReadHardwareMonitorValue(reading, &value))) value = 0;
  return value;
}

bool ReadTuningMode(UINT8* mode, UINT8* count) {
  return !EFI_ERROR(gBoardDataProvider.GetBoardSetupByte(mode, count)) && *count != 0;
}

void StoreTuningMode(UINT8 mode) { IgnoreStatus(gBoardDataProvider.SetBoardSetupByte(mode)); }
void DetectCustomTuning() { DetectCustomOcSettings(); }

bool TuningSkipsFirstMode() {
  UINT8 kind = 0;
  UINT8 bit7 = 0;
  IgnoreStatus(ReadPlatformRegisterByte(&kind, &bit7));
  return kind == platform_kind::kFamily17hB || IsCpuFamily17hModel08h();
}

BOARD_PROFILE ReadBoardProfile() {
  BOARD_PROFILE profile = {0, kNoBoardProfile};
  BOARD_CALLBACK_PROTOCOL* board = gBoardCallback;
  if (board == nullptr || EFI_ERROR(board->GetState(board, &profile.state))) return {0, kNoBoardProfile};
  UINT8 count = 0;
  if (EFI_ERROR(board->GetCurrentProfile(board, &profile.currentProfile, &count))) {
    profile.currentProfile = kNoBoardProfile;
  }
  return profile;
}

void SelectBoardProfile(UINT8 profile) {
  BOARD_CALLBACK_PROTOCOL* board = gBoardCallback;
  if (board != nullptr) IgnoreStatus(board->SelectProfile(board, profile));
}

CHAR16* MemoryProfileName() {
  BOARD_CALLBACK_PROTOCOL* board = gBoardCallback;
  UINT8 state = 0;
  if (board == nullptr || EFI_ERROR(board->GetState(board, &state)) || state == 0) return nullptr;
  UINT8 profile = 255;
  UINT8 count = 0;
  if (EFI_ERROR(board->GetCurrentProfile(board, &profile, &count))) return nullptr;
  const PROFILE_CHOICES choices = ProfileChoices(state);
  if (ProfileChoiceIndex(choices, profile) == choices.disabledIndex) return nullptr;
  CHAR16* name = nullptr;
  if (EFI_ERROR(board->GetProfileName(board, profile, &name)) ||
      (name != nullptr && CompareString(name, u"Disabled") == 0)) {
    IgnoreStatus(FreePoolAndClear(&name));
  }
  return name;
}
