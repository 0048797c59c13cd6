#pragma once
// The board's SPECIAL_BOOT_PROTOCOL and the one-time request that leads to it. An operating
// system asks for one power-on self-test pass by writing "BoardSelfTestBoot" (any content);
// at its next start the board takes the request and sets "BootFlow" to the single-boot flow.
// The setup driver then boots without a wait, offers no setup, and calls this protocol in place
// of the first boot option: the board checks what it can of itself, writes the result to the
// log and to "BoardSelfTestResult", and hands back to the power-on flow, which ends.

#include "platform/uefi/types.h"

inline constexpr EFI_GUID kBoardSpecialBootGuid = {
    0x4A7C2E19, 0x93B6, 0x4D51, {0xA0, 0x8E, 0x1F, 0x65, 0xC3, 0x2B, 0x97, 0xD4}};
inline constexpr const CHAR16* kBoardSelfTestBootName = u"BoardSelfTestBoot";
// u32: the number of checks that failed; written with boot-service and runtime access.
inline constexpr const CHAR16* kBoardSelfTestResultName = u"BoardSelfTestResult";

// Takes a pending request (EFI_NOT_FOUND when there is none) and installs the protocol.
EFI_STATUS TakeSelfTestRequest(void (*log)(const char* line));
EFI_STATUS InstallSpecialBoot(void (*log)(const char* line));
