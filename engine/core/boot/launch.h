#pragma once
// Launching options: every boot attempt of the engine ends here. A launch announces the boot
// to the rest of the firmware, then hands a legacy option to the Legacy BIOS or loads and
// starts a UEFI image, with fall-backs for short-form hard-drive paths, USB class and WWID
// paths and removable media. When it returns, the caller tries its next option.

#include "platform/protocols/platform_extensions.h"
#include "platform/uefi/device_path.h"
#include "platform/uefi/types.h"

// The UEFI ready-to-boot event group and the signals around a launch.
inline constexpr EFI_GUID kReadyToBootGroup = {
    0x7CE88FB3, 0x4BD7, 0x4679, {0x87, 0xA8, 0xA8, 0xD8, 0xDE, 0xE5, 0x0D, 0x2B}};
inline constexpr EFI_GUID kBeforeImageStartSignal = {
    0x3677770F, 0xEFB2, 0x43B2, {0xB8, 0xAE, 0xB3, 0x02, 0xE9, 0x60, 0x48, 0x82}};
inline constexpr EFI_GUID kLaunchReturnedSignal = {
    0x8C12A959, 0x70BC, 0x4362, {0xB4, 0x37, 0xB8, 0x05, 0x14, 0xA1, 0x91, 0x6E}};
inline constexpr EFI_GUID kShellProtocolGuid = {
    0x6302D008, 0x7F9B, 0x4F30, {0x87, 0xAC, 0x60, 0xC9, 0xFE, 0xF5, 0xDA, 0x4E}};
inline constexpr EFI_GUID kShellInterfaceGuid = {
    0x47C7B223, 0xC42A, 0x11D2, {0x8E, 0x57, 0x00, 0xA0, 0xC9, 0x69, 0x72, 0x3B}};
// The shell that the platform keeps in its firmware volume.
inline constexpr EFI_GUID kBuiltInShellFileGuid = {
    0xC57AD6B7, 0x0515, 0x40A8, {0x9D, 0x21, 0x55, 0x16, 0x52, 0x85, 0x4E, 0x37}};
inline constexpr EFI_GUID kSpecialBootProtocolGuid = SPECIAL_BOOT_PROTOCOL::kGuid;

// Status codes of a launch (PI: software class, DXE boot-service driver subclass).
inline constexpr UINT32 kStatusProgress = 0x00000001;
inline constexpr UINT32 kStatusErrorMajor = 0x80000002;
inline constexpr UINT32 kReadyToBootCode = 0x03051001;
inline constexpr UINT32 kLoadErrorCode = 0x03051002;
inline constexpr UINT32 kStartErrorCode = 0x03051003;

inline constexpr const CHAR16* kRemovableMediaLoader = u"\\EFI\\BOOT\\BOOTX64.EFI";

enum class LaunchReport : UINT8 { Quiet = 0, Errors = 1 };

EFI_STATUS LaunchBootOption(const EFI_DEVICE_PATH_PROTOCOL* devicePath, const void* loadOptions, UINT32 loadOptionsSize,
                            LaunchReport report);
EFI_STATUS BootOptionByNumber(UINT16 number, const UINT16* remainingOrder = nullptr, UINTN remainingCount = 0);
EFI_DEVICE_PATH_PROTOCOL* ExpandShortFormHdPath(const EFI_DEVICE_PATH_PROTOCOL* devicePath);
EFI_HANDLE FindRemovableMediaLoader(const EFI_DEVICE_PATH_PROTOCOL* devicePath);
// The index becomes the next position, or -1 when no file system is left.
EFI_DEVICE_PATH_PROTOCOL* NextFileSystemFilePath(INTN* index, const CHAR16* filePath);
EFI_STATUS LaunchFileFromAnyFileSystem(const CHAR16* filePath);
EFI_STATUS LaunchFirmwareFile(const EFI_GUID* fileGuid);
void WatchForShellStart();
void EFIAPI ConsoleToShellCallback(EFI_EVENT event, void* context);
void CloseShellWatch();
void ShowSecurityViolationBox(EFI_STATUS status);
void ShowBootSecurityViolationBox(EFI_STATUS status);
// Default of the before-UEFI-boot hook: the POST hot-key poll ends with the launch.
void StopPostKeyTimer();
