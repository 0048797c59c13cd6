#pragma once
// The power-on password prompt in text mode, and its three building blocks, which the drive
// password prompt shares: the centred box, a message line in it, and the masked entry field.

#include "platform/uefi/types.h"

// Signals around the prompt (protocol installs with no interface).
inline constexpr EFI_GUID kPasswordPromptStartedGuid = {
    0x073E7E01, 0x2611, 0x4E85, {0xB8, 0x96, 0xA3, 0xB6, 0x76, 0x7C, 0xBA, 0x00}};
inline constexpr EFI_GUID kPasswordAdminGrantedGuid = {
    0x541D5A75, 0x95EE, 0x43C7, {0x9E, 0x5D, 0x23, 0x94, 0xDC, 0x48, 0x62, 0x49}};
inline constexpr EFI_GUID kPasswordUserGrantedGuid = {
    0xAB1404CA, 0x4801, 0x4208, {0x98, 0xBF, 0x30, 0xD5, 0x21, 0xDA, 0xD4, 0xD3}};
inline constexpr EFI_GUID kPasswordFailedGuid = {
    0xD69240C0, 0xDD40, 0x4F2D, {0x98, 0x63, 0x48, 0x48, 0xDA, 0x6E, 0x61, 0x5F}};
inline constexpr EFI_GUID kPasswordPromptEndedGuid = {
    0xB9B038B0, 0xE2B6, 0x4AAB, {0x94, 0x35, 0x41, 0x65, 0xEC, 0xFE, 0xD0, 0x32}};

// Status codes of the prompt.
inline constexpr UINT32 kPasswordPromptProgressCode = 0x03051006;
inline constexpr UINT32 kPasswordFailedErrorCode = 0x03051001;
inline constexpr UINT32 kErrorCodeMajor = 0x80000002;

inline constexpr UINT8 kPromptBoxAttribute = 0x1F;
inline constexpr UINT8 kPromptFieldAttribute = 0x71;

// Reports a status code of the prompts. The protocol is looked up for each report: prompts
// are rare, and the status-code driver may arrive after the engine.
void ReportPromptStatus(UINT32 type, UINT32 value);

// How many cells a box in the middle of a grid of `cells` cells of `cellSize` pixels, whose
// first cell starts at pixel `origin`, must move to stand in the middle of `screen` pixels.
INT64 PromptCentringShift(INT64 origin, UINTN cells, UINTN cellSize, UINTN screen);

// Draws the box with its title, centred on the screen that shows the text grid (on the grid
// when the console draws on no graphics output), and tells where the entry goes.
EFI_STATUS DrawPromptBox(UINT16 titleId, UINTN width, UINTN* column, UINTN* row);
// One line of `width` cells with an engine string; with wait, reads keys until Enter and
// blanks the line again.
EFI_STATUS ShowPromptMessage(UINTN width, UINT16 stringId, UINTN column, UINTN row, BOOLEAN wait);
// Reads up to `maximum` printable characters into buffer (maximum + 1 characters), showing
// one '*' for each. Success after Enter; EFI_ABORTED after Esc, with the buffer emptied.
EFI_STATUS ReadMaskedEntry(CHAR16* buffer, UINTN maximum, UINTN column, UINTN row);

// Asks for the setup password until it matches or the attempts run out; returns the level it
// granted (0 when every attempt failed) and leaves the attempts that are left.
UINT32 PromptPostPassword(void* reserved, UINTN* attempts);
