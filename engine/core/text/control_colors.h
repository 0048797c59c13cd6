#pragma once
// The colour scheme of the engine's text controls: fifteen text attributes that the colour hook
// hands out. One writable table: the text browser's page areas change its backgrounds while
// they make their controls and put the saved bytes back afterwards.

#include "engine/core/hooks/hook_table.h"
#include "engine/core/hooks/hooks.h"
#include "platform/uefi/types.h"

inline constexpr UINTN kControlColorCount = 15;
extern UINT8 gControlColors[kControlColorCount];

// Outputs by position (1-based in the scheme, 0-based here).
namespace control_color {
inline constexpr UINTN kBlockBackground = 0;
inline constexpr UINTN kBlockForeground = 1;
inline constexpr UINTN kPopupForeground = 13;
inline constexpr UINTN kPopupBackground = 14;
}  // namespace control_color

// The hook's default: fills every output that is given.
EFI_STATUS GetControlColors(const CONTROL_COLOR_OUTPUTS& outputs);
// The two popup colours through the hook.
void GetPopupColors(UINT8* foreground, UINT8* background);
