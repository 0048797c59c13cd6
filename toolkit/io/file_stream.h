#pragma once
// The file layer under the picture and font loaders: open by path, read, seek, size, close.
// "file://name" is looked for on the volume the driver came from, then on every other file
// system; a few names are built-in files whose bytes are part of the program; beneath that,
// a path names its volume: "fs<n>:\path" or "<label>:\path" (file system n, or the first
// whose label begins with <label>, '_' for a space), "fv<n>:<file GUID or UI name>[:<section>]"
// ("fv<n>:" alone is the whole volume), "a:<address>:<size>" (memory), "b<n>:<start>:<length>"
// (block device n) or "l<n>:" (the file of LoadFile device n).

#include <cstdint>
#include <span>

#include "platform/uefi/file.h"
#include "platform/uefi/firmware_volume.h"
#include "platform/uefi/types.h"

struct BUILT_IN_FILE {
  const char* name;
  std::span<const std::uint8_t> bytes;
};

// The program's built-in files, compared with paths exactly. The table must outlive its use.
void SetBuiltInFiles(std::span<const BUILT_IN_FILE> files);

namespace file_kind {
inline constexpr UINT32 kLoadFile = 0;
inline constexpr UINT32 kMemory = 1;
inline constexpr UINT32 kFirmwareVolume = 2;
inline constexpr UINT32 kFileSystem = 3;
inline constexpr UINT32 kBlockDevice = 4;
}  // namespace file_kind

struct UEFI_FILE;

struct FILE_STREAM {
  const std::uint8_t* data;  // memory streams
  UINT32 position;
  UINT16 mode;  // bit 0 read, bit 1 write
  UINT32 size;
  UINT32 kind;  // 0 memory, 1 file
  UEFI_FILE* file;
};

inline constexpr UINT16 kStreamRead = 1;
inline constexpr UINT16 kStreamWrite = 2;
inline constexpr size_t kMaxPathBytes = 512;

FILE_STREAM* FileStreamOpen(const char* path, UINT16 mode);
inline FILE_STREAM* FileStreamOpenForRead(const char* path) { return FileStreamOpen(path, kStreamRead); }
// Bytes actually read: fewer than asked at the end of the file, 0 on failure.
UINT32 FileStreamRead(FILE_STREAM* stream, void* buffer, UINT32 count);
EFI_STATUS FileStreamSeek(FILE_STREAM* stream, UINT32 offset, UINT32 origin);
void FileStreamClose(FILE_STREAM* stream);

UEFI_FILE* UefiFileOpen(const char* path, UINT64 mode, EFI_SECTION_TYPE sectionType);
UINT64 UefiFileGetSize(UEFI_FILE* file);
EFI_STATUS UefiFileSetPosition(UEFI_FILE* file, UINT64 offset, UINT32 origin);
// Reads at most *length bytes; *length becomes what was read.
EFI_STATUS UefiFileRead(UEFI_FILE* file, void* buffer, UINT64* length);
EFI_STATUS UefiFileClose(UEFI_FILE* file);

// Reads a whole file into a new buffer (delete[]); nothing when it cannot be opened or read.
std::uint8_t* ReadWholeFileStream(const char* path, UINT32* size);
