#pragma once
// Whole-file reads and writes on the volumes of the volume list, by paths such as
// "fs1:\EFI\x.CAP".

#include "frontend/files/volume_list.h"
#include "platform/uefi/file.h"
#include "platform/uefi/types.h"

inline constexpr UINT64 kNoVolume = ~UINT64{0};
inline constexpr UINT64 kOpenForCreate = EFI_FILE_MODE_CREATE | EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE;

// The open file (the caller closes it), or NULL. A read-mode open is rewound.
EFI_FILE_PROTOCOL* OpenVolumeFile(const VolumeList& list, const CHAR16* path, UINT64 openMode);

// A new pool buffer with the whole file in *buffer; the bytes read, also in *size; 0 on any
// failure. infoSize is the first size tried for the file's information (0: 288 bytes).
UINTN ReadWholeFile(EFI_FILE_PROTOCOL* file, UINT8** buffer, UINTN* size, UINTN infoSize);
// Rewinds and writes length bytes; the bytes written (also in *size), 0 on failure.
UINTN WriteWholeFile(EFI_FILE_PROTOCOL* file, const void* buffer, UINTN* size, UINTN length);

// The number of the path's "fsN:" prefix; kNoVolume without a colon or past 64 bits.
UINT64 ParseVolumeIndex(const CHAR16* path);
// Removes leading and trailing runs of one character, in place.
void TrimCharacter(CHAR16* text, CHAR16 character);
