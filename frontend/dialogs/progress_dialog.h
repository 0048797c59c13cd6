#pragma once
// The progress dialog: a title, a text, a "Progress: n%" line and a bar that platform code
// keeps up to date through the POST services' progress box while setup runs. Each call shows
// it and hands control back at once; the dialog stays until it is closed.

#include "engine/core/text/post_boxes.h"
#include "frontend/model/page_node.h"
#include "platform/uefi/types.h"

enum class ProgressAction : UINTN { Open = 1, Update = 2, Close = 3 };

PAGE_NODE* BuildProgressDialog();
EFI_STATUS EFIAPI ShowProgressDialog(UINTN action, const CHAR16* title, const CHAR16* text, const CHAR16* unused,
                                     UINTN percentage, void** box, KEY_ENTRY* key);
EFI_STATUS UpdateProgressDialog(UINTN action, const CHAR16* title, const CHAR16* text, UINTN percentage, void** box);
// "Progress: n%" with the low byte of the percentage, into a buffer of kProgressLineChars.
inline constexpr UINTN kProgressLineChars = 16;
void FormatProgressLine(UINTN percentage, CHAR16 (&line)[kProgressLineChars]);
// The bar's value for the page code: the percentage as the first character of a string.
CHAR16* ProgressBarValue();
