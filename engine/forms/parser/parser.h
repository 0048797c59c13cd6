#pragma once
// The IFR form-set parser: one forms package becomes page, control, variable and page-id
// records in the engine's tables, and one link from the root page to its first page.

#include "engine/forms/tables/records.h"
#include "platform/uefi/types.h"

// Links placed on the root page so far; set by form-set loading.
extern UINT32 gRootLinkCount;
// One more link of the root page, to `destination`, after a spacer (two before the eighth);
// `ref` is the statement it stands for, or none.
EFI_STATUS AppendRootLink(UINT64 handle, UINT16 destination, const UINT8* ref);
// The page that top-level forms of form sets the setup data does not describe hang under;
// the front end sets it.
extern UINT16 gDefaultParentPage;
// The form set GUIDs of the setup data's own pages.
extern EFI_GUID* gSetupPageGuids;
extern UINTN gSetupPageGuidCount;
// The event group of the last REFRESH_ID seen.
extern EFI_GUID gRefreshEventGuid;

// While SendForm runs: the form set the caller asked for (NULL for none).
extern BOOLEAN gInSendForm;
extern const EFI_GUID* gSendFormGuid;

inline constexpr EFI_GUID kPlatformSetupFormSetGuid = {
    0x93039971, 0x8545, 0x4B04, {0xB4, 0x5E, 0x32, 0xEB, 0x83, 0x26, 0x04, 0x0E}};
inline constexpr EFI_GUID kDriverHealthFormSetGuid = {
    0xF22FC20C, 0x8CF4, 0x45EB, {0x8E, 0x06, 0xAD, 0x4E, 0x50, 0xB9, 0x5D, 0xD3}};
inline constexpr EFI_GUID kUserCredentialFormSetGuid = {
    0x337F4407, 0x5AEE, 0x4B83, {0xB2, 0xA7, 0x4E, 0xAD, 0xCA, 0x30, 0x88, 0xCD}};
inline constexpr EFI_GUID kStandardFormMapGuid = {
    0x3BD2F4EC, 0xE524, 0x46E4, {0xA9, 0xD8, 0x51, 0x01, 0x17, 0x42, 0x55, 0x62}};
inline constexpr EFI_GUID kMarkedCheckboxGuid = {
    0x7FDE1BF0, 0xD936, 0x4E50, {0xAE, 0xF6, 0x56, 0xA1, 0x6D, 0x46, 0x1C, 0xB6}};

// The extension bytes (+18) of the GUID opcodes that give a form set's class and subclass
// (u16 at +19).
inline constexpr UINT8 kClassExtension = 3;
inline constexpr UINT8 kSubClassExtension = 4;

// EFI_UNSUPPORTED for a package that is not a forms package, EFI_VOLUME_CORRUPTED for one
// whose opcodes cannot be walked safely, EFI_ABORTED for a class the engine does not show.
EFI_STATUS ParseFormSet(FORM_SET_ENTRY* entry);
UINT16 ClassifyCheckbox(const CONTROL_RECORD* control);
// The bytes of an IFR typed value into `out`; *size is set to the width the type has. A
// buffer value (type 8) is taken from the constant of a scoped DEFAULT { VALUE { UINTn } }.
void StoreIfrTypedValue(UINT8 type, const UINT8* value, UINTN available, UINT16* size, UINT8* out,
                        const UINT8* defaultOp);
BOOLEAN FindSetupVariableSlot(const EFI_GUID* vendorGuid, UINT32* slot);
UINT16 FindOrAddPageIdRecord(const EFI_GUID* guid, UINT16 formSetClass, UINT16 subClass);

// A forms package that walks safely: its header's type and length, and its opcodes.
bool IsWalkableFormsPackage(const UINT8* package, UINTN size);
