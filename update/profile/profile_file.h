#pragma once
// Settings profiles on a drive: the bytes of another module's serializer moved to and from a
// ".CMO" file, and the readable listing of the current settings ("<name>_setting.txt").

#include <span>

#include "platform/uefi/file.h"
#include "platform/uefi/types.h"

// The caller's serializer. Save (mode 1) names a buffer of profile bytes through the pointers;
// load (mode 0) applies the bytes it is given: 0 loaded, -1 damaged, -2 another platform,
// -3 another processor family, anything else a failure without a reason.
using PROFILE_SERIALIZER = INTN(EFIAPI*)(UINTN mode, UINTN* size, void** buffer);
inline constexpr UINTN kProfileLoad = 0;
inline constexpr UINTN kProfileSave = 1;

enum class ProfileLoadResult {
  NotOpened,  // stays silent
  ReadFailed,
  Loaded,
  Damaged,
  OtherPlatform,
  OtherCpuFamily,
  Failed,
};

ProfileLoadResult LoadProfile(EFI_FILE_PROTOCOL* root, const CHAR16* path, PROFILE_SERIALIZER serializer);

enum class ProfileWrite {
  Written,
  NothingToWrite,  // the serializer gave no bytes; nothing on the drive was touched
  NotCreated,      // the file system would not create the file (or open it for writing)
  Failed,          // a write was short or refused, or the size could not be set
};

// Serializes first, so that nothing is created or changed on the drive until there are bytes
// to write; then writes them over the file and cuts what an older, longer file had beyond them.
ProfileWrite SaveProfile(EFI_FILE_PROTOCOL* root, const CHAR16* path, PROFILE_SERIALIZER serializer);

// One line of the listing: a setting's prompt and its value as text.
struct SettingLine {
  const CHAR16* prompt;
  const CHAR16* value;
};
// The listing as a pool buffer (UTF-16 LE with a byte-order mark, the clock's time stamp, then
// "prompt [value]" lines of at most 100 characters, each ending in CR LF); NULL without lines.
CHAR16* BuildSettingsText(const EFI_TIME& now, std::span<const SettingLine> lines, UINTN* bytes);

// Writes `bytes` of `data` as the whole of the file at `path`, replacing what was there.
ProfileWrite WriteWholeProfileFile(EFI_FILE_PROTOCOL* root, const CHAR16* path, const void* data, UINTN bytes);
