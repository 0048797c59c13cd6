#pragma once
// The board's settings-profile serializer, which the profile dialog is opened with: a profile
// is the "Setup" variable behind a header that names the board model and the processor family
// it was saved on, with a CRC-32 of the settings.
//
//   "QIVPROF1", model (32 bytes), processor family (u32), settings size (u32), CRC-32 (u32),
//   then the settings

#include "platform/uefi/types.h"

// The dialog's serializer: mode 1 saves (names a buffer the serializer keeps), mode 0 loads;
// 0 loaded, -1 damaged, -2 another board model, -3 another processor family, 1 not applied.
INTN EFIAPI BoardProfileSerializer(UINTN mode, UINTN* size, void** buffer);

// Opens setup's settings-profile dialog with this serializer, through the setup services that
// setup publishes while it runs.
EFI_STATUS OpenProfileDialog();
