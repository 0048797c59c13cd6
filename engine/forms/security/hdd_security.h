#pragma once
// Drives with the ATA security feature set: the engine's list of them with display names, the
// user password asked for at power-on for every locked drive, passwords set, changed and
// cleared from the setup pages, the setup page's record "IDESecDev" of the selected drive,
// and the lock of every drive's security settings once before an option boots.

#include "engine/forms/tables/records.h"
#include "platform/protocols/hdd_security.h"
#include "platform/uefi/hii.h"
#include "platform/uefi/system_table.h"
#include "platform/uefi/types.h"

// One drive. The disk-security driver reads these records through the two addresses that the
// engine writes into each drive's interface, so their layout is fixed.
struct HDD_DRIVE_RECORD {
  HDD_DRIVE_SECURITY_PROTOCOL* Security;
  EFI_HII_HANDLE HiiHandle;
  UINT16 ModelStringId;
  UINT16 NameStringId;
  UINT8 Locked;
  UINT8 UnlockedWithMaster;
  UINT8 Prompted;
  // The ASCII password that last unlocked the drive, kept to clear it later. Zeroed before
  // the record's memory goes back to the pool.
  CHAR8 Password[33];
  EFI_HANDLE DriveHandle;
};
static_assert(offsetof(HDD_DRIVE_RECORD, ModelStringId) == 16);
static_assert(offsetof(HDD_DRIVE_RECORD, Locked) == 20);
static_assert(offsetof(HDD_DRIVE_RECORD, Password) == 23);
static_assert(offsetof(HDD_DRIVE_RECORD, DriveHandle) == 56);
static_assert(sizeof(HDD_DRIVE_RECORD) == 64);

// "IDESecDev": the setup page's record of the selected drive (variable slot 6).
#pragma pack(push, 1)
struct IDE_SECURITY_CONFIG {
  UINT16 DriveCount;
  UINT16 Supported;
  UINT16 Enabled;
  UINT16 Locked;
  UINT16 Frozen;
  UINT16 UserPasswordInstalled;  // password flag bit 17
  UINT16 MasterUsable;           // password flag bit 16
  UINT16 ShowMaster;
  UINT8 PasswordStorage[128];  // the form's user password question at offset 16, master after it
};
#pragma pack(pop)
static_assert(sizeof(IDE_SECURITY_CONFIG) == 144);
static_assert(offsetof(IDE_SECURITY_CONFIG, ShowMaster) == 14);

inline constexpr EFI_GUID kIdeSecurityGuid = {
    0x3DD0DE67, 0x02D7, 0x4129, {0x91, 0x4A, 0x9F, 0x37, 0x7C, 0xC3, 0x4B, 0x0D}};
inline constexpr const CHAR16* kIdeSecurityName = u"IDESecDev";
// The user password question's storage offset; any other is the master password's.
inline constexpr UINT16 kUserPasswordQuestionOffset = 16;

inline constexpr EFI_GUID kHddSecurityReadyGuid = {
    0x1FD29BE6, 0x70D0, 0x42A4, {0xA6, 0xE7, 0xE5, 0xD1, 0x0E, 0x6A, 0xC3, 0x76}};
inline constexpr EFI_GUID kHddSecurityListChangedGuid = {
    0x6DE538E4, 0xE391, 0x4881, {0x80, 0x6C, 0xC8, 0xF9, 0x66, 0xFB, 0xEE, 0x35}};
inline constexpr EFI_GUID kHddPromptStartingGuid = {
    0x8E8D584A, 0x6E32, 0x44BF, {0xB9, 0x6E, 0x1D, 0x27, 0x07, 0xC4, 0xEB, 0x5C}};
inline constexpr EFI_GUID kHddPromptEndedGuid = {
    0xE22AF903, 0xFD6F, 0x4D22, {0x94, 0xCE, 0xF8, 0x49, 0xC6, 0x14, 0xC3, 0x45}};

inline constexpr UINT32 kDriveLockedErrorCode = 0x03051004;

extern HDD_DRIVE_RECORD* gHddDrives;
extern UINT16 gHddDriveCount;
extern UINT16 gCurrentHddIndex;
extern UINT8 gHddBootLockDone;

// The notify function of the disk-security driver's arrival. Its context is the address of
// the registration key of the notify; the first run takes every handle, later runs the
// handles that arrived since.
void EFIAPI OnHddSecurityInstalled(EFI_EVENT event, void* context);

UINT16 BuildHddSecurityDriveList();
HDD_DRIVE_RECORD* GetHddDriveRecord(UINT16 index);
// A new copy of the drive's model text without trailing blanks.
BOOLEAN GetDriveModelName(const HDD_DRIVE_SECURITY_PROTOCOL* security, CHAR16** text);
EFI_STRING_ID NewStringInAllLanguages(EFI_HII_HANDLE handle, const CHAR16* text);
EFI_STRING_ID AddEngineString(const CHAR16* text);

void GetHddSecurityStatus(IDE_SECURITY_CONFIG* record, UINT16 index);
UINT16 UpdateHddSecurityVariable(UINT16 index);
// Sets the user or master password, or for an empty text clears it with the password that
// unlocked the drive. The text is upper-cased in place.
BOOLEAN SetHddPassword(UINT16 index, CHAR16* text, BOOLEAN isUser);
EFI_STATUS UnlockHddWithPassword(CHAR16* text, HDD_DRIVE_RECORD* drive, BOOLEAN isUser);

// The password controls of the drive security page.
EFI_STATUS CheckHddPasswordControl(const UINT8* statement, CHAR16* text, BOOLEAN unlock);
EFI_STATUS SetHddPasswordFromControl(const CONTROL_RECORD* record, CHAR16* text);

// "IDESecDev" with only the number of drives.
void WriteHddDriveCountRecord();

void PromptHddUserPassword(UINT16 titleId, HDD_DRIVE_RECORD* drive);
void PromptLockedDrives();
// Sends the lock once: gHddBootLockDone is set when a drive took it.
void NotifyHddSecurityBeforeBoot();

// Zeroes the kept passwords and frees the list (the driver's unload and the tests).
void FreeHddDriveList();
