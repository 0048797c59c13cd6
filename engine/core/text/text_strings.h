#pragma once
// HII string operations of the text objects: a string set in every language, and widths in text
// columns.

#include "platform/uefi/hii.h"
#include "platform/uefi/types.h"

// Sets the text under the id in every language of the engine's language list (id 0 adds it);
// answers the id that holds it, kNoStringId when none could.
EFI_STRING_ID SetHiiStringAllLanguages(EFI_HII_HANDLE hiiHandle, EFI_STRING_ID stringId, const CHAR16* text);
// The string's width in text columns; 0 for kNoStringId or a missing string.
UINTN GetStringColumns(EFI_HII_HANDLE hiiHandle, EFI_STRING_ID stringId);
// The widest of the string's lines (separated by CR LF), in text columns.
UINTN GetWidestLineColumns(EFI_HII_HANDLE hiiHandle, EFI_STRING_ID stringId);
// Width of a text in columns.
UINTN TextColumnsOf(const CHAR16* text);
// The handle a record or descriptor carries: all ones is the engine's own package.
EFI_HII_HANDLE StringsHandle(UINT64 handle);
