#pragma once
// The machine as setup's Main page and the power-on screen describe it. The board's forms are
// compiled with placeholders for these texts (the build's version and date, a 1024 MB machine);
// at start the board puts in what the flash, the processor and the memory map say, in every
// language of its strings, before setup reads them.

#include "platform/uefi/hii.h"

// The texts' string ids, pinned to these numbers in board/forms/board.forms.
namespace system_text {
inline constexpr EFI_STRING_ID kModel = 3001;
inline constexpr EFI_STRING_ID kFirmwareVersion = 3002;
inline constexpr EFI_STRING_ID kBuildDate = 3003;
inline constexpr EFI_STRING_ID kProcessor = 3004;
inline constexpr EFI_STRING_ID kTotalMemory = 3005;
}  // namespace system_text

struct SystemInformation {
  const char* model;
  const char* firmwareVersion;  // "41.00"
  const char* buildDate;
  const char* processor;
  UINT32 memoryMb;
};

// Writes the texts into the board's package list. The memory keeps each language's own unit
// after the number ("1024 Mo" becomes "2048 Mo").
EFI_STATUS ShowSystemInformation(EFI_HII_HANDLE forms, const SystemInformation& info);

// The board's line on the power-on screen: the model in capitals and the memory.
void FormatPostMessage(const SystemInformation& info, CHAR16* line, UINTN count);
