#pragma once
// The variables that the power-on flow reads and writes, and small typed reads of them.

#include "platform/protocols/platform_extensions.h"
#include "platform/protocols/setup_variables.h"
#include "platform/uefi/system_table.h"
#include "platform/uefi/types.h"

inline constexpr EFI_GUID kBootFlowGuid = kBootFlowVariableGuid;
inline constexpr EFI_GUID kTpmBootFlowGuid = {
    0xB6460A49, 0x0AC1, 0x484F, {0xAE, 0x58, 0xF1, 0x6E, 0xB2, 0x39, 0xDB, 0x3D}};
inline constexpr EFI_GUID kEnterUpdateGuid = {
    0x96569704, 0xFCF8, 0x4D11, {0x99, 0x72, 0x95, 0xC0, 0xE1, 0xFF, 0x65, 0xB7}};
inline constexpr EFI_GUID kCmosFailFlagGuid = kCmosFailFlagVariableGuid;

inline constexpr const CHAR16* kBootFlowName = u"BootFlow";
inline constexpr const CHAR16* kTpmBootFlowName = u"TPMBootFlow";
inline constexpr const CHAR16* kEnterUpdateName = u"EnterQivUpdate";
inline constexpr const CHAR16* kCmosFailFlagName = u"CMOSfailflag";
inline constexpr const CHAR16* kSetupName = u"Setup";
inline constexpr const CHAR16* kBootNextName = u"BootNext";
inline constexpr const CHAR16* kBootOrderName = u"BootOrder";
inline constexpr const CHAR16* kOsIndicationsName = u"OsIndications";
inline constexpr const CHAR16* kOsIndicationsSupportedName = u"OsIndicationsSupported";

inline constexpr UINT32 kBootServiceAccess = 0x2;
inline constexpr UINT32 kBsRt = 0x6;
inline constexpr UINT32 kNvBsRt = 0x7;
inline constexpr UINT64 kOsIndicationsBootToFirmwareUi = 0x1;

// The platform's "Setup" variable: only these bytes matter to the power-on flow.
inline constexpr UINTN kSetupVariableSize = 457;
inline constexpr UINTN kSetupPlatformStateEnabledOffset = 4;
inline constexpr UINTN kSetupPlatformStateModeOffset = 5;
inline constexpr UINTN kSetupRequestModeOffset = 353;
inline constexpr UINTN kSetupRequestOffset = 354;
inline constexpr UINTN kSetupBootMenuDisabledOffset = 443;

// The value, or `missing` when the variable is absent or shorter.
UINT32 ReadU32Variable(const CHAR16* name, const EFI_GUID* guid, UINT32 missing);
UINT8 ReadU8Variable(const CHAR16* name, const EFI_GUID* guid, UINT8 missing);
EFI_STATUS WriteU32Variable(const CHAR16* name, const EFI_GUID* guid, UINT32 attributes, UINT32 value);
// One byte of "Setup"; the read's error when it is absent or too short.
EFI_STATUS ReadSetupByte(UINTN offset, UINT8* value);
